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

TEST_F(FRerouteTest, FormattingAgainKeepsTheKnotCount)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	BuildSkip(Graph);
	FOrvaneAILayout::FormatNodes(Graph, { Start, A, B }, true, false);
	FOrvaneAILayout::FormatNodes(Graph, { Start, A, B }, true, false);
	EXPECT_EQ(Knots(Graph), 1);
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
