// Reroute knots: wires that cross columns run through one knot per column, in the lanes the layout left for them.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraph/EdGraphSchema.h"
#include "K2Node_Knot.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	// A connection is appended to a pin's links: the new wire takes the place of the one it replaces, so that the link
	// order, which the layout reads, is the same after knots came and went.
	void MoveLinkTo(UEdGraphPin* Pin, UEdGraphPin* Linked, int32 Index)
	{
		const int32 Current = Pin->LinkedTo.Find(Linked);
		if (Current == INDEX_NONE || Index == INDEX_NONE || Current == Index)
		{
			return;
		}
		Pin->LinkedTo.RemoveAt(Current);
		Pin->LinkedTo.Insert(Linked, FMath::Min(Index, Pin->LinkedTo.Num()));
	}

	UK2Node_Knot* SpawnKnot(UEdGraph* Graph, const FEdGraphPinType& WireType, const FKnotPlace& Place, FSpareKnots& Spares)
	{
		UK2Node_Knot* Knot = nullptr;
		if (Spares.Next < Spares.Knots.Num())
		{
			// A knot the format took out goes back in, unlinked as it was left.
			Knot = Spares.Knots[Spares.Next++];
			Knot->Modify();
		}
		else
		{
			Knot = NewObject<UK2Node_Knot>(Graph, NAME_None, RF_Transactional);
			Knot->CreateNewGuid();
			Knot->AllocateDefaultPins();
		}
		// The knot carries the wire's type from the start, so exec wires are accepted like data wires.
		for (UEdGraphPin* Pin : Knot->Pins)
		{
			if (Pin) { Pin->PinType = WireType; }
		}
		// A parked spare is listed already: SettleNodeList moves it to its place among the knots that join the list.
		if (Spares.IsParked(Knot))
		{
			Spares.Joining.Add(Knot);
		}
		else
		{
			const int32 Listed = Graph->Nodes.Num();
			Graph->AddNode(Knot, false, false);
			if (Graph->Nodes.Num() > Listed) { Spares.Joining.Add(Knot); }
		}
		// Centred on its lane, on the grid.
		const FOrvaneAILayout::FRect Rect = KnotRect(Place);
		Knot->NodePosX = ClampToInt32(Rect.Left);
		Knot->NodePosY = ClampToInt32(Rect.Top);
		return Knot;
	}

	// The schema records both pins' nodes for undo before it links them, and whatever else it unlinks.
	bool ConnectStep(const UEdGraphSchema* Schema, UEdGraphPin* From, UEdGraphPin* To)
	{
		return From && To && Schema->TryCreateConnection(From, To);
	}

	void RemoveKnots(UEdGraph* Graph, const TArray<UK2Node_Knot*>& Knots)
	{
		for (UK2Node_Knot* Knot : Knots)
		{
			for (UEdGraphPin* Pin : Knot->Pins)
			{
				if (Pin) { Pin->BreakAllPinLinks(); }
			}
			Graph->RemoveNode(Knot, true);
		}
	}

	// Builds the knot chain of one wire in its lane; false (with the knots removed again) when a connection was refused.
	bool RouteWireThroughKnots(UEdGraph* Graph, const UEdGraphSchema* Schema, const FWireLane& Lane, TArray<UK2Node_Knot*>& OutKnots,
		FSpareKnots& Spares)
	{
		UEdGraphPin* SourcePin = Lane.Source;
		UEdGraphPin* TargetPin = Lane.Target;
		const int32 SourceSlot = SourcePin->LinkedTo.Find(TargetPin);
		const int32 TargetSlot = TargetPin->LinkedTo.Find(SourcePin);
		TArray<UK2Node_Knot*> Knots;
		for (const FKnotPlace& Place : Lane.Knots)
		{
			Knots.Add(SpawnKnot(Graph, SourcePin->PinType, Place, Spares));
		}

		bool bConnected = ConnectStep(Schema, SourcePin, Knots[0]->GetInputPin());
		if (!bConnected)
		{
			UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: TryCreateConnection Source->Knot[0] failed for edge %d; leaving original wire intact"),
				Lane.Edge);
		}
		for (int32 Index = 0; bConnected && Index + 1 < Knots.Num(); ++Index)
		{
			bConnected = ConnectStep(Schema, Knots[Index]->GetOutputPin(), Knots[Index + 1]->GetInputPin());
			if (!bConnected)
			{
				UE_LOG(LogOrvaneAILayout, Warning,
					TEXT("InsertReroutes: TryCreateConnection Knot[%d]->Knot[%d] failed for edge %d; leaving original wire intact"), Index, Index + 1,
					Lane.Edge);
			}
		}
		if (bConnected)
		{
			bConnected = ConnectStep(Schema, Knots.Last()->GetOutputPin(), TargetPin);
			if (!bConnected)
			{
				UE_LOG(LogOrvaneAILayout, Warning,
					TEXT("InsertReroutes: TryCreateConnection Knot[N]->Target failed for edge %d; leaving original wire intact"), Lane.Edge);
			}
		}

		if (bConnected)
		{
			SourcePin->Modify();
			TargetPin->Modify();
			SourcePin->BreakLinkTo(TargetPin);
			MoveLinkTo(SourcePin, Knots[0]->GetInputPin(), SourceSlot);
			MoveLinkTo(TargetPin, Knots.Last()->GetOutputPin(), TargetSlot);
			OutKnots.Append(Knots);
			return true;
		}
		RemoveKnots(Graph, Knots);
		// A single-link pin (exec output, data input) drops its old wire when it is linked to the first knot;
		// put the wire back so that a refused chain never loses it.
		if (!SourcePin->LinkedTo.Contains(TargetPin))
		{
			SourcePin->Modify();
			TargetPin->Modify();
			SourcePin->MakeLinkTo(TargetPin);
		}
		return false;
	}

	// Where a shared knot of long wires stands: its box's corner and the pin whose wires share it.
	struct FSharedKnotKey
	{
		int64 Left = 0;
		int64 Top = 0;
		const UEdGraphPin* Pin = nullptr;

		bool operator==(const FSharedKnotKey& Other) const { return Left == Other.Left && Top == Other.Top && Pin == Other.Pin; }
		friend uint32 GetTypeHash(const FSharedKnotKey& Key)
		{
			return HashCombine(HashCombine(GetTypeHash(Key.Left), GetTypeHash(Key.Top)), GetTypeHash(Key.Pin));
		}
	};

	/**
	 * The knots of long wires, made once where wires share them: the turns out of a source pin and along its lane
	 * (keyed by that pin), the last turn before a target pin (keyed by that pin, where several exec wires meet).
	 * Lanes that share a knot form one tree, built and, when the schema refuses a connection, taken back whole.
	 */
	void RouteLongLanes(UEdGraph* Graph, const UEdGraphSchema* Schema, const TArray<const FWireLane*>& Lanes, TArray<UK2Node_Knot*>& OutKnots,
		FSpareKnots& Spares)
	{
		struct FPlace
		{
			FKnotPlace Place;
			int32 Owner = 0; // the first lane through it
		};
		TArray<FPlace> Places;
		TMap<FSharedKnotKey, int32> PlaceIndex;
		TArray<TArray<int32>> PathOf; // per lane, its places in order
		TArray<int32> Parent;         // lanes joined by shared places
		auto Find = [&Parent](int32 Lane) {
			while (Parent[Lane] != Lane) { Lane = Parent[Lane] = Parent[Parent[Lane]]; }
			return Lane;
		};
		for (int32 LaneIndex = 0; LaneIndex < Lanes.Num(); ++LaneIndex)
		{
			const FWireLane& Lane = *Lanes[LaneIndex];
			Parent.Add(LaneIndex);
			TArray<int32>& Path = PathOf.AddDefaulted_GetRef();
			for (int32 Turn = 0; Turn < Lane.Knots.Num(); ++Turn)
			{
				const bool bLast = Lane.bLong && Turn == Lane.Knots.Num() - 1 && Lane.Knots.Num() == 4;
				const FOrvaneAILayout::FRect Rect = KnotRect(Lane.Knots[Turn]);
				const FSharedKnotKey Key { Rect.Left, Rect.Top, bLast ? Lane.Target : Lane.Source };
				int32* Found = PlaceIndex.Find(Key);
				if (!Found)
				{
					Found = &PlaceIndex.Add(Key, Places.Num());
					Places.Add(FPlace { Lane.Knots[Turn], LaneIndex });
				}
				Parent[Find(LaneIndex)] = Find(Places[*Found].Owner);
				Path.Add(*Found);
			}
		}
		TMap<int32, TArray<int32>> Trees;
		TArray<int32> TreeOrder;
		for (int32 LaneIndex = 0; LaneIndex < Lanes.Num(); ++LaneIndex)
		{
			const int32 Root = Find(LaneIndex);
			if (!Trees.Contains(Root)) { TreeOrder.Add(Root); }
			Trees.FindOrAdd(Root).Add(LaneIndex);
		}
		// What one tree makes, emptied for the next tree rather than made anew for each of the many trees.
		TMap<int32, UK2Node_Knot*> Knots;
		TArray<UK2Node_Knot*> Made;
		TSet<TPair<const UEdGraphPin*, const UEdGraphPin*>> Connected;
		for (const int32 Root : TreeOrder)
		{
			const TArray<int32>& Members = Trees[Root];
			Knots.Reset();
			Made.Reset();
			Connected.Reset();
			bool bConnected = true;
			for (const int32 LaneIndex : Members)
			{
				const FWireLane& Lane = *Lanes[LaneIndex];
				const int32 SourceSlot = Lane.Source->LinkedTo.Find(Lane.Target);
				const int32 TargetSlot = Lane.Target->LinkedTo.Find(Lane.Source);
				UEdGraphPin* From = Lane.Source;
				for (int32 Step = 0; bConnected && Step <= PathOf[LaneIndex].Num(); ++Step)
				{
					UK2Node_Knot* Next = nullptr;
					if (Step < PathOf[LaneIndex].Num())
					{
						const int32 Place = PathOf[LaneIndex][Step];
						UK2Node_Knot** Existing = Knots.Find(Place);
						Next = Existing ? *Existing : Knots.Add(Place, Made.Add_GetRef(SpawnKnot(Graph, Lane.Source->PinType, Places[Place].Place, Spares)));
					}
					UEdGraphPin* To = Next ? Next->GetInputPin() : Lane.Target;
					const TPair<const UEdGraphPin*, const UEdGraphPin*> Key(From, To);
					if (!Connected.Contains(Key))
					{
						Connected.Add(Key);
						bConnected = ConnectStep(Schema, From, To);
						if (!bConnected)
						{
							UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: TryCreateConnection failed for long edge %d; leaving original wires intact"), Lane.Edge);
						}
						else if (Step == 0) { MoveLinkTo(Lane.Source, To, SourceSlot); }
						else if (!Next) { MoveLinkTo(Lane.Target, From, TargetSlot); }
					}
					From = Next ? Next->GetOutputPin() : nullptr;
				}
				if (!bConnected) { break; }
			}
			for (const int32 LaneIndex : Members)
			{
				const FWireLane& Lane = *Lanes[LaneIndex];
				if (bConnected && Lane.Source->LinkedTo.Contains(Lane.Target))
				{
					Lane.Source->Modify();
					Lane.Target->Modify();
					Lane.Source->BreakLinkTo(Lane.Target);
				}
			}
			if (bConnected)
			{
				OutKnots.Append(Made);
				continue;
			}
			RemoveKnots(Graph, Made);
			for (const int32 LaneIndex : Members)
			{
				const FWireLane& Lane = *Lanes[LaneIndex];
				if (!Lane.Source->LinkedTo.Contains(Lane.Target))
				{
					Lane.Source->Modify();
					Lane.Target->Modify();
					Lane.Source->MakeLinkTo(Lane.Target);
				}
			}
		}
	}

	/**
	 * The lanes of the wires among a set of nodes as they lie: each part is solved again as a format solves it, and
	 * its lanes are moved by the distance between its first node's solved and actual place.
	 */
	TArray<FWireLane> LanesOfNodesAsTheyLie(const TSet<UEdGraphNode*>& Nodes)
	{
		TArray<FWireLane> Lanes;
		for (const TSet<UEdGraphNode*>& Part : SplitIntoParts(Nodes))
		{
			FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph(Part);
			TArray<FOffset> AsTheyLie;
			for (const UEdGraphNode* Node : LayoutGraph.Nodes) { AsTheyLie.Add(FOffset { Node->NodePosX, Node->NodePosY }); }
			FOrvaneAILayout::AssignLayers(LayoutGraph);
			FOrvaneAILayout::OrderWithinLayers(LayoutGraph);
			FSolvedWires Solved;
			SolveAndPlace(LayoutGraph, &Solved);
			RouteLongWires(LayoutGraph, Solved);
			TArray<FWireLane>& PartLanes = Solved.Lanes;
			const FOffset Shift { AsTheyLie[0].X - LayoutGraph.Nodes[0]->NodePosX, AsTheyLie[0].Y - LayoutGraph.Nodes[0]->NodePosY };
			for (int32 Index = 0; Index < LayoutGraph.Nodes.Num(); ++Index)
			{
				LayoutGraph.Nodes[Index]->NodePosX = ClampToInt32(AsTheyLie[Index].X);
				LayoutGraph.Nodes[Index]->NodePosY = ClampToInt32(AsTheyLie[Index].Y);
			}
			for (FWireLane& Lane : PartLanes)
			{
				for (FKnotPlace& Knot : Lane.Knots)
				{
					Knot.X += Shift.X;
					Knot.CentreY += Shift.Y;
				}
			}
			Lanes.Append(MoveTemp(PartLanes));
		}
		return Lanes;
	}
}

