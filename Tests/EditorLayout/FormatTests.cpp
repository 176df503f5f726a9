// Formatting of node sets: connected parts, layers, orders, coordinates, overlap resolution and comment refits.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "StandIn/BlueprintFixtures.h"
#include "StandIn/LogCapture.h"

using namespace OrvaneLayoutTest;

namespace
{
	// Shared ground for the tests below: Chain builds stacked nodes, so any spacing found later
	// must come from formatting, and Format runs the formatter with both trailing flags off.
	class FFormatTest : public FLayoutTest
	{
	protected:
		// Node_0 -> Node_1 -> ... by exec wires, all at the same spot.
		TArray<UEdGraphNode*> Chain(UEdGraph* Graph, int32 Count, const TCHAR* Prefix = TEXT("Node_"), int32 X = 0, int32 Y = 0)
		{
			TArray<UEdGraphNode*> Nodes;
			for (int32 I = 0; I < Count; ++I)
			{
				// Gives the first and last node both exec pins too, so each end of the chain keeps
				// one pin without a wire.
				Nodes.Add(AddNode(Graph, *FString::Printf(TEXT("%s%d"), Prefix, I), X, Y, { .ExecIn = 1, .ExecOut = 1 }));
				if (I > 0) { Link(ExecOut(Nodes[I - 1]), ExecIn(Nodes[I])); }
			}
			return Nodes;
		}

		// With an empty set FormatNodes takes the whole graph; tests that pass just a graph rely
		// on this default. A set with nodes in it limits the run to the parts those nodes belong
		// to.
		static void Format(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes = {}) { FOrvaneAILayout::FormatNodes(Graph, Nodes, false, false); }
	};
}

TEST_F(FFormatTest, ChainRunsLeftToRightOnOneLine)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	const TArray<UEdGraphNode*> Nodes = Chain(Graph, 4);
	Format(Graph, TSet<UEdGraphNode*>(Nodes));
	for (int32 I = 1; I < Nodes.Num(); ++I)
	{
		// 300 is measured from left edge to left edge and is the solver's RankSpacing, so four
		// nodes starting at X 0 end up at 0, 300, 600 and 900.
		EXPECT_EQ(Nodes[I]->NodePosX - Nodes[I - 1]->NodePosX, 300);
		EXPECT_EQ(Nodes[I]->NodePosY, Nodes[0]->NodePosY);
	}
	EXPECT_FALSE(AnyOverlap(Nodes));
}

TEST_F(FFormatTest, BranchTargetsShareAColumnOnTheGrid)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Entry = AddNode(Graph, TEXT("Entry"), 0, 0, { .ExecOut = 1 });
	UEdGraphNode* Branch = AddNode(Graph, TEXT("Branch"), 0, 0, { .ExecIn = 1, .ExecOut = 2 });
	UEdGraphNode* True = AddNode(Graph, TEXT("TrueTarget"), 0, 0, { .ExecIn = 1 });
	UEdGraphNode* False = AddNode(Graph, TEXT("FalseTarget"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Entry), ExecIn(Branch));
	Link(ExecOut(Branch, 0), ExecIn(True));
	Link(ExecOut(Branch, 1), ExecIn(False));
	Format(Graph);

	const TArray<UEdGraphNode*> All { Entry, Branch, True, False };
	for (const UEdGraphNode* Node : All)
	{
		// A remainder of 0 holds on both sides of zero, so a node at -32 passes just as one at 32
		// does.
		EXPECT_EQ(Node->NodePosY % 16, 0) << Utf8(Node->GetName());
	}
	EXPECT_EQ(True->NodePosX, False->NodePosX);
	// The target of output 0 must lie above the target of output 1, or the two wires would cross.
	EXPECT_LT(True->NodePosY, False->NodePosY);
	EXPECT_FALSE(AnyOverlap(All));
}

