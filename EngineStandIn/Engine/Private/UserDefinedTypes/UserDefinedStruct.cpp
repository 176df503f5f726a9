#include "Engine/UserDefinedStruct.h"

#include "StandIn/PinTypeProperties.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UObjectGlobals.h"

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

namespace
{
	// The struct pin category as the K2 schema names it (the schema lives above Engine).
	const FName CatStruct(TEXT("struct"));

	/** Struct types a member of this type holds (element, key and value). */
	void CollectStructs(const FEdGraphPinType& Type, TArray<const UScriptStruct*>& Out)
	{
		if (Type.PinCategory == CatStruct)
		{
			if (const UScriptStruct* Struct = Cast<UScriptStruct>(Type.PinSubCategoryObject.Get())) { Out.Add(Struct); }
		}
		if (Type.IsMap() && Type.PinValueType.TerminalCategory == CatStruct)
		{
			if (const UScriptStruct* Struct = Cast<UScriptStruct>(Type.PinValueType.TerminalSubCategoryObject.Get())) { Out.Add(Struct); }
		}
	}

	bool PropertyUsesStruct(const FProperty* Property, const UScriptStruct* Struct)
	{
		if (!Property) { return false; }
		if (const FStructProperty* StructProperty = CastField<FStructProperty>(Property)) { return StructProperty->Struct == Struct; }
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { return PropertyUsesStruct(Array->Inner, Struct); }
		if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { return PropertyUsesStruct(Set->ElementProp, Struct); }
		if (const FMapProperty* Map = CastField<FMapProperty>(Property)) { return PropertyUsesStruct(Map->KeyProp, Struct) || PropertyUsesStruct(Map->ValueProp, Struct); }
		return false;
	}

	/** What makes two layouts interchangeable: kind, place and size of each member, in order. */
	struct FMemberSlot
	{
		FFieldClass* Kind = nullptr;
		int32 Offset = 0;
		int32 Size = 0;
		const FProperty* Property = nullptr;
	};

	TArray<FMemberSlot> LayoutOf(const UStruct* Struct)
	{
		TArray<FMemberSlot> Slots;
		for (const FProperty* Property : Struct->StandInAllProperties)
		{
			Slots.Add({ Property->GetClass(), Property->GetOffset_ForInternal(), Property->GetSize(), Property });
		}
		return Slots;
	}

	bool SameLayout(const TArray<FMemberSlot>& Old, const TArray<FMemberSlot>& New)
	{
		if (Old.Num() != New.Num()) { return false; }
		for (int32 Index = 0; Index < Old.Num(); ++Index)
		{
			if (Old[Index].Kind != New[Index].Kind || Old[Index].Offset != New[Index].Offset || Old[Index].Size != New[Index].Size
				|| !Old[Index].Property->SameType(New[Index].Property))
			{
				return false;
			}
		}
		return true;
	}

	void DescribeFStructVariableDescription(FNativeClassDescription& D)
	{
		FEdGraphTerminalType::StaticStruct();
		D.Property(TEXT("VarName"), &FStructVariableDescription::VarName, TEXT("FName"))
		 .Property(TEXT("VarGuid"), &FStructVariableDescription::VarGuid, TEXT("FGuid"))
		 .Property(TEXT("FriendlyName"), &FStructVariableDescription::FriendlyName, TEXT("FString"))
		 .Property(TEXT("DefaultValue"), &FStructVariableDescription::DefaultValue, TEXT("FString"))
		 .Property(TEXT("Category"), &FStructVariableDescription::Category, TEXT("FName"))
		 .Property(TEXT("SubCategory"), &FStructVariableDescription::SubCategory, TEXT("FName"))
		 .Property(TEXT("SubCategoryObject"), &FStructVariableDescription::SubCategoryObject, TEXT("TSoftObjectPtr<UObject>"))
		 .Property(TEXT("PinValueType"), &FStructVariableDescription::PinValueType, TEXT("FEdGraphTerminalType"))
		 .Property(TEXT("ContainerType"), &FStructVariableDescription::ContainerType, TEXT("EPinContainerType"))
		 .Property(TEXT("bInvalidMember"), &FStructVariableDescription::bInvalidMember, TEXT("bool"))
		 .Property(TEXT("bDontEditOnInstance"), &FStructVariableDescription::bDontEditOnInstance, TEXT("bool"))
		 .Property(TEXT("bEnableSaveGame"), &FStructVariableDescription::bEnableSaveGame, TEXT("bool"))
		 .Property(TEXT("CurrentDefaultValue"), &FStructVariableDescription::CurrentDefaultValue, TEXT("FString"), CPF_Transient)
		 .Property(TEXT("ToolTip"), &FStructVariableDescription::ToolTip, TEXT("FString"));
	}
}