namespace OrvaneAILayoutInternal
{
	// Restores the wires that ran through an old knot and unlinks it; false (nothing done) for a knot without its pins
	// or one whose wires the schema would no longer draw directly (a pin changed since the knot was made): unlinking
	// that knot would drop the user's wire.
	bool UnthreadKnot(const UEdGraphSchema* Schema, UK2Node_Knot* Knot)
	{
		UEdGraphPin* Input = Knot->GetInputPin();
		UEdGraphPin* Output = Knot->GetOutputPin();
		if (!Input || !Output)
		{
			return false;
		}
		TArray<UEdGraphPin*, TInlineAllocator<4>> Sources;
		TArray<UEdGraphPin*, TInlineAllocator<4>> Targets;
		for (UEdGraphPin* Link : Input->LinkedTo) { if (Link) { Sources.Add(Link); } }
		for (UEdGraphPin* Link : Output->LinkedTo) { if (Link) { Targets.Add(Link); } }
		const bool bOneWire = Sources.Num() == 1 && Targets.Num() == 1;
		// Several wires through one knot are all checked before any is drawn, so that a refused one leaves none drawn
		// twice (directly and through the knot that stays); a single wire is checked by drawing it, as a refused
		// connection changes nothing.
		if (!bOneWire)
		{
			for (UEdGraphPin* Source : Sources)
			{
				for (UEdGraphPin* Target : Targets)
				{
					if (Schema->CanCreateConnection(Source, Target).Response == CONNECT_RESPONSE_DISALLOW) { return false; }
				}
			}
		}
		// Every node at either end is recorded for undo, once, before anything changes: the knot's pins are unlinked
		// from them even where the knot has wires on one side only.
		for (UEdGraphPin* Source : Sources) { Source->Modify(); }
		for (UEdGraphPin* Target : Targets) { Target->Modify(); }
		for (UEdGraphPin* Source : Sources)
		{
			for (UEdGraphPin* Target : Targets)
			{
				if (!Schema->TryCreateConnection(Source, Target) && bOneWire) { return false; }
			}
		}
		const int32 SourceSlot = bOneWire ? Sources[0]->LinkedTo.Find(Input) : INDEX_NONE;
		const int32 TargetSlot = bOneWire ? Targets[0]->LinkedTo.Find(Output) : INDEX_NONE;
		Knot->Modify();
		Input->BreakAllPinLinks();
		Output->BreakAllPinLinks();
		if (bOneWire)
		{
			MoveLinkTo(Sources[0], Targets[0], SourceSlot);
			MoveLinkTo(Targets[0], Sources[0], TargetSlot);
		}
		return true;
	}

