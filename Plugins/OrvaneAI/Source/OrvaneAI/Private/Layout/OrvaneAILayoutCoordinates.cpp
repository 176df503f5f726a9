// The layered solve of a part: solver inputs, node positions in widened columns on the grid, wire lanes, overlaps.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	// Every solve of the editor layout uses the same settings: columns 300 apart, 80 between boxes of a column.
	FLayeredConfig MakeEditorSolverConfig()
	{
		FLayeredConfig Config;
		Config.RankSpacing = 300.0f;
		Config.NodeSpacing = 80.0f;
		Config.DummyWidth = 1.0f;
		Config.DummyHeight = 1.0f;
		Config.bFourDirectionBK = false;
		Config.bPreferredOverLongEdges = true;
		Config.CrossingSweeps = 24;
		Config.bMoveBoxesByDrawnWires = true;
		Config.MaxChainSpan = MaxLaneColumns;
		Config.GroupSpacing = FrameGap;
		return Config;
	}

	// A column is widened past ColumnSpacing only when its widest node leaves less than this to the next column.
	constexpr int32 ColumnGap = 80;
	// Where long wires turn, the gap holds, clear of the frames of both columns, one file of knots for each output pin
	// whose long wires leave there and each input pin whose long wires arrive there.
	constexpr int32 TurnGapMargin = 2 * FrameSide + 8;

	// A pin's links in the order of their nodes' names and their pins' places on them: the layout never depends on
	// the order in which wires were made, which knots coming and going can change.
	TArray<UEdGraphPin*> LinksInNameOrder(const UEdGraphPin* Pin)
	{
		TArray<UEdGraphPin*> Links;
		for (UEdGraphPin* Link : Pin->LinkedTo)
		{
			if (LinkedNode(Link)) { Links.Add(Link); }
		}
		if (Links.Num() > 1)
		{
			// Each end's node name and place among its pins is made once; the sort moves indices.
			struct FEnd
			{
				FString Name;
				int32 Place = 0;
			};
			TArray<FEnd> Ends;
			Ends.Reserve(Links.Num());
			for (UEdGraphPin* Link : Links) { Ends.Add(FEnd { LinkedNode(Link)->GetName(), LinkedNode(Link)->Pins.Find(Link) }); }
			TArray<int32> Order;
			Order.Reserve(Links.Num());
			for (int32 Index = 0; Index < Links.Num(); ++Index) { Order.Add(Index); }
			Order.StableSort([&Ends](int32 A, int32 B) {
				const int32 ByName = FCString::Stricmp(*Ends[A].Name, *Ends[B].Name);
				return ByName != 0 ? ByName < 0 : Ends[A].Place < Ends[B].Place;
			});
			TArray<UEdGraphPin*> Sorted;
			Sorted.Reserve(Links.Num());
			for (const int32 Index : Order) { Sorted.Add(Links[Index]); }
			return Sorted;
		}
		return Links;
	}
}

FOrvaneAILayout::FSolverInputs::FSolverInputs()
	: Layout(MakeEditorSolverConfig())
{
}

