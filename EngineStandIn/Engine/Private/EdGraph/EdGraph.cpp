#include "EdGraph/EdGraph.h"

#include "EdGraph/EdGraphSchema.h"
#include "UObject/UObjectGlobals.h"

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