// Builds the same nodes and wires in two blueprints and compares positions pairwise. The node
// objects differ between the graphs, so a layout that depended on their addresses would show up
// here.
TEST_F(FFormatTest, SameGraphGetsTheSameLayout)
{
	auto Build = [this](const TCHAR* Name) {
		UEdGraph* Graph = MakeBlueprintGraph(Name);
		TArray<UEdGraphNode*> Nodes;
		// Starts the nodes staggered and mostly off the grid, for example Node_2 at 74, 22, so
		// that equal results do not come from an already tidy start.
		for (int32 I = 0; I < 5; ++I) { Nodes.Add(AddNode(Graph, *FString::Printf(TEXT("Node_%d"), I), 37 * I, 11 * I, { .ExecIn = 1, .ExecOut = 2 })); }
		Link(ExecOut(Nodes[0]), ExecIn(Nodes[1]));
		Link(ExecOut(Nodes[1], 0), ExecIn(Nodes[2]));
		Link(ExecOut(Nodes[1], 1), ExecIn(Nodes[3]));
		Link(ExecOut(Nodes[3]), ExecIn(Nodes[4]));
		Format(Graph);
		return Nodes;
	};
	const TArray<UEdGraphNode*> First = Build(TEXT("BP_First"));
	const TArray<UEdGraphNode*> Second = Build(TEXT("BP_Second"));
	for (int32 I = 0; I < 5; ++I)
	{
		EXPECT_EQ(First[I]->NodePosX, Second[I]->NodePosX) << I;
		EXPECT_EQ(First[I]->NodePosY, Second[I]->NodePosY) << I;
	}
}

TEST_F(FFormatTest, WiresRunStraightFromPortToPort)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* A = AddNode(Graph, TEXT("MHA"), 0, 0, { .ExecOut = 1 });
	UEdGraphNode* B = AddNode(Graph, TEXT("MHB"), 0, 0, { .ExecIn = 3, .ExecOut = 2 });
	UEdGraphNode* C = AddNode(Graph, TEXT("MHC"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(A), ExecIn(B, 0));
	Link(ExecOut(B, 1), ExecIn(C));
	Format(Graph);
	// Both pins of this wire sit in the first pin row, so a straight wire means nearly equal tops.
	// The tolerance is one grid step of 16.
	EXPECT_LE(FMath::Abs(A->NodePosY - B->NodePosY), 16);
	// The wire leaves from B's second output, one pin row of 24 below the first, so C has to sit
	// about 24 lower than B.
	EXPECT_LE(FMath::Abs(C->NodePosY - (B->NodePosY + 24)), 16);
	EXPECT_FALSE(AnyOverlap({ A, B, C }));
}

// The names run against the pin order: ZThen0 hangs on output 0 and AThen1 on output 1. Sorting
// the column by name would put AThen1 on top and fail.
TEST_F(FFormatTest, TargetsFollowTheOrderOfTheSourceOutputs)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Seq = AddNode(Graph, TEXT("Seq"), 0, 0, { .ExecIn = 1, .ExecOut = 2 });
	UEdGraphNode* Z = AddNode(Graph, TEXT("ZThen0"), 0, 0, { .ExecIn = 1 });
	UEdGraphNode* A = AddNode(Graph, TEXT("AThen1"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Seq, 0), ExecIn(Z));
	Link(ExecOut(Seq, 1), ExecIn(A));
	Format(Graph);
	EXPECT_LT(Z->NodePosY, A->NodePosY);
}

TEST_F(FFormatTest, OneNodeFormatsItsWholePartAndNothingElse)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	const TArray<UEdGraphNode*> Nodes = Chain(Graph, 3);
	UEdGraphNode* Loner = AddNode(Graph, TEXT("Loner"), 123, 456, { .ExecIn = 1 });
	UEdGraphNode* Other = AddNode(Graph, TEXT("Other"), 2000, 2000, { .ExecOut = 1 });
	UEdGraphNode* OtherTarget = AddNode(Graph, TEXT("OtherTarget"), 2000, 2000, { .ExecIn = 1 });
	Link(ExecOut(Other), ExecIn(OtherTarget));

	// Passes just the middle node. The formatter has to follow wires in both directions to reach
	// Node_0 and Node_2, while the two unconnected parts stay where they were put.
	Format(Graph, { Nodes[1] });
	EXPECT_EQ(Nodes[1]->NodePosX - Nodes[0]->NodePosX, 300);
	EXPECT_EQ(Nodes[2]->NodePosX - Nodes[1]->NodePosX, 300);
	EXPECT_EQ(Loner->NodePosX, 123);
	EXPECT_EQ(Loner->NodePosY, 456);
	EXPECT_EQ(OtherTarget->NodePosX, 2000); // still overlapping its source: untouched
}

