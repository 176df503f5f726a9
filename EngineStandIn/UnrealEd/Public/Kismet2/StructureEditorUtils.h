// FStructureEditorUtils: making and editing user-defined structs.
//
// - CreateUserDefinedStruct(Outer, Name, Flags) makes the struct with its editor data, a new GUID and, as the
//   editor does, one Boolean member "MemberVar_0" (a struct always has a member); null when Outer is null, the
//   name is empty or already used in Outer.
// - Every change (AddVariable, RemoveVariable, RenameVariable, ChangeVariableDefaultValue) compiles the struct
//   again at once, as the editor does; CompileStructure may still be called (it is idempotent).
// - AddVariable appends a member named "MemberVar_<N>" of the given type; false (nothing added) for a type a member
//   cannot have: exec, wildcard, delegates, a typed kind without its class/struct/enum, the struct itself or a
//   struct that contains it.
// - RenameVariable changes the friendly name (and remakes the member's name from it); false when the name is empty,
//   not a valid name, or another member's friendly name (ignoring case). Renaming to the current name is true.
// - ChangeVariableDefaultValue stores the text as given when the member's property reads it (UOBJ-8 text forms;
//   an empty text clears the default); false, nothing changed, when it does not read or the GUID is unknown.
// - RemoveVariable refuses to remove the last member.
// - A compile that changes the layout of a struct already in use remakes its users: user-defined structs holding
//   it are compiled again, and Blueprints whose classes hold it are recompiled with their class-default values
//   carried over through their text forms (the stand-in has no reinstancing; other live instances of those
//   classes are not remade and must not be used afterwards).
// - Nothing here calls Modify or dirties the package: callers do (engine behaviour is not known for each call).
#pragma once

#include "CoreMinimal.h"
#include "Engine/UserDefinedStruct.h"

class UNREALED_API FStructureEditorUtils
{
public:
	static UUserDefinedStruct* CreateUserDefinedStruct(UObject* InParent, FName Name, EObjectFlags Flags);

	static bool AddVariable(UUserDefinedStruct* Struct, const FEdGraphPinType& VarType);
	static bool RemoveVariable(UUserDefinedStruct* Struct, FGuid VarGuid);
	static bool RenameVariable(UUserDefinedStruct* Struct, FGuid VarGuid, const FString& NewDisplayName);
	static bool ChangeVariableDefaultValue(UUserDefinedStruct* Struct, FGuid VarGuid, const FString& NewDefaultValue);
	static void CompileStructure(UUserDefinedStruct* Struct);

	/** The member descriptions in order; an empty list for a null struct or one without editor data. */
	static TArray<FStructVariableDescription>& GetVarDesc(UUserDefinedStruct* Struct);
	static const TArray<FStructVariableDescription>& GetVarDesc(const UUserDefinedStruct* Struct);
	static FStructVariableDescription* GetVarDescByGuid(UUserDefinedStruct* Struct, FGuid VarGuid);
	static FString GetVariableFriendlyName(const UUserDefinedStruct* Struct, FGuid VarGuid);

	/** Whether a member of this type is allowed in Struct; OutMsg says why not (stand-in wording). */
	static bool CanHaveAMemberVariableOfType(const UUserDefinedStruct* Struct, const FEdGraphPinType& VarType, FString* OutMsg = nullptr);
};
