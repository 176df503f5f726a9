// UBlueprintNodeSpawner: one entry of the Blueprint action menu; it knows the node class it makes and the texts
// the menu shows for it.
//
// - PrimeDefaultUiSpec fills the empty fields of DefaultMenuSignature and returns it: the menu name is the
//   template node's menu title, or, when the node class does not title itself, the class's "DisplayName"
//   metadata or its spaced name (K2Node_IfThenElse -> "If Then Else"); category and keywords come from the
//   node (UK2Node::GetMenuCategory, GetKeywords), else the class's "Category" and "Keywords" metadata; the
//   tooltip is the template node's. Fields the database set when it made the spawner are kept. The texts do
//   not depend on the target graph (the argument is accepted for the engine's signature).
// - Invoke(Graph, Bindings, Location) makes a node of NodeClass in the graph: null when the graph or class is
//   missing, the class is abstract, or the graph's schema refuses the class (UEdGraphNode::
//   CanCreateUnderSpecifiedSchema, e.g. a K2 node in a graph that is not K2). Otherwise the node is placed at
//   Location, customised (subclass rules, then CustomizeNodeDelegate), given a new GUID, told it was placed,
//   given its default pins and added to the graph (not as a user action, not selected). Invoke does not record
//   for undo: callers Modify the graph first. Bindings are ignored.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "EdGraph/EdGraphNode.h"
#include "Templates/SubclassOf.h"
#include "BlueprintNodeBinder.h"

class UEdGraph;

/** The texts (and tint) the action menu shows for a spawner. */
struct FBlueprintActionUiSpec
{
	FText MenuName;
	FText Category;
	FText Tooltip;
	FText Keywords;
	FLinearColor IconTint = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
	FString DocLink;
	FString DocExcerpt;
};

class BLUEPRINTGRAPH_API UBlueprintNodeSpawner : public UObject
{
	DECLARE_CLASS(UBlueprintNodeSpawner, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UBlueprintNodeSpawner() = default;

	typedef IBlueprintNodeBinder::FBindingSet FBindingSet;
	/** Runs on every node the spawner makes (bIsTemplateNode: the node only serves the menu texts). */
	DECLARE_DELEGATE_TwoParams(FCustomizeNodeDelegate, UEdGraphNode*, bool);

	/** A spawner of NodeClass (outer: the transient package when none is given). */
	static UBlueprintNodeSpawner* Create(TSubclassOf<UEdGraphNode> NodeClass, UObject* Outer = nullptr, FCustomizeNodeDelegate PostSpawnDelegate = FCustomizeNodeDelegate());

	TSubclassOf<UEdGraphNode> NodeClass;
	/** Filled by PrimeDefaultUiSpec; writable so the database can preset fields. */
	mutable FBlueprintActionUiSpec DefaultMenuSignature;
	FCustomizeNodeDelegate CustomizeNodeDelegate;

	virtual void Prime() { PrimeDefaultUiSpec(); }
	const FBlueprintActionUiSpec& PrimeDefaultUiSpec(UEdGraph* TargetGraph = nullptr) const;
	virtual UEdGraphNode* Invoke(UEdGraph* ParentGraph, const FBindingSet& Bindings, const FVector2D Location) const;
	/** A node of NodeClass, customised as Invoke would, kept for the menu texts (never in a graph). */
	virtual UEdGraphNode* GetTemplateNode(UEdGraph* TargetGraph = nullptr, const FBindingSet& Bindings = FBindingSet()) const;

protected:
	/** The subclass's own settings on a new node (the function of a call, the asset of a player). */
	virtual void CustomizeSpawnedNode(UEdGraphNode* Node, bool bIsTemplateNode) const {}
	/** The texts of this spawner kind, for the fields still empty. */
	virtual void FillDefaultUiSpec(FBlueprintActionUiSpec& Spec) const;

private:
	mutable UEdGraphNode* TemplateNode = nullptr;
};
