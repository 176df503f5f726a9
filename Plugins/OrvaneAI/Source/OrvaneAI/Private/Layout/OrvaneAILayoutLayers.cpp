// The layout graph of a connected part, its layers (a topological order by name) and the order within each layer.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "Misc/CString.h"

#include <functional>
#include <queue>
#include <vector>

using namespace OrvaneAILayoutInternal;

namespace
{
	// How many units every one of the texts begins with alike (the same units, not only the same letters).
	int32 SharedBeginning(const TArray<FString>& Texts)
	{
		if (Texts.Num() < 2) { return 0; }
		const FString& First = Texts[0];
		int32 Shared = First.Len();
		for (const FString& Text : Texts)
		{
			const int32 Limit = FMath::Min(Shared, Text.Len());
			int32 Same = 0;
			while (Same < Limit && Text[Same] == First[Same]) { ++Same; }
			Shared = Same;
		}
		return Shared;
	}
}

TArray<UEdGraphNode*> FOrvaneAILayout::SortNodesByName(const TSet<UEdGraphNode*>& Nodes)
{
	// Each name is made once: a node's name is text built from its FName, too dear to build in every comparison. The
	// sort moves indices, not the names themselves.
	TArray<UEdGraphNode*> Unsorted;
	TArray<FString> Names;
	Unsorted.Reserve(Nodes.Num());
	Names.Reserve(Nodes.Num());
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node)
		{
			Unsorted.Add(Node);
			Names.Add(Node->GetName());
		}
	}
	// A comparison that ignores case goes unit by unit, so names that begin alike compare as what follows: the
	// beginning all the names share (generated names share their class part) is passed over in every comparison.
	const int32 Shared = SharedBeginning(Names);
	TArray<int32> Order;
	Order.Reserve(Unsorted.Num());
	for (int32 Index = 0; Index < Unsorted.Num(); ++Index) { Order.Add(Index); }
	Order.Sort([&Names, Shared](int32 A, int32 B) { return FCString::Stricmp(*Names[A] + Shared, *Names[B] + Shared) < 0; });
	TArray<UEdGraphNode*> Sorted;
	Sorted.Reserve(Order.Num());
	for (const int32 Index : Order) { Sorted.Add(Unsorted[Index]); }
	return Sorted;
}

TSet<UEdGraphNode*> FOrvaneAILayout::ExpandToSubgraph(const TSet<UEdGraphNode*>& Seeds)
{
	TSet<UEdGraphNode*> Result;
	TArray<UEdGraphNode*> Queue;
	Result.Reserve(Seeds.Num());
	Queue.Reserve(Seeds.Num());
	for (UEdGraphNode* Seed : Seeds)
	{
		if (Seed && !IsCommentNode(Seed) && !Result.Contains(Seed))
		{
			Result.Add(Seed);
			Queue.Add(Seed);
		}
	}
	for (int32 Head = 0; Head < Queue.Num(); ++Head)
	{
		for (const UEdGraphPin* Pin : Queue[Head]->Pins)
		{
			if (!Pin) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				UEdGraphNode* Other = LinkedNode(Link);
				if (Other && !Result.Contains(Other) && !IsCommentNode(Other))
				{
					Result.Add(Other);
					Queue.Add(Other);
				}
			}
		}
	}
	return Result;
}

FOrvaneAILayout::FLayoutGraph FOrvaneAILayout::BuildLayoutGraph(const TSet<UEdGraphNode*>& Nodes)
{
	FLayoutGraph LayoutGraph;
	LayoutGraph.Nodes = SortNodesByName(Nodes);
	LayoutGraph.Successors.Reserve(LayoutGraph.Nodes.Num());
	LayoutGraph.Predecessors.Reserve(LayoutGraph.Nodes.Num());
	LayoutGraph.Sizes.Reserve(LayoutGraph.Nodes.Num());
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		LayoutGraph.Successors.Add(Node);
		LayoutGraph.Predecessors.Add(Node);
		LayoutGraph.Sizes.Add(Node, EstimateNodeSize(Node));
	}

	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		// A node has few successors: a wire to one it already has (another pin pair) is found among them.
		TArray<UEdGraphNode*>& Successors = LayoutGraph.Successors[Node];
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Output) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				UEdGraphNode* Target = LinkedNode(Link);
				if (!Target || Target == Node || !Nodes.Contains(Target) || Successors.Contains(Target)) { continue; }
				Successors.Add(Target);
				LayoutGraph.Predecessors[Target].Add(Node);
			}
		}
	}
	return LayoutGraph;
}