void FOrvaneAILayout::BuildSolverInputs(const FLayoutGraph& LayoutGraph, FSolverInputs& Out)
{
	Out.Layout.Config = MakeEditorSolverConfig();
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		const FNodeSize Size = LayoutGraph.Sizes.FindRef(Node, FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
		Out.NodeToVertex.Add(Node, Out.Layout.AddVertex(float(Size.Width), float(Size.Height)));
	}
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		const int32 Vertex = Out.NodeToVertex[Node];
		Out.Layout.SetSeedRank(Vertex, LayoutGraph.Layers.FindRef(Node));
		Out.Layout.SetSeedOrder(Vertex, LayoutGraph.Orders.FindRef(Node));
		if (const int32* Frame = LayoutGraph.Frames.Find(Node))
		{
			Out.Layout.SetGroup(Vertex, *Frame, float(FrameTop), float(FrameBottom));
			if (const int32* Outer = LayoutGraph.OuterFrames.Find(Node)) { Out.Layout.SetCluster(Vertex, *Outer); }
		}
	}

	const EGraphLayoutProfile Profile = SelectProfile(LayoutGraph);
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Output) { continue; }
			for (UEdGraphPin* Link : LinksInNameOrder(Pin))
			{
				UEdGraphNode* Target = LinkedNode(Link);
				if (!Target || Target == Node) { continue; }
				const int32* TargetVertex = Out.NodeToVertex.Find(Target);
				if (!TargetVertex) { continue; }
				const FSolverInputs::FEdgeEnds Ends { Out.NodeToVertex[Node], *TargetVertex, PinOffsetY(Node, Pin), PinOffsetY(Target, Link) };
				Out.Layout.AddEdge(Ends.From, Ends.To, Ends.FromPinY, Ends.ToPinY, IsSpinePin(Pin, Profile));
				Out.EdgePins.Add(TPair<UEdGraphPin*, UEdGraphPin*>(Pin, Link));
				Out.EdgeEnds.Add(Ends);
			}
		}
	}
}

namespace
{
	int32 FindGroup(TArray<int32>& Parent, int32 Vertex)
	{
		while (Parent[Vertex] != Vertex)
		{
			Parent[Vertex] = Parent[Parent[Vertex]];
			Vertex = Parent[Vertex];
		}
		return Vertex;
	}

	int64 SolvedTop(const FOrvaneAILayout::FSolverInputs& Inputs, int32 Vertex)
	{
		return int64(FMath::Clamp(Inputs.Layout.GetPosition(Vertex).Y, double(MIN_int32), double(MAX_int32)));
	}

	/**
	 * How far each node's solved Y moves onto the grid. Nodes joined by a wire the solver drew straight move
	 * together, so that the wire stays straight: their pins differ by multiples of 24, which the 16 grid cannot
	 * hold, so only the group's first node by name lands on the grid. Every move is under 8 units either way, far
	 * less than the solver's gap between boxes, so no two boxes can come to overlap.
	 */
	TArray<int64> GridMoves(const FOrvaneAILayout::FSolverInputs& Inputs, int32 NumNodes)
	{
		TArray<int32> Parent;
		Parent.SetNumUninitialized(NumNodes);
		for (int32 Vertex = 0; Vertex < NumNodes; ++Vertex) { Parent[Vertex] = Vertex; }
		for (const FOrvaneAILayout::FSolverInputs::FEdgeEnds& Wire : Inputs.EdgeEnds)
		{
			const int32 From = Wire.From;
			const int32 To = Wire.To;
			const double FromPin = double(SolvedTop(Inputs, From)) + Wire.FromPinY;
			const double ToPin = double(SolvedTop(Inputs, To)) + Wire.ToPinY;
			if (FMath::Abs(FromPin - ToPin) >= 0.5) { continue; }
			const int32 A = FindGroup(Parent, From);
			const int32 B = FindGroup(Parent, To);
			Parent[FMath::Max(A, B)] = FMath::Min(A, B);
		}
		TArray<int64> Moves;
		Moves.SetNumUninitialized(NumNodes);
		for (int32 Vertex = 0; Vertex < NumNodes; ++Vertex)
		{
			const int32 Group = FindGroup(Parent, Vertex);
			if (Group == Vertex) { Moves[Vertex] = SnapToGrid(SolvedTop(Inputs, Vertex)) - SolvedTop(Inputs, Vertex); }
		}
		for (int32 Vertex = 0; Vertex < NumNodes; ++Vertex) { Moves[Vertex] = Moves[FindGroup(Parent, Vertex)]; }
		return Moves;
	}
}

