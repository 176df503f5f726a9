/*
 * Builds the memory layout of reflected types and serves the lookups, value handling and text
 * conversion that rest on it. StandInLink is the hub: it links the super type first, sizes the
 * type's own properties, places them and gathers inherited and own ones into StandInAllProperties,
 * which the initialize, destroy, copy, compare and text methods walk. Types with a C++ side take
 * offsets from their native description, while other class properties get offsets in a separate
 * bag counted by BagSize. Properties must be added before bStandInLinked is set; StaticLink and
 * PurgeClass clear that flag so that the layout can be made again.
 */
#include "ObjectRegistry.h"
#include "PropertyText.h"

using namespace UE::CoreUObject::Private;

namespace
{
	// Rounds up by integer division, so the alignment need not be a power of two: 13 with
	// alignment 8 gives 20 / 8 * 8 = 16. An alignment of 1 or less returns the value as it is,
	// which also keeps zero out of the division.
	int32 AlignUp(int32 Value, int32 Alignment) { return Alignment > 1 ? (Value + Alignment - 1) / Alignment * Alignment : Value; }

	const FString& EmptyString()
	{
		// GetMetaData returns a reference, so a missing key needs a string that outlives the call;
		// the static gives one shared instance.
		static const FString Empty;
		return Empty;
	}

	// The link methods read sizes and alignments right after this, so the properties have to be
	// linked first. A field that is not an FProperty fails the check as well, which is why the
	// loops that follow may cast the entries of ChildProperties without testing them.
	void LinkOwnProperties(UStruct* Struct)
	{
		for (FField* Field = Struct->ChildProperties; Field; Field = Field->Next)
		{
			FProperty* Property = CastField<FProperty>(Field);
			checkf(Property && Property->StandInLinkProperty(), TEXT("Property %s of %s refers to a type that cannot be laid out"), *Field->GetName(), *Struct->GetPathName());
		}
	}

	// The super's list is copied and the own properties are appended, so inherited ones come
	// first, in declaration order. The super must already be linked, or its list would be empty or
	// out of date here.
	void CollectAllProperties(UStruct* Struct)
	{
		Struct->StandInAllProperties.Reset();
		if (UStruct* Super = Struct->GetSuperStruct()) { Struct->StandInAllProperties = Super->StandInAllProperties; }
		for (FField* Field = Struct->ChildProperties; Field; Field = Field->Next)
		{
			Struct->StandInAllProperties.Add((FProperty*)Field);
		}
	}

	/** Properties a native description declares in C++ (not in the catalogue) become fields of the type. */
	void AddDeclaredProperties(UStruct* Struct, const FNativeClassDescription& Description)
	{
		for (const FNativeMemberDesc& Member : Description.Members)
		{
			// A member without a declared type makes no property here, but it still supplies the
			// offset when a property of the same name is bound to it later.
			if (Member.DeclaredType.IsEmpty()) { continue; }
			bool bExists = false;
			// A name that is already there is left alone, so linking the type again does not add
			// the property twice. The search covers the type's own fields, not those of its super.
			for (FField* Field = Struct->ChildProperties; Field; Field = Field->Next) { bExists |= Field->GetFName() == Member.Name; }
			if (bExists) { continue; }
			FString Error;
			FProperty* Property = CreatePropertyFromTypeText(Struct, Member.Name, Member.DeclaredType, Member.Flags, Error);
			checkf(Property, TEXT("Native property %s.%s: %s"), *Struct->GetPathName(), *Member.Name.ToString(), *Error);
			for (const TPair<FName, FString>& Meta : Member.MetaData) { Property->SetMetaData(Meta.Key, Meta.Value); }
			Struct->AddCppProperty(Property);
		}
	}

	// Places the property at the real offset of the C++ member instead of computing one, so that
	// reflection and compiled code work on the same bytes. The property must be linked by now,
	// because its size is compared with the member's.
	void BindToMember(UStruct* Struct, FProperty* Property, const FNativeMemberDesc& Member)
	{
		if (Member.bBitfield)
		{
			FBoolProperty* Bool = CastField<FBoolProperty>(Property);
			checkf(Bool && Property->ArrayDim == 1, TEXT("%s.%s is a C++ bit-field but not a bool property"), *Struct->GetPathName(), *Property->GetName());
			// A bit-field has no address of its own and may share its byte with others, so the
			// property is one byte wide and the mask picks out its bit.
			Bool->SetBoolSize(1, false, Member.BitMask);
		}
		else
		{
			checkf(!CastField<FSetProperty>(Property) && !CastField<FMapProperty>(Property),
				TEXT("%s.%s: reflected sets and maps cannot live in a C++ member in the stand-in"), *Struct->GetPathName(), *Property->GetName());
			checkf(Property->GetSize() == Member.Size, TEXT("%s.%s: the catalogue type %s has %d bytes, the C++ member %d"),
				*Struct->GetPathName(), *Property->GetName(), *Property->GetCPPType(), Property->GetSize(), Member.Size);
		}
		Property->Offset_Internal = Member.Offset;
		Property->bStandInInObjectBag = false;
	}

