// UInheritableComponentHandler: a Blueprint's changed copies of components its parent Blueprints add.
//
// CreateOverridenComponentTemplate(Key) makes a copy of the parent's template (its archetype is that template, its
// values copied from it); asking again returns the same copy. GetOverridenComponentTemplate(Key) is the copy or null.
//
// A record belongs to the parent's component by identity, not by name alone: keys match by owner class and the
// node's VariableGuid (a component the parent renamed keeps its override), and only a key without a GUID (older
// data) matches by name, and then only an override of the class the parent's template has now. A parent that
// removes a component and adds another of that name makes a new node (a new GUID): the child's old override no
// longer matches it, and a record whose component is gone or changed class is not valid (IsRecordValid).
// ValidateTemplates drops such records, moving their templates out of the Blueprint, and follows renames.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class USCS_Node;

struct ENGINE_API FComponentKey
{
	FComponentKey() = default;
	explicit FComponentKey(const USCS_Node* SCSNode);

	TObjectPtr<UClass> OwnerClass;
	FName SCSVariableName;
	FGuid AssociatedGuid;

	static UScriptStruct* StaticStruct();
	bool IsValid() const { return OwnerClass != nullptr && !SCSVariableName.IsNone(); }
	/** Same owner class, and the same node: by GUID when both keys have one, else by name. */
	bool Match(const FComponentKey& Other) const;
	FName GetSCSVariableName() const { return SCSVariableName; }
	UClass* GetComponentOwner() const { return OwnerClass; }
	/** The node of the key's owner class (its Blueprint's construction script), by GUID when the key has one, else by
	 *  name; null when the owner has no such node. */
	USCS_Node* FindSCSNode() const;
	/** Takes the node's current name (a component renamed in the parent); true when it changed. */
	bool RefreshVariableName();
	/** The template the key names in its owner class, or null. */
	UObject* GetOriginalTemplate() const;
};

struct ENGINE_API FComponentOverrideRecord
{
	TObjectPtr<UClass> ComponentClass;
	TObjectPtr<UObject> ComponentTemplate;
	FComponentKey ComponentKey;

	static UScriptStruct* StaticStruct();
};

class ENGINE_API UInheritableComponentHandler : public UObject
{
	DECLARE_CLASS(UInheritableComponentHandler, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UInheritableComponentHandler() = default;

	TArray<FComponentOverrideRecord> Records;

	UObject* CreateOverridenComponentTemplate(const FComponentKey& Key);
	UObject* GetOverridenComponentTemplate(const FComponentKey& Key) const;
	void RemoveOverridenComponentTemplate(const FComponentKey& Key);
	/** The record has a template, a valid key, and the parent's component it overrides is there with the same class. */
	bool IsRecordValid(const FComponentOverrideRecord& Record) const;
	/** Drops the records that are not valid (a Warning each; their templates leave the Blueprint) and refreshes the
	 *  names of the others. */
	void ValidateTemplates();

private:
	const FComponentOverrideRecord* FindRecord(const FComponentKey& Key) const;
};
