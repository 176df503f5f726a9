// USimpleConstructionScript: the component tree a Blueprint adds to its actors.
//
// GetAllNodes is pre-order (roots in order, children depth first). CreateNode(Class, Name) with no name picks the
// class name without its "Component" suffix, then "<Name>1", "<Name>2", ... while the name is taken by a component,
// variable or graph of the Blueprint; the template is "<Variable>_GEN_VARIABLE" inside the construction script (the
// engine keeps it in the generated class; the stand-in's generated classes are remade by each compile and not saved).
// RemoveNodeAndPromoteChildren puts the node's children in its place (under its parent, or as roots).
// A node that is not in the tree (removed, or made and never added) stays in memory, so that it can be added back
// (reparenting removes, then adds) or restored by undo, but it is not saved, and its template gives up its name
// to a new node of that name (it is renamed "TRASH_<Variable>_GEN_VARIABLE_<N>").
#pragma once

#include "CoreMinimal.h"
#include "Engine/SCS_Node.h"

class UBlueprint;

class ENGINE_API USimpleConstructionScript : public UObject
{
	DECLARE_CLASS(USimpleConstructionScript, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	USimpleConstructionScript() = default;

	TArray<TObjectPtr<USCS_Node>> RootNodes;
	TArray<TObjectPtr<USCS_Node>> AllNodes;
	TObjectPtr<USCS_Node> DefaultSceneRootNode;

	const TArray<USCS_Node*>& GetRootNodes() const { return reinterpret_cast<const TArray<USCS_Node*>&>(RootNodes); }
	TArray<USCS_Node*> GetAllNodes() const;
	USCS_Node* CreateNode(UClass* NewComponentClass, FName NewComponentVariableName = NAME_None);
	/** Adds a root node. */
	void AddNode(USCS_Node* Node);
	/** Removes the node and everything below it. */
	void RemoveNode(USCS_Node* Node, bool bValidateSceneRootNodes = true);
	void RemoveNodeAndPromoteChildren(USCS_Node* Node);
	USCS_Node* FindParentNode(USCS_Node* InNode) const;
	USCS_Node* FindSCSNode(const FName InName) const;
	/** The node whose VariableGuid is Guid (a node keeps it through renames), or null. */
	USCS_Node* FindSCSNodeByGuid(const FGuid Guid) const;
	UBlueprint* GetBlueprint() const;
	UClass* GetOwnerClass() const;
	/** Keeps AllNodes equal to the tree (pre-order). */
	void ValidateNodeTree();
	/** Nodes out of the tree and their templates are left out of the save; nodes back in it are saved again. */
	virtual void PreSave(FObjectPreSaveContext SaveContext) override;
};