	const FNativeMemberDesc* FindMember(const FNativeClassDescription* Description, FName Name)
	{
		if (!Description) { return nullptr; }
		for (const FNativeMemberDesc& Member : Description->Members)
		{
			if (Member.Name == Name) { return &Member; }
		}
		return nullptr;
	}

	// Looks at this one struct and leaves supers to the caller. The type test has to come before
	// the cast, since the list can hold other kinds of UField.
	UFunction* FindOwnFunction(UStruct* Struct, FName Name)
	{
		for (UField* Field = Struct->Children; Field; Field = Field->Next)
		{
			if (Field->GetFName() == Name && Field->IsA(UFunction::StaticClass())) { return (UFunction*)Field; }
		}
		return nullptr;
	}
}

// ---------------------------------------------------------------------------------------------
// UField

UClass* UField::GetOwnerClass() const
{
	// The walk starts at the field itself, so a class is its own owner class.
	for (UObject* Object = const_cast<UField*>(this); Object; Object = Object->GetOuter())
	{
		if (UClass* Class = Cast<UClass>(Object)) { return Class; }
	}
	return nullptr;
}

UStruct* UField::GetOwnerStruct() const
{
	// This walk also starts at the field itself: a function yields itself here and not its class,
	// because a function is a UStruct too.
	for (UObject* Object = const_cast<UField*>(this); Object; Object = Object->GetOuter())
	{
		if (UStruct* Struct = Cast<UStruct>(Object)) { return Struct; }
	}
	return nullptr;
}

const FString* UField::FindMetaData(const FName& Key) const { return MetaData.Find(Key); }
const FString& UField::GetMetaData(const FName& Key) const { const FString* Value = MetaData.Find(Key); return Value ? *Value : EmptyString(); }
void UField::SetMetaData(const FName& Key, const FString& InValue) { MetaData.Add(Key, InValue); }
void UField::RemoveMetaData(const FName& Key) { MetaData.Remove(Key); }

FText UField::GetDisplayNameText() const
{
	// An explicit DisplayName wins. Without one the object name is used, and a class with
	// ClassGeneratedBy set loses its ending: Door_C is shown as Door, while Door_c stays whole
	// because the test is case sensitive.
	if (const FString* DisplayName = FindMetaData(FName(TEXT("DisplayName")))) { return FText::FromString(*DisplayName); }
	FString Name = GetName();
	if (IsA(UClass::StaticClass()) && ((const UClass*)this)->ClassGeneratedBy && Name.EndsWith(TEXT("_C"), ESearchCase::CaseSensitive)) { Name.LeftChopInline(2); }
	return FText::FromString(Name);
}

FText UField::GetToolTipText(bool bShortTooltip) const
{
	// The texts are tried from most to least specific, so a field without tooltip metadata ends up
	// showing its display name.
	if (const FString* ShortTip = bShortTooltip ? FindMetaData(FName(TEXT("ShortTooltip"))) : nullptr) { return FText::FromString(*ShortTip); }
	if (const FString* ToolTip = FindMetaData(FName(TEXT("ToolTip")))) { return FText::FromString(*ToolTip); }
	return GetDisplayNameText();
}

// ---------------------------------------------------------------------------------------------
// UStruct

void UStruct::SetSuperStruct(UStruct* NewSuperStruct) { SuperStruct = NewSuperStruct; }

