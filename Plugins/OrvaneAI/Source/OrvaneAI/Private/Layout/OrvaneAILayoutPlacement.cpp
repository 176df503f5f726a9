// Placing new nodes beside the existing nodes they are wired to; existing nodes never move.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphNode_Comment.h"
#include "Misc/CString.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	// Placement measures centres as X + width / 2 (each half truncated), the comment passes as (2X + width) / 2.
	bool CommentContainsPlacementCentre(const UEdGraphNode* Comment, const UEdGraphNode* Node)
	{
		// The pass that records a new comment's members and the search for the comment around an
		// anchor both use this test. Positions are widened to 64 bits before the half size is
		// added, so a node near the int32 limit cannot wrap. A centre exactly on the comment's
		// edge counts as inside.
		const FNodeSize Size = FOrvaneAILayout::EstimateNodeSize(Node);
		return RectContainsPoint(CommentRect(Comment), int64(Node->NodePosX) + Size.Width / 2, int64(Node->NodePosY) + Size.Height / 2);
	}

	bool CommentContainsNodeCentre(const UEdGraphNode* Comment, const UEdGraphNode* Node)
	{
		int64 X = 0;
		int64 Y = 0;
		NodeCentre(Node, X, Y);
		return RectContainsPoint(CommentRect(Comment), X, Y);
	}

	// The wire a cluster hangs on: Anchor is the existing node at the far end, Chosen the cluster
	// member at the near end. Both are set together, and a null Anchor means the cluster has no
	// wire to an existing node.
	struct FAnchorChoice
	{
		UEdGraphNode* Anchor = nullptr;
		UEdGraphNode* Chosen = nullptr;
		bool bChosenPinIsInput = false;
		int32 Rank = MAX_int32;
		FString Key;
	};

	// Exec wires attach best, then pose wires, then data wires; inputs before outputs.
	int32 AnchorRank(const UEdGraphPin* Pin)
	{
		// Pin belongs to the new node, not to the anchor. The ranks run exec input 0, exec output
		// 1, pose input 2, pose output 3, any other input 4, any other output 5; the lowest wins.
		const int32 InputBias = Pin->Direction == EGPD_Input ? 0 : 1;
		if (IsExecPin(Pin)) { return 0 + InputBias; }
		if (IsPosePinType(Pin->PinType)) { return 2 + InputBias; }
		return 4 + InputBias;
	}

	// Looks at every wire that leaves the cluster for an existing node and keeps the one with the
	// lowest rank. Equal ranks are settled by the key, compared without case, so the pick does not
	// hang on the order in which wires were made.
	FAnchorChoice ChooseAnchor(const TArray<UEdGraphNode*>& Cluster, const TSet<UEdGraphNode*>& NewNodes)
	{
		FAnchorChoice Best;
		for (UEdGraphNode* Node : Cluster)
		{
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Other = LinkedNode(Link);
					// Other new nodes have no settled place yet, so they cannot serve as an
					// anchor.
					if (!Other || NewNodes.Contains(Other) || ClassNameContains(Other, TEXT("Comment"))) { continue; }
					const int32 Rank = AnchorRank(Pin);
					const FString Key = Other->GetName() + TEXT(".") + Pin->PinName.ToString();
					const bool bBetter = !Best.Anchor || Rank < Best.Rank || (Rank == Best.Rank && FCString::Stricmp(*Key, *Best.Key) < 0);
					if (bBetter)
					{
						Best.Anchor = Other;
						Best.Chosen = Node;
						Best.bChosenPinIsInput = Pin->Direction == EGPD_Input;
						Best.Rank = Rank;
						Best.Key = Key;
					}
				}
			}
		}
		return Best;
	}

	// Tests each pair once. RectsOverlap compares strictly, so nodes that merely touch do not
	// count as overlapping.
	bool AnyTwoOverlap(const TArray<UEdGraphNode*>& Nodes)
	{
		for (int32 A = 0; A < Nodes.Num(); ++A)
		{
			const FOrvaneAILayout::FRect RectA = FOrvaneAILayout::NodeRect(Nodes[A]);
			for (int32 B = A + 1; B < Nodes.Num(); ++B)
			{
				if (RectsOverlap(RectA, FOrvaneAILayout::NodeRect(Nodes[B]))) { return true; }
			}
		}
		return false;
	}

	// A clearance of 16 on every side; exactly 16 apart is still free.
	bool IsClear(const FOrvaneAILayout::FRect& Box, const TArray<FOrvaneAILayout::FRect>& Obstacles)
	{
		for (const FOrvaneAILayout::FRect& Obstacle : Obstacles)
		{
			// A gap on one axis is enough. With an obstacle ending at 100, a box starting at 116
			// is clear (100 <= 100), while one starting at 115 is not (100 <= 99 fails).
			const bool bApart = Obstacle.Right <= Box.Left - 16 || Box.Right + 16 <= Obstacle.Left || Obstacle.Bottom <= Box.Top - 16
				|| Box.Bottom + 16 <= Obstacle.Top;
			if (!bApart) { return false; }
		}
		return true;
	}

	// Tries four columns to the right and 21 heights around the wanted offset; below everything when all collide.
	void FindFreeOffset(const TArray<UEdGraphNode*>& Cluster, const TArray<FOrvaneAILayout::FRect>& Obstacles, int64& InOutDX, int64& InOutDY)
	{
		// All heights of a column are tried before the next column, so the cluster stays near its
		// wanted X as long as possible. The nodes do not move here; the offsets are added to their
		// bounding box.
		for (int32 Column = 0; Column < 4; ++Column)
		{
			const int64 CandidateDX = InOutDX + Column * ColumnSpacing;
			for (int32 Step = 0; Step <= 20; ++Step)
			{
				// K runs 0, 1, 1, 2, 2 up to 10, which gives the heights 0, +96, -96, +192, -192
				// and so on to -960. Down is tried before up, and since 96 is a multiple of 16 a
				// snapped offset stays on the grid.
				const int32 K = (Step + 1) / 2;
				const int64 CandidateDY = Step == 0 ? InOutDY : (Step % 2 == 1 ? InOutDY + 96 * K : InOutDY - 96 * K);
				if (IsClear(BoundingBox(Cluster, CandidateDX, CandidateDY), Obstacles))
				{
					InOutDX = CandidateDX;
					InOutDY = CandidateDY;
					return;
				}
			}
		}
		// Reached only with at least one obstacle, because an empty list passes the very first
		// test.
		int64 LowestBottom = MIN_int32;
		for (const FOrvaneAILayout::FRect& Obstacle : Obstacles)
		{
			LowestBottom = FMath::Max(LowestBottom, Obstacle.Bottom);
		}
		// The box is measured without an offset, so the result replaces the wanted DY instead of
		// adding to it; DX stays as wanted. With the lowest bottom at 500 and the box top at 30,
		// 670 snaps to 672 and the cluster starts at 702.
		const FOrvaneAILayout::FRect Box = BoundingBox(Cluster, 0, 0);
		InOutDY = SnapToGrid(LowestBottom - Box.Top + 200);
	}

	// Follows wires in both directions, but only through new nodes: two new nodes joined solely by
	// an existing one end up in separate clusters.
	TArray<UEdGraphNode*> GrowCluster(UEdGraphNode* Start, const TSet<UEdGraphNode*>& NewNodes)
	{
		TSet<UEdGraphNode*> Members { Start };
		TArray<UEdGraphNode*> Stack { Start };
		while (Stack.Num() > 0)
		{
			UEdGraphNode* Node = Stack.Pop();
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Other = LinkedNode(Link);
					if (Other && NewNodes.Contains(Other) && !Members.Contains(Other))
					{
						// Marked when pushed, not when popped, so a node enters the stack once and
						// loops in the wiring end.
						Members.Add(Other);
						Stack.Add(Other);
					}
				}
			}
		}
		return FOrvaneAILayout::SortNodesByName(Members);
	}

	void GrowCommentAround(UEdGraphNode_Comment* Comment, const FOrvaneAILayout::FRect& Box, const TArray<UEdGraphNode*>& Cluster)
	{
		// Modify comes before the first change so that undo can restore the old bounds and member
		// list.
		Comment->Modify();
		const FOrvaneAILayout::FRect Current = CommentRect(Comment);
		// The comment can only grow: a side moves outwards when the cluster with its margin of 40
		// reaches past it, and otherwise stays. Members are then added to the list already there.
		const FOrvaneAILayout::FRect Grown { FMath::Min(Current.Left, Box.Left - 40), FMath::Min(Current.Top, Box.Top - 40),
			FMath::Max(Current.Right, Box.Right + 40), FMath::Max(Current.Bottom, Box.Bottom + 40) };
		SetCommentBounds(Comment, Grown);
		for (UEdGraphNode* Node : Cluster)
		{
			Comment->AddNodeUnderComment(Node);
		}
	}
}