TEST_F(FFormatTest, CommentsOnlyChangeNothingAndLogNothing)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode_Comment* Comment = AddComment(Graph, 10, 20, 300, 200);
	UEdGraphNode* Inside = AddNode(Graph, TEXT("Inside"), 50, 60, {});
	// Starts capturing after the graph is built, so what the setup logs is not counted.
	UE::StandIn::FLogCapture Log;
	// This set is not empty, so it does not stand for the whole graph, yet it holds no node to lay
	// out: a comment and a null entry. Inside must therefore stay at X 50 although it lies in the
	// comment.
	Format(Graph, { Comment, nullptr });
	// A null graph has to return quietly, and so does the graph without nodes on the next line,
	// even with both flags on.
	FOrvaneAILayout::FormatNodes(nullptr, {}, true, true);
	FOrvaneAILayout::FormatNodes(MakeBlueprintGraph(TEXT("BP_Empty")), {}, true, true);
	EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAILayout"), ELogVerbosity::Log), 0);
	EXPECT_EQ(Comment->NodePosX, 10);
	EXPECT_EQ(Comment->NodeWidth, 300);
	EXPECT_EQ(Inside->NodePosX, 50);
}

TEST_F(FFormatTest, SeparatePartsKeepTheirCorners)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	const TArray<UEdGraphNode*> Left = Chain(Graph, 3, TEXT("Left_"), 100, 100);
	const TArray<UEdGraphNode*> Right = Chain(Graph, 2, TEXT("Right_"), 5003, 4007);
	UE::StandIn::FLogCapture Log;
	Format(Graph);
	// The counts are the 3 nodes of Left plus the 2 of Right, and one component for each chain.
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAILayout"), ELogVerbosity::Log, TEXT("Format applied to 5 nodes across 2 component(s)")));
	// Takes the smallest X and the smallest Y separately, so the corner may combine two different
	// nodes. Starting from MAX_int32 lets the first node replace both values.
	auto Corner = [](const TArray<UEdGraphNode*>& Nodes, int32& X, int32& Y) {
		X = MAX_int32;
		Y = MAX_int32;
		for (const UEdGraphNode* Node : Nodes) { X = FMath::Min(X, Node->NodePosX); Y = FMath::Min(Y, Node->NodePosY); }
	};
	int32 X = 0;
	int32 Y = 0;
	Corner(Left, X, Y);
	EXPECT_LE(FMath::Abs(X - 100), 8);
	EXPECT_LE(FMath::Abs(Y - 100), 8);
	Corner(Right, X, Y);
	// 8 is half a grid step, the furthest that rounding to the nearest multiple of 16 can move a
	// value: 5003 would become 5008, and 4007 would become 4000.
	EXPECT_LE(FMath::Abs(X - 5003), 8);
	EXPECT_LE(FMath::Abs(Y - 4007), 8);
}

