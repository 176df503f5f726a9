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

	UK2Node_Knot* SpawnKnot(UEdGraph* Graph, const FEdGraphPinType& WireType, const FKnotPlace& Place)
	{
		UK2Node_Knot* Knot = NewObject<UK2Node_Knot>(Graph, NAME_None, RF_Transactional);
		Knot->CreateNewGuid();
		Knot->AllocateDefaultPins();
		// The knot carries the wire's type from the start, so exec wires are accepted like data wires.
		for (UEdGraphPin* Pin : Knot->Pins)
		{
			if (Pin) { Pin->PinType = WireType; }
		}
		Graph->AddNode(Knot, false, false);
		// Centred on its lane, on the grid.
		const FOrvaneAILayout::FRect Rect = KnotRect(Place);
		Knot->NodePosX = ClampToInt32(Rect.Left);
		Knot->NodePosY = ClampToInt32(Rect.Top);
		return Knot;
	}

	bool ConnectStep(const UEdGraphSchema* Schema, UEdGraphPin* From, UEdGraphPin* To)
	{
		if (!From || !To)
		{
			return false;
		}
		LinkedNode(From)->Modify();
		LinkedNode(To)->Modify();
		return Schema->TryCreateConnection(From, To);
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
	bool RouteWireThroughKnots(UEdGraph* Graph, const UEdGraphSchema* Schema, const FWireLane& Lane, TArray<UK2Node_Knot*>& OutKnots)
	{
		UEdGraphPin* SourcePin = Lane.Source;
		UEdGraphPin* TargetPin = Lane.Target;
		const int32 SourceSlot = SourcePin->LinkedTo.Find(TargetPin);
		const int32 TargetSlot = TargetPin->LinkedTo.Find(SourcePin);
		TArray<UK2Node_Knot*> Knots;
		for (const FKnotPlace& Place : Lane.Knots)
		{
			Knots.Add(SpawnKnot(Graph, SourcePin->PinType, Place));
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
			TArray<FWireLane> PartLanes;
			SolveAndPlace(LayoutGraph, &PartLanes);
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
	// Restores the wires that ran through an old knot, then removes the knot.
	void DissolveKnot(UEdGraph* Graph, const UEdGraphSchema* Schema, UK2Node_Knot* Knot)
	{
		UEdGraphPin* Input = Knot->GetInputPin();
		UEdGraphPin* Output = Knot->GetOutputPin();
		if (!Input || !Output)
		{
			return;
		}
		TArray<UEdGraphPin*> Sources;
		TArray<UEdGraphPin*> Targets;
		for (UEdGraphPin* Link : Input->LinkedTo) { if (Link) { Sources.Add(Link); } }
		for (UEdGraphPin* Link : Output->LinkedTo) { if (Link) { Targets.Add(Link); } }
		for (UEdGraphPin* Source : Sources)
		{
			for (UEdGraphPin* Target : Targets)
			{
				if (UEdGraphNode* Node = LinkedNode(Source)) { Node->Modify(); }
				if (UEdGraphNode* Node = LinkedNode(Target)) { Node->Modify(); }
				Source->Modify();
				Target->Modify();
				Schema->TryCreateConnection(Source, Target);
			}
		}
		const bool bOneWire = Sources.Num() == 1 && Targets.Num() == 1;
		const int32 SourceSlot = bOneWire ? Sources[0]->LinkedTo.Find(Input) : INDEX_NONE;
		const int32 TargetSlot = bOneWire ? Targets[0]->LinkedTo.Find(Output) : INDEX_NONE;
		Knot->Modify();
		Input->BreakAllPinLinks();
		Output->BreakAllPinLinks();
		Graph->RemoveNode(Knot, true);
		if (bOneWire)
		{
			MoveLinkTo(Sources[0], Targets[0], SourceSlot);
			MoveLinkTo(Targets[0], Sources[0], TargetSlot);
		}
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
	void DissolveKnotsOf(UEdGraph* Graph, TSet<UEdGraphNode*>& Nodes)
	{
		// Knots join and leave the graph's node list: record it so that undo restores the list.
		Graph->Modify();
		TArray<UEdGraphNode*> Knots;
		for (UEdGraphNode* Node : FOrvaneAILayout::SortNodesByName(Nodes))
		{
			if (Node->IsA(UK2Node_Knot::StaticClass())) { Knots.Add(Node); }
		}
		for (UEdGraphNode* Knot : Knots)
		{
			DissolveKnot(Graph, Graph->GetSchema(), CastChecked<UK2Node_Knot>(Knot));
			Nodes.Remove(Knot);
		}
	}

	// One knot chain per lane; the knots made.
	TArray<UK2Node_Knot*> RouteLanesThroughKnots(UEdGraph* Graph, const TArray<FWireLane>& Lanes)
	{
		TArray<UK2Node_Knot*> Knots;
		for (const FWireLane& Lane : Lanes)
		{
			if (Lane.Knots.Num() > 0 && Lane.Source && Lane.Target && LinkedNode(Lane.Source) && LinkedNode(Lane.Target))
			{
				RouteWireThroughKnots(Graph, Graph->GetSchema(), Lane, Knots);
			}
		}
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
	DissolveKnotsOf(Graph, WorkingSet);
	if (WorkingSet.Num() > 0)
	{
		RouteLanesThroughKnots(Graph, LanesOfNodesAsTheyLie(WorkingSet));
	}
}
