// Placement of new nodes beside the existing nodes they are wired to.
#include "LayoutTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "StandIn/LogCapture.h"

using namespace OrvaneLayoutTest;

namespace
{
	class FPlacementTest : public FLayoutTest
	{
	protected:
		// Forwards to PlaceNewNodes with defaults for the two arguments few tests need: a set that
		// receives the nodes without an anchor, and the flag that forces a layout of the new
		// nodes.
		static void Place(UEdGraph* Graph, const TSet<UEdGraphNode*>& NewNodes, TSet<UEdGraphNode*>* OutUnanchored = nullptr, bool bForce = false)
		{
			FOrvaneAILayout::PlaceNewNodes(Graph, NewNodes, OutUnanchored, bForce);
		}
		// The node's name is added to the message because a failure is reported at this shared
		// line, not at the caller's.
		static void ExpectAt(const UEdGraphNode* Node, int32 X, int32 Y)
		{
			EXPECT_EQ(Node->NodePosX, X) << Utf8(Node->GetName());
			EXPECT_EQ(Node->NodePosY, Y) << Utf8(Node->GetName());
		}
	};
}

TEST_F(FPlacementTest, NothingToPlaceMovesNothing)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Existing = AddNode(Graph, TEXT("Existing"), 42, 99, { .ExecOut = 1 });
	UEdGraphNode_Comment* NewComment = AddComment(Graph, 10, 10, 500, 500);
	// Starts after the graph is built, so it sees only what the three Place calls log.
	UE::StandIn::FLogCapture Log;
	Place(Graph, {});
	Place(nullptr, { Existing });
	// A new comment without new members, next to a null entry, leaves nothing to place, so the
	// comment keeps its position too.
	Place(Graph, { NewComment, nullptr });
	ExpectAt(Existing, 42, 99);
	ExpectAt(NewComment, 10, 10);
	EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAILayout"), ELogVerbosity::Log), 0);
}

TEST_F(FPlacementTest, NewNodeGoesRightOfItsAnchorIntoTheAnchorComment)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode_Comment* Comment = AddComment(Graph, 50, 30, 400, 300);
	UEdGraphNode* Anchor = AddNode(Graph, TEXT("Anchor"), 100, 100, { .ExecOut = 1 });
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Anchor), ExecIn(New));
	TSet<UEdGraphNode*> Unanchored;
	UE::StandIn::FLogCapture Log;
	Place(Graph, { New }, &Unanchored);

	ExpectAt(Anchor, 100, 100);
	// The anchor ends at 100 + 220 = 320; a gap of 100 gives 420, which goes to 416 on the grid of
	// 16. The height 100 goes to 96 in the same way.
	ExpectAt(New, 416, 96);
	EXPECT_EQ(Unanchored.Num(), 0);
	ExpectAt(Comment, 50, 30);
	// The anchor's comment grows to take in the new node: that node ends at 416 + 220 = 636, and
	// 40 of margin gives 676, which is 626 from the comment's left edge at 50. The height of 300
	// already suffices.
	EXPECT_EQ(Comment->NodeWidth, 626);
	EXPECT_EQ(Comment->NodeHeight, 300);
	EXPECT_TRUE(Comment->GetNodesUnderComment().Contains(New));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAILayout"), ELogVerbosity::Log, TEXT("Placed 1 new node(s) in 1 cluster(s); existing nodes untouched")));
}

TEST_F(FPlacementTest, ForeignCommentPushesTheNodeToAFreeHeight)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Anchor = AddNode(Graph, TEXT("Anchor"), 0, 0, { .ExecOut = 1 });
	UEdGraphNode_Comment* Comment = AddComment(Graph, 240, -100, 600, 400);
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Anchor), ExecIn(New));
	Place(Graph, { New });
	// The column is 0 + 220 + 100 = 320, inside the foreign box. In steps of 96, the heights 0,
	// 96, -96 and 192 all fall within its span of -100 to 300; at -192 the node ends at -132 and
	// is clear.
	ExpectAt(New, 320, -192);
	ExpectAt(Comment, 240, -100);
	EXPECT_EQ(Comment->NodeWidth, 600);
	EXPECT_EQ(Comment->NodeHeight, 400);
	// A comment that does not hold the anchor must neither grow nor gain the new node as a member.
	EXPECT_EQ(Comment->GetNodesUnderComment().Num(), 0);
}