// A tidy chain beside a chain one of whose nodes a user dragged far away: the box around the scattered chain is mostly
// empty, and only the nodes themselves may push the tidy chain aside.
TEST_F(FFormatTest, ATidyPartKeepsItsCornerBesideAScatteredPart)
{
	// One case: where the scattered chain is built, where its third node is then dragged to, and a
	// text that names the case in failure messages.
	struct FDrag
	{
		const char* Where;
		int32 ChainX, ChainY; // where the scattered chain's first two nodes lie
		int32 DraggedX, DraggedY;
	};
	// The rows with int32 limits make the box around the scattered chain wider than an int32 can
	// hold: from -900 to MAX_int32 is 2147484547 units. Size and distance sums must survive that.
	const FDrag Drags[] = {
		{ "60k below and 4k right", -900, -400, 4000, 60000 },
		{ "10k to the right", -900, -400, 10000, 0 },
		{ "10k below", -900, -400, 0, 10000 },
		{ "60k right and below", -900, -400, 60000, 60000 },
		{ "at the largest int32 corner", -900, -400, MAX_int32, MAX_int32 },
		{ "at the smallest int32 corner", 900, 400, MIN_int32, MIN_int32 },
		{ "right and at the top end", -900, 400, MAX_int32, MIN_int32 },
		{ "at the left end and below", 900, -400, MIN_int32, MAX_int32 },
	};
	for (const FDrag& Drag : Drags)
	{
		// The distance from the start of the array is the row index, so the graphs get the
		// distinct names BP_Drag0 to BP_Drag7.
		UEdGraph* Graph = MakeBlueprintGraph(*FString::Printf(TEXT("BP_Drag%d"), int32(&Drag - Drags)));
		const TArray<UEdGraphNode*> Tidy = Chain(Graph, 3, TEXT("A_"), 0, 0);
		// Formats the tidy chain before the other one exists, so its positions are already final
		// when the whole graph is formatted later.
		Format(Graph, TSet<UEdGraphNode*>(Tidy));
		const TArray<UEdGraphNode*> Scattered = Chain(Graph, 3, TEXT("Z_"), Drag.ChainX, Drag.ChainY);
		Format(Graph, TSet<UEdGraphNode*>(Scattered));
		// The drag comes after the chain's own format; done earlier, that format would pull the
		// node back into line and leave nothing scattered.
		Scattered[2]->NodePosX = Drag.DraggedX;
		Scattered[2]->NodePosY = Drag.DraggedY;
		TArray<FIntPoint> TidyBefore;
		for (const UEdGraphNode* Node : Tidy) { TidyBefore.Add(FIntPoint(Node->NodePosX, Node->NodePosY)); }

		Format(Graph);
		for (int32 Index = 0; Index < Tidy.Num(); ++Index)
		{
			// Widened to int64 before subtracting, because a node thrown to an int32 limit would
			// overflow the difference instead of reporting a large distance.
			EXPECT_LE(FMath::Abs(int64(Tidy[Index]->NodePosX) - TidyBefore[Index].X), 8) << Drag.Where << ": " << Describe(Tidy[Index]);
			EXPECT_LE(FMath::Abs(int64(Tidy[Index]->NodePosY) - TidyBefore[Index].Y), 8) << Drag.Where << ": " << Describe(Tidy[Index]);
		}
		EXPECT_EQ(FormatViolations(Graph), "") << Drag.Where;
		// The first run may shift nodes by the rounding tolerance, but a second run on its result
		// must change nothing at all.
		const FGraphState Formatted = StateOf(Graph);
		Format(Graph);
		EXPECT_TRUE(StateOf(Graph) == Formatted) << Drag.Where << ": a second run changed " << FirstDifference(Formatted, StateOf(Graph));
	}
}

// Compares layers straight after AssignLayers, without coordinates. Data has no inputs, so
// counting from the sources gives it layer 0; in a blueprint it is pulled to the layer before its
// consumer, here 2 beside 3, while the material graph keeps 0.
TEST_F(FFormatTest, DataNodesSitJustLeftOfTheirConsumerInBlueprintsOnly)
{
	auto Build = [this](UEdGraph* Graph) {
		const TArray<UEdGraphNode*> Nodes = Chain(Graph, 4);
		UEdGraphNode* Consumer = Nodes[3];
		// Chain nodes carry exec pins only, so the consumer needs a data input of its own for the
		// wire from Data.
		Consumer->CreatePin(EGPD_Input, FName(TEXT("int")), FName(TEXT("Value")));
		UEdGraphNode* Data = AddNode(Graph, TEXT("Data"), 0, 0, { .DataOut = 1 });
		Link(DataOut(Data), Consumer->FindPin(TEXT("Value")));
		TSet<UEdGraphNode*> All;
		for (UEdGraphNode* Node : Graph->Nodes) { All.Add(Node); }
		FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph(All);
		FOrvaneAILayout::AssignLayers(LayoutGraph);
		// Key is the layer of the data node and Value that of its consumer.
		return TPair<int32, int32>(LayoutGraph.Layers[Data], LayoutGraph.Layers[Consumer]);
	};
	const TPair<int32, int32> Blueprint = Build(MakeBlueprintGraph());
	EXPECT_EQ(Blueprint.Value, 3);
	EXPECT_EQ(Blueprint.Key, 2);
	const TPair<int32, int32> Material = Build(MakeMaterialGraph());
	EXPECT_EQ(Material.Key, 0);
}