namespace
{
	// Columns are ColumnSpacing apart, wider only after a column whose widest node would reach into the next, or
	// that is followed by a gap where long wires turn (TurnFiles[column] files of knots). Rights: each column's widest
	// right edge.
	TArray<int64> ColumnLefts(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, const TArray<int32>& TurnFiles = TArray<int32>(), TArray<int64>* OutRights = nullptr)
	{
		TArray<int64> ColumnWidths;
		for (UEdGraphNode* Node : LayoutGraph.Nodes)
		{
			const int32 Layer = FMath::Max(0, LayoutGraph.Layers.FindRef(Node));
			if (ColumnWidths.Num() <= Layer) { ColumnWidths.SetNumZeroed(Layer + 1); }
			ColumnWidths[Layer] = FMath::Max<int64>(ColumnWidths[Layer], LayoutGraph.Sizes.FindRef(Node, FNodeSize { UnknownNodeWidth, UnknownNodeHeight }).Width);
		}
		TArray<int64> ColumnX;
		ColumnX.SetNumZeroed(ColumnWidths.Num());
		for (int32 Layer = 1; Layer < ColumnX.Num(); ++Layer)
		{
			const int32 Files = TurnFiles.IsValidIndex(Layer - 1) ? TurnFiles[Layer - 1] : 0;
			const int64 Gap = Files > 0 ? TurnGapMargin + int64(TurnFileWidth) * Files : ColumnGap;
			ColumnX[Layer] = ColumnX[Layer - 1] + FMath::Max<int64>(ColumnSpacing, ColumnWidths[Layer - 1] + Gap);
		}
		if (OutRights)
		{
			OutRights->SetNumUninitialized(ColumnX.Num());
			for (int32 Layer = 0; Layer < ColumnX.Num(); ++Layer) { (*OutRights)[Layer] = ColumnX[Layer] + ColumnWidths[Layer]; }
		}
		return ColumnX;
	}

	// The solver numbers ranks from the smallest layer it was given.
	int32 SmallestLayer(const FOrvaneAILayout::FLayoutGraph& LayoutGraph)
	{
		int32 Smallest = MAX_int32;
		for (UEdGraphNode* Node : LayoutGraph.Nodes) { Smallest = FMath::Min(Smallest, FMath::Max(0, LayoutGraph.Layers.FindRef(Node))); }
		return Smallest == MAX_int32 ? 0 : Smallest;
	}

	// The dummies of each wire that crosses columns, at their column's left edge and in the middle of their lane.
	TArray<FWireLane> LanesOf(const FOrvaneAILayout::FSolverInputs& Inputs, const TArray<int64>& ColumnX, int32 FirstLayer)
	{
		TArray<FWireLane> Lanes;
		for (int32 Edge = 0; Edge < Inputs.EdgePins.Num(); ++Edge)
		{
			const TArray<int32>& Chain = Inputs.Layout.GetEdgeChain(Edge);
			if (Chain.Num() == 0) { continue; }
			FWireLane& Lane = Lanes.AddDefaulted_GetRef();
			Lane.Edge = Edge;
			Lane.Source = Inputs.EdgePins[Edge].Key;
			Lane.Target = Inputs.EdgePins[Edge].Value;
			for (const int32 Dummy : Chain)
			{
				const FLayeredLayout::FCoreVertex& Vertex = Inputs.Layout.Vertices[Dummy];
				const int32 Layer = FMath::Clamp(Vertex.Rank + FirstLayer, 0, ColumnX.Num() - 1);
				Lane.Knots.Add(FKnotPlace { ColumnX[Layer], int64(FMath::Clamp(double(Vertex.Y) + double(Vertex.Height) * 0.5, double(MIN_int32), double(MAX_int32))) });
			}
		}
		return Lanes;
	}

