// UUserDefinedStruct: a struct made in the editor. Its members come from the variable descriptions its editor data
// holds (FStructVariableDescription: name, GUID, friendly name, pin type, default text); a compile
// (FStructureEditorUtils::CompileStructure) makes one property per usable description, in order, and the
// descriptions' default texts (property text forms) become the starting values of every new value of the struct.
//
// Stand-in choices:
// - The editor data class and FStructVariableDescription live here in Engine, beside the struct (the engine keeps
//   them in UnrealEd), so that a loaded struct remakes its members itself: package files hold the descriptions,
//   never the members (as Blueprints hold variables, not their generated classes).
// - Member property names are "<FriendlyName>_<N>_<32 hex digits of the GUID>" as the engine makes them; the
//   friendly name is also the member's "DisplayName" metadata and what GetAuthoredNameForField gives.
// - A member whose type cannot be a member (exec, wildcard, delegate, a struct that contains this one, a missing
//   sub-category object) is kept as a description marked bInvalidMember, gets no property, and puts the struct in
//   UDSS_Error.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphPin.h"
#include "UObject/Class.h"
#include "UObject/SoftObjectPtr.h"

class UUserDefinedStruct;

enum EUserDefinedStructureStatus
{
	UDSS_UpToDate,
	UDSS_Dirty,
	UDSS_Error,
	UDSS_Duplicate,
	UDSS_MAX,
};

/** One member of a user-defined struct as the editor describes it; the pin type is kept in its parts. */
struct ENGINE_API FStructVariableDescription
{
	FName VarName;
	FGuid VarGuid;
	FString FriendlyName;
	/** Property text form of the member's starting value; empty for the type's zero value. */
	FString DefaultValue;
	FName Category;
	FName SubCategory;
	TSoftObjectPtr<UObject> SubCategoryObject;
	FEdGraphTerminalType PinValueType;
	EPinContainerType ContainerType = EPinContainerType::None;
	bool bInvalidMember = false;
	bool bDontEditOnInstance = false;
	bool bEnableSaveGame = false;
	/** The default value as the last compile exported it from the member's starting value. */
	FString CurrentDefaultValue;
	FString ToolTip;

	static UScriptStruct* StaticStruct();

	/** The pin type; the sub-category object is loaded when it is not in memory. */
	FEdGraphPinType ToPinType() const;
	/** Takes category, sub-category, sub-category object, value type and container of VarType. */
	bool SetPinType(const FEdGraphPinType& VarType);
};

/** The editor's side of a user-defined struct: its member descriptions, in member order. */
class ENGINE_API UUserDefinedStructEditorData : public UObject
{
	DECLARE_CLASS(UUserDefinedStructEditorData, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ENGINE_API)
public:
	UUserDefinedStructEditorData() = default;

	TArray<FStructVariableDescription> VariablesDescriptions;
	FString ToolTip;
	/** Counter of generated member names; only grows. */
	int32 UniqueNameId = 0;

	UUserDefinedStruct* GetOwnerStruct() const;
	/** Undo restored the descriptions: the struct remakes its members from them. */
	void PostEditUndo() override;
};

class ENGINE_API UUserDefinedStruct : public UScriptStruct
{
	DECLARE_CLASS(UUserDefinedStruct, UScriptStruct, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UUserDefinedStruct() = default;

	TEnumAsByte<EUserDefinedStructureStatus> Status = UDSS_Dirty;
	FGuid Guid;
	/** A UUserDefinedStructEditorData made with the struct, inside it. */
	TObjectPtr<UObject> EditorData;

	FGuid GetCustomGuid() const { return Guid; }
	/** The friendly name of one of this struct's members, else the field's name. */
	FString GetAuthoredNameForField(const FField* Field) const;
	/** The member made from the description with that GUID, or null. */
	FProperty* FindMemberByGuid(const FGuid& VarGuid) const;

	void PostLoad() override;
	void PostEditUndo() override;
	void PostDuplicate(bool bDuplicateForPIE) override;

	/** Stand-in (what the engine's struct compiler does): remakes the members and their starting values from the
	 *  descriptions, sets Status and each description's bInvalidMember and CurrentDefaultValue. Returns true when
	 *  the layout changed while the struct was already laid out: values made with the old layout (in objects,
	 *  default objects, other structs) must then be remade by the caller. Old member properties are not freed. */
	bool StandInRebuildMembers();
	/** True when one of this struct's members holds OtherStruct (directly or as a container element). */
	bool StandInUsesStruct(const UScriptStruct* OtherStruct) const;
	/** True when OtherStruct contains this struct, through member descriptions of user-defined structs. */
	bool StandInIsContainedBy(const UScriptStruct* OtherStruct) const;
};