TEST_F(FPlacementTest, BlockerAtTheFirstCandidateStaysAndIsAvoided)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Anchor = AddNode(Graph, TEXT("Anchor"), 100, 100, { .ExecOut = 1 });
	// Sits exactly where the new node would go for this anchor if the place were free.
	UEdGraphNode* Blocker = AddNode(Graph, TEXT("Blocker"), 416, 96, { .ExecIn = 1 });
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Anchor), ExecIn(New));
	Place(Graph, { New });
	ExpectAt(Blocker, 416, 96);
	ExpectAt(New, 416, 96 + 96); // the next height down is free: 16 clear of the blocker
	EXPECT_FALSE(Overlap(New, Blocker));
	EXPECT_FALSE(Overlap(New, Anchor));
}

TEST_F(FPlacementTest, ExistingChainNeverMoves)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* A = AddNode(Graph, TEXT("A"), 100, 700, { .ExecIn = 1, .ExecOut = 1 });
	UEdGraphNode* B = AddNode(Graph, TEXT("B"), 500, 640, { .ExecIn = 1, .ExecOut = 2 });
	UEdGraphNode* C = AddNode(Graph, TEXT("C"), 900, 770, { .ExecIn = 1 });
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(A), ExecIn(B));
	Link(ExecOut(B, 0), ExecIn(C));
	// B's first output is already taken by C, so the new node hangs on the second and has to find
	// room beside an existing chain.
	Link(ExecOut(B, 1), ExecIn(New));
	Place(Graph, { New });
	ExpectAt(A, 100, 700);
	ExpectAt(B, 500, 640);
	ExpectAt(C, 900, 770);
	EXPECT_GT(New->NodePosX, B->NodePosX);
	// Only a range is asserted, as the exact height depends on which candidates are free; the node
	// just has to stay near its anchor.
	EXPECT_LT(FMath::Abs(New->NodePosY - B->NodePosY), 600);
	EXPECT_FALSE(AnyOverlap({ A, B, C, New }));
}

TEST_F(FPlacementTest, ClusterFedByAnExistingNodeGoesRightOfIt)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Existing = AddNode(Graph, TEXT("Existing"), 500, 200, { .ExecOut = 1 });
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(Existing), ExecIn(New));
	Place(Graph, { New });
	ExpectAt(Existing, 500, 200);
	EXPECT_GE(New->NodePosX, 500 + 220);
}

TEST_F(FPlacementTest, DataSourceGoesLeftOfItsConsumer)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Blend = AddNode(Graph, TEXT("Blend"), 1200, 100, { .ExecIn = 1, .DataIn = 1 });
	UEdGraphNode* Getter = AddNode(Graph, TEXT("Getter"), 0, 0, { .DataOut = 1 });
	Link(DataOut(Getter), DataIn(Blend));
	Place(Graph, { Getter });
	// A node that feeds an existing one goes on its left, the opposite side from a node that is
	// fed by it.
	EXPECT_LT(Getter->NodePosX, 1200);
	EXPECT_LT(1200 - Getter->NodePosX, 600);
	// Getter started at 0, so this shows that it was really moved.
	EXPECT_NE(Getter->NodePosX, 0);
	EXPECT_FALSE(Overlap(Getter, Blend));
}

TEST_F(FPlacementTest, ExecWireOutranksDataWire)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	// The data source comes first by creation, by link order and by name, so the exec source can
	// win only by the kind of its wire. Had the data wire won, the new node would be at 0 + 220 +
	// 100 = 320.
	UEdGraphNode* DataSource = AddNode(Graph, TEXT("AData"), 0, 0, { .DataOut = 1 });
	UEdGraphNode* ExecSource = AddNode(Graph, TEXT("ZExec"), 1000, 496, { .ExecOut = 1 });
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, { .ExecIn = 1, .DataIn = 1 });
	Link(DataOut(DataSource), DataIn(New));
	Link(ExecOut(ExecSource), ExecIn(New));
	Place(Graph, { New });
	ExpectAt(New, 1328, 496); // 1000 + 220 + 100 = 1320: the half rounds away from zero
}

TEST_F(FPlacementTest, UnanchoredClusterIsLaidOutAndPlacedRightOfEverything)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Existing = AddNode(Graph, TEXT("Existing"), 300, 200, {});
	// Both new nodes start at the same place, and the spacing asserted below shows that such a
	// cluster is laid out before it is moved.
	UEdGraphNode* First = AddNode(Graph, TEXT("First"), 0, 0, { .ExecOut = 1 });
	UEdGraphNode* Second = AddNode(Graph, TEXT("Second"), 0, 0, { .ExecIn = 1 });
	Link(ExecOut(First), ExecIn(Second));
	TSet<UEdGraphNode*> Unanchored;
	Place(Graph, { First, Second }, &Unanchored);
	ExpectAt(Existing, 300, 200);
	EXPECT_EQ(Unanchored.Num(), 2);
	EXPECT_FALSE(AnyOverlap({ Existing, First, Second }));
	// The existing node ends at 300 + 220 = 520, and the cluster goes 200 to the right of that; 8
	// is half a grid step, allowed for rounding.
	EXPECT_GE(First->NodePosX, 520 + 200 - 8);
	// The node width of 220 plus a gap of 80.
	EXPECT_EQ(Second->NodePosX - First->NodePosX, 300);
}

