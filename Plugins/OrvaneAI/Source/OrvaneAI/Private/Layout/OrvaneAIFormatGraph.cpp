// Format Graph: parts laid out and stacked clear of each other, comment frames refitted, event groups, knots; its command.
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphNode_Comment.h"
#include "K2Node_Knot.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "ScopedTransaction.h"

#include "Layout/OrvaneAILayoutCommands.h"

using namespace OrvaneAILayoutInternal;

namespace
{
	// A part keeps its corner, but never farther out than this: the part then fits the int32 range around it.
	constexpr int64 FarthestCorner = 1 << 30;

	// One connected part being laid out: its layout graph and, when knots are asked for, the lanes of its wires.
	struct FPartLayout
	{
		FOrvaneAILayout::FLayoutGraph Graph;
		FSolvedWires Wires;
	};

	// The nodes a format starts from: the given ones, or every node of the graph; never a comment box.
	TSet<UEdGraphNode*> CollectSeeds(const UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
	{
		TSet<UEdGraphNode*> Seeds;
		Seeds.Reserve(Nodes.Num() > 0 ? Nodes.Num() : Graph->Nodes.Num());
		auto AddSeed = [&Seeds](UEdGraphNode* Node) {
			if (Node && !FOrvaneAILayout::IsCommentNode(Node)) { Seeds.Add(Node); }
		};
		if (Nodes.Num() > 0)
		{
			for (UEdGraphNode* Node : Nodes) { AddSeed(Node); }
		}
		else
		{
			for (UEdGraphNode* Node : Graph->Nodes) { AddSeed(Node); }
		}
		return Seeds;
	}

	void TopLeftCorner(const TArray<UEdGraphNode*>& Nodes, int64& OutX, int64& OutY)
	{
		OutX = MAX_int64;
		OutY = MAX_int64;
		for (const UEdGraphNode* Node : Nodes)
		{
			OutX = FMath::Min<int64>(OutX, Node->NodePosX);
			OutY = FMath::Min<int64>(OutY, Node->NodePosY);
		}
	}

	// The box of a layout graph's nodes at their current positions, from the sizes it estimated once.
	FOrvaneAILayout::FRect PartBox(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, const TArray<FWireLane>& Lanes = {})
	{
		FOrvaneAILayout::FRect Box { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };
		auto Include = [&Box](const FOrvaneAILayout::FRect& Rect) {
			Box = { FMath::Min(Box.Left, Rect.Left), FMath::Min(Box.Top, Rect.Top), FMath::Max(Box.Right, Rect.Right), FMath::Max(Box.Bottom, Rect.Bottom) };
		};
		for (UEdGraphNode* Node : LayoutGraph.Nodes)
		{
			const FNodeSize Size = LayoutGraph.Sizes.FindRef(Node, FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
			Include({ Node->NodePosX, Node->NodePosY, int64(Node->NodePosX) + Size.Width, int64(Node->NodePosY) + Size.Height });
		}
		for (const FWireLane& Lane : Lanes)
		{
			for (const FKnotPlace& Knot : Lane.Knots) { Include(KnotRect(Knot)); }
		}
		return Box;
	}

	// The room a laid-out part claims: its nodes' (and knots') box with the margins of an event group's frame around
	// it, so the frames of two parts never overlap either.
	FOrvaneAILayout::FRect PartRoom(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, const TArray<FWireLane>& Lanes = {})
	{
		const FOrvaneAILayout::FRect Box = PartBox(LayoutGraph, Lanes);
		return { Box.Left - FrameSide, Box.Top - FrameTop, Box.Right + FrameSide, Box.Bottom + FrameBottom };
	}

	void MoveNodesAndLanes(FPartLayout& Part, int64 DX, int64 DY)
	{
		for (UEdGraphNode* Node : Part.Graph.Nodes)
		{
			MoveNode(Node, DX, DY);
		}
		for (FWireLane& Lane : Part.Wires.Lanes)
		{
			for (FKnotPlace& Knot : Lane.Knots)
			{
				Knot.X += DX;
				Knot.CentreY += DY;
			}
		}
	}

	// Passes of the stacking below: each parts one frame from what it cuts below it.
	constexpr int32 MaxStackingPasses = 64;

	// The highest line below which moving everything down parts a frame from what it cuts: another frame, or a node
	// that is not its member, whose top lies below all the frame's members. The line and how far to move; Drop 0
	// when every frame is clear.
	struct FStackingCut
	{
		int64 Line = MAX_int64;
		int64 Drop = 0;
		// Everything at or below the line moves, or, with a column (its nodes' left edge), only what is in that column.
		int64 Column = MIN_int64;
	};

	/**
	 * What the stacking of one part looks at: its comments (members in the part), its nodes and knots in the order of
	 * their left edges (the stacking moves nothing sideways) and the sizes the layout estimated.
	 */
	struct FStackingScene
	{
		const FPartLayout& Part;
		const TArray<const TArray<UEdGraphNode*>*>& Comments;
		TArray<TSet<const UEdGraphNode*>> MemberSets;
		TArray<UEdGraphNode*> NodesByLeft;
		TArray<int64> NodeLefts;
		int64 WidestNode = 0;

		FStackingScene(const FPartLayout& InPart, const TArray<const TArray<UEdGraphNode*>*>& InComments)
			: Part(InPart), Comments(InComments)
		{
			for (const TArray<UEdGraphNode*>* Members : Comments)
			{
				TSet<const UEdGraphNode*>& Set = MemberSets.AddDefaulted_GetRef();
				for (const UEdGraphNode* Member : *Members) { Set.Add(Member); }
			}
			NodesByLeft = Part.Graph.Nodes;
			NodesByLeft.Sort([](const UEdGraphNode& A, const UEdGraphNode& B) { return A.NodePosX < B.NodePosX; });
			for (const UEdGraphNode* Node : NodesByLeft)
			{
				NodeLefts.Add(Node->NodePosX);
				WidestNode = FMath::Max<int64>(WidestNode, SizeOf(Node).Width);
			}
		}

		// Whether a member of comment A lies below Node in Node's column.
		bool HasMemberBelow(int32 A, const UEdGraphNode* Node) const
		{
			for (const UEdGraphNode* Member : *Comments[A])
			{
				if (Member->NodePosX == Node->NodePosX && Member->NodePosY > Node->NodePosY) { return true; }
			}
			return false;
		}

		FNodeSize SizeOf(const UEdGraphNode* Node) const
		{
			return Part.Graph.Sizes.FindRef(const_cast<UEdGraphNode*>(Node), FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
		}

		FOrvaneAILayout::FRect RectOf(const UEdGraphNode* Node) const
		{
			const FNodeSize Size = SizeOf(Node);
			return { Node->NodePosX, Node->NodePosY, int64(Node->NodePosX) + Size.Width, int64(Node->NodePosY) + Size.Height };
		}

		template <typename FVisit>
		void ForEachNodeMeeting(const FOrvaneAILayout::FRect& Rect, FVisit&& Visit) const
		{
			for (int32 Index = Algo::LowerBound(NodeLefts, Rect.Left - WidestNode); Index < NodeLefts.Num() && NodeLefts[Index] < Rect.Right; ++Index)
			{
				const FOrvaneAILayout::FRect NodeBox = RectOf(NodesByLeft[Index]);
				if (RectsOverlap(Rect, NodeBox)) { Visit(NodesByLeft[Index], NodeBox); }
			}
		}
	};

	FStackingCut HighestCut(const FStackingScene& Scene)
	{
		const int32 NumComments = Scene.Comments.Num();
		TArray<FOrvaneAILayout::FRect> Frames;
		TArray<int64> LowestMemberTop;
		TArray<int64> HighestMemberTop;
		for (const TArray<UEdGraphNode*>* Members : Scene.Comments)
		{
			FOrvaneAILayout::FRect Box = EmptyBox;
			for (const UEdGraphNode* Member : *Members) { Box = Union(Box, Scene.RectOf(Member)); }
			Frames.Add(FrameOf(Box));
			int64 Low = MIN_int64;
			int64 High = MAX_int64;
			for (const UEdGraphNode* Member : *Members)
			{
				Low = FMath::Max<int64>(Low, Member->NodePosY);
				High = FMath::Min<int64>(High, Member->NodePosY);
			}
			LowestMemberTop.Add(Low);
			HighestMemberTop.Add(High);
		}
		FStackingCut Best;
		auto Consider = [&Best](int64 Line, int64 FrameBottom, int64 Top, int64 Column = MIN_int64) {
			const int64 Drop = CeilToGrid(FrameBottom + int64(FrameGap) - Top);
			if (Line < Best.Line || (Line == Best.Line && Drop > Best.Drop)) { Best = { Line, Drop, Column }; }
		};
		// A frame (Upper) over another (Lower) whose members all lie lower down.
		auto ConsiderFrames = [&](int32 Upper, int32 Lower) {
			if (HighestMemberTop[Lower] > LowestMemberTop[Upper] && RectsOverlap(Frames[Upper], Frames[Lower]) && !Holds(Frames[Lower], Frames[Upper]))
			{
				Consider(HighestMemberTop[Lower], Frames[Upper].Bottom, Frames[Lower].Top);
			}
		};
		TArray<int32> ByLeft;
		for (int32 Index = 0; Index < NumComments; ++Index) { ByLeft.Add(Index); }
		ByLeft.Sort([&Frames](int32 A, int32 B) { return Frames[A].Left < Frames[B].Left; });
		for (int32 First = 0; First < NumComments; ++First)
		{
			for (int32 Second = First + 1; Second < NumComments && Frames[ByLeft[Second]].Left < Frames[ByLeft[First]].Right; ++Second)
			{
				ConsiderFrames(ByLeft[First], ByLeft[Second]);
				ConsiderFrames(ByLeft[Second], ByLeft[First]);
			}
		}
		for (int32 A = 0; A < NumComments; ++A)
		{
			const FOrvaneAILayout::FRect& Frame = Frames[A];
			// A node that is no member and starts below every member goes below the frame; one that starts above
			// every member takes the frame below itself.
			Scene.ForEachNodeMeeting(Frame, [&](const UEdGraphNode* Node, const FOrvaneAILayout::FRect& NodeBox) {
				if (Scene.MemberSets[A].Contains(Node)) { return; }
				if (Node->NodePosY > LowestMemberTop[A]) { Consider(Node->NodePosY, Frame.Bottom, Node->NodePosY); }
				else if (Node->NodePosY < HighestMemberTop[A]) { Consider(HighestMemberTop[A], NodeBox.Bottom, Frame.Top); }
				// One that starts level with the members leaves the frame down its own column, where the solve keeps
				// the members together: unless members lie below it there, they all lie above it.
				else if (!Scene.HasMemberBelow(A, Node)) { Consider(Node->NodePosY, Frame.Bottom, Node->NodePosY, Node->NodePosX); }
			});
			// A knot between the members joins the comment; one that would reach below them is moved out instead.
			const int64 MembersBottom = Frame.Bottom - FrameBottom;
			for (const FWireLane& Lane : Scene.Part.Wires.Lanes)
			{
				for (const FKnotPlace& Knot : Lane.Knots)
				{
					const FOrvaneAILayout::FRect Rect = KnotRect(Knot);
					if (Rect.Top > LowestMemberTop[A] && Rect.Bottom > MembersBottom && RectsOverlap(Frame, Rect)) { Consider(Rect.Top, Frame.Bottom, Rect.Top); }
				}
			}
		}
		return Best;
	}

	/**
	 * The solve leaves room between boxes of different comments in each column, but a frame spans columns: where it
	 * still cuts a frame or a node below it, everything of the part from that one's top down moves down, a multiple
	 * of 16, until it is clear. A column's boxes keep their order and gaps, and rows move whole.
	 */
	void StackBelowFrames(FPartLayout& Part, const TArray<const TArray<UEdGraphNode*>*>& Comments)
	{
		if (Comments.Num() == 0)
		{
			return;
		}
		const FStackingScene Scene(Part, Comments);
		for (int32 Pass = 0; Pass < MaxStackingPasses; ++Pass)
		{
			const FStackingCut Cut = HighestCut(Scene);
			if (Cut.Drop <= 0)
			{
				return;
			}
			const bool bOneColumn = Cut.Column != MIN_int64;
			for (UEdGraphNode* Node : Part.Graph.Nodes)
			{
				if (Node->NodePosY >= Cut.Line && (!bOneColumn || Node->NodePosX == Cut.Column)) { MoveNode(Node, 0, Cut.Drop); }
			}
			for (FWireLane& Lane : Part.Wires.Lanes)
			{
				for (FKnotPlace& Knot : Lane.Knots)
				{
					if (KnotRect(Knot).Top >= Cut.Line && (!bOneColumn || Knot.X == Cut.Column)) { Knot.CentreY += Cut.Drop; }
				}
			}
		}
	}

	// Lays one part out where it was: its corner kept to within 8 units (and within FarthestCorner of the origin).
	void LayOutPartAtItsCorner(FPartLayout& Part, bool bWithLanes, const TArray<const TArray<UEdGraphNode*>*>& Comments)
	{
		int64 OldLeft = 0;
		int64 OldTop = 0;
		TopLeftCorner(Part.Graph.Nodes, OldLeft, OldTop);

		FOrvaneAILayout::AssignLayers(Part.Graph);
		FOrvaneAILayout::OrderWithinLayers(Part.Graph);
		SolveAndPlace(Part.Graph, bWithLanes ? &Part.Wires : nullptr);
		StackBelowFrames(Part, Comments);
		if (bWithLanes)
		{
			RouteLongWires(Part.Graph, Part.Wires);
		}

		int64 NewLeft = 0;
		int64 NewTop = 0;
		TopLeftCorner(Part.Graph.Nodes, NewLeft, NewTop);
		// The shift is on the grid, so the snapped Y values stay snapped.
		MoveNodesAndLanes(Part, SnapToGrid(FMath::Clamp(OldLeft, -FarthestCorner, FarthestCorner) - NewLeft),
			SnapToGrid(FMath::Clamp(OldTop, -FarthestCorner, FarthestCorner) - NewTop));
	}

	/**
	 * The least move, along one axis and a multiple of 16, that takes a room off every obstacle: for each of the four
	 * directions the obstacles in the room's way are passed in the order they come, each one that the moved room
	 * still meets pushing it just past its far edge; the shortest of the four wins (down, right, up, left on a tie).
	 * No move when nothing is in the way.
	 */
	FOffset LeastMoveOffObstacles(const FOrvaneAILayout::FRect& Room, const TArray<const FOrvaneAILayout::FRect*>& Obstacles)
	{
		if (!Obstacles.ContainsByPredicate([&Room](const FOrvaneAILayout::FRect* Obstacle) { return RectsOverlap(*Obstacle, Room); }))
		{
			return FOffset();
		}
		// The distance along one axis, forward (down, right) or back (up, left).
		auto Push = [&Obstacles, &Room](bool bVertical, bool bForward) {
			TArray<const FOrvaneAILayout::FRect*> InTheWay;
			for (const FOrvaneAILayout::FRect* ObstacleRef : Obstacles)
			{
				const FOrvaneAILayout::FRect& Obstacle = *ObstacleRef;
				const bool bAcross = bVertical ? Obstacle.Right > Room.Left && Obstacle.Left < Room.Right : Obstacle.Bottom > Room.Top && Obstacle.Top < Room.Bottom;
				if (bAcross) { InTheWay.Add(&Obstacle); }
			}
			// Near edges in the direction of travel, as distances from the room's leading edge.
			auto Near = [&](const FOrvaneAILayout::FRect& Obstacle) {
				return bVertical ? (bForward ? Obstacle.Top - Room.Bottom : Room.Top - Obstacle.Bottom)
								 : (bForward ? Obstacle.Left - Room.Right : Room.Left - Obstacle.Right);
			};
			// How far the room must travel for its trailing edge to pass the obstacle's far edge.
			auto Past = [&](const FOrvaneAILayout::FRect& Obstacle) {
				return bVertical ? (bForward ? Obstacle.Bottom - Room.Top : Room.Bottom - Obstacle.Top)
								 : (bForward ? Obstacle.Right - Room.Left : Room.Right - Obstacle.Left);
			};
			InTheWay.Sort([&Near](const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B) { return Near(A) < Near(B); });
			int64 Distance = 0;
			for (const FOrvaneAILayout::FRect* Obstacle : InTheWay)
			{
				// Met when it starts before the moved room ends and ends after the moved room starts.
				if (Near(*Obstacle) < Distance && Past(*Obstacle) > Distance) { Distance = CeilToGrid(Past(*Obstacle)); }
			}
			return Distance;
		};
		const int64 Down = Push(true, true);
		const int64 Right = Push(false, true);
		const int64 Up = Push(true, false);
		const int64 Left = Push(false, false);
		const int64 Least = FMath::Min(FMath::Min(Down, Right), FMath::Min(Up, Left));
		if (Down == Least) { return FOffset { 0, Down }; }
		if (Right == Least) { return FOffset { Right, 0 }; }
		if (Up == Least) { return FOffset { 0, -Up }; }
		return FOffset { -Left, 0 };
	}

	/**
	 * Each part laid out at its corner; where a node of another part or outside the laid-out scope lies in its room,
	 * the part moves the least distance that frees it. Parts laid out earlier count by their rooms where they went,
	 * later ones and foreign nodes by their nodes' own boxes where they lie (never by the box around a scattered
	 * part, which is mostly empty). Final rooms are pairwise clear and hold no other node, so a second run finds every
	 * part at its corner and moves nothing. Frames gives the comment frames of the nodes, Comments their members; with
	 * bWithLanes every part also keeps its wires' lanes. Parked knots are no obstacles: they are out of the graph.
	 */
	TArray<FPartLayout> LayOutParts(const TArray<TSet<UEdGraphNode*>>& Parts, const TSet<UEdGraphNode*>& Scope, const UEdGraph* Graph,
		const TMap<UEdGraphNode*, int32>& Frames, const TArray<FCommentMembers>& Comments, bool bWithLanes, const FSpareKnots& Spares)
	{
		// A comment whose members all lie in one part is stacked with that part.
		TMap<const UEdGraphNode*, int32> PartOf;
		for (int32 Index = 0; Index < Parts.Num(); ++Index)
		{
			for (const UEdGraphNode* Node : Parts[Index]) { PartOf.Add(Node, Index); }
		}
		TArray<TArray<const TArray<UEdGraphNode*>*>> CommentsOfPart;
		CommentsOfPart.SetNum(Parts.Num());
		for (const FCommentMembers& Comment : Comments)
		{
			const int32* First = Comment.Members.Num() > 0 ? PartOf.Find(Comment.Members[0]) : nullptr;
			const bool bOnePart = First && Comment.Members.ContainsByPredicate([&](const UEdGraphNode* Member) {
				const int32* Part = PartOf.Find(Member);
				return !Part || *Part != *First;
			}) == false;
			if (bOnePart) { CommentsOfPart[*First].Add(&Comment.Members); }
		}
		// The cluster of each node's frames: frames that share a node (nested ones, or ones the user drew across each
		// other) are one cluster, named by its first frame.
		TArray<int32> Parent;
		for (int32 Index = 0; Index < Comments.Num(); ++Index) { Parent.Add(Index); }
		auto Root = [&Parent](int32 Index) {
			while (Parent[Index] != Index) { Index = Parent[Index] = Parent[Parent[Index]]; }
			return Index;
		};
		TMap<UEdGraphNode*, int32> FirstFrame;
		for (int32 Index = 0; Index < Comments.Num(); ++Index)
		{
			for (UEdGraphNode* Member : Comments[Index].Members)
			{
				const int32 Other = FirstFrame.FindOrAdd(Member, Index);
				const int32 A = Root(Index);
				const int32 B = Root(Other);
				Parent[FMath::Max(A, B)] = FMath::Min(A, B);
			}
		}
		TMap<UEdGraphNode*, int32> Outer;
		for (const TPair<UEdGraphNode*, int32>& Entry : FirstFrame) { Outer.Add(Entry.Key, Root(Entry.Value)); }
		TArray<FPartLayout> Layouts;
		for (const TSet<UEdGraphNode*>& Part : Parts)
		{
			FPartLayout& Layout = Layouts.AddDefaulted_GetRef();
			Layout.Graph = FOrvaneAILayout::BuildLayoutGraph(Part);
			for (UEdGraphNode* Node : Layout.Graph.Nodes)
			{
				if (const int32* Frame = Frames.Find(Node)) { Layout.Graph.Frames.Add(Node, *Frame); }
				if (const int32* Frame = Outer.Find(Node)) { Layout.Graph.OuterFrames.Add(Node, *Frame); }
			}
		}
		// Obstacles of every part: the boxes of the nodes that are not its own (part nodes by the sizes their layout
		// graph estimated), replaced by the room of each part once it is laid out. A part alone in its graph has none.
		TArray<FOrvaneAILayout::FRect> Obstacles;
		TArray<int32> ObstaclePart;
		int32 Listed = Graph->Nodes.Num();
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (Spares.IsParked(Node)) { --Listed; }
		}
		const bool bAlone = Parts.Num() == 1 && Listed == Parts[0].Num();
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (bAlone) { break; }
			if (!Node || FOrvaneAILayout::IsCommentNode(Node) || Spares.IsParked(Node)) { continue; }
			const int32* Part = PartOf.Find(Node);
			if (!Part && Scope.Contains(Node)) { continue; }
			if (Part)
			{
				const FNodeSize Size = Layouts[*Part].Graph.Sizes.FindRef(Node, FNodeSize { UnknownNodeWidth, UnknownNodeHeight });
				Obstacles.Add({ Node->NodePosX, Node->NodePosY, int64(Node->NodePosX) + Size.Width, int64(Node->NodePosY) + Size.Height });
			}
			else
			{
				Obstacles.Add(FOrvaneAILayout::NodeRect(Node));
			}
			ObstaclePart.Add(Part ? *Part : INDEX_NONE);
		}
		// A part's own nodes are no obstacles of it, nor of later parts once its room stands for them.
		TArray<FOrvaneAILayout::FRect> Rooms;
		Rooms.Reserve(Parts.Num());
		for (int32 Index = 0; Index < Parts.Num(); ++Index)
		{
			FPartLayout& Layout = Layouts[Index];
			LayOutPartAtItsCorner(Layout, bWithLanes, CommentsOfPart[Index]);

			TArray<const FOrvaneAILayout::FRect*> Others;
			for (int32 Obstacle = 0; Obstacle < Obstacles.Num(); ++Obstacle)
			{
				if (ObstaclePart[Obstacle] == INDEX_NONE || ObstaclePart[Obstacle] > Index) { Others.Add(&Obstacles[Obstacle]); }
			}
			for (const FOrvaneAILayout::FRect& Room : Rooms) { Others.Add(&Room); }
			const FOffset Move = LeastMoveOffObstacles(PartRoom(Layout.Graph, Layout.Wires.Lanes), Others);
			MoveNodesAndLanes(Layout, Move.X, Move.Y);
			Rooms.Add(PartRoom(Layout.Graph, Layout.Wires.Lanes));
		}
		return Layouts;
	}
}

void FOrvaneAILayout::FormatGraphAsUndoableStep(UEdGraph* Graph)
{
	if (!Graph)
	{
		return;
	}
	const FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "FormatGraphTx", "Format Graph"));
	Graph->Modify();
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (Node) { Node->Modify(); }
	}
	FormatNodes(Graph, TSet<UEdGraphNode*>(), false, false);
	Graph->NotifyGraphChanged();
	if (UBlueprint* Blueprint = FBlueprintEditorUtils::FindBlueprintForGraph(Graph))
	{
		FBlueprintEditorUtils::MarkBlueprintAsModified(Blueprint);
	}
}

