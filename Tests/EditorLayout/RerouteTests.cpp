// Reroute knots on wires that jump over layers.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "K2Node_Knot.h"
#include "StandIn/LogCapture.h"

using namespace OrvaneLayoutTest;

namespace
{
	class FRerouteTest : public FLayoutTest
	{
	protected:
		// Start -> A -> B, and Start's second exec output straight to B (two layers to the right).
		void BuildSkip(UEdGraph* Graph)
		{
			Start = AddNode(Graph, TEXT("Start"), 0, 0, { .ExecOut = 2 });
			A = AddNode(Graph, TEXT("A"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
			B = AddNode(Graph, TEXT("B"), 0, 0, { .ExecIn = 1 });
			Link(ExecOut(Start, 0), ExecIn(A));
			Link(ExecOut(A), ExecIn(B));
			Link(ExecOut(Start, 1), ExecIn(B));
		}

		static int32 Knots(const UEdGraph* Graph) { return CountOfClass(Graph, UK2Node_Knot::StaticClass()); }

		UEdGraphNode* Start = nullptr;
		UEdGraphNode* A = nullptr;
		UEdGraphNode* B = nullptr;
	};
}

TEST_F(FRerouteTest, LongExecWireRunsThroughAKnotInTheSkippedColumn)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	BuildSkip(Graph);
	FOrvaneAILayout::FormatNodes(Graph, { Start, A, B }, true, false);

	ASSERT_EQ(Knots(Graph), 1);
	UEdGraphPin* Second = ExecOut(Start, 1);
	ASSERT_EQ(Second->LinkedTo.Num(), 1);
	UK2Node_Knot* Knot = Cast<UK2Node_Knot>(Second->LinkedTo[0]->GetOwningNode());
	ASSERT_NE(Knot, nullptr);
	EXPECT_EQ(Second->LinkedTo[0], Knot->GetInputPin());
	ASSERT_EQ(Knot->GetOutputPin()->LinkedTo.Num(), 1);
	EXPECT_EQ(Knot->GetOutputPin()->LinkedTo[0], ExecIn(B));
	EXPECT_FALSE(ExecIn(B)->LinkedTo.Contains(Second));

	// In the column the wire crosses (A's), in the lane the layout left beside A, on the grid.
	EXPECT_EQ(Knot->NodePosX, A->NodePosX);
	EXPECT_EQ(Knot->NodePosY % 16, 0);
	EXPECT_FALSE(Overlap(Knot, A));
	EXPECT_EQ(FormatViolations(Graph), "");
}

TEST_F(FRerouteTest, FormattingAgainKeepsTheKnot)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	BuildSkip(Graph);
	FOrvaneAILayout::FormatNodes(Graph, { Start, A, B }, true, false);
	const TObjectPtr<UEdGraphNode>* Found = Graph->Nodes.FindByPredicate([](const UEdGraphNode* Node) { return Node && Node->IsA<UK2Node_Knot>(); });
	ASSERT_NE(Found, nullptr);
	const UEdGraphNode* First = *Found;
	const FName FirstName = First->GetFName();
	const FGuid FirstGuid = First->NodeGuid;
	FOrvaneAILayout::FormatNodes(Graph, { Start, A, B }, true, false);
	EXPECT_EQ(Knots(Graph), 1);
	// The same knot, by object, name and GUID: a format of an unchanged graph takes its knot back instead of a new one.
	EXPECT_TRUE(Graph->Nodes.Contains(First));
	EXPECT_EQ(First->GetFName(), FirstName);
	EXPECT_EQ(First->NodeGuid, FirstGuid);
	// The old knot was dissolved and removed, not left behind unlinked.
	for (const UEdGraphNode* Node : Graph->Nodes)
	{
		if (const UK2Node_Knot* Knot = Cast<UK2Node_Knot>(Node)) { EXPECT_EQ(Knot->GetInputPin()->LinkedTo.Num(), 1); }
	}
}