// A type counts as a child of itself, and a null base gives false.
bool UStruct::IsChildOf(const UStruct* SomeBase) const
{
	if (!SomeBase) { return false; }
	for (const UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
	{
		if (Struct == SomeBase) { return true; }
	}
	return false;
}

// Own fields are searched before those of the supers, so the nearest property of a name wins. The
// search reads ChildProperties and not StandInAllProperties, so it works before the type is
// linked.
FProperty* UStruct::FindPropertyByName(FName InName) const
{
	for (const UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
	{
		for (FField* Field = Struct->ChildProperties; Field; Field = Field->Next)
		{
			if (Field->GetFName() == InName) { return CastField<FProperty>(Field); }
		}
	}
	return nullptr;
}

void UStruct::AddCppProperty(FProperty* Property)
{
	// A property appended after linking would have no offset and would be missing from
	// StandInAllProperties.
	checkf(!bStandInLinked, TEXT("Property %s added to %s after its layout was made"), *Property->GetName(), *GetPathName());
	// Tail points at the link to be filled, so an empty list needs no case of its own. Appending
	// at the end keeps declaration order, which decides offsets and the order of parameters.
	FField** Tail = &ChildProperties;
	while (*Tail) { Tail = &(*Tail)->Next; }
	*Tail = Property;
	Property->Next = nullptr;
}

// Children take no space in the owner's layout, so there is no check of the linked flag as in
// AddCppProperty.
void UStruct::AddChildField(UField* Field)
{
	UField** Tail = &Children;
	while (*Tail) { Tail = &(*Tail)->Next; }
	*Tail = Field;
	Field->Next = nullptr;
}

// Asking for the size links the type first, so callers need not do it. The const_cast is there
// because linking writes the layout into the object.
int32 UStruct::GetPropertiesSize() const { const_cast<UStruct*>(this)->StandInLink(); return PropertiesSize; }
int32 UStruct::GetMinAlignment() const { const_cast<UStruct*>(this)->StandInLink(); return MinAlignment; }

void UStruct::StandInLink()
{
	if (bStandInLinked) { return; }
	// Coming back here while the flag is set means that the size of the type depends on itself;
	// without the check the calls would recurse without end.
	checkf(!bStandInLinking, TEXT("%s contains itself"), *GetPathName());
	bStandInLinking = true;
	if (SuperStruct) { SuperStruct->StandInLink(); }
	LinkOwnProperties(this);
	// Own properties start where the super's size ends. With no super, properties of 1, 4 and 1
	// bytes, aligned to 1, 4 and 1, get offsets 0, 4 and 8; the offset then stands at 9.
	int32 Offset = SuperStruct ? SuperStruct->PropertiesSize : 0;
	MinAlignment = SuperStruct ? SuperStruct->MinAlignment : 1;
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		FProperty* Property = (FProperty*)Field;
		const int32 Alignment = FMath::Max(1, Property->GetMinAlignment());
		Offset = AlignUp(Offset, Alignment);
		Property->Offset_Internal = Offset;
		Property->bStandInInObjectBag = false;
		Offset += Property->GetSize();
		MinAlignment = FMath::Max(MinAlignment, Alignment);
	}
	// The size is rounded up to the strictest alignment so that array elements laid end to end
	// stay aligned: 9 bytes with alignment 4 become 12.
	PropertiesSize = AlignUp(Offset, MinAlignment);
	CollectAllProperties(this);
	bStandInLinking = false;
	bStandInLinked = true;
}

void UStruct::StaticLink(bool bRelinkExistingProperties)
{
	check(IsInGameThread());
	// StandInLink returns at once while this flag is set, so it must be cleared for the layout to
	// be made again.
	bStandInLinked = false;
	StandInAllProperties.Reset();
	StandInLink();
	if (UClass* Class = Cast<UClass>(this))
	{
		TArray<UClass*> Derived;
		// A subclass begins its bag and its property list with those of this class, so linked
		// subclasses have to be made again. Each call relinks its own subclasses in turn, so a
		// deep class ends up on its parents' new layout whatever the order of the list. Subclasses
		// not yet linked are skipped and pick up the new layout when they are first linked.
		GetDerivedClasses(Class, Derived, true);
		for (UClass* Subclass : Derived)
		{
			if (Subclass->IsStandInLinked()) { Subclass->StaticLink(bRelinkExistingProperties); }
		}
	}
}

void UStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	const int32 Size = GetStructureSize();
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		// The size is widened before the multiplication so that the byte offset of a late element
		// does not overflow 32 bits.
		uint8* Element = (uint8*)Dest + (SIZE_T)Size * Index;
		// The values are initialized before any default text is imported, because the import
		// writes into existing values and a string, for example, cannot be assigned over raw
		// memory.
		for (FProperty* Property : StandInAllProperties) { Property->InitializeValue_InContainer(Element); }
		for (const UStruct* Struct = this; Struct; Struct = Struct->SuperStruct)
		{
			for (const TPair<FName, FString>& Default : Struct->StandInDefaultValues)
			{
				// A default whose name matches no property is passed over.
				if (FProperty* Property = FindPropertyByName(Default.Key))
				{
					Property->ImportText_InContainer(*Default.Value, Element, nullptr, PPF_None, nullptr);
				}
			}
		}
	}
}

void UStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	const int32 Size = GetStructureSize();
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		uint8* Element = (uint8*)Dest + (SIZE_T)Size * Index;
		for (FProperty* Property : StandInAllProperties) { Property->DestroyValue_InContainer(Element); }
	}
}

// ---------------------------------------------------------------------------------------------
// UScriptStruct