namespace
{
	// Where a cluster wants to go before the free-place search: beside its anchor, or right of everything.
	FOffset WantedOffset(const TArray<UEdGraphNode*>& Cluster, const FAnchorChoice& Choice, const TArray<UEdGraphNode*>& ExistingNodes,
		const TArray<FOrvaneAILayout::FRect>& PlacedRects)
	{
		int64 DX = 0;
		int64 DY = 0;
		if (Choice.Anchor)
		{
			// The offset brings Chosen beside the anchor, and the whole cluster shares it. For an
			// anchor at X 400, 220 wide, and Chosen at X 0, 250 wide, an input pin gives 400 + 220
			// + 100 = 720; an output pin gives 400 - 250 - 100 = 50, snapped to 48.
			const FNodeSize AnchorSize = FOrvaneAILayout::EstimateNodeSize(Choice.Anchor);
			const FNodeSize ChosenSize = FOrvaneAILayout::EstimateNodeSize(Choice.Chosen);
			// The anchor feeds the cluster: right of it; the cluster feeds the anchor: left of it. Top edges aligned.
			DX = Choice.bChosenPinIsInput ? int64(Choice.Anchor->NodePosX) + AnchorSize.Width + 100 - Choice.Chosen->NodePosX
				: int64(Choice.Anchor->NodePosX) - ChosenSize.Width - 100 - Choice.Chosen->NodePosX;
			DY = int64(Choice.Anchor->NodePosY) - Choice.Chosen->NodePosY;
		}
		else
		{
			int64 Right = MIN_int64;
			int64 Top = MAX_int64;
			auto Include = [&Right, &Top](const FOrvaneAILayout::FRect& Rect) {
				Right = FMath::Max(Right, Rect.Right);
				Top = FMath::Min(Top, Rect.Top);
			};
			for (const UEdGraphNode* Node : ExistingNodes) { Include(FOrvaneAILayout::NodeRect(Node)); }
			for (const FOrvaneAILayout::FRect& Rect : PlacedRects) { Include(Rect); }
			// With no existing nodes and nothing placed yet, Right keeps its start value; the
			// offset then stays zero instead of being computed from the extremes.
			if (Right != MIN_int64)
			{
				const FOrvaneAILayout::FRect Box = BoundingBox(Cluster, 0, 0);
				DX = Right - Box.Left + 200;
				DY = Top - Box.Top;
			}
		}
		// One snapped offset for all members keeps their distances, and nodes already on the grid
		// stay on it.
		return { SnapToGrid(DX), SnapToGrid(DY) };
	}