static FNativeStructRegistration GStructVariableDescriptionRegistration(TEXT("/Script/UnrealEd.StructVariableDescription"),
	[]() -> ICppStructOps* { return new TCppStructOps<FStructVariableDescription>(); }, &DescribeFStructVariableDescription);
UScriptStruct* FStructVariableDescription::StaticStruct() { return GStructVariableDescriptionRegistration.GetStruct(); }

FEdGraphPinType FStructVariableDescription::ToPinType() const
{
	return FEdGraphPinType(Category, SubCategory, SubCategoryObject.LoadSynchronous(), ContainerType, false, PinValueType);
}

bool FStructVariableDescription::SetPinType(const FEdGraphPinType& VarType)
{
	Category = VarType.PinCategory;
	SubCategory = VarType.PinSubCategory;
	SubCategoryObject = VarType.PinSubCategoryObject.Get();
	PinValueType = VarType.PinValueType;
	ContainerType = VarType.ContainerType;
	return true;
}

// ---------------------------------------------------------------------------------------------
// UUserDefinedStructEditorData

IMPLEMENT_CLASS_DESCRIBED(UUserDefinedStructEditorData)
void UUserDefinedStructEditorData::StandInDescribeNative(FNativeClassDescription& D)
{
	FStructVariableDescription::StaticStruct();
	D.Property(TEXT("VariablesDescriptions"), &UUserDefinedStructEditorData::VariablesDescriptions, TEXT("TArray<FStructVariableDescription>"))
	 .Property(TEXT("ToolTip"), &UUserDefinedStructEditorData::ToolTip, TEXT("FString"))
	 .Property(TEXT("UniqueNameId"), &UUserDefinedStructEditorData::UniqueNameId, TEXT("int32"));
}

UUserDefinedStruct* UUserDefinedStructEditorData::GetOwnerStruct() const
{
	return Cast<UUserDefinedStruct>(GetOuter());
}

void UUserDefinedStructEditorData::PostEditUndo()
{
	Super::PostEditUndo();
	if (UUserDefinedStruct* Struct = GetOwnerStruct()) { Struct->StandInRebuildMembers(); }
}

// ---------------------------------------------------------------------------------------------
// UUserDefinedStruct

IMPLEMENT_CLASS_DESCRIBED(UUserDefinedStruct)
void UUserDefinedStruct::StandInDescribeNative(FNativeClassDescription& D)
{
	UUserDefinedStructEditorData::StaticClass();
	D.Property(TEXT("Status"), &UUserDefinedStruct::Status, TEXT("TEnumAsByte<EUserDefinedStructureStatus>"))
	 .Property(TEXT("Guid"), &UUserDefinedStruct::Guid, TEXT("FGuid"))
	 .Property(TEXT("EditorData"), &UUserDefinedStruct::EditorData, TEXT("TObjectPtr<UObject>"));
}

FString UUserDefinedStruct::GetAuthoredNameForField(const FField* Field) const
{
	if (const UUserDefinedStructEditorData* Data = Cast<UUserDefinedStructEditorData>(EditorData.Get()); Data && Field)
	{
		for (const FStructVariableDescription& Description : Data->VariablesDescriptions)
		{
			if (Description.VarName == Field->GetFName()) { return Description.FriendlyName; }
		}
	}
	return Field ? Field->GetName() : FString();
}

FProperty* UUserDefinedStruct::FindMemberByGuid(const FGuid& VarGuid) const
{
	const UUserDefinedStructEditorData* Data = Cast<UUserDefinedStructEditorData>(EditorData.Get());
	if (!Data) { return nullptr; }
	for (const FStructVariableDescription& Description : Data->VariablesDescriptions)
	{
		if (Description.VarGuid == VarGuid)
		{
			for (FField* Field = ChildProperties; Field; Field = Field->Next)
			{
				if (Field->GetFName() == Description.VarName) { return CastField<FProperty>(Field); }
			}
		}
	}
	return nullptr;
}

void UUserDefinedStruct::PostLoad()
{
	Super::PostLoad();
	StandInRebuildMembers();
}

void UUserDefinedStruct::PostEditUndo()
{
	Super::PostEditUndo();
	StandInRebuildMembers();
}

void UUserDefinedStruct::PostDuplicate(bool bDuplicateForPIE)
{
	Super::PostDuplicate(bDuplicateForPIE);
	if (!bDuplicateForPIE) { Guid = FGuid::NewGuid(); }
	StandInRebuildMembers();
}