namespace
{
	// Nodes is sorted by name: a node's index there orders it by name without building its name again.
	TMap<const UEdGraphNode*, int32> NameRanks(const FOrvaneAILayout::FLayoutGraph& LayoutGraph)
	{
		TMap<const UEdGraphNode*, int32> Ranks;
		Ranks.Reserve(LayoutGraph.Nodes.Num());
		for (int32 Index = 0; Index < LayoutGraph.Nodes.Num(); ++Index)
		{
			Ranks.Add(LayoutGraph.Nodes[Index], Index);
		}
		return Ranks;
	}
}

void FOrvaneAILayout::AssignLayers(FLayoutGraph& LayoutGraph)
{
	const TMap<const UEdGraphNode*, int32> NameRank = NameRanks(LayoutGraph);
	TMap<UEdGraphNode*, int32> InDegree;
	// The available nodes by name rank, smallest on top.
	std::priority_queue<int32, std::vector<int32>, std::greater<int32>> Available;
	for (int32 Index = 0; Index < LayoutGraph.Nodes.Num(); ++Index)
	{
		UEdGraphNode* Node = LayoutGraph.Nodes[Index];
		const int32 Degree = LayoutGraph.Predecessors.FindRef(Node).Num();
		InDegree.Add(Node, Degree);
		if (Degree == 0) { Available.push(Index); }
	}

	// Topological order that always takes the available node with the smallest name.
	TArray<UEdGraphNode*> Order;
	TSet<UEdGraphNode*> Ordered;
	while (!Available.empty())
	{
		UEdGraphNode* Node = LayoutGraph.Nodes[Available.top()];
		Available.pop();
		Order.Add(Node);
		Ordered.Add(Node);
		// The heap orders what becomes available: the successors need no order of their own.
		for (UEdGraphNode* Successor : LayoutGraph.Successors.FindRef(Node))
		{
			int32& Degree = InDegree.FindOrAdd(Successor);
			if (--Degree == 0) { Available.push(NameRank.FindRef(Successor)); }
		}
	}
	// Nodes of a cycle never reach in-degree 0; they follow in name order.
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		if (!Ordered.Contains(Node)) { Order.Add(Node); }
	}

	LayoutGraph.Layers.Reset();
	for (UEdGraphNode* Node : Order)
	{
		int32 Layer = 0;
		for (UEdGraphNode* Predecessor : LayoutGraph.Predecessors.FindRef(Node))
		{
			if (const int32* PredecessorLayer = LayoutGraph.Layers.Find(Predecessor))
			{
				Layer = FMath::Max(Layer, *PredecessorLayer + 1);
			}
		}
		LayoutGraph.Layers.Add(Node, Layer);
	}

	// Data nodes move right to sit just left of their first consumer instead of in the leftmost column.
	const EGraphLayoutProfile Profile = SelectProfile(LayoutGraph);
	if (!ProfileHasSpine(Profile))
	{
		return;
	}
	for (int32 Index = Order.Num() - 1; Index >= 0; --Index)
	{
		UEdGraphNode* Node = Order[Index];
		if (IsSpineNode(Node, Profile)) { continue; }
		int32 SmallestSuccessorLayer = MAX_int32;
		for (UEdGraphNode* Successor : LayoutGraph.Successors.FindRef(Node))
		{
			if (const int32* SuccessorLayer = LayoutGraph.Layers.Find(Successor))
			{
				SmallestSuccessorLayer = FMath::Min(SmallestSuccessorLayer, *SuccessorLayer);
			}
		}
		if (SmallestSuccessorLayer != MAX_int32 && SmallestSuccessorLayer >= 1)
		{
			LayoutGraph.Layers[Node] = SmallestSuccessorLayer - 1;
		}
	}
}

namespace
{
	struct FOrderKey
	{
		int32 Barycenter = 0;
		int32 SourcePinIndex = 0;
		int32 NameRank = 0;
		UEdGraphNode* Node = nullptr;
	};