	// Existing nodes, clusters placed earlier and existing comments, except the comments that hold the anchor: the
	// first of those (in graph order) is returned as the anchor comment, which grows around the cluster instead.
	TArray<FOrvaneAILayout::FRect> CollectObstacles(const TArray<UEdGraphNode*>& ExistingNodes, const TArray<UEdGraphNode_Comment*>& ExistingComments,
		const TArray<FOrvaneAILayout::FRect>& PlacedRects, const UEdGraphNode* Anchor, UEdGraphNode_Comment*& OutAnchorComment)
	{
		TArray<FOrvaneAILayout::FRect> Obstacles;
		for (const UEdGraphNode* Node : ExistingNodes)
		{
			Obstacles.Add(FOrvaneAILayout::NodeRect(Node));
		}
		Obstacles.Append(PlacedRects);
		OutAnchorComment = nullptr;
		for (UEdGraphNode_Comment* Comment : ExistingComments)
		{
			if (Anchor && CommentContainsPlacementCentre(Comment, Anchor))
			{
				OutAnchorComment = OutAnchorComment ? OutAnchorComment : Comment;
				// Further comments around the anchor are left out as well; as obstacles, they
				// would block the places right beside it. Without an anchor, every existing
				// comment is an obstacle.
				continue;
			}
			Obstacles.Add(CommentRect(Comment));
		}
		return Obstacles;
	}

	void LayOutClusterInternally(const TArray<UEdGraphNode*>& Cluster)
	{
		// The layout graph is local, so whatever these steps achieve must end up in the nodes
		// themselves. Each step works on what the one before left in the graph.
		FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph(TSet<UEdGraphNode*>(Cluster));
		FOrvaneAILayout::AssignLayers(LayoutGraph);
		FOrvaneAILayout::OrderWithinLayers(LayoutGraph);
		FOrvaneAILayout::AssignCoordinates(LayoutGraph);
	}

	// Connected groups of new nodes, ordered by their alphabetically first member; each sorted by name.
	TArray<TArray<UEdGraphNode*>> FormClusters(const TSet<UEdGraphNode*>& NewPlainNodes)
	{
		TArray<TArray<UEdGraphNode*>> Clusters;
		TSet<UEdGraphNode*> Clustered;
		for (UEdGraphNode* Node : FOrvaneAILayout::SortNodesByName(NewPlainNodes))
		{
			if (Clustered.Contains(Node)) { continue; }
			TArray<UEdGraphNode*> Cluster = GrowCluster(Node, NewPlainNodes);
			// Must come before the move below, which empties Cluster.
			Clustered.Append(Cluster);
			Clusters.Add(MoveTemp(Cluster));
		}
		return Clusters;
	}