namespace
{
	/**
	 * The frame the solver keeps each node of the scope with (keys are only ever compared). Frames that share nodes
	 * are nested (the cluster is the largest), and the solver keeps two levels: the cluster, and inside it the largest
	 * other frame that holds the node. A frame nested deeper stays with the one that holds it, so that no frame's
	 * members are ever parted by a frame inside it.
	 */
	TMap<UEdGraphNode*, int32> FrameKeys(const TArray<FCommentMembers>& Comments, const TSet<UEdGraphNode*>& Scope)
	{
		TMap<UEdGraphNode*, TArray<int32, TInlineAllocator<4>>> Holders;
		for (int32 Index = 0; Index < Comments.Num(); ++Index)
		{
			for (UEdGraphNode* Member : Comments[Index].Members)
			{
				if (Scope.Contains(Member)) { Holders.FindOrAdd(Member).AddUnique(Index); }
			}
		}
		auto Larger = [&Comments](int32 A, int32 B) {
			const int32 SizeA = Comments[A].Members.Num();
			const int32 SizeB = Comments[B].Members.Num();
			return SizeA != SizeB ? SizeA > SizeB : A < B;
		};
		TMap<UEdGraphNode*, int32> Frames;
		for (TPair<UEdGraphNode*, TArray<int32, TInlineAllocator<4>>>& Entry : Holders)
		{
			Entry.Value.Sort(Larger);
			Frames.Add(Entry.Key, Entry.Value[Entry.Value.Num() > 1 ? 1 : 0]);
		}
		return Frames;
	}