void UScriptStruct::StandInLink()
{
	if (bStandInLinked) { return; }
	checkf(!bStandInLinking, TEXT("%s contains itself"), *GetPathName());
	FNativeStructRegistration* Registration = FObjectRegistry::Get().FindStructRegistration(GetPathName());
	// The result is dropped: the call is made for its effect on CppStructOps, which is tested
	// again right after.
	if (Registration && !CppStructOps) { Registration->GetStruct(); }
	if (!CppStructOps)
	{
		// UStruct::StandInLink checks and sets bStandInLinking itself, so this call has to come
		// before the flag is set below, or that check would fail.
		UStruct::StandInLink();
		return;
	}
	bStandInLinking = true;
	if (SuperStruct) { SuperStruct->StandInLink(); }
	const FNativeClassDescription* Description = Registration ? &Registration->GetDescription() : nullptr;
	if (Description) { AddDeclaredProperties(this, *Description); }
	LinkOwnProperties(this);
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		const FNativeMemberDesc* Member = FindMember(Description, Field->GetFName());
		// The memory of a native struct is the C++ object itself. There is no bag for extra values
		// as in a class, so a property without a matching member has nowhere to live.
		checkf(Member, TEXT("Property %s of native struct %s has no C++ member"), *Field->GetName(), *GetPathName());
		BindToMember(this, (FProperty*)Field, *Member);
	}
	// Size and alignment come from the C++ type, so members that are not reflected are counted
	// too.
	PropertiesSize = CppStructOps->GetSize();
	MinAlignment = CppStructOps->GetAlignment();
	CollectAllProperties(this);
	bStandInLinking = false;
	bStandInLinked = true;
}

void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	const_cast<UScriptStruct*>(this)->StandInLink();
	// A native struct gets its starting values from its C++ constructor; StandInDefaultValues
	// applies just to structs without CppStructOps.
	if (!CppStructOps) { UStruct::InitializeStruct(Dest, ArrayDim); return; }
	for (int32 Index = 0; Index < ArrayDim; ++Index) { CppStructOps->Construct((uint8*)Dest + (SIZE_T)PropertiesSize * Index); }
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	const_cast<UScriptStruct*>(this)->StandInLink();
	if (!CppStructOps) { UStruct::DestroyStruct(Dest, ArrayDim); return; }
	for (int32 Index = 0; Index < ArrayDim; ++Index) { CppStructOps->Destruct((uint8*)Dest + (SIZE_T)PropertiesSize * Index); }
}

void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const
{
	const_cast<UScriptStruct*>(this)->StandInLink();
	if (CppStructOps) { CppStructOps->Copy(Dest, Src, ArrayDim); return; }
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		const SIZE_T Offset = (SIZE_T)PropertiesSize * Index;
		for (FProperty* Property : StandInAllProperties)
		{
			Property->CopyCompleteValue_InContainer((uint8*)Dest + Offset, (const uint8*)Src + Offset);
		}
	}
}

// Dest must already hold initialized elements, because they are destroyed before new ones are
// built in their place.
void UScriptStruct::ClearScriptStruct(void* Dest, int32 ArrayDim) const
{
	DestroyStruct(Dest, ArrayDim);
	InitializeStruct(Dest, ArrayDim);
}

bool UScriptStruct::CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const
{
	const_cast<UScriptStruct*>(this)->StandInLink();
	if (CppStructOps && CppStructOps->HasIdentical())
	{
		bool bResult = false;
		// Identical may decline by returning false. Then bResult is ignored and the comparison
		// property by property decides, in which a struct without properties counts as equal.
		if (CppStructOps->Identical(A, B, PortFlags, bResult)) { return bResult; }
	}
	for (FProperty* Property : StandInAllProperties)
	{
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			if (!Property->Identical_InContainer(A, B, Index, PortFlags)) { return false; }
		}
	}
	return true;
}

void UScriptStruct::ExportText(FString& ValueStr, const void* Value, const void* Defaults, UObject* OwnerObject, int32 PortFlags, UObject* ExportRootScope, bool bAllowNativeOverride) const
{
	const_cast<UScriptStruct*>(this)->StandInLink();
	if (bAllowNativeOverride && CppStructOps && CppStructOps->HasExportTextItem()
		&& CppStructOps->ExportTextItem(ValueStr, Value, Defaults, OwnerObject, PortFlags, ExportRootScope))
	{
		return;
	}
	// Writes text such as (X=1,Items(0)=4,Items(1)=5), where only properties with ArrayDim above 1
	// carry an index. A value equal to its default is written as well, since Defaults goes to the
	// native override and the loop passes null.
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (FProperty* Property : StandInAllProperties)
	{
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			if (!bFirst) { ValueStr += TEXT(","); }
			bFirst = false;
			ValueStr += Property->GetName();
			if (Property->ArrayDim > 1) { ValueStr += FString::Printf(TEXT("(%d)"), Index); }
			ValueStr += TEXT("=");
			Property->ExportTextItem_Direct(ValueStr, Property->ContainerPtrToValuePtr<void>(Value, Index), nullptr, OwnerObject, PortFlags, ExportRootScope);
		}
	}
	ValueStr += TEXT(")");
}