	// The smallest position, among its owner's output pins, of any pin that feeds one of the node's inputs.
	int32 SmallestSourcePinIndex(const UEdGraphNode* Node)
	{
		int32 Smallest = MAX_int32;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Input) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				const UEdGraphNode* Owner = LinkedNode(Link);
				if (!Owner) { continue; }
				int32 OutputIndex = 0;
				for (const UEdGraphPin* OwnerPin : Owner->Pins)
				{
					if (!OwnerPin || OwnerPin->Direction != EGPD_Output) { continue; }
					if (OwnerPin == Link)
					{
						Smallest = FMath::Min(Smallest, OutputIndex);
						break;
					}
					++OutputIndex;
				}
			}
		}
		return Smallest;
	}

	// What SourcePinIndex holds for a node whose SmallestSourcePinIndex is not known yet.
	constexpr int32 SourcePinIndexUnknown = MIN_int32;

	// SourcePinIndex keeps SmallestSourcePinIndex of each node by its name rank once it is known: it does not change
	// while the layers are ordered, and most nodes are ordered twice.
	void ReorderLayer(TArray<UEdGraphNode*>& Layer, const TMap<UEdGraphNode*, TArray<UEdGraphNode*>>& Neighbours,
		TMap<UEdGraphNode*, int32>& Orders, const TMap<const UEdGraphNode*, int32>& NameRank, TArray<int32>& SourcePinIndex)
	{
		if (Layer.Num() < 2)
		{
			return;
		}
		TArray<FOrderKey> Keys;
		for (UEdGraphNode* Node : Layer)
		{
			FOrderKey Key;
			int64 Sum = 0;
			int32 Count = 0;
			if (const TArray<UEdGraphNode*>* List = Neighbours.Find(Node))
			{
				for (UEdGraphNode* Neighbour : *List)
				{
					if (const int32* Order = Orders.Find(Neighbour))
					{
						Sum += int64(*Order) * 1000;
						++Count;
					}
				}
			}
			Key.Barycenter = Count > 0 ? int32(Sum / Count) : Orders.FindRef(Node) * 1000;
			Key.NameRank = NameRank.FindRef(Node);
			int32& Known = SourcePinIndex[Key.NameRank];
			if (Known == SourcePinIndexUnknown) { Known = SmallestSourcePinIndex(Node); }
			Key.SourcePinIndex = Known;
			Key.Node = Node;
			Keys.Add(MoveTemp(Key));
		}
		Keys.Sort([](const FOrderKey& A, const FOrderKey& B) {
			if (A.Barycenter != B.Barycenter) { return A.Barycenter < B.Barycenter; }
			if (A.SourcePinIndex != B.SourcePinIndex) { return A.SourcePinIndex < B.SourcePinIndex; }
			return A.NameRank < B.NameRank;
		});
		for (int32 Index = 0; Index < Keys.Num(); ++Index)
		{
			Layer[Index] = Keys[Index].Node;
			Orders.Add(Keys[Index].Node, Index);
		}
	}
}

void FOrvaneAILayout::OrderWithinLayers(FLayoutGraph& LayoutGraph)
{
	int32 MaxLayer = 0;
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		MaxLayer = FMath::Max(MaxLayer, LayoutGraph.Layers.FindRef(Node));
	}
	TArray<TArray<UEdGraphNode*>> Layers;
	Layers.SetNum(MaxLayer + 1);
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		Layers[FMath::Max(0, LayoutGraph.Layers.FindRef(Node))].Add(Node);
	}

	// Layers are filled in name order: LayoutGraph.Nodes is sorted by name.
	const TMap<const UEdGraphNode*, int32> NameRank = NameRanks(LayoutGraph);
	LayoutGraph.Orders.Reset();
	for (TArray<UEdGraphNode*>& Layer : Layers)
	{
		for (int32 Index = 0; Index < Layer.Num(); ++Index)
		{
			LayoutGraph.Orders.Add(Layer[Index], Index);
		}
	}
	if (MaxLayer < 1)
	{
		return;
	}
	TArray<int32> SourcePinIndex;
	SourcePinIndex.Init(SourcePinIndexUnknown, LayoutGraph.Nodes.Num());
	for (int32 LayerIndex = 1; LayerIndex <= MaxLayer; ++LayerIndex)
	{
		ReorderLayer(Layers[LayerIndex], LayoutGraph.Predecessors, LayoutGraph.Orders, NameRank, SourcePinIndex);
	}
	for (int32 LayerIndex = MaxLayer - 1; LayerIndex >= 0; --LayerIndex)
	{
		ReorderLayer(Layers[LayerIndex], LayoutGraph.Successors, LayoutGraph.Orders, NameRank, SourcePinIndex);
	}
}