	int64 Area(const FOrvaneAILayout::FRect& Rect)
	{
		return (Rect.Right - Rect.Left) * (Rect.Bottom - Rect.Top);
	}

	/**
	 * Where two frames cut each other (their members overlap, or the layout could not part them), the larger one
	 * takes the smaller one's members and so holds it. True when a comment took members.
	 */
	bool NestCuttingFrames(TArray<FCommentMembers>& Comments, const FBoxIndex& Boxes)
	{
		TArray<FOrvaneAILayout::FRect> Frames;
		TArray<int32> ByLeft;
		for (int32 Index = 0; Index < Comments.Num(); ++Index)
		{
			Frames.Add(Comments[Index].Members.Num() > 0 ? Boxes.FrameAround(Comments[Index].Members) : FOrvaneAILayout::FRect());
			if (Comments[Index].Members.Num() > 0) { ByLeft.Add(Index); }
		}
		ByLeft.Sort([&Frames](int32 A, int32 B) { return Frames[A].Left < Frames[B].Left; });
		bool bTook = false;
		for (int32 First = 0; First < ByLeft.Num(); ++First)
		{
			for (int32 Second = First + 1; Second < ByLeft.Num(); ++Second)
			{
				const int32 A = FMath::Min(ByLeft[First], ByLeft[Second]);
				const int32 B = FMath::Max(ByLeft[First], ByLeft[Second]);
				if (Frames[ByLeft[Second]].Left >= Frames[ByLeft[First]].Right) { break; }
				if (!RectsOverlap(Frames[A], Frames[B]) || Holds(Frames[A], Frames[B]) || Holds(Frames[B], Frames[A]))
				{
					continue;
				}
				const int32 Larger = Area(Frames[B]) > Area(Frames[A]) ? B : A;
				const int32 Smaller = Larger == A ? B : A;
				for (UEdGraphNode* Member : Comments[Smaller].Members) { Comments[Larger].Members.AddUnique(Member); }
				Frames[Larger] = Boxes.FrameAround(Comments[Larger].Members);
				bTook = true;
			}
		}
		return bTook;
	}