	// Knots go into Blueprint and animation graphs only: a material graph's schema has no knot node.
	bool AcceptsKnots(const UEdGraph* Graph)
	{
		if (!Graph->GetSchema())
		{
			UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: graph has no schema, skipping"));
			return false;
		}
		if (FOrvaneAILayout::SelectProfile(Graph) == EGraphLayoutProfile::MaterialData)
		{
			UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: material graph, skipping (UK2Node_Knot not applicable)"));
			return false;
		}
		return true;
	}

	// Restores the wires through every knot of the set and removes those knots from the set and the graph.
	FSpareKnots DissolveKnotsOf(UEdGraph* Graph, TSet<UEdGraphNode*>& Nodes)
	{
		FSpareKnots Spares;
		// Knots join and leave the graph's node list: record it so that undo restores the list.
		Graph->Modify();
		TSet<UEdGraphNode*> KnotSet;
		for (UEdGraphNode* Node : Nodes)
		{
			if (Node && Node->IsA(UK2Node_Knot::StaticClass())) { KnotSet.Add(Node); }
		}
		// Unlinked knots are parked: they leave the node list, or take their new place in it, in SettleNodeList. A knot
		// that cannot be unthreaded stays as it is and is laid out as a node.
		for (UEdGraphNode* Knot : FOrvaneAILayout::SortNodesByName(KnotSet))
		{
			if (!UnthreadKnot(Graph->GetSchema(), CastChecked<UK2Node_Knot>(Knot))) { continue; }
			Spares.Parked.Add(Knot);
			Nodes.Remove(Knot);
			Spares.Knots.Add(CastChecked<UK2Node_Knot>(Knot));
		}
		return Spares;
	}

