// One undo restores a layout made inside the caller's transaction: positions, new knots and new group boxes.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "K2Node_Knot.h"
#include "ScopedTransaction.h"
#include "StandIn/EditorSeams.h"

using namespace OrvaneLayoutTest;

namespace
{
	class FUndoLayoutTest : public FLayoutTest
	{
	protected:
		void SetUp() override
		{
			FLayoutTest::SetUp();
			UE::StandIn::CreateEditorEngine();
		}
		void TearDown() override
		{
			UE::StandIn::DestroyEditorEngine();
			FLayoutTest::TearDown();
		}

		// Start -> A -> B, and Start's second exec output straight to B, two columns on: a wire that gets a knot.
		UEdGraph* BuildSkip()
		{
			UEdGraph* Graph = MakeBlueprintGraph();
			Start = AddNode(Graph, TEXT("Start"), 10, 20, { .ExecOut = 2 });
			A = AddNode(Graph, TEXT("A"), 30, 40, { .ExecIn = 1, .ExecOut = 1 });
			B = AddNode(Graph, TEXT("B"), 50, 60, { .ExecIn = 1 });
			Link(ExecOut(Start, 0), ExecIn(A));
			Link(ExecOut(A), ExecIn(B));
			Link(ExecOut(Start, 1), ExecIn(B));
			return Graph;
		}

		UEdGraphNode* Start = nullptr;
		UEdGraphNode* A = nullptr;
		UEdGraphNode* B = nullptr;
	};
}

TEST_F(FUndoLayoutTest, UndoRemovesKnotsAndGroupsAndRestoresPositionsAndWires)
{
	UEdGraph* Graph = BuildSkip();
	{
		// The caller marks the nodes it lets the layout move; the layout records the node list it changes itself.
		FScopedTransaction Transaction(FText::FromString(TEXT("Format Graph")));
		for (UEdGraphNode* Node : Graph->Nodes) { Node->Modify(); }
		FOrvaneAILayout::FormatNodes(Graph, {}, true, true);
	}
	ASSERT_EQ(CountOfClass(Graph, UK2Node_Knot::StaticClass()), 1);
	ASSERT_EQ(CountOfClass(Graph, UEdGraphNode_Comment::StaticClass()), 1);

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(CountOfClass(Graph, UK2Node_Knot::StaticClass()), 0);
	EXPECT_EQ(CountOfClass(Graph, UEdGraphNode_Comment::StaticClass()), 0);
	EXPECT_EQ(Graph->Nodes.Num(), 3);
	EXPECT_TRUE(ExecIn(B)->LinkedTo.Contains(ExecOut(Start, 1)));
	EXPECT_EQ(Start->NodePosX, 10);
	EXPECT_EQ(A->NodePosY, 40);
	EXPECT_EQ(B->NodePosX, 50);
}

// A second format takes the first one's knot back; undoing it leaves the graph as it was before it, the knot wired
// as the first format left it, and the knot goes with the first format's undo.
TEST_F(FUndoLayoutTest, UndoOfASecondFormatKeepsTheKnotOfTheFirst)
{
	UEdGraph* Graph = BuildSkip();
	auto FormatInATransaction = [Graph]() {
		FScopedTransaction Transaction(FText::FromString(TEXT("Format Graph")));
		for (UEdGraphNode* Node : Graph->Nodes) { Node->Modify(); }
		FOrvaneAILayout::FormatNodes(Graph, {}, true, false);
	};
	FormatInATransaction();
	const FGraphState First = StateOf(Graph);
	ASSERT_EQ(First.Knots.Num(), 1);
	A->NodePosY += 4000; // moved by the user, put back by the next format
	const FGraphState Moved = StateOf(Graph);
	FormatInATransaction();

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_TRUE(StateOf(Graph) == Moved) << FirstDifference(Moved, StateOf(Graph));
	ASSERT_EQ(CountOfClass(Graph, UK2Node_Knot::StaticClass()), 1);
	const UEdGraphPin* ToKnot = ExecOut(Start, 1)->LinkedTo.Num() == 1 ? ExecOut(Start, 1)->LinkedTo[0] : nullptr;
	ASSERT_NE(ToKnot, nullptr);
	EXPECT_TRUE(ToKnot->GetOwningNode()->IsA<UK2Node_Knot>());
	EXPECT_FALSE(ExecIn(B)->LinkedTo.Contains(ExecOut(Start, 1)));

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(CountOfClass(Graph, UK2Node_Knot::StaticClass()), 0);
	EXPECT_TRUE(ExecIn(B)->LinkedTo.Contains(ExecOut(Start, 1)));
	EXPECT_EQ(A->NodePosY, 40);
}
