// Event groups: coloured comment boxes around the chains that events start.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"

using namespace OrvaneLayoutTest;

namespace
{
	// Builds small graphs, formats them with the grouping flag (the last argument of FormatNodes)
	// on or off, and then reads the comment nodes back out of the graph. Nothing is returned by
	// the format, so a box counts only if it became a node of the graph. EventChain supplies the
	// usual input and Comments collects the result. The colour table skips the graph and asks the
	// title-to-colour function directly.
	class FCommentGroupTest : public FLayoutTest
	{
	protected:
		// A custom event wired to two print nodes, all placed on one spot.
		TArray<UEdGraphNode*> EventChain(UEdGraph* Graph, const TCHAR* EventName)
		{
			UEdGraphNode* Event = AddCustomEvent(Graph, EventName, 999, 999);
			UEdGraphNode* First = AddPrint(Graph, 999, 999);
			UEdGraphNode* Second = AddPrint(Graph, 999, 999);
			Link(ExecOut(Event), ExecIn(First));
			Link(ExecOut(First), ExecIn(Second));
			// Keep the event first: EventChainGetsOneBoxAroundAllItsNodes compares element 0 with
			// the first node the box holds.
			return { Event, First, Second };
		}

		static TArray<UEdGraphNode_Comment*> Comments(const UEdGraph* Graph)
		{
			TArray<UEdGraphNode_Comment*> Result;
			Graph->GetNodesOfClass(Result);
			return Result;
		}
	};
}

TEST_F(FCommentGroupTest, EventChainGetsOneBoxAroundAllItsNodes)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	const TArray<UEdGraphNode*> Chain = EventChain(Graph, TEXT("OnReady"));
	FOrvaneAILayout::FormatNodes(Graph, {}, false, true);

	const TArray<UEdGraphNode_Comment*> Boxes = Comments(Graph);
	// Stops the test here when no box was made, since the next line indexes the array.
	ASSERT_EQ(Boxes.Num(), 1);
	const UEdGraphNode_Comment* Box = Boxes[0];
	for (const UEdGraphNode* Node : Chain)
	{
		const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
		// The comparisons are inclusive, so a node may touch the edge of its box but not cross it.
		// The rectangles are read after the format, when the nodes have left their common starting
		// spot.
		EXPECT_GE(Rect.Left, Box->NodePosX);
		EXPECT_GE(Rect.Top, Box->NodePosY);
		EXPECT_LE(Rect.Right, Box->NodePosX + Box->NodeWidth);
		EXPECT_LE(Rect.Bottom, Box->NodePosY + Box->NodeHeight);
	}
	EXPECT_EQ(Utf8(Box->NodeComment), "OnReady");
	EXPECT_EQ(Box->CommentColor, FLinearColor(0.18f, 0.32f, 0.55f, 1.0f));
	EXPECT_FALSE(Box->bCommentBubbleVisible);
	EXPECT_EQ(Box->GetNodesUnderComment().Num(), 3);
	EXPECT_EQ(Box->GetNodesUnderComment()[0], Chain[0]);
}

TEST_F(FCommentGroupTest, GroupingAgainAddsNothing)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	EventChain(Graph, TEXT("OnReady"));
	FOrvaneAILayout::FormatNodes(Graph, {}, false, true);
	// This run finds the box of the first run already in the graph, and must neither add a second
	// one nor wrap the first in another.
	FOrvaneAILayout::FormatNodes(Graph, {}, false, true);
	EXPECT_EQ(Comments(Graph).Num(), 1);
}

TEST_F(FCommentGroupTest, NoBoxWithoutChainOrWithoutTheFlag)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	// An event with no wire starts no chain, so even with the flag on it gets no box.
	AddCustomEvent(Graph, TEXT("Lonely"), 0, 0);
	FOrvaneAILayout::FormatNodes(Graph, {}, false, true);
	EXPECT_EQ(Comments(Graph).Num(), 0);

	// Now the graph does hold a chain that would be boxed, so only the cleared flag can explain a
	// count of zero.
	EventChain(Graph, TEXT("OnReady"));
	FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
	EXPECT_EQ(Comments(Graph).Num(), 0);
	// Direct calls with a null graph and with an empty node list: both must return without
	// crashing or adding a box.
	FOrvaneAILayout::GroupEventSubtrees(nullptr, { Graph->Nodes[0] });
	FOrvaneAILayout::GroupEventSubtrees(Graph, {});
	EXPECT_EQ(Comments(Graph).Num(), 0);
}