	/** The comment-free nodes of the graph: what a frame can hold (never a parked knot). */
	TArray<UEdGraphNode*> FrameableNodes(const UEdGraph* Graph, const FSpareKnots* Spares = nullptr)
	{
		TArray<UEdGraphNode*> Nodes;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && !FOrvaneAILayout::IsCommentNode(Node) && !(Spares && Spares->IsParked(Node))) { Nodes.Add(Node); }
		}
		return Nodes;
	}

	/**
	 * What a comment's new frame must hold between its members, decided from the wires before anything moves: every
	 * node wired from a member and to a member (the node between two framed nodes of a chain), until there is no more
	 * such node, so that a later run, whose comment holds them all, finds none to add.
	 */
	void TakeNodesBetweenMembers(TArray<FCommentMembers>& Comments)
	{
		auto LinksAMember = [](const UEdGraphNode* Node, EEdGraphPinDirection Direction, const TSet<UEdGraphNode*>& Members) {
			return Node->Pins.ContainsByPredicate([&](const UEdGraphPin* Pin) {
				return Pin && Pin->Direction == Direction && Pin->LinkedTo.ContainsByPredicate([&Members](const UEdGraphPin* Link) { return Members.Contains(LinkedNode(Link)); });
			});
		};
		for (FCommentMembers& Comment : Comments)
		{
			TSet<UEdGraphNode*> Members(Comment.Members);
			for (bool bTook = true; bTook;)
			{
				bTook = false;
				TSet<UEdGraphNode*> FedByMember;
				for (const UEdGraphNode* Member : Comment.Members)
				{
					for (const UEdGraphPin* Pin : Member->Pins)
					{
						if (!Pin || Pin->Direction != EGPD_Output) { continue; }
						for (const UEdGraphPin* Link : Pin->LinkedTo)
						{
							UEdGraphNode* Next = LinkedNode(Link);
							if (Next && !Members.Contains(Next) && !FOrvaneAILayout::IsCommentNode(Next)) { FedByMember.Add(Next); }
						}
					}
				}
				for (UEdGraphNode* Candidate : FOrvaneAILayout::SortNodesByName(FedByMember))
				{
					if (!LinksAMember(Candidate, EGPD_Output, Members)) { continue; }
					Comment.Members.Add(Candidate);
					Members.Add(Candidate);
					bTook = true;
				}
			}
		}
	}

	/**
	 * The nodes the layout still left cutting a frame (it moves out of a frame what lies below or above every member,
	 * and what starts level with them in a column without members below it): the frame takes them, once. The next
	 * layout keeps them with the frame's other members; whatever the frame then cuts is taken on the next round.
	 */
	bool TakeCuttingNodes(TArray<UEdGraphNode*>& Members, const FBoxIndex& Boxes)
	{
		const TSet<UEdGraphNode*> Known(Members);
		bool bTook = false;
		Boxes.ForEachMeeting(Boxes.FrameAround(Members), [&](UEdGraphNode* Node, const FOrvaneAILayout::FRect&) {
			if (Known.Contains(Node)) { return; }
			Members.Add(Node);
			bTook = true;
		});
		return bTook;
	}

	/**
	 * After a layout: where it still left a node or another frame cutting a frame (a comment whose members lie in
	 * several parts, or frames it could not part), the frame takes that node, and the larger of two cutting frames
	 * the smaller one's members; then every frame again takes the nodes wired between its members. True when a
	 * frame took a node: the layout must then run again, keeping room for the frames as they now are, until no frame
	 * cuts a node or another frame.
	 */
	bool TakeWhatFramesHold(const UEdGraph* Graph, TArray<FCommentMembers>& Frames, const FSpareKnots& Spares)
	{
		if (!Frames.ContainsByPredicate([](const FCommentMembers& Frame) { return Frame.Members.Num() > 0; }))
		{
			return false;
		}
		const FBoxIndex Boxes(FrameableNodes(Graph, &Spares));
		bool bTook = false;
		for (FCommentMembers& Frame : Frames)
		{
			if (Frame.Members.Num() == 0) { continue; }
			bTook |= TakeCuttingNodes(Frame.Members, Boxes);
		}
		bTook |= NestCuttingFrames(Frames, Boxes);
		if (bTook)
		{
			TakeNodesBetweenMembers(Frames);
		}
		return bTook;
	}

	/**
	 * The frames as the final layout leaves them: each comment fitted round its members and listing them, each event
	 * group made as a new comment. A frame whose edge a knot would cross grows round that knot (knots are never
	 * members: a later run dissolves them before it reads what the boxes hold).
	 */
	void ApplyFrames(UEdGraph* Graph, TArray<FCommentMembers>& Frames, const TArray<UK2Node_Knot*>& Knots)
	{
		if (!Frames.ContainsByPredicate([](const FCommentMembers& Frame) { return Frame.Members.Num() > 0; }))
		{
			return;
		}
		const FBoxIndex Boxes(FrameableNodes(Graph));
		TArray<UEdGraphNode*> KnotNodes;
		for (UK2Node_Knot* Knot : Knots) { KnotNodes.Add(Knot); }
		const FBoxIndex KnotBoxes(KnotNodes);
		auto FinalFrame = [&](const FCommentMembers& Frame) {
			FOrvaneAILayout::FRect Rect = Boxes.FrameAround(Frame.Members);
			const FOrvaneAILayout::FRect Members = Rect;
			KnotBoxes.ForEachMeeting(Members, [&Rect, &Members](UEdGraphNode*, const FOrvaneAILayout::FRect& Knot) {
				if (!Holds(Members, Knot)) { Rect = Union(Rect, Knot); }
			});
			return Rect;
		};
		TArray<FCommentMembers> Groups;
		TArray<FOrvaneAILayout::FRect> GroupFrames;
		for (FCommentMembers& Frame : Frames)
		{
			if (Frame.Members.Num() == 0) { continue; }
			if (!Frame.Comment)
			{
				Groups.Add(Frame);
				GroupFrames.Add(FinalFrame(Frame));
				continue;
			}
			Frame.Comment->Modify();
			SetCommentBounds(Frame.Comment, FinalFrame(Frame));
			SetCommentMembers(Frame.Comment, Frame.Members);
		}
		CreateGroupComments(Graph, Groups, GroupFrames);
	}

	/**
	 * How many layouts a format may run before its frames must have settled: every round but the last gives some
	 * frame at least one more node, and no frame ever loses one, so the rounds end within one more than the number of
	 * (frame, node) pairs that could still join.
	 */
	int64 RoundBound(const UEdGraph* Graph, const TArray<FCommentMembers>& Frames, const FSpareKnots& Spares)
	{
		if (Frames.Num() == 0)
		{
			return 1;
		}
		const int64 Nodes = FrameableNodes(Graph, &Spares).Num();
		int64 Bound = 1;
		for (const FCommentMembers& Frame : Frames) { Bound += Nodes - Frame.Members.Num(); }
		return Bound;
	}
}