bool UUserDefinedStruct::StandInUsesStruct(const UScriptStruct* OtherStruct) const
{
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		if (PropertyUsesStruct(CastField<FProperty>(Field), OtherStruct)) { return true; }
	}
	return false;
}

bool UUserDefinedStruct::StandInIsContainedBy(const UScriptStruct* OtherStruct) const
{
	// Walk the descriptions, not the members: a struct being edited or loaded may not have its members yet.
	TArray<const UScriptStruct*> Pending;
	TSet<const UScriptStruct*> Seen;
	Pending.Add(OtherStruct);
	while (Pending.Num() > 0)
	{
		const UScriptStruct* Current = Pending.Pop();
		if (!Current || Seen.Contains(Current)) { continue; }
		if (Current == this) { return true; }
		Seen.Add(Current);
		const UUserDefinedStruct* UserStruct = Cast<UUserDefinedStruct>(Current);
		const UUserDefinedStructEditorData* Data = UserStruct ? Cast<UUserDefinedStructEditorData>(UserStruct->EditorData.Get()) : nullptr;
		if (!Data) { continue; }
		for (const FStructVariableDescription& Description : Data->VariablesDescriptions)
		{
			CollectStructs(FEdGraphPinType(Description.Category, Description.SubCategory, Description.SubCategoryObject.Get(), Description.ContainerType,
				false, Description.PinValueType), Pending);
		}
	}
	return false;
}

bool UUserDefinedStruct::StandInRebuildMembers()
{
	check(IsInGameThread());
	UUserDefinedStructEditorData* Data = Cast<UUserDefinedStructEditorData>(EditorData.Get());
	const bool bWasLinked = IsStandInLinked();
	const TArray<FMemberSlot> OldLayout = bWasLinked ? LayoutOf(this) : TArray<FMemberSlot>();

	TArray<FProperty*> Members;
	TArray<TPair<FName, FString>> Defaults;
	bool bAllValid = Data != nullptr;
	if (Data)
	{
		for (FStructVariableDescription& Description : Data->VariablesDescriptions)
		{
			const FEdGraphPinType Type = Description.ToPinType();
			TArray<const UScriptStruct*> Held;
			CollectStructs(Type, Held);
			bool bCycle = false;
			for (const UScriptStruct* Struct : Held) { bCycle |= Struct == this || StandInIsContainedBy(Struct); }
			FProperty* Member = bCycle ? nullptr : UE::StandIn::MakePropertyForPinType(this, Description.VarName, Type);
			Description.bInvalidMember = Member == nullptr;
			if (!Member)
			{
				bAllValid = false;
				continue;
			}
			Member->PropertyFlags = CPF_Edit | CPF_BlueprintVisible | (Description.bDontEditOnInstance ? CPF_DisableEditOnInstance : CPF_None)
				| (Description.bEnableSaveGame ? CPF_SaveGame : CPF_None);
			Member->SetMetaData(TEXT("DisplayName"), *Description.FriendlyName);
			if (!Description.ToolTip.IsEmpty()) { Member->SetMetaData(TEXT("ToolTip"), *Description.ToolTip); }
			if (!Description.DefaultValue.IsEmpty()) { Defaults.Add(TPair<FName, FString>(Description.VarName, Description.DefaultValue)); }
			Members.Add(Member);
		}
	}

	// Old members stay allocated (pins, tools and values made with them may still point at them).
	bStandInLinked = false;
	ChildProperties = nullptr;
	StandInAllProperties.Reset();
	for (FProperty* Member : Members) { AddCppProperty(Member); }
	StandInDefaultValues = MoveTemp(Defaults);
	StandInLink();
	Status = bAllValid && Members.Num() > 0 ? UDSS_UpToDate : UDSS_Error;

	if (Data)
	{
		// The starting value as the members export it (the description keeps the text as written).
		TArray<uint8> Value;
		Value.SetNumZeroed(FMath::Max(1, GetStructureSize()));
		InitializeStruct(Value.GetData());
		for (FStructVariableDescription& Description : Data->VariablesDescriptions)
		{
			Description.CurrentDefaultValue.Reset();
			for (FProperty* Member : Members)
			{
				if (Member->GetFName() == Description.VarName) { Member->ExportTextItem_Direct(Description.CurrentDefaultValue, Member->ContainerPtrToValuePtr<void>(Value.GetData()), nullptr, nullptr, PPF_None); }
			}
		}
		DestroyStruct(Value.GetData());
	}
	return bWasLinked && !SameLayout(OldLayout, LayoutOf(this));
}
