// USCS_Node: one component of a Blueprint's construction script, with its template and child components.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class USimpleConstructionScript;

class ENGINE_API USCS_Node : public UObject
{
	DECLARE_CLASS(USCS_Node, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	USCS_Node() = default;

	TObjectPtr<UClass> ComponentClass;
	/** The component the node makes, named "<Variable>_GEN_VARIABLE". Stand-in: it lives in the construction script
	 *  (saved with the Blueprint), not in the generated class, which each compile makes anew and no save keeps. */
	TObjectPtr<UObject> ComponentTemplate;
	FName AttachToName;
	FName ParentComponentOrVariableName;
	FName ParentComponentOwnerClassName;
	bool bIsParentComponentNative = false;
	TArray<TObjectPtr<USCS_Node>> ChildNodes;
	FGuid VariableGuid;
	FName InternalVariableName;

	FName GetVariableName() const { return InternalVariableName; }
	void SetVariableName(const FName& NewName, bool bRenameTemplate = true);
	const TArray<USCS_Node*>& GetChildNodes() const { return reinterpret_cast<const TArray<USCS_Node*>&>(ChildNodes); }
	/** This node and every node below it, depth first. */
	TArray<USCS_Node*> GetAllNodes();
	/** Adds a child; a node may not go under itself or under one of its own descendants (that stops the program). */
	void AddChildNode(USCS_Node* InNode, bool bAddToAllNodes = true);
	void RemoveChildNode(USCS_Node* InNode, bool bRemoveFromAllNodes = true);
	bool IsChildOf(const USCS_Node* InNode) const;
	USimpleConstructionScript* GetSCS() const;
};