// Returns the position after the closing parenthesis, or null on failure. Values are written
// straight into the struct as they are read, so members that the text does not name keep their
// value, and those read before a failure stay changed.
const TCHAR* UScriptStruct::ImportText(const TCHAR* Buffer, void* Value, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText, const FString& StructName, bool bAllowNativeOverride) const
{
	const_cast<UScriptStruct*>(this)->StandInLink();
	if (!Buffer) { return nullptr; }
	if (bAllowNativeOverride && CppStructOps && CppStructOps->HasImportTextItem())
	{
		// The native import gets a cursor of its own. If it moves that cursor and then fails, the
		// generic parse below still starts from Buffer.
		const TCHAR* Cursor = Buffer;
		if (CppStructOps->ImportTextItem(Cursor, Value, PortFlags, OwnerObject, ErrorText)) { return Cursor; }
	}
	const TCHAR* Cursor = PropertyText::SkipWhitespace(Buffer);
	if (*Cursor != TEXT('('))
	{
		PropertyText::ReportError(ErrorText, FString::Printf(TEXT("%s: missing opening parenthesis: %s"), *StructName, Buffer));
		return nullptr;
	}
	++Cursor;
	for (;;)
	{
		Cursor = PropertyText::SkipWhitespace(Cursor);
		if (*Cursor == TEXT(')')) { return Cursor + 1; }
		// Commas are skipped wherever a name may start, so empty entries and a trailing comma are
		// accepted: (X=1,,Y=2,) reads like (X=1,Y=2).
		if (*Cursor == TEXT(',')) { ++Cursor; continue; }
		FString MemberName;
		Cursor = PropertyText::ReadIdentifier(Cursor, MemberName);
		// Text that ends before the closing parenthesis also stops here, as there is no name left
		// to read.
		if (MemberName.IsEmpty())
		{
			PropertyText::ReportError(ErrorText, FString::Printf(TEXT("%s: expected a member name at: %s"), *StructName, Cursor));
			return nullptr;
		}
		int32 ArrayIndex = 0;
		Cursor = PropertyText::SkipWhitespace(Cursor);
		if (*Cursor == TEXT('(') || *Cursor == TEXT('['))
		{
			const TCHAR Close = *Cursor == TEXT('(') ? TEXT(')') : TEXT(']');
			// Both Items(1)= and Items[1]= are accepted. Atoi stops at the first character that is
			// not a digit, and text without a number gives index 0.
			ArrayIndex = (int32)FCString::Atoi(Cursor + 1);
			while (*Cursor && *Cursor != Close) { ++Cursor; }
			if (*Cursor) { ++Cursor; }
			Cursor = PropertyText::SkipWhitespace(Cursor);
		}
		if (*Cursor != TEXT('='))
		{
			PropertyText::ReportError(ErrorText, FString::Printf(TEXT("%s: expected '=' after %s"), *StructName, *MemberName));
			return nullptr;
		}
		Cursor = PropertyText::SkipWhitespace(Cursor + 1);
		// An FName cannot hold text of NAME_SIZE characters or more, so the length is tested
		// before one is made; so long a name cannot match a property anyway.
		FProperty* Property = MemberName.Len() < NAME_SIZE ? FindPropertyByName(FName(*MemberName)) : nullptr;
		// An unknown member or an index out of range is no error. Its value is skipped, so text
		// written for a different set of members can still be read.
		if (!Property || ArrayIndex < 0 || ArrayIndex >= Property->ArrayDim)
		{
			Cursor = PropertyText::SkipValue(Cursor);
			continue;
		}
		const TCHAR* After = Property->ImportText_Direct(Cursor, Property->ContainerPtrToValuePtr<void>(Value, ArrayIndex), OwnerObject, PortFlags, ErrorText);
		if (!After) { return nullptr; }
		// A bare value may stop before the delimiter (e.g. trailing blanks); move on to it.
		Cursor = PropertyText::SkipWhitespace(After);
		if (*Cursor != TEXT(',') && *Cursor != TEXT(')')) { Cursor = PropertyText::SkipValue(Cursor); }
	}
}

// ---------------------------------------------------------------------------------------------
// UClass

const TCHAR* UClass::GetPrefixCPP() const
{
	// The class is recognized by name and package, starting with itself, so Actor and its
	// subclasses give A. The package test keeps a class called Actor in another package from
	// matching.
	for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
	{
		if (Class->GetFName() == FName(TEXT("Actor")) && Class->GetOuter() && Class->GetOuter()->GetFName() == FName(TEXT("/Script/Engine"))) { return TEXT("A"); }
	}
	return TEXT("U");
}

FName UClass::GetDefaultObjectName() const { return FName(*(FString(TEXT("Default__")) + GetName())); }

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	if (!ClassDefaultObject && bCreateIfNeeded) { InternalCreateDefaultObjectWrapper(); }
	return ClassDefaultObject;
}