// In a cycle each node has a predecessor, so a layering that waits for a node without one could
// never start. A is taken first, and the wire from B back to A must not push A to a later layer.
TEST_F(FFormatTest, CyclesAreLaidOutInNameOrder)
{
	UEdGraph* Graph = MakeMaterialGraph();
	UEdGraphNode* A = AddNode(Graph, TEXT("A"), 0, 0, { .DataIn = 1, .DataOut = 1 });
	UEdGraphNode* B = AddNode(Graph, TEXT("B"), 0, 0, { .DataIn = 1, .DataOut = 1 });
	Link(DataOut(A), DataIn(B));
	Link(DataOut(B), DataIn(A));
	FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph({ A, B });
	FOrvaneAILayout::AssignLayers(LayoutGraph);
	EXPECT_EQ(LayoutGraph.Layers[A], 0);
	EXPECT_EQ(LayoutGraph.Layers[B], 1);
	Format(Graph);
	EXPECT_EQ(B->NodePosX - A->NodePosX, 300);
}

TEST_F(FFormatTest, LayoutGraphHoldsOneEdgePerNodePair)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* A = AddNode(Graph, TEXT("A"), 0, 0, { .ExecOut = 1, .DataOut = 1 });
	UEdGraphNode* B = AddNode(Graph, TEXT("B"), 0, 0, { .ExecIn = 1, .DataIn = 1 });
	UEdGraphNode* Outside = AddNode(Graph, TEXT("Outside"), 0, 0, { .DataIn = 1 });
	Link(ExecOut(A), ExecIn(B));
	Link(DataOut(A), DataIn(B));
	Link(DataOut(A), DataIn(Outside));
	// B is listed first and a null is added: the graph must still put A at index 0 and drop the
	// null. Outside is not in the set, so A's wire to it must not count as a successor.
	const FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph({ B, A, nullptr });
	// Stops the test here on a wrong count, since the next line reads index 0.
	ASSERT_EQ(LayoutGraph.Nodes.Num(), 2);
	EXPECT_EQ(LayoutGraph.Nodes[0], A);
	// The exec wire and the data wire both run from A to B and merge into one edge for layering.
	EXPECT_EQ(LayoutGraph.Successors[A].Num(), 1);
	EXPECT_EQ(LayoutGraph.Predecessors[B].Num(), 1);
	EXPECT_EQ(LayoutGraph.Successors[B].Num(), 0);

	// Every wire is its own solver edge, so both wires reach the solver with their own port heights.
	FOrvaneAILayout::FSolverInputs Inputs;
	// The following steps write to the graph, so they work on a copy of the const one. They go in
	// pipeline order: layers, then the order inside each layer, then the solver inputs built from
	// both.
	FOrvaneAILayout::FLayoutGraph Seeded = LayoutGraph;
	FOrvaneAILayout::AssignLayers(Seeded);
	FOrvaneAILayout::OrderWithinLayers(Seeded);
	FOrvaneAILayout::BuildSolverInputs(Seeded, Inputs);
	// Two wires join A and B, so two entries are expected here where the successor list has one.
	// The wire to Outside is left out again.
	EXPECT_EQ(Inputs.EdgePins.Num(), 2);
	EXPECT_EQ(Inputs.NodeToVertex[A], 0);
	EXPECT_EQ(Inputs.NodeToVertex[B], 1);
}

// Both nodes start inside the box, which spans 150 to 550 across. Formatting sets them 300 apart,
// so with nodes 220 wide they need 520 units plus 40 on each side, 600 in all, and the old width
// of 400 cannot stay.
TEST_F(FFormatTest, CommentBoxIsRefitAroundItsMembers)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode_Comment* Comment = AddComment(Graph, 150, 120, 400, 300);
	UEdGraphNode_Comment* Empty = AddComment(Graph, -900, -900, 200, 100);
	UEdGraphNode* A = AddNode(Graph, TEXT("A"), 200, 200, { .ExecOut = 1 });
	UEdGraphNode* B = AddNode(Graph, TEXT("B"), 240, 230, { .ExecIn = 1 });
	Link(ExecOut(A), ExecIn(B));
	Format(Graph);

	EXPECT_FALSE(Overlap(A, B));
	// FRect takes left, top, right and bottom, so the comment's width and height are added to its
	// position.
	const FOrvaneAILayout::FRect Box { Comment->NodePosX, Comment->NodePosY, Comment->NodePosX + Comment->NodeWidth, Comment->NodePosY + Comment->NodeHeight };
	for (const UEdGraphNode* Node : { A, B })
	{
		const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
		EXPECT_GE(Rect.Left - Box.Left, 40);
		EXPECT_GE(Box.Right - Rect.Right, 40);
		// The top margin is 60, against 40 on the other three sides.
		EXPECT_GE(Rect.Top - Box.Top, 60);
		EXPECT_GE(Box.Bottom - Rect.Bottom, 40);
	}
	// The comment's own member list has to match the new box as well: a count of two plus both
	// lookups means exactly A and B.
	EXPECT_EQ(Comment->GetNodesUnderComment().Num(), 2);
	EXPECT_TRUE(Comment->GetNodesUnderComment().Contains(A));
	EXPECT_TRUE(Comment->GetNodesUnderComment().Contains(B));
	// A comment without nodes has nothing to be fitted around and keeps its place and size.
	EXPECT_EQ(Empty->NodePosX, -900);
	EXPECT_EQ(Empty->NodeWidth, 200);
}