void FOrvaneAILayout::FormatNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, bool bInsertReroutes, bool bGroupEvents)
{
	if (!Graph)
	{
		return;
	}
	const TSet<UEdGraphNode*> Seeds = CollectSeeds(Graph, Nodes);
	if (Seeds.Num() == 0)
	{
		return;
	}

	TSet<UEdGraphNode*> Scope = ExpandToSubgraph(Seeds);
	// Old knots go before anything is measured: the layout sees the wires as they run without them, as it did when
	// it made them, so a second run finds the same layout.
	const bool bKnots = bInsertReroutes && AcceptsKnots(Graph);
	FSpareKnots SpareKnots;
	if (bKnots)
	{
		SpareKnots = DissolveKnotsOf(Graph, Scope);
	}
	// What the user drew decides the frames once, before anything moves: each comment holds the nodes whose centres
	// its box held, each event group its chain and the comments that hold a node of it.
	TArray<FCommentMembers> Frames = CollectCommentMembers(Graph, &SpareKnots);
	TakeNodesBetweenMembers(Frames);
	if (bGroupEvents)
	{
		Frames.Append(DecideEventGroups(Scope, Frames));
		TakeNodesBetweenMembers(Frames);
	}
	const TArray<TSet<UEdGraphNode*>> Parts = SplitIntoParts(Scope);

	// A frame that comes to hold nodes between its members keeps them: the layout then runs again with room for it,
	// so that what a second run would find is what this one leaves. Knots come last, in the lanes of the final layout.
	const int64 Bound = RoundBound(Graph, Frames, SpareKnots);
	TArray<FPartLayout> Layouts;
	for (int64 Round = 1;; ++Round)
	{
		Layouts = LayOutParts(Parts, Scope, Graph, FrameKeys(Frames, Scope), Frames, bKnots, SpareKnots);
		if (!TakeWhatFramesHold(Graph, Frames, SpareKnots) || Round >= Bound)
		{
			break;
		}
	}
	TArray<UK2Node_Knot*> Knots;
	if (bKnots)
	{
		for (const FPartLayout& Layout : Layouts) { Knots.Append(RouteLanesThroughKnots(Graph, Layout.Wires.Lanes, SpareKnots)); }
		SettleNodeList(Graph, SpareKnots);
	}
	ApplyFrames(Graph, Frames, Knots);

	UE_LOG(LogOrvaneAILayout, Log, TEXT("Format applied to %d nodes across %d component(s)"), Scope.Num(), Parts.Num());
}

// -------------------------------------------------------------------------------------------------
// Format Graph command

#define LOCTEXT_NAMESPACE "OrvaneAILayoutCommands"

namespace
{
	// The plugin's Slate style set, which holds the command icons.
	const FName OrvaneAIStyleSetName(TEXT("OrvaneAIStyle"));
}

FOrvaneAILayoutCommands::FOrvaneAILayoutCommands()
	: TCommands<FOrvaneAILayoutCommands>(TEXT("OrvaneAILayout"), NSLOCTEXT("OrvaneAI", "OrvaneAILayoutCommands", "OrvaneAI Layout"), NAME_None,
		OrvaneAIStyleSetName)
{
}

void FOrvaneAILayoutCommands::RegisterCommands()
{
	UI_COMMAND(FormatGraph, "Format Graph", "Auto-layout the current Blueprint graph", EUserInterfaceActionType::Button,
		FInputChord(EModifierKey::Control | EModifierKey::Shift, EKeys::L));
}

#undef LOCTEXT_NAMESPACE