	void SettleNodeList(UEdGraph* Graph, FSpareKnots& Spares)
	{
		for (int32 Index = Spares.Next; Index < Spares.Knots.Num(); ++Index)
		{
			if (Spares.IsParked(Spares.Knots[Index])) { Graph->RemoveNode(Spares.Knots[Index], true); }
		}
		if (Spares.Joining.Num() > 0)
		{
			// The other nodes keep their order; the knots that joined follow them in the order they were made (a
			// knot a refused connection took away again is no longer listed and stays out).
			TSet<const UEdGraphNode*> Joining;
			Joining.Reserve(Spares.Joining.Num());
			for (const UK2Node_Knot* Knot : Spares.Joining) { Joining.Add(Knot); }
			TSet<const UEdGraphNode*> Listed;
			TArray<TObjectPtr<UEdGraphNode>> Settled;
			Settled.Reserve(Graph->Nodes.Num());
			for (UEdGraphNode* Node : Graph->Nodes)
			{
				if (Joining.Contains(Node)) { Listed.Add(Node); }
				else { Settled.Add(Node); }
			}
			for (UK2Node_Knot* Knot : Spares.Joining)
			{
				if (Listed.Remove(Knot) > 0) { Settled.Add(Knot); }
			}
			Graph->Nodes = MoveTemp(Settled);
		}
		Spares.Parked.Reset();
		Spares.Joining.Reset();
	}

