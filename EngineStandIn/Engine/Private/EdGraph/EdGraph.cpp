#include "EdGraph/EdGraph.h"

#include "EdGraph/EdGraphSchema.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

const UEdGraphSchema* UEdGraph::GetSchema() const
{
	UClass* SchemaClass = Schema.Get();
	return SchemaClass ? (const UEdGraphSchema*)SchemaClass->GetDefaultObject() : nullptr;
}

void UEdGraph::AddNode(UEdGraphNode* NodeToAdd, bool bUserAction, bool bSelectNewNode)
{
	check(IsInGameThread());
	if (!NodeToAdd || Nodes.Contains(NodeToAdd))
	{
		return;
	}
	Nodes.Add(NodeToAdd);
	NotifyGraphChanged();
}

bool UEdGraph::RemoveNode(UEdGraphNode* NodeToRemove, bool bBreakAllLinks)
{
	check(IsInGameThread());
	Modify();
	if (NodeToRemove && bBreakAllLinks)
	{
		NodeToRemove->BreakAllNodeLinks();
	}
	const int32 Removed = Nodes.Remove(NodeToRemove);
	if (Removed > 0)
	{
		NotifyGraphChanged();
	}
	return Removed > 0;
}

void UEdGraph::PostEditUndo()
{
	Super::PostEditUndo();
	// The graph holds its nodes: one that the restored list no longer holds was added by the change an undo took
	// back, and goes with it (as the editor neither shows nor saves it); one the list holds again comes back.
	TArray<UObject*> Children;
	GetObjectsWithOuter(this, Children, false);
	for (UObject* Child : Children)
	{
		UEdGraphNode* Node = Cast<UEdGraphNode>(Child);
		if (Node && !Nodes.Contains(Node)) { Node->MarkAsGarbage(); }
	}
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node && Node->IsGarbage()) { Node->ClearGarbage(); }
	}
	NotifyGraphChanged();
}

void UEdGraph::NotifyGraphChanged()
{
	++ChangeCount;
}

void UEdGraph::GetAllChildrenGraphs(TArray<UEdGraph*>& Graphs) const
{
	for (UEdGraph* SubGraph : SubGraphs)
	{
		if (SubGraph)
		{
			Graphs.Add(SubGraph);
			SubGraph->GetAllChildrenGraphs(Graphs);
		}
	}
}

UEdGraphNode* UEdGraph::CreateNode(TSubclassOf<UEdGraphNode> NewNodeClass, bool bFromUI, bool bSelectNewNode)
{
	check(IsInGameThread());
	UClass* NodeClass = NewNodeClass.Get();
	checkf(NodeClass, TEXT("CreateNode needs a graph node class"));
	UEdGraphNode* Node = NewObject<UEdGraphNode>(this, NodeClass, NAME_None, RF_Transactional);
	AddNode(Node, bFromUI, bSelectNewNode);
	return Node;
}