// -------------------------------------------------------------------------------------------------
// Coordinates and overlap resolution

TEST_F(FFormatTest, SecondOutputDropsTheTargetByOnePinRowAndTheWireStaysStraight)
{
	// The 16 grid cannot hold a drop of 24: the nodes joined by the straight wire move onto it together, the
	// first of them by name lands on it, and the lone node elsewhere in the graph lands on it too.
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Source = AddNode(Graph, TEXT("Source"), 0, 0, { .ExecOut = 2 });
	UEdGraphNode* Target = AddNode(Graph, TEXT("Target"), 0, 0, { .ExecIn = 1 });
	// Has no wires, so it forms a part of its own and no straight wire ties it to another node's
	// offset.
	UEdGraphNode* Lone = AddNode(Graph, TEXT("Lone"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Source, 1), ExecIn(Target));
	Format(Graph);
	// Compares the heights of the two pins, not the node tops, since the pins sit in different
	// rows.
	EXPECT_EQ(Target->NodePosY + FOrvaneAILayout::PinOffsetY(Target, ExecIn(Target)),
		Source->NodePosY + FOrvaneAILayout::PinOffsetY(Source, ExecOut(Source, 1)))
		<< "the wire from the second output runs straight";
	// Snapping each node alone would turn 24 into 16 or 32 and bend the wire by 8. With Source on
	// the grid, Target lies 8 past a grid line.
	EXPECT_EQ(Target->NodePosY - Source->NodePosY, 24);
	EXPECT_EQ(Source->NodePosY % 16, 0);
	EXPECT_EQ(Lone->NodePosY % 16, 0);
}

// Runs the stages by hand and reads the solver's raw positions, before overlap resolution could
// hide targets that were placed too close.
TEST_F(FFormatTest, SolverKeepsBranchTargetsApart)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Branch = AddNode(Graph, TEXT("Branch"), 0, 0, { .ExecIn = 1, .ExecOut = 2 });
	UEdGraphNode* True = AddNode(Graph, TEXT("TrueTarget"), 0, 0, { .ExecIn = 1 });
	UEdGraphNode* False = AddNode(Graph, TEXT("FalseTarget"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Branch, 0), ExecIn(True));
	Link(ExecOut(Branch, 1), ExecIn(False));
	FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph({ Branch, True, False });
	FOrvaneAILayout::AssignLayers(LayoutGraph);
	FOrvaneAILayout::OrderWithinLayers(LayoutGraph);
	FOrvaneAILayout::FSolverInputs Inputs;
	FOrvaneAILayout::BuildSolverInputs(LayoutGraph, Inputs);
	Inputs.Layout.Solve();
	// 60 is the height of a node, so this is the lower edge of the upper target. With a gap of 80,
	// the lower target starts at least 140 below the upper one's top.
	const double TrueBottom = Inputs.Layout.GetPosition(Inputs.NodeToVertex[True]).Y + 60;
	const double FalseTop = Inputs.Layout.GetPosition(Inputs.NodeToVertex[False]).Y;
	EXPECT_GE(FalseTop - TrueBottom, 80.0);
	EXPECT_EQ(Inputs.Layout.Config.RankSpacing, 300.0f);
	EXPECT_EQ(Inputs.Layout.Config.NodeSpacing, 80.0f);
}