	// A new comment moves with the cluster of its first member and lists the new nodes it enclosed on entry.
	void FollowMembers(UEdGraphNode_Comment* Comment, const TArray<UEdGraphNode*>& Members, const TMap<UEdGraphNode*, FOffset>& Deltas)
	{
		if (Members.Num() == 0)
		{
			return;
		}
		if (const FOffset* Delta = Deltas.Find(Members[0]))
		{
			// The first member alone decides the move, even when the others belong to different
			// clusters. A comment without members has already returned, keeping its place and its
			// list.
			MoveNode(Comment, Delta->X, Delta->Y);
		}
		SetCommentMembers(Comment, Members);
	}
}

// Clusters are placed one after another, and each becomes an obstacle for those that follow.
// OutUnanchored may be null; it is appended to, never cleared.
void FOrvaneAILayout::PlaceNewNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& NewNodes, TSet<UEdGraphNode*>* OutUnanchored,
	bool bForceClusterLayout)
{
	if (!Graph || NewNodes.Num() == 0)
	{
		return;
	}

	TArray<UEdGraphNode_Comment*> NewComments;
	TSet<UEdGraphNode*> NewPlainNodes;
	for (UEdGraphNode* Node : NewNodes)
	{
		if (!Node) { continue; }
		if (UEdGraphNode_Comment* Comment = Cast<UEdGraphNode_Comment>(Node)) { NewComments.Add(Comment); }
		else { NewPlainNodes.Add(Node); }
	}
	// New comments have nothing to follow when no other node is new, so they stay where they are.
	if (NewPlainNodes.Num() == 0)
	{
		return;
	}

	TArray<UEdGraphNode*> ExistingNodes;
	TArray<UEdGraphNode_Comment*> ExistingComments;
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node || NewNodes.Contains(Node)) { continue; }
		if (UEdGraphNode_Comment* Comment = Cast<UEdGraphNode_Comment>(Node)) { ExistingComments.Add(Comment); }
		else { ExistingNodes.Add(Node); }
	}

	const TArray<TArray<UEdGraphNode*>> Clusters = FormClusters(NewPlainNodes);

	// Members of new comments are taken before anything moves.
	TMap<UEdGraphNode_Comment*, TArray<UEdGraphNode*>> CommentMembers;
	for (UEdGraphNode_Comment* Comment : NewComments)
	{
		TArray<UEdGraphNode*>& Members = CommentMembers.Add(Comment);
		for (UEdGraphNode* Node : NewPlainNodes)
		{
			if (CommentContainsPlacementCentre(Comment, Node)) { Members.Add(Node); }
		}
	}

	TMap<UEdGraphNode*, FOffset> Deltas;
	TArray<FRect> PlacedRects;
	for (const TArray<UEdGraphNode*>& Cluster : Clusters)
	{
		// Without force, a cluster whose nodes do not overlap keeps its inner arrangement. This
		// has to precede the anchor offset, which is measured from Chosen's current position.
		if (bForceClusterLayout || AnyTwoOverlap(Cluster))
		{
			LayOutClusterInternally(Cluster);
		}

		const FAnchorChoice Choice = ChooseAnchor(Cluster, NewNodes);
		if (!Choice.Anchor && OutUnanchored)
		{
			OutUnanchored->Append(Cluster);
		}

		const FOffset Wanted = WantedOffset(Cluster, Choice, ExistingNodes, PlacedRects);
		UEdGraphNode_Comment* AnchorComment = nullptr;
		const TArray<FRect> Obstacles = CollectObstacles(ExistingNodes, ExistingComments, PlacedRects, Choice.Anchor, AnchorComment);
		int64 DX = Wanted.X;
		int64 DY = Wanted.Y;
		FindFreeOffset(Cluster, Obstacles, DX, DY);

		for (UEdGraphNode* Node : Cluster)
		{
			const FOffset Before { Node->NodePosX, Node->NodePosY };
			MoveNode(Node, DX, DY);
			// The distance really travelled is stored, since MoveNode clamps to int32 and may move
			// a node less than DX or DY.
			Deltas.Add(Node, FOffset { Node->NodePosX - Before.X, Node->NodePosY - Before.Y });
		}
		const FRect Placed = BoundingBox(Cluster, 0, 0);
		PlacedRects.Add(Placed);
		if (AnchorComment)
		{
			// The comment grows at once, so later clusters meet its new bounds when their
			// obstacles are collected.
			GrowCommentAround(AnchorComment, Placed, Cluster);
		}
	}

	// Runs after the last cluster, when the offsets of all members are known. The lookup cannot
	// fail, as each new comment got an entry above, even an empty one.
	for (UEdGraphNode_Comment* Comment : NewComments)
	{
		FollowMembers(Comment, CommentMembers[Comment], Deltas);
	}

	UE_LOG(LogOrvaneAILayout, Log, TEXT("Placed %d new node(s) in %d cluster(s); existing nodes untouched"), NewPlainNodes.Num(), Clusters.Num());
}