	/**
	 * The wires the solve left without a place in the columns they cross although they cross some: those whose ends
	 * lie more than MaxLaneColumns apart, running forward. A wire running backward (in a cycle) stays straight.
	 */
	TArray<FLongWire> LongWiresOf(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, const FOrvaneAILayout::FSolverInputs& Inputs)
	{
		TArray<FLongWire> Wires;
		for (int32 Edge = 0; Edge < Inputs.EdgePins.Num(); ++Edge)
		{
			if (Inputs.Layout.GetEdgeChain(Edge).Num() > 0) { continue; }
			UEdGraphPin* Source = Inputs.EdgePins[Edge].Key;
			UEdGraphPin* Target = Inputs.EdgePins[Edge].Value;
			const int32 From = FMath::Max(0, LayoutGraph.Layers.FindRef(Source->GetOwningNode()));
			const int32 To = FMath::Max(0, LayoutGraph.Layers.FindRef(Target->GetOwningNode()));
			if (To - From > MaxLaneColumns) { Wires.Add(FLongWire { Edge, Source, Target, From, To }); }
		}
		return Wires;
	}
}

namespace OrvaneAILayoutInternal
{
	void SolveAndPlace(FOrvaneAILayout::FLayoutGraph& LayoutGraph, FSolvedWires* OutWires)
	{
		if (LayoutGraph.Nodes.Num() == 0)
		{
			return;
		}
		FOrvaneAILayout::FSolverInputs Inputs;
		FOrvaneAILayout::BuildSolverInputs(LayoutGraph, Inputs);
		Inputs.Layout.Solve();

		TArray<int64> ColumnX;
		if (OutWires)
		{
			OutWires->LongWires = LongWiresOf(LayoutGraph, Inputs);
			TArray<int32> TurnFiles;
			TSet<const UEdGraphPin*> Counted;
			for (const FLongWire& Wire : OutWires->LongWires)
			{
				if (TurnFiles.Num() < Wire.ToColumn) { TurnFiles.SetNumZeroed(Wire.ToColumn); }
				if (!Counted.Contains(Wire.Source)) { Counted.Add(Wire.Source); ++TurnFiles[Wire.FromColumn]; }
				if (!Counted.Contains(Wire.Target)) { Counted.Add(Wire.Target); ++TurnFiles[Wire.ToColumn - 1]; }
			}
			ColumnX = ColumnLefts(LayoutGraph, TurnFiles, &OutWires->Columns.Right);
			OutWires->Columns.Left = ColumnX;
		}
		else
		{
			ColumnX = ColumnLefts(LayoutGraph);
		}
		const TArray<int64> Moves = GridMoves(Inputs, LayoutGraph.Nodes.Num());
		for (UEdGraphNode* Node : LayoutGraph.Nodes)
		{
			const int32 Vertex = Inputs.NodeToVertex[Node];
			Node->NodePosX = ClampToInt32(ColumnX[FMath::Max(0, LayoutGraph.Layers.FindRef(Node))]);
			Node->NodePosY = ClampToInt32(SolvedTop(Inputs, Vertex) + Moves[Vertex]);
		}
		if (OutWires)
		{
			OutWires->Lanes = LanesOf(Inputs, ColumnX, SmallestLayer(LayoutGraph));
		}
	}
}

void FOrvaneAILayout::AssignCoordinates(FLayoutGraph& LayoutGraph)
{
	SolveAndPlace(LayoutGraph, nullptr);
}

void FOrvaneAILayout::ResolveOverlaps(FLayoutGraph& LayoutGraph, const TArray<UEdGraphNode*>& AllNodes)
{
	if (LayoutGraph.Nodes.Num() == 0)
	{
		return;
	}
	const TSet<UEdGraphNode*> Members(LayoutGraph.Nodes);
	TArray<FRect> Obstacles;
	for (UEdGraphNode* Other : AllNodes)
	{
		if (Other && !Members.Contains(Other) && !IsCommentNode(Other)) { Obstacles.Add(NodeRect(Other)); }
	}
	const int64 Drop = DropBelowObstacles(BoundingBox(LayoutGraph.Nodes, 0, 0), Obstacles);
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		MoveNode(Node, 0, Drop);
	}
}
