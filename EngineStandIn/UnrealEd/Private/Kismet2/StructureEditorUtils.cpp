#include "Kismet2/StructureEditorUtils.h"

#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"
#include "UObject/UnrealType.h"

DEFINE_LOG_CATEGORY_STATIC(LogStructureEditor, Log, All);

namespace
{
	using K2 = UEdGraphSchema_K2;

	// Characters an object or member name cannot hold; they are dropped from a friendly name to make the member name.
	const TCHAR* const InvalidNameCharacters = TEXT("\"' ,/.:|&!~\n\r\t@#(){}[]=;^%$`");

	TArray<FStructVariableDescription>& EmptyDescriptions()
	{
		static TArray<FStructVariableDescription> Empty;
		Empty.Reset();
		return Empty;
	}

	UUserDefinedStructEditorData* EditorDataOf(const UUserDefinedStruct* Struct)
	{
		return Struct ? Cast<UUserDefinedStructEditorData>(Struct->EditorData.Get()) : nullptr;
	}

	/** "<Base>_<N>_<GUID digits>", the base stripped of characters a name cannot hold. */
	FName GenerateMemberName(UUserDefinedStructEditorData* Data, const FString& FriendlyName, const FGuid& VarGuid)
	{
		FString Base;
		for (const TCHAR Character : FriendlyName)
		{
			if (!FCString::Strchr(InvalidNameCharacters, Character)) { Base.AppendChar(Character); }
		}
		if (Base.IsEmpty()) { Base = TEXT("MemberVar"); }
		return FName(*FString::Printf(TEXT("%s_%d_%s"), *Base, Data->UniqueNameId++, *VarGuid.ToString(EGuidFormats::Digits)));
	}