UObject* UClass::InternalCreateDefaultObjectWrapper() const
{
	check(IsInGameThread());
	if (ClassDefaultObject) { return ClassDefaultObject; }
	UClass* Self = const_cast<UClass*>(this);
	if (UClass* Super = GetSuperClass()) { Super->GetDefaultObject(); }
	// Making the super's default object can run code that asks for this one, so the field is
	// tested again to avoid making a second.
	if (ClassDefaultObject) { return ClassDefaultObject; }
	Self->StandInLink();
	// The name may be held by a default object that a test reset made obsolete.
	const FName Name = GetDefaultObjectName();
	if (UObject* Stale = StaticFindObjectFast(nullptr, GetOuter(), Name)) { Stale->MarkAsGarbage(); }
	ClassDefaultObject = NewObject<UObject>(GetOuter(), Self, Name, RF_Public | RF_ClassDefaultObject | RF_ArchetypeObject);
	return ClassDefaultObject;
}

UFunction* UClass::FindFunctionByName(FName InName, EIncludeSuperFlag::Type IncludeSuper) const
{
	for (const UClass* Class = this; Class; Class = IncludeSuper == EIncludeSuperFlag::IncludeSuper ? Class->GetSuperClass() : nullptr)
	{
		// The map is asked first; the list of children then finds functions that were added
		// without being mapped.
		if (UFunction* const* Found = Class->FuncMap.Find(InName)) { return *Found; }
		if (UFunction* Own = FindOwnFunction(const_cast<UClass*>(Class), InName)) { return Own; }
	}
	// Interfaces come after the whole super chain, so a function of a class wins over an interface
	// function of the same name. Without IncludeSuper they are not searched.
	if (IncludeSuper == EIncludeSuperFlag::IncludeSuper)
	{
		for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
		{
			for (const FImplementedInterface& Interface : Class->Interfaces)
			{
				if (UFunction* Found = Interface.Class ? Interface.Class->FindFunctionByName(InName) : nullptr) { return Found; }
			}
		}
	}
	return nullptr;
}

void UClass::AddFunctionToFunctionMap(UFunction* Function, FName FuncName) { FuncMap.Add(FuncName, Function); }

void UClass::RemoveFunctionFromFunctionMap(UFunction* Function)
{
	// A function may be mapped under several names. The keys are gathered first because the map
	// must not change while it is being iterated.
	TArray<FName> Keys;
	for (const TPair<FName, UFunction*>& Pair : FuncMap) { if (Pair.Value == Function) { Keys.Add(Pair.Key); } }
	for (const FName& Key : Keys) { FuncMap.Remove(Key); }
}

bool UClass::ImplementsInterface(const UClass* SomeInterface) const
{
	if (!SomeInterface || !SomeInterface->HasAnyClassFlags(CLASS_Interface)) { return false; }
	for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
	{
		for (const FImplementedInterface& Interface : Class->Interfaces)
		{
			// IsChildOf lets a derived interface count as its base interface too.
			if (Interface.Class && Interface.Class->IsChildOf(SomeInterface)) { return true; }
		}
	}
	return false;
}

void* UClass::GetInterfaceAddress(const UObject* Object, const UClass* InterfaceClass) const
{
	for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
	{
		for (const FImplementedInterface& Interface : Class->Interfaces)
		{
			if (Interface.Class && Interface.Class->IsChildOf(InterfaceClass))
			{
				// A C++ interface is a base inside the object, so its address is the object's plus
				// an offset: 1000 with offset 48 gives 1048. An interface implemented by K2 has no
				// such base and gives null, the same result as an interface that is not found;
				// ImplementsInterface tells the two apart.
				return Interface.bImplementedByK2 ? nullptr : (uint8*)Object + Interface.PointerOffset;
			}
		}
	}
	return nullptr;
}

void UClass::PurgeClass(bool bRecompilingOnLoad)
{
	check(IsInGameThread());
	if (ClassDefaultObject)
	{
		UObject* OldDefault = ClassDefaultObject;
		// Cleared first so that the class no longer leads to the old object while it is taken
		// apart.
		ClassDefaultObject = nullptr;
		// Its values go with the properties that laid them out; nothing reads them afterwards.
		for (FProperty* Property : StandInAllProperties)
		{
			// Values outside the bag are C++ members, which the object's own destructor ends;
			// destroying them here as well would do it twice.
			if (Property->bStandInInObjectBag) { Property->DestroyValue_InContainer(OldDefault); }
		}
		OldDefault->Rename(*MakeUniqueObjectName(GetTransientPackage(), this, FName(*(FString(TEXT("TRASH_")) + OldDefault->GetName()))).ToString(),
			GetTransientPackage(), REN_NonTransactional | REN_DoNotDirty);
		OldDefault->MarkAsGarbage();
	}
	for (UField* Field = Children; Field;)
	{
		UField* NextField = Field->Next;
		// Free the name: the compile makes functions of the same names again.
		Field->Rename(*MakeUniqueObjectName(GetTransientPackage(), Field->GetClass(), FName(*(FString(TEXT("TRASH_")) + Field->GetName()))).ToString(),
			GetTransientPackage(), REN_NonTransactional | REN_DoNotDirty);
		Field->MarkAsGarbage();
		Field = NextField;
	}
	FuncMap.Reset();
	Children = nullptr;
	// Only the class holds its properties; the purged default object's values went above.
	for (FField* Field = ChildProperties; Field;)
	{
		// Read before the delete, since the field is gone afterwards.
		FField* NextField = Field->Next;
		delete Field;
		Field = NextField;
	}
	ChildProperties = nullptr;
	Interfaces.Reset();
	StandInDefaultSubobjects.Reset();
	StandInDefaultValues.Reset();
	// The list still points at the properties just deleted, so it has to be emptied. With the
	// linked flag cleared, AddCppProperty accepts new properties and the next StandInLink lays
	// them out.
	StandInAllProperties.Reset();
	bStandInLinked = false;
	BagSize = 0;
}