	// One knot chain per lane; the knots made.
	TArray<UK2Node_Knot*> RouteLanesThroughKnots(UEdGraph* Graph, const TArray<FWireLane>& Lanes, FSpareKnots& Spares)
	{
		TArray<UK2Node_Knot*> Knots;
		TArray<const FWireLane*> LongLanes;
		for (const FWireLane& Lane : Lanes)
		{
			if (Lane.Knots.Num() == 0 || !Lane.Source || !Lane.Target || !LinkedNode(Lane.Source) || !LinkedNode(Lane.Target)) { continue; }
			if (Lane.bLong || Lane.bTurnsAtSource) { LongLanes.Add(&Lane); }
			else { RouteWireThroughKnots(Graph, Graph->GetSchema(), Lane, Knots, Spares); }
		}
		RouteLongLanes(Graph, Graph->GetSchema(), LongLanes, Knots, Spares);
		return Knots;
	}
}

void FOrvaneAILayout::InsertReroutes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
{
	if (!Graph || Nodes.Num() == 0 || !AcceptsKnots(Graph))
	{
		return;
	}
	TSet<UEdGraphNode*> WorkingSet;
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node && Node->GetGraph() == Graph) { WorkingSet.Add(Node); }
	}
	FSpareKnots Spares = DissolveKnotsOf(Graph, WorkingSet);
	if (WorkingSet.Num() > 0)
	{
		RouteLanesThroughKnots(Graph, LanesOfNodesAsTheyLie(WorkingSet), Spares);
	}
	SettleNodeList(Graph, Spares);
}