	bool IsFriendlyNameTaken(const UUserDefinedStruct* Struct, const FString& Name, const FGuid& Except)
	{
		for (const FStructVariableDescription& Description : FStructureEditorUtils::GetVarDesc(Struct))
		{
			if (Description.VarGuid != Except && Description.FriendlyName.Equals(Name, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	bool IsTypedKind(const FName Category)
	{
		return Category == K2::PC_Struct || Category == K2::PC_Object || Category == K2::PC_Interface || Category == K2::PC_Class
			|| Category == K2::PC_SoftObject || Category == K2::PC_SoftClass || Category == K2::PC_Enum;
	}

	bool IsMemberCategory(const FName Category)
	{
		return Category == K2::PC_Boolean || Category == K2::PC_Byte || Category == K2::PC_Int || Category == K2::PC_Int64 || Category == K2::PC_Real
			|| Category == K2::PC_Name || Category == K2::PC_String || Category == K2::PC_Text || IsTypedKind(Category);
	}

	bool CheckElementType(const UUserDefinedStruct* Struct, FName Category, UObject* SubObject, FString& OutMsg)
	{
		if (!IsMemberCategory(Category))
		{
			OutMsg = FString::Printf(TEXT("A struct member cannot be of type '%s'"), *Category.ToString());
			return false;
		}
		if (IsTypedKind(Category) && !SubObject && Category != K2::PC_Enum)
		{
			OutMsg = FString::Printf(TEXT("A '%s' member needs its class or struct"), *Category.ToString());
			return false;
		}
		if (Category == K2::PC_Struct)
		{
			const UScriptStruct* Other = Cast<UScriptStruct>(SubObject);
			if (!Other)
			{
				OutMsg = TEXT("A struct member needs a struct");
				return false;
			}
			if (Other == Struct || (Struct && Struct->StandInIsContainedBy(Other)))
			{
				OutMsg = FString::Printf(TEXT("%s cannot hold %s: it would contain itself"), *Struct->GetName(), *Other->GetName());
				return false;
			}
		}
		return true;
	}

	// ---------------------------------------------------------------------------------------------
	// Users of a struct whose layout changes

	bool PropertyUses(const FProperty* Property, const TSet<const UScriptStruct*>& Structs)
	{
		if (!Property) { return false; }
		if (const FStructProperty* StructProperty = CastField<FStructProperty>(Property)) { return Structs.Contains(StructProperty->Struct); }
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { return PropertyUses(Array->Inner, Structs); }
		if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { return PropertyUses(Set->ElementProp, Structs); }
		if (const FMapProperty* Map = CastField<FMapProperty>(Property)) { return PropertyUses(Map->KeyProp, Structs) || PropertyUses(Map->ValueProp, Structs); }
		return false;
	}

	bool ClassUses(const UClass* Class, const TSet<const UScriptStruct*>& Structs)
	{
		if (!Class || !Class->IsStandInLinked()) { return false; }
		for (const FProperty* Property : Class->StandInAllProperties)
		{
			if (PropertyUses(Property, Structs)) { return true; }
		}
		// Function parameters are laid out with the struct too.
		for (const UField* Field = Class->Children; Field; Field = Field->Next)
		{
			const UFunction* Function = Cast<UFunction>(Field);
			for (FField* Param = Function ? Function->ChildProperties : nullptr; Param; Param = Param->Next)
			{
				if (PropertyUses(CastField<FProperty>(Param), Structs)) { return true; }
			}
		}
		return false;
	}

	/** Root and every user-defined struct that holds it, directly or through another, root first. */
	TArray<UUserDefinedStruct*> CollectAffectedStructs(UUserDefinedStruct* Root)
	{
		TArray<UUserDefinedStruct*> Affected = { Root };
		for (int32 Index = 0; Index < Affected.Num(); ++Index)
		{
			for (TObjectIterator<UUserDefinedStruct> It; It; ++It)
			{
				UUserDefinedStruct* Other = *It;
				if (IsValid(Other) && !Affected.Contains(Other) && Other->StandInUsesStruct(Affected[Index])) { Affected.Add(Other); }
			}
		}
		return Affected;
	}

	/** A Blueprint to recompile and the text of each class-default value, taken with the old layout. */
	struct FHeldDefaults
	{
		UBlueprint* Blueprint = nullptr;
		TArray<TPair<FName, FString>> Values;
	};

	TArray<FHeldDefaults> CaptureBlueprintUsers(const TSet<const UScriptStruct*>& Structs)
	{
		TArray<FHeldDefaults> Users;
		for (TObjectIterator<UBlueprint> It; It; ++It)
		{
			UBlueprint* Blueprint = *It;
			UClass* Generated = IsValid(Blueprint) ? Blueprint->GeneratedClass.Get() : nullptr;
			if (!Generated || !(ClassUses(Generated, Structs) || ClassUses(Blueprint->SkeletonGeneratedClass.Get(), Structs))) { continue; }
			FHeldDefaults& Held = Users.AddDefaulted_GetRef();
			Held.Blueprint = Blueprint;
			UObject* Defaults = Generated->GetDefaultObject(false);
			for (const FBPVariableDescription& Variable : Blueprint->NewVariables)
			{
				const FProperty* Property = Defaults ? Generated->FindPropertyByName(Variable.VarName) : nullptr;
				if (!Property || Property->GetOwnerClass() != Generated) { continue; }
				FString Text;
				Property->ExportTextItem_Direct(Text, Property->ContainerPtrToValuePtr<void>(Defaults), nullptr, Defaults, PPF_None);
				Held.Values.Add(TPair<FName, FString>(Variable.VarName, Text));
			}
		}
		return Users;
	}

	void RecompileBlueprintUsers(const TArray<FHeldDefaults>& Users)
	{
		for (const FHeldDefaults& Held : Users)
		{
			UBlueprint* Blueprint = Held.Blueprint;
			// The old default object was laid out with the old struct: the compile must not copy from it.
			if (UClass* Old = Blueprint->GeneratedClass.Get()) { Old->StandInResetDefaultObject(); }
			UPackage* Package = Blueprint->GetOutermost();
			const bool bWasDirty = Package->IsDirty();
			FCompilerResultsLog Log;
			Log.bSilentMode = true;
			FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
			Package->SetDirtyFlag(bWasDirty);
			UClass* Generated = Blueprint->GeneratedClass.Get();
			UObject* Defaults = Generated ? Generated->GetDefaultObject() : nullptr;
			for (const TPair<FName, FString>& Value : Held.Values)
			{
				if (FProperty* Property = Defaults ? Generated->FindPropertyByName(Value.Key) : nullptr)
				{
					FOutputDeviceNull Errors;
					Property->ImportText_InContainer(*Value.Value, Defaults, Defaults, PPF_None, &Errors);
				}
			}
		}
	}

	/** Compiles Root and, when its layout changed, every struct and Blueprint that holds it. */
	void CompileWithUsers(UUserDefinedStruct* Root)
	{
		const TArray<UUserDefinedStruct*> Affected = CollectAffectedStructs(Root);
		TSet<const UScriptStruct*> AffectedSet;
		for (UUserDefinedStruct* Struct : Affected) { AffectedSet.Add(Struct); }
		const TArray<FHeldDefaults> Users = CaptureBlueprintUsers(AffectedSet);

		if (!Root->StandInRebuildMembers()) { return; }
		// Structs holding others that changed are laid out again until nothing moves (there are no cycles).
		for (int32 Pass = 0; Pass < Affected.Num(); ++Pass)
		{
			bool bAnyChanged = false;
			for (int32 Index = 1; Index < Affected.Num(); ++Index) { bAnyChanged |= Affected[Index]->StandInRebuildMembers(); }
			if (!bAnyChanged) { break; }
		}
		RecompileBlueprintUsers(Users);
	}
}

UUserDefinedStruct* FStructureEditorUtils::CreateUserDefinedStruct(UObject* InParent, FName Name, EObjectFlags Flags)
{
	check(IsInGameThread());
	if (!InParent || Name.IsNone() || StaticFindObjectFast(nullptr, InParent, Name))
	{
		return nullptr;
	}
	UUserDefinedStruct* Struct = NewObject<UUserDefinedStruct>(InParent, UUserDefinedStruct::StaticClass(), Name, Flags);
	Struct->EditorData = NewObject<UUserDefinedStructEditorData>(Struct, UUserDefinedStructEditorData::StaticClass(), NAME_None, RF_Transactional);
	Struct->Guid = FGuid::NewGuid();
	Struct->SetMetaData(TEXT("BlueprintType"), TEXT("true"));
	Struct->Status = UDSS_Dirty;
	AddVariable(Struct, FEdGraphPinType(K2::PC_Boolean, NAME_None, nullptr, EPinContainerType::None, false, FEdGraphTerminalType()));
	return Struct;
}

bool FStructureEditorUtils::CanHaveAMemberVariableOfType(const UUserDefinedStruct* Struct, const FEdGraphPinType& VarType, FString* OutMsg)
{
	FString Message;
	bool bAllowed = CheckElementType(Struct, VarType.PinCategory, VarType.PinSubCategoryObject.Get(), Message);
	if (bAllowed && VarType.IsMap())
	{
		bAllowed = CheckElementType(Struct, VarType.PinValueType.TerminalCategory, VarType.PinValueType.TerminalSubCategoryObject.Get(), Message);
	}
	if (!bAllowed && OutMsg) { *OutMsg = Message; }
	return bAllowed;
}

bool FStructureEditorUtils::AddVariable(UUserDefinedStruct* Struct, const FEdGraphPinType& VarType)
{
	check(IsInGameThread());
	UUserDefinedStructEditorData* Data = EditorDataOf(Struct);
	FString Message;
	if (!Data || !CanHaveAMemberVariableOfType(Struct, VarType, &Message))
	{
		UE_LOG(LogStructureEditor, Warning, TEXT("AddVariable: %s"), Data ? *Message : TEXT("not a user-defined struct with editor data"));
		return false;
	}
	FStructVariableDescription Description;
	Description.VarGuid = FGuid::NewGuid();
	do
	{
		Description.FriendlyName = FString::Printf(TEXT("MemberVar_%d"), Data->UniqueNameId++);
	} while (IsFriendlyNameTaken(Struct, Description.FriendlyName, FGuid()));
	Description.VarName = GenerateMemberName(Data, Description.FriendlyName, Description.VarGuid);
	Description.SetPinType(VarType);
	Data->VariablesDescriptions.Add(Description);
	CompileStructure(Struct);
	return true;
}

bool FStructureEditorUtils::RemoveVariable(UUserDefinedStruct* Struct, FGuid VarGuid)
{
	check(IsInGameThread());
	UUserDefinedStructEditorData* Data = EditorDataOf(Struct);
	if (!Data || Data->VariablesDescriptions.Num() <= 1) { return false; }
	const int32 Removed = Data->VariablesDescriptions.RemoveAll([&VarGuid](const FStructVariableDescription& Description) { return Description.VarGuid == VarGuid; });
	if (Removed == 0) { return false; }
	CompileStructure(Struct);
	return true;
}

bool FStructureEditorUtils::RenameVariable(UUserDefinedStruct* Struct, FGuid VarGuid, const FString& NewDisplayName)
{
	check(IsInGameThread());
	FStructVariableDescription* Description = GetVarDescByGuid(Struct, VarGuid);
	const FString Name = NewDisplayName.TrimStartAndEnd();
	if (!Description || Name.IsEmpty() || Name.Len() >= NAME_SIZE || Name.Equals(TEXT("None"), ESearchCase::IgnoreCase)) { return false; }
	if (Description->FriendlyName.Equals(Name, ESearchCase::CaseSensitive)) { return true; }
	if (IsFriendlyNameTaken(Struct, Name, VarGuid)) { return false; }
	Description->FriendlyName = Name;
	Description->VarName = GenerateMemberName(EditorDataOf(Struct), Name, VarGuid);
	CompileStructure(Struct);
	return true;
}

bool FStructureEditorUtils::ChangeVariableDefaultValue(UUserDefinedStruct* Struct, FGuid VarGuid, const FString& NewDefaultValue)
{
	check(IsInGameThread());
	FStructVariableDescription* Description = GetVarDescByGuid(Struct, VarGuid);
	if (!Description) { return false; }
	if (!NewDefaultValue.IsEmpty())
	{
		const FProperty* Member = Struct->FindMemberByGuid(VarGuid);
		if (!Member) { return false; }
		TArray<uint8> Value;
		Value.SetNumZeroed(FMath::Max(1, Member->GetSize()));
		Member->InitializeValue(Value.GetData());
		FOutputDeviceNull Errors;
		const bool bRead = Member->ImportText_Direct(*NewDefaultValue, Value.GetData(), nullptr, PPF_None, &Errors) != nullptr;
		Member->DestroyValue(Value.GetData());
		if (!bRead) { return false; }
	}
	Description->DefaultValue = NewDefaultValue;
	CompileStructure(Struct);
	return true;
}

void FStructureEditorUtils::CompileStructure(UUserDefinedStruct* Struct)
{
	check(IsInGameThread());
	if (Struct)
	{
		CompileWithUsers(Struct);
	}
}

TArray<FStructVariableDescription>& FStructureEditorUtils::GetVarDesc(UUserDefinedStruct* Struct)
{
	UUserDefinedStructEditorData* Data = EditorDataOf(Struct);
	return Data ? Data->VariablesDescriptions : EmptyDescriptions();
}

const TArray<FStructVariableDescription>& FStructureEditorUtils::GetVarDesc(const UUserDefinedStruct* Struct)
{
	return GetVarDesc(const_cast<UUserDefinedStruct*>(Struct));
}

FStructVariableDescription* FStructureEditorUtils::GetVarDescByGuid(UUserDefinedStruct* Struct, FGuid VarGuid)
{
	for (FStructVariableDescription& Description : GetVarDesc(Struct))
	{
		if (Description.VarGuid == VarGuid) { return &Description; }
	}
	return nullptr;
}

FString FStructureEditorUtils::GetVariableFriendlyName(const UUserDefinedStruct* Struct, FGuid VarGuid)
{
	const FStructVariableDescription* Description = GetVarDescByGuid(const_cast<UUserDefinedStruct*>(Struct), VarGuid);
	return Description ? Description->FriendlyName : FString();
}