FStandInClassConstructor UClass::StandInGetConstructor() const
{
	// Returns the constructor of the nearest class with a C++ side, so a class without one is
	// built as its closest native super. The lookup by path covers classes whose StandInNative has
	// not been set yet.
	for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
	{
		if (Class->StandInNative && Class->StandInNative->Registration) { return Class->StandInNative->Registration->Construct; }
		if (FNativeClassRegistration* Registration = FObjectRegistry::Get().FindClassRegistration(Class->GetPathName())) { return Registration->Construct; }
	}
	return &UObject::StandInConstruct;
}

void UClass::StandInLink()
{
	if (bStandInLinked) { return; }
	checkf(!bStandInLinking, TEXT("Class %s contains itself"), *GetPathName());
	bStandInLinking = true;
	if (SuperStruct) { SuperStruct->StandInLink(); }

	FNativeClassRegistration* Registration = StandInNative ? StandInNative->Registration : FObjectRegistry::Get().FindClassRegistration(GetPathName());
	if (Registration && !StandInNative)
	{
		// The class came from the catalogue before anything asked for its C++ side: they become one.
		checkf(!Registration->Class || Registration->Class == this, TEXT("Two classes claim the native class %s"), *GetPathName());
		Registration->Class = this;
		StandInNative = new FClassNativeInfo{ Registration };
		// The native flags are added to those already set, so flags from the catalogue are kept.
		ClassFlags |= Registration->Flags | CLASS_Native;
		ClassCastFlags |= Registration->CastFlags;
	}
	const FNativeClassDescription* Description = Registration ? &Registration->GetDescription() : nullptr;
	if (Description)
	{
		AddDeclaredProperties(this, *Description);
		for (const TPair<FName, FString>& Meta : Description->ClassMetaData) { SetMetaData(Meta.Key, Meta.Value); }
		for (const FNativeInterfaceDesc& Interface : Description->Interfaces)
		{
			Interfaces.Add(FImplementedInterface(Interface.StaticClassFn(), Interface.PointerOffset, false));
		}
		for (const FNativeFunctionDesc& FunctionDesc : Description->Functions)
		{
			// A function that already exists keeps its signature and just receives the native body
			// below. A new one is made if the description declares it; a body with neither fails
			// the check.
			UFunction* Function = FindOwnFunction(this, FunctionDesc.Name);
			if (!Function && FunctionDesc.bDeclared)
			{
				Function = FObjectRegistry::Get().NewTypeObject<UFunction>(this, FunctionDesc.Name, RF_Public | RF_MarkAsNative);
				Function->FunctionFlags = FunctionDesc.Flags | FUNC_Native;
				for (const FNativeParamDesc& Param : FunctionDesc.Params)
				{
					FString Error;
					FProperty* Property = CreatePropertyFromTypeText(Function, FName(Param.Name), Param.Type, (EPropertyFlags)(Param.Flags | CPF_Parm), Error);
					checkf(Property, TEXT("Native function %s.%s parameter %s: %s"), *GetPathName(), *FunctionDesc.Name.ToString(), Param.Name, *Error);
					Function->AddCppProperty(Property);
					// The default is kept as text under a key made from the parameter name: a
					// parameter Count with the text 1 gives CPP_Default_Count = 1.
					if (Param.DefaultText) { Function->SetMetaData(FName(*(FString(TEXT("CPP_Default_")) + Param.Name)), FString(Param.DefaultText)); }
				}
				if (!FunctionDesc.ReturnType.IsEmpty())
				{
					FString Error;
					// The return value is appended after the parameters. The order matters,
					// because IsSignatureCompatibleWith compares the lists position by position.
					FProperty* Return = CreatePropertyFromTypeText(Function, FName(TEXT("ReturnValue")), FunctionDesc.ReturnType, CPF_Parm | CPF_OutParm | CPF_ReturnParm, Error);
					checkf(Return, TEXT("Native function %s.%s return: %s"), *GetPathName(), *FunctionDesc.Name.ToString(), *Error);
					Function->AddCppProperty(Return);
				}
				for (const TPair<FName, FString>& Meta : FunctionDesc.MetaData) { Function->SetMetaData(Meta.Key, Meta.Value); }
				AddChildField(Function);
				AddFunctionToFunctionMap(Function, FunctionDesc.Name);
			}
			checkf(Function, TEXT("Native body for %s.%s, which the catalogue does not declare"), *GetPathName(), *FunctionDesc.Name.ToString());
			Function->SetNativeFunc(FunctionDesc.Func);
		}
	}

	LinkOwnProperties(this);
	UClass* Super = GetSuperClass();
	BagSize = Super ? Super->BagSize : 0;
	MinAlignment = Super ? Super->MinAlignment : (int32)alignof(UObject);
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		FProperty* Property = (FProperty*)Field;
		// A property with a matching C++ member lives in the object itself and takes no room in
		// the bag.
		if (const FNativeMemberDesc* Member = FindMember(Description, Property->GetFName()))
		{
			BindToMember(this, Property, *Member);
			continue;
		}
		// With a super bag of 4 bytes, a 1-byte value goes to offset 4 and an 8-byte value aligned
		// to 8 moves from 5 to 8, which leaves BagSize at 16. Unlike a struct's size, the total is
		// not rounded up, so a subclass goes on right after the last value.
		const int32 Alignment = FMath::Max(1, Property->GetMinAlignment());
		BagSize = AlignUp(BagSize, Alignment);
		Property->Offset_Internal = BagSize;
		Property->bStandInInObjectBag = true;
		BagSize += Property->GetSize();
	}
	// This is the size of the C++ object without the bag, so a class with no registration has the
	// same size as its super.
	PropertiesSize = Registration ? Registration->Size : (Super ? Super->PropertiesSize : (int32)sizeof(UObject));
	CollectAllProperties(this);
	for (UField* Field = Children; Field; Field = Field->Next)
	{
		if (UStruct* Struct = Cast<UStruct>(Field)) { Struct->StandInLink(); }
	}
	bStandInLinking = false;
	bStandInLinked = true;
}