TEST_F(FPlacementTest, TwoUnanchoredClustersDoNotCoverEachOther)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	// With no wire between them, the two nodes form two clusters.
	UEdGraphNode* One = AddNode(Graph, TEXT("One"), 0, 0, {});
	UEdGraphNode* Two = AddNode(Graph, TEXT("Two"), 0, 0, {});
	Place(Graph, { One, Two });
	ExpectAt(One, 0, 0); // nothing existing: the first cluster stays
	EXPECT_FALSE(Overlap(One, Two));
	// Two stays in the same row, so the clusters are kept apart sideways.
	EXPECT_EQ(Two->NodePosY, 0);
}

TEST_F(FPlacementTest, AllCandidatesBlockedFallsBelowEverything)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	AddNode(Graph, TEXT("Existing"), 0, 0, {});
	// Spans 300 to 2300 across and -1500 to 1500 down, which covers the column right of the
	// existing node over a great height.
	AddComment(Graph, 300, -1500, 2000, 3000);
	UEdGraphNode* New = AddNode(Graph, TEXT("New"), 0, 0, {});
	Place(Graph, { New });
	// The column is 220 + 200 = 420, on the grid 416. The fallback height is the comment's lower
	// edge at 1500 plus 200, and 1700 goes to 1696.
	ExpectAt(New, 416, 1696);
}

TEST_F(FPlacementTest, NewCommentFollowsItsMembers)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Anchor = AddNode(Graph, TEXT("Anchor"), 1000, 1000, { .ExecOut = 1 });
	// The box covers -40 to 560 by -60 to 140, so it holds First and Second whole, while Outside
	// at height 900 is no member.
	UEdGraphNode_Comment* Comment = AddComment(Graph, -40, -60, 600, 200);
	UEdGraphNode* First = AddNode(Graph, TEXT("First"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	UEdGraphNode* Second = AddNode(Graph, TEXT("Second"), 300, 0, { .ExecIn = 1 });
	UEdGraphNode* Outside = AddNode(Graph, TEXT("Outside"), 0, 900, {});
	Link(ExecOut(Anchor), ExecIn(First));
	Link(ExecOut(First), ExecIn(Second));
	Place(Graph, { Comment, First, Second, Outside });

	// First started at 0,0, so its new position is also the distance the cluster moved, and the
	// comment must have moved by the same amount.
	const int32 DX = First->NodePosX;
	const int32 DY = First->NodePosY;
	ExpectAt(Comment, -40 + DX, -60 + DY);
	EXPECT_EQ(Second->NodePosX - First->NodePosX, 300); // moved as one cluster, not laid out again
	// Exactly two: Outside was placed in the same call but must not become a member. The ASSERT
	// stops the test here if the count is wrong.
	ASSERT_EQ(Comment->GetNodesUnderComment().Num(), 2);
	EXPECT_TRUE(Comment->GetNodesUnderComment().Contains(First));
	EXPECT_TRUE(Comment->GetNodesUnderComment().Contains(Second));
}

TEST_F(FPlacementTest, ForcedLayoutArrangesTheClusterFirst)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Anchor = AddNode(Graph, TEXT("Anchor"), 0, 0, { .ExecOut = 1 });
	UEdGraphNode* First = AddNode(Graph, TEXT("First"), 0, 0, { .ExecIn = 1, .ExecOut = 1 });
	UEdGraphNode* Second = AddNode(Graph, TEXT("Second"), 1000, 0, { .ExecIn = 1 }); // apart: not laid out unless forced
	Link(ExecOut(Anchor), ExecIn(First));
	Link(ExecOut(First), ExecIn(Second));
	Place(Graph, { First, Second }, nullptr, true);
	// The forced layout closes the distance of 1000 to the usual 300, the width of 220 plus a gap
	// of 80.
	EXPECT_EQ(Second->NodePosX - First->NodePosX, 300);
	EXPECT_EQ(Second->NodePosY, First->NodePosY);
	// After the layout the cluster is anchored as usual, with First at 0 + 220 + 100 = 320 in the
	// anchor's row.
	ExpectAt(First, 320, 0);
}