TEST_F(FCommentGroupTest, ChainWithoutAnEventStartsAtItsFirstExecNode)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	// Both nodes have an exec input. Start counts as the beginning because nothing is wired into
	// its input, not because the pin is absent.
	UEdGraphNode* Start = AddNode(Graph, TEXT("Start"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	UEdGraphNode* Next = AddNode(Graph, TEXT("Next"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	Link(ExecOut(Start), ExecIn(Next));
	FOrvaneAILayout::FormatNodes(Graph, {}, false, true);
	ASSERT_EQ(Comments(Graph).Num(), 1);
	EXPECT_EQ(Comments(Graph)[0]->GetNodesUnderComment().Num(), 2);
}

TEST_F(FCommentGroupTest, BoxColourComesFromTheEventTitle)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	EventChain(Graph, TEXT("ApplyDamage"));
	EventChain(Graph, TEXT("SpawnActor"));
	FOrvaneAILayout::FormatNodes(Graph, {}, false, true);
	const TArray<UEdGraphNode_Comment*> Boxes = Comments(Graph);
	ASSERT_EQ(Boxes.Num(), 2);
	for (const UEdGraphNode_Comment* Box : Boxes)
	{
		const FLinearColor C = Box->CommentColor;
		// Boxes are told apart by title, so the order in which they were made doesn't matter. Only
		// the dominant channel is checked: red for ApplyDamage, green for SpawnActor. The exact
		// values are left to KeywordColours.
		if (Box->NodeComment == TEXT("ApplyDamage")) { EXPECT_TRUE(C.R > C.G && C.R > C.B); }
		else { EXPECT_TRUE(C.G > C.R && C.G > C.B) << Utf8(Box->NodeComment); }
	}
}

TEST_F(FCommentGroupTest, KeywordColours)
{
	struct FCase { const TCHAR* Title; FLinearColor Color; };
	// Several titles match more than one keyword, so the rows fix the order in which the groups
	// are tried as well as the colours. "CONSTRUCT" shows that case is ignored, and the empty
	// title falls back to the same grey as a title without a keyword.
	const FCase Cases[] = {
		{ TEXT("OnDestroyed Hit"), FLinearColor(0.40f, 0.16f, 0.18f, 1.0f) }, // the earlier group wins
		{ TEXT("TakeHealth"), FLinearColor(0.55f, 0.20f, 0.22f, 1.0f) },
		{ TEXT("CONSTRUCT"), FLinearColor(0.22f, 0.46f, 0.30f, 1.0f) },
		{ TEXT("Event BeginPlay"), FLinearColor(0.18f, 0.32f, 0.55f, 1.0f) },
		{ TEXT("Event Tick"), FLinearColor(0.16f, 0.42f, 0.45f, 1.0f) },
		{ TEXT("OnClicked"), FLinearColor(0.55f, 0.36f, 0.16f, 1.0f) },
		{ TEXT("ActorBeginOverlap"), FLinearColor(0.18f, 0.32f, 0.55f, 1.0f) }, // "begin" comes before "overlap"
		{ TEXT("OnComponentCollision"), FLinearColor(0.42f, 0.26f, 0.48f, 1.0f) },
		{ TEXT("Display"), FLinearColor(0.30f, 0.30f, 0.52f, 1.0f) }, // "play" inside a longer word
		{ TEXT("Whatever"), FLinearColor(0.30f, 0.34f, 0.40f, 1.0f) },
		{ TEXT(""), FLinearColor(0.30f, 0.34f, 0.40f, 1.0f) },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FOrvaneAILayout::KeywordColorForTitle(Case.Title), Case.Color) << Utf8(Case.Title);
	}
}