// ---------------------------------------------------------------------------------------------
// UFunction

UClass* UFunction::GetOwnerClass() const { return GetTypedOuter<UClass>(); }

FProperty* UFunction::GetReturnProperty() const
{
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		FProperty* Property = (FProperty*)Field;
		if (Property->HasAnyPropertyFlags(CPF_ReturnParm)) { return Property; }
	}
	return nullptr;
}

// Walks both lists in step and compares types and the four flags below; names play no part. Both
// walks must end together, so an extra parameter on either side gives false.
bool UFunction::IsSignatureCompatibleWith(const UFunction* OtherFunction) const
{
	if (!OtherFunction) { return false; }
	if (OtherFunction == this) { return true; }
	FField* Mine = ChildProperties;
	FField* Theirs = OtherFunction->ChildProperties;
	for (; Mine && Theirs; Mine = Mine->Next, Theirs = Theirs->Next)
	{
		const FProperty* A = (const FProperty*)Mine;
		const FProperty* B = (const FProperty*)Theirs;
		const EPropertyFlags Relevant = CPF_Parm | CPF_OutParm | CPF_ReturnParm | CPF_ReferenceParm;
		if ((A->PropertyFlags & Relevant) != (B->PropertyFlags & Relevant) || !A->SameType(B)) { return false; }
	}
	return Mine == nullptr && Theirs == nullptr;
}

void UFunction::Invoke(UObject* Obj, FFrame& Stack, RESULT_DECL)
{
	if (Func) { Func(Obj, Stack, RESULT_PARAM); }
}

void UFunction::StandInLink()
{
	if (bStandInLinked) { return; }
	UStruct::StandInLink();
	NumParms = 0;
	// Stands for no return value. Zero would not do, since it is the real offset of a return value
	// that comes first in the layout.
	ReturnValueOffset = MAX_uint16;
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		FProperty* Property = (FProperty*)Field;
		// Other properties take space in the same layout but are not counted as parameters.
		if (!Property->HasAnyPropertyFlags(CPF_Parm)) { continue; }
		++NumParms;
		// The return value is tested first because it can carry CPF_OutParm as well, as those made
		// in UClass::StandInLink do. Otherwise a function with just a return value would be marked
		// as having out parameters.
		if (Property->HasAnyPropertyFlags(CPF_ReturnParm)) { ReturnValueOffset = (uint16)Property->Offset_Internal; }
		else if (Property->HasAnyPropertyFlags(CPF_OutParm)) { FunctionFlags |= FUNC_HasOutParms; }
	}
	ParmsSize = (uint16)PropertiesSize;
}
