// UEdGraph: an editor graph, its nodes (ordered, may hold null) and sub-graphs.
//
// AddNode does not record for undo (callers Modify the graph first); RemoveNode records the graph and breaks the
// node's links. NotifyGraphChanged is counted (StandInGetChangeCount) so tests can see how often it ran.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "EdGraph/EdGraphNode.h"
#include "Templates/SubclassOf.h"

class UEdGraphSchema;

class ENGINE_API UEdGraph : public UObject
{
	DECLARE_CLASS(UEdGraph, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UEdGraph() = default;

	TSubclassOf<UEdGraphSchema> Schema;
	TArray<TObjectPtr<UEdGraphNode>> Nodes;
	bool bEditable = true;
	bool bAllowDeletion = true;
	bool bAllowRenaming = true;
	TArray<TObjectPtr<UEdGraph>> SubGraphs;
	FGuid GraphGuid;
	FGuid InterfaceGuid;

	/** The schema's default object, or null when the graph has no schema. */
	const UEdGraphSchema* GetSchema() const;

	void AddNode(UEdGraphNode* NodeToAdd, bool bUserAction = false, bool bSelectNewNode = true);
	/** After an undo the graph holds what its restored list holds: unlisted nodes of the graph go (garbage), listed
	 *  ones that an undone removal took away come back. */
	void PostEditUndo() override;
	bool RemoveNode(UEdGraphNode* NodeToRemove, bool bBreakAllLinks = true);
	void NotifyGraphChanged();
	/** Every nested sub-graph, depth first. */
	void GetAllChildrenGraphs(TArray<UEdGraph*>& Graphs) const;
	template <typename MinRequiredType>
	void GetNodesOfClass(TArray<MinRequiredType*>& OutNodes) const
	{
		for (UEdGraphNode* Node : Nodes)
		{
			if (MinRequiredType* Typed = Cast<MinRequiredType>(Node)) { OutNodes.Add(Typed); }
		}
	}

	/** Makes a node of the class inside the graph (not yet added). */
	UEdGraphNode* CreateNode(TSubclassOf<UEdGraphNode> NewNodeClass, bool bFromUI, bool bSelectNewNode);
	UEdGraphNode* CreateNode(TSubclassOf<UEdGraphNode> NewNodeClass, bool bSelectNewNode = true) { return CreateNode(NewNodeClass, false, bSelectNewNode); }
	template <typename NodeClass>
	NodeClass* CreateIntermediateNode() { NodeClass* Node = (NodeClass*)CreateNode(NodeClass::StaticClass(), false, false); AddNode(Node, false, false); return Node; }

	/** Stand-in: how many times NotifyGraphChanged ran. */
	int32 StandInGetChangeCount() const { return ChangeCount; }

private:
	int32 ChangeCount = 0;
};

/** Makes a node, then places it: new GUID, PostPlacedNewNode, default pins (Finalize). */
template <typename NodeType>
class FGraphNodeCreator
{
public:
	explicit FGraphNodeCreator(UEdGraph& InGraph) : Graph(InGraph) {}
	~FGraphNodeCreator() { checkf(!Node || bPlaced, TEXT("FGraphNodeCreator: Finalize was not called")); }

	NodeType* CreateNode(bool bSelectNewNode = true)
	{
		Node = (NodeType*)Graph.CreateNode(NodeType::StaticClass(), bSelectNewNode);
		return Node;
	}
	NodeType* CreateUserInvokedNode(bool bSelectNewNode = true)
	{
		Node = (NodeType*)Graph.CreateNode(NodeType::StaticClass(), true, bSelectNewNode);
		return Node;
	}
	void Finalize()
	{
		check(Node && !bPlaced);
		Node->CreateNewGuid();
		Node->PostPlacedNewNode();
		if (Node->Pins.Num() == 0) { Node->AllocateDefaultPins(); }
		bPlaced = true;
	}

private:
	UEdGraph& Graph;
	NodeType* Node = nullptr;
	bool bPlaced = false;
};