TEST_F(FFormatTest, OnlyAColumnWithAWideNodeIsWidened)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* First = AddNode(Graph, TEXT("First"), 0, 0, { .ExecOut = 1 });
	ULayoutTestNode* Wide = AddNode(Graph, TEXT("Wide"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	// The long title is what makes this node wider than the others, so it has to be set before
	// formatting.
	Wide->Title = FString::ChrN(60, TEXT('w'));
	UEdGraphNode* Next = AddNode(Graph, TEXT("Next"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	UEdGraphNode* Last = AddNode(Graph, TEXT("Last"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(First), ExecIn(Wide));
	Link(ExecOut(Wide), ExecIn(Next));
	Link(ExecOut(Next), ExecIn(Last));
	Format(Graph);
	EXPECT_EQ(Wide->NodePosX - First->NodePosX, 300);
	// Measured from the wide node's right edge, because its left edge no longer tells where the
	// next column may start. 80 is also what a 220 wide node leaves free in a column of 300.
	EXPECT_EQ(Next->NodePosX - FOrvaneAILayout::NodeRect(Wide).Right, 80) << "the wide node's column is widened to keep the gap";
	EXPECT_EQ(Last->NodePosX - Next->NodePosX, 300) << "the columns after it keep their spacing";
}

// Part spans 400 to 460 and Foreign 440 to 500, so they overlap. Moving 80 below Foreign gives
// 580, and the next multiple of 16 is 592.
TEST_F(FFormatTest, PartMovesBelowTheForeignNodesItCovers)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Part = AddNode(Graph, TEXT("Part"), 0, 400, {});
	UEdGraphNode* Foreign = AddNode(Graph, TEXT("Foreign"), 100, 440, {}); // bottom 500
	UEdGraphNode* Toucher = AddNode(Graph, TEXT("Toucher"), 220, 400, {}); // only touches the part's right edge
	UEdGraphNode_Comment* Comment = AddComment(Graph, 0, 0, 2000, 2000);
	// Holds just Part, which makes the other nodes in the list obstacles that may push but must
	// not be moved.
	FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph({ Part });
	// Besides the obstacles the list holds the part itself, a null and a comment covering
	// everything; none of these may push the part.
	const TArray<UEdGraphNode*> AllNodes { Part, Foreign, nullptr, Toucher, Comment };

	FOrvaneAILayout::ResolveOverlaps(LayoutGraph, AllNodes);
	EXPECT_EQ(Part->NodePosY, 592) << "80 below the foreign node, rounded up to the grid so a later format keeps it";
	EXPECT_EQ(Part->NodePosX, 0);

	// Below the foreign node now, only the comment and the touching node remain: neither pushes.
	Foreign->NodePosY = -1000;
	// Puts Toucher beside the part's new row, so the shared edge at X 220 is tested again.
	// Counting it as an overlap would move the part once more.
	Toucher->NodePosY = 592;
	FOrvaneAILayout::ResolveOverlaps(LayoutGraph, AllNodes);
	EXPECT_EQ(Part->NodePosY, 592);
}

TEST_F(FFormatTest, RealBlueprintGraphEndsWithoutOverlaps)
{
	UBlueprint* Blueprint = UE::StandIn::BuildActorBlueprintFixture(TEXT("/Game/LayoutTests/BP_Door"));
	ASSERT_NE(Blueprint, nullptr);
	UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
	TArray<UEdGraphNode*> Nodes;
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		// Comments are left out because they are meant to lie around other nodes and would count
		// as overlaps.
		if (Node && !FOrvaneAILayout::IsCommentNode(Node)) { Nodes.Add(Node); }
	}
	// With too few nodes the overlap check would pass without proving anything.
	ASSERT_GE(Nodes.Num(), 5);
	Format(Graph);
	EXPECT_FALSE(AnyOverlap(Nodes));

	// A formatted graph stays as it is.
	TArray<FIntPoint> Positions;
	// Copies the positions, since the second format would write to the same node objects.
	for (const UEdGraphNode* Node : Nodes) { Positions.Add(FIntPoint(Node->NodePosX, Node->NodePosY)); }
	Format(Graph);
	EXPECT_FALSE(AnyOverlap(Nodes));
	for (int32 Index = 0; Index < Nodes.Num(); ++Index) { EXPECT_EQ(FIntPoint(Nodes[Index]->NodePosX, Nodes[Index]->NodePosY), Positions[Index]); }
}
