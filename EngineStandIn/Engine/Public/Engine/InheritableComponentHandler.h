// UInheritableComponentHandler: a Blueprint's changed copies of components its parent Blueprints add.
//
// CreateOverridenComponentTemplate(Key) makes a copy of the parent's template (its archetype is that template, its
// values copied from it); asking again returns the same copy. GetOverridenComponentTemplate(Key) is the copy or null.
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
	bool Match(const FComponentKey& Other) const { return OwnerClass == Other.OwnerClass && SCSVariableName == Other.SCSVariableName; }
	FName GetSCSVariableName() const { return SCSVariableName; }
	UClass* GetComponentOwner() const { return OwnerClass; }
	/** The node of the key's owner class (its Blueprint's construction script), or null. */
	USCS_Node* FindSCSNode() const;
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
	bool IsRecordValid(const FComponentOverrideRecord& Record) const { return Record.ComponentTemplate != nullptr && Record.ComponentKey.IsValid(); }
};
