#include "EdGraph/EdGraph.h"

#include "EdGraph/EdGraphSchema.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

const UEdGraphSchema* UEdGraph::GetSchema() const
{
	UClass* SchemaClass = Schema.Get();
	return SchemaClass ? (const UEdGraphSchema*)SchemaClass->GetDefaultObject() : nullptr;
}

// The node-list scan compiled twice on x86-64, for processors with and without AVX2, the one to run chosen at load.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EDGRAPH_WIDER_VECTORS_WHERE_AVAILABLE __attribute__((target_clones("avx2", "default")))
#else
#define EDGRAPH_WIDER_VECTORS_WHERE_AVAILABLE
#endif

namespace
{
	// Whether one of the Count entries at Entries is Target: a loop without an early exit, which compiles to vector compares.
	EDGRAPH_WIDER_VECTORS_WHERE_AVAILABLE
	bool BlockHolds(const TObjectPtr<UEdGraphNode>* Entries, int32 Count, const UEdGraphNode* Target)
	{
		uint64 Matches = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 4
#endif
		for (int32 Index = 0; Index < Count; ++Index) { Matches |= Entries[Index].Get() == Target ? ~uint64(0) : uint64(0); }
		return Matches != 0;
	}

	/**
	 * The index of the first entry from Start that is Node, or INDEX_NONE. Graphs hold thousands of nodes and a format
	 * adds and removes knots by the thousand, so the list is scanned a block at a time with vector compares; it stays
	 * the plain array that callers may edit themselves.
	 */
	int32 FindNodeFrom(const TArray<TObjectPtr<UEdGraphNode>>& Nodes, const UEdGraphNode* Node, int32 Start)
	{
		constexpr int32 Block = 256;
		const TObjectPtr<UEdGraphNode>* Data = Nodes.GetData();
		const int32 Num = Nodes.Num();
		int32 Index = Start;
		while (Index < Num && !BlockHolds(Data + Index, FMath::Min(Block, Num - Index), Node)) { Index += Block; }
		for (; Index < Num; ++Index)
		{
			if (Data[Index].Get() == Node) { return Index; }
		}
		return INDEX_NONE;
	}
}

void UEdGraph::AddNode(UEdGraphNode* NodeToAdd, bool bUserAction, bool bSelectNewNode)
{
	check(IsInGameThread());
	if (!NodeToAdd || FindNodeFrom(Nodes, NodeToAdd, 0) != INDEX_NONE)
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
	// Every entry of the node goes, the others keep their order.
	int32 Removed = 0;
	for (int32 Index = FindNodeFrom(Nodes, NodeToRemove, 0); Index != INDEX_NONE; Index = FindNodeFrom(Nodes, NodeToRemove, Index))
	{
		Nodes.RemoveAt(Index);
		++Removed;
	}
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
