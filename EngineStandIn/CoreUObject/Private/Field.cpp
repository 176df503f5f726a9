#include "ObjectRegistry.h"

using namespace UE::CoreUObject::Private;

IMPLEMENT_FIELD(FField)

// ---------------------------------------------------------------------------------------------
// FFieldClass

FFieldClass::FFieldClass(const TCHAR* InCPPName, uint64 InId, uint64 InCastFlags, FFieldClass* InSuperClass, FConstructFn InConstructFn)
	: Name(InCPPName), Id(InId), CastFlags(InCastFlags | (InSuperClass ? InSuperClass->GetCastFlags() : 0)), SuperClass(InSuperClass), ConstructFn(InConstructFn)
{
	GetAllFieldClasses().Add(this);
}

bool FFieldClass::IsChildOf(const FFieldClass* InClass) const
{
	for (const FFieldClass* Class = this; Class; Class = Class->SuperClass)
	{
		if (Class == InClass) { return true; }
	}
	return false;
}

FField* FFieldClass::Construct(const FFieldVariant& InOwner, const FName& InName, EObjectFlags InFlags) const
{
	return ConstructFn ? ConstructFn(InOwner, InName, InFlags) : nullptr;
}

TArray<FFieldClass*>& FFieldClass::GetAllFieldClasses()
{
	static TArray<FFieldClass*>* Classes = new TArray<FFieldClass*>();
	return *Classes;
}

FFieldClass* FFieldClass::FindByName(FName InName)
{
	for (FFieldClass* Class : GetAllFieldClasses())
	{
		if (Class->GetFName() == InName) { return Class; }
	}
	return nullptr;
}

// ---------------------------------------------------------------------------------------------
// FFieldVariant

FName FFieldVariant::GetFName() const
{
	if (bIsUObject) { return Object ? Object->GetFName() : FName(); }
	return Field ? Field->GetFName() : FName();
}

FString FFieldVariant::GetPathName() const
{
	if (bIsUObject) { return Object ? Object->GetPathName() : FString(TEXT("None")); }
	return Field ? Field->GetPathName() : FString(TEXT("None"));
}

FString FFieldVariant::GetFullName() const
{
	if (bIsUObject) { return Object ? Object->GetFullName() : FString(TEXT("None")); }
	return Field ? Field->GetFullName() : FString(TEXT("None"));
}

bool FFieldVariant::IsA(const UClass* InClass) const { return bIsUObject && Object && Object->IsA(InClass); }
bool FFieldVariant::IsA(const FFieldClass* InClass) const { return !bIsUObject && Field && Field->IsA(InClass); }

FFieldVariant FFieldVariant::GetOwnerVariant() const
{
	if (bIsUObject) { return Object ? FFieldVariant(Object->GetOuter()) : FFieldVariant(); }
	return Field ? Field->GetOwnerVariant() : FFieldVariant();
}