TEST_F(FRerouteTest, LongDataWireGetsAKnotToo)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* First = AddNode(Graph, TEXT("First"), 0, 0, { .ExecOut = 1, .DataOut = 1 });
	UEdGraphNode* Middle = AddNode(Graph, TEXT("Middle"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	UEdGraphNode* Last = AddNode(Graph, TEXT("Last"), 0, 0, { .ExecIn = 1, .DataIn = 1 });
	Link(ExecOut(First), ExecIn(Middle));
	Link(ExecOut(Middle), ExecIn(Last));
	Link(DataOut(First), DataIn(Last));
	FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
	ASSERT_EQ(Knots(Graph), 1);
	EXPECT_EQ(DataIn(Last)->LinkedTo.Num(), 1);
	EXPECT_NE(DataIn(Last)->LinkedTo[0], DataOut(First));
}

TEST_F(FRerouteTest, NoKnotsForShortWiresOrWithoutTheFlag)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* One = AddNode(Graph, TEXT("One"), 0, 0, { .ExecOut = 1 });
	UEdGraphNode* Two = AddNode(Graph, TEXT("Two"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(One), ExecIn(Two));
	FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
	EXPECT_EQ(Knots(Graph), 0);

	UEdGraph* Skip = MakeBlueprintGraph(TEXT("BP_Skip"));
	BuildSkip(Skip);
	FOrvaneAILayout::FormatNodes(Skip, {}, false, false);
	EXPECT_EQ(Knots(Skip), 0);
	EXPECT_TRUE(ExecIn(B)->LinkedTo.Contains(ExecOut(Start, 1)));
}

TEST_F(FRerouteTest, MaterialAndSchemalessGraphsAreSkippedWithAWarning)
{
	UEdGraph* Material = MakeMaterialGraph();
	BuildSkip(Material);
	UE::StandIn::FLogCapture Log;
	FOrvaneAILayout::FormatNodes(Material, {}, true, false);
	EXPECT_EQ(Knots(Material), 0);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAILayout"), ELogVerbosity::Warning,
		TEXT("InsertReroutes: material graph, skipping (UK2Node_Knot not applicable)")));

	UEdGraph* Bare = NewObject<UEdGraph>();
	BuildSkip(Bare);
	FOrvaneAILayout::InsertReroutes(Bare, { Start, A, B });
	EXPECT_EQ(Knots(Bare), 0);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAILayout"), ELogVerbosity::Warning, TEXT("InsertReroutes: graph has no schema, skipping")));
}

TEST_F(FRerouteTest, RefusedChainKeepsTheOriginalWire)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	BuildSkip(Graph);
	// B's input accepts no new wire: the chain's last step is refused after the exec output already let go of B.
	ExecIn(B)->bNotConnectable = true;
	UE::StandIn::FLogCapture Log;
	FOrvaneAILayout::FormatNodes(Graph, {}, true, false);

	EXPECT_EQ(Knots(Graph), 0);
	// Solver edges follow the node names: A's wire is edge 0, Start's two wires are edges 1 and 2.
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAILayout"), ELogVerbosity::Warning,
		TEXT("InsertReroutes: TryCreateConnection Knot[N]->Target failed for edge 2; leaving original wire intact")));
	ASSERT_EQ(ExecOut(Start, 1)->LinkedTo.Num(), 1);
	EXPECT_EQ(ExecOut(Start, 1)->LinkedTo[0], ExecIn(B));
	EXPECT_TRUE(ExecIn(B)->LinkedTo.Contains(ExecOut(Start, 1)));
}

// A format takes its old knots back where it needs them; one it does not need leaves the graph, whether no wire runs
// through it any more or the schema refuses the chain that took it back. The other nodes keep their places in the list.
TEST_F(FRerouteTest, AKnotNoLongerNeededLeavesTheGraph)
{
	for (const bool bRefused : { false, true })
	{
		SCOPED_TRACE(bRefused ? "chain refused" : "wire gone");
		UEdGraph* Graph = MakeBlueprintGraph(bRefused ? TEXT("BP_KnotRefused") : TEXT("BP_KnotUnused"));
		BuildSkip(Graph);
		FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
		ASSERT_EQ(Knots(Graph), 1);
		UK2Node_Knot* Knot = Cast<UK2Node_Knot>(ExecOut(Start, 1)->LinkedTo[0]->GetOwningNode());
		ASSERT_NE(Knot, nullptr);
		// The knot taken back refuses its first wire; or its wire no longer reaches B.
		if (bRefused) { Knot->GetInputPin()->bNotConnectable = true; }
		else { Knot->GetOutputPin()->BreakAllPinLinks(); }

		UE::StandIn::FLogCapture Log;
		FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
		EXPECT_EQ(Log.Contains(TEXT("LogOrvaneAILayout"), ELogVerbosity::Warning,
					  TEXT("InsertReroutes: TryCreateConnection Source->Knot[0] failed for edge 2; leaving original wire intact")),
			bRefused);
		EXPECT_EQ(Knots(Graph), 0);
		EXPECT_EQ(Graph->Nodes, (TArray<TObjectPtr<UEdGraphNode>> { Start, A, B }));
		EXPECT_EQ(Knot->GetInputPin()->LinkedTo.Num(), 0);
		EXPECT_EQ(Knot->GetOutputPin()->LinkedTo.Num(), 0);
		// The refused chain's wire is put back; the wire gone stays gone.
		EXPECT_EQ(ExecOut(Start, 1)->LinkedTo, bRefused ? TArray<UEdGraphPin*> { ExecIn(B) } : TArray<UEdGraphPin*>());
	}
}