UPackage* FFieldVariant::GetOutermost() const
{
	if (bIsUObject) { return Object ? Object->GetOutermost() : nullptr; }
	return Field ? Field->GetOutermost() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// FField

namespace
{
	const FString& EmptyMetaValue()
	{
		static const FString Empty;
		return Empty;
	}
}

FField::FField(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags)
	: Owner(InOwner), NamePrivate(InName), FlagsPrivate(InObjectFlags)
{
}

FField::~FField() = default;

FString FField::GetPathName(const UObjectBase* StopOuter) const
{
	if (Owner.IsUObject())
	{
		UObject* OwnerObject = Owner.ToUObject();
		return (OwnerObject ? OwnerObject->GetPathName((const UObject*)StopOuter) : FString(TEXT("None"))) + TEXT(":") + GetName();
	}
	FField* OwnerField = Owner.ToField();
	return (OwnerField ? OwnerField->GetPathName(StopOuter) : FString(TEXT("None"))) + TEXT(".") + GetName();
}

FString FField::GetFullName() const { return FString::Printf(TEXT("%s %s"), *GetClass()->GetName(), *GetPathName()); }

UObject* FField::GetOwnerUObject() const
{
	FFieldVariant Current = Owner;
	while (Current.IsValid() && !Current.IsUObject()) { Current = Current.ToField()->GetOwnerVariant(); }
	return Current.ToUObject();
}

UClass* FField::GetOwnerClass() const
{
	UObject* Object = GetOwnerUObject();
	for (; Object; Object = Object->GetOuter())
	{
		if (UClass* Class = Cast<UClass>(Object)) { return Class; }
	}
	return nullptr;
}

UStruct* FField::GetOwnerStruct() const { return Cast<UStruct>(GetOwnerUObject()); }
UField* FField::GetOwnerUField() const { return Cast<UField>(GetOwnerUObject()); }

UPackage* FField::GetOutermost() const
{
	UObject* Object = GetOwnerUObject();
	return Object ? Object->GetOutermost() : nullptr;
}

const FString* FField::FindMetaData(const FName& Key) const { return MetaDataMap.Find(Key); }

const FString& FField::GetMetaData(const FName& Key) const
{
	const FString* Value = MetaDataMap.Find(Key);
	return Value ? *Value : EmptyMetaValue();
}

int32 FField::GetIntMetaData(const TCHAR* Key) const { return FCString::Atoi(*GetMetaData(Key)); }
float FField::GetFloatMetaData(const TCHAR* Key) const { return (float)FCString::Atod(*GetMetaData(Key)); }
void FField::SetMetaData(const FName& Key, const FString& InValue) { MetaDataMap.Add(Key, InValue); }
void FField::RemoveMetaData(const FName& Key) { MetaDataMap.Remove(Key); }

FText FField::GetDisplayNameText() const
{
	if (const FString* DisplayName = FindMetaData(FName(TEXT("DisplayName")))) { return FText::FromString(*DisplayName); }
	return FText::FromString(GetName());
}

FText FField::GetToolTipText(bool bShortTooltip) const
{
	if (const FString* ShortTip = bShortTooltip ? FindMetaData(FName(TEXT("ShortTooltip"))) : nullptr) { return FText::FromString(*ShortTip); }
	if (const FString* ToolTip = FindMetaData(FName(TEXT("ToolTip")))) { return FText::FromString(*ToolTip); }
	return GetDisplayNameText();
}

namespace UE::CoreUObject::Private
{
	void CastFieldCheckedFailed(const FField* Src, const FFieldClass* Class)
	{
		checkf(false, TEXT("CastFieldChecked of %s to %s failed"), Src ? *Src->GetFullName() : TEXT("nullptr"), Class ? *Class->GetName() : TEXT("None"));
		std::abort();
	}
}

// ---------------------------------------------------------------------------------------------
// FFieldPath

FFieldPath& FFieldPath::operator=(FField* InField)
{
	Resolved = InField;
	Path = InField ? InField->GetPathName() : FString();
	return *this;
}

FField* FFieldPath::GetTyped(FFieldClass* ExpectedType) const
{
	if (!Resolved && !Path.IsEmpty())
	{
		// "<OwnerPath>:<Name>" with inner fields joined by '.'.
		int32 Colon = INDEX_NONE;
		if (Path.FindLastChar(TEXT(':'), Colon))
		{
			UStruct* Owner = Cast<UStruct>(StaticFindObject(UStruct::StaticClass(), nullptr, *Path.Left(Colon)));
			const FString FieldPart = Path.Mid(Colon + 1);
			FString First = FieldPart, Rest;
			FieldPart.Split(TEXT("."), &First, &Rest);
			if (Owner) { Resolved = Owner->FindPropertyByName(FName(*First)); }
		}
	}
	if (Resolved && ExpectedType && !Resolved->IsA(ExpectedType)) { return nullptr; }
	return Resolved;
}