// A knot whose wire the schema would no longer draw directly (its target pin changed since) cannot be taken out
// without losing the wire: it stays threaded, laid out as a node, and the wire still runs through it.
TEST_F(FRerouteTest, AKnotWhoseWireCannotBeDrawnDirectlyKeepsTheWire)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	BuildSkip(Graph);
	FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
	ASSERT_EQ(Knots(Graph), 1);
	UK2Node_Knot* Knot = Cast<UK2Node_Knot>(ExecOut(Start, 1)->LinkedTo[0]->GetOwningNode());
	ASSERT_NE(Knot, nullptr);
	ExecIn(B)->bNotConnectable = true;

	for (int32 Run = 0; Run < 2; ++Run)
	{
		SCOPED_TRACE(Run);
		FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
		EXPECT_EQ(Knots(Graph), 1);
		EXPECT_TRUE(Graph->Nodes.Contains(Knot));
		EXPECT_EQ(ExecOut(Start, 1)->LinkedTo, TArray<UEdGraphPin*> { Knot->GetInputPin() });
		EXPECT_EQ(Knot->GetOutputPin()->LinkedTo, TArray<UEdGraphPin*> { ExecIn(B) });
		EXPECT_TRUE(ExecIn(B)->LinkedTo.Contains(ExecOut(A)));
	}
}

TEST_F(FRerouteTest, CommentNeverKeepsADissolvedKnot)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	BuildSkip(Graph);
	FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
	UEdGraphNode_Comment* Comment = AddComment(Graph, -2000, -2000, 6000, 6000);
	FOrvaneAILayout::FormatNodes(Graph, {}, true, false);

	EXPECT_EQ(Knots(Graph), 1);
	ASSERT_EQ(Comment->GetNodesUnderComment().Num(), 3); // Start, A and B; the old knot is gone, the new one came later
	for (UObject* Member : Comment->GetNodesUnderComment())
	{
		EXPECT_TRUE(Graph->Nodes.Contains(Cast<UEdGraphNode>(Member)));
	}
}

// Wires that cross 8 columns or more get no place in the columns they cross: they go round the rows in a lane above or
// below them, with a knot at each turn, and no run between knots passes under a node. A wire from one pin to two far
// nodes shares its way out and its lane. Exactly 8 columns crossed was the first length left without knots.
TEST_F(FRerouteTest, WiresAcrossEightColumnsOrMoreGoRoundTheRowsInSharedLanes)
{
	for (const int32 Crossed : { 8, 9, 14 })
	{
		UEdGraph* Graph = MakeBlueprintGraph(*FString::Printf(TEXT("BP_Long%d"), Crossed));
		// A chain of Crossed + 2 nodes, each with a data input; Source feeds the last node and the one before it.
		TArray<UEdGraphNode*> Chain;
		for (int32 Index = 0; Index < Crossed + 2; ++Index)
		{
			Chain.Add(AddNode(Graph, *FString::Printf(TEXT("Step%02d"), Index), 0, 0, { .ExecIn = 1, .ExecOut = 1, .DataIn = 2, .DataOut = 1 }));
			if (Index > 0) { Link(ExecOut(Chain[Index - 1]), ExecIn(Chain[Index])); }
			// Nodes level with the lane the wires would take through the columns they cross.
			if (Index > 0 && Index <= Crossed) { Link(DataOut(AddNode(Graph, *FString::Printf(TEXT("Feed%02d"), Index), 0, 0, { .DataOut = 1 })), DataIn(Chain[Index])); }
		}
		Link(DataOut(Chain[0]), DataIn(Chain.Last(), 1));
		Link(DataOut(Chain[0]), DataIn(Chain[Chain.Num() - 2], 1));
		FOrvaneAILayout::FormatNodes(Graph, {}, true, false);

		const std::string Label = std::to_string(Crossed) + " columns crossed";
		EXPECT_EQ(FormatViolations(Graph), "") << Label;
		EXPECT_EQ(SegmentsUnderNodes(Graph), "") << Label;
		// The far wires left the source through knots: where both cross 8 columns or more, its data output feeds one
		// knot, shared by both.
		UEdGraphPin* Out = DataOut(Chain[0]);
		EXPECT_EQ(Out->LinkedTo.Num(), Crossed > 8 ? 1 : 2) << Label;
		for (const UEdGraphPin* Link : Out->LinkedTo) { EXPECT_TRUE(Link->GetOwningNode()->IsA<UK2Node_Knot>()) << Label; }
		EXPECT_FALSE(DataIn(Chain.Last(), 1)->LinkedTo.Contains(Out)) << Label;
		EXPECT_GE(Knots(Graph), 4) << Label;
		const FGraphState Formatted = StateOf(Graph);
		FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
		EXPECT_TRUE(StateOf(Graph) == Formatted) << Label << ": a second run changed " << FirstDifference(Formatted, StateOf(Graph));
	}
}
