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
		TArray<FWireLane> Lanes;
	};

	// The nodes a format starts from: the given ones, or every node of the graph; never a comment box.
	TSet<UEdGraphNode*> CollectSeeds(const UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
	{
		TSet<UEdGraphNode*> Seeds;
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
		for (FWireLane& Lane : Part.Lanes)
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
		auto Consider = [&Best](int64 Line, int64 FrameBottom, int64 Top) {
			const int64 Drop = CeilToGrid(FrameBottom + int64(FrameGap) - Top);
			if (Line < Best.Line || (Line == Best.Line && Drop > Best.Drop)) { Best = { Line, Drop }; }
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
			Scene.ForEachNodeMeeting(Frame, [&](const UEdGraphNode* Node, const FOrvaneAILayout::FRect&) {
				if (Node->NodePosY > LowestMemberTop[A] && !Scene.MemberSets[A].Contains(Node)) { Consider(Node->NodePosY, Frame.Bottom, Node->NodePosY); }
			});
			// A knot between the members joins the comment; one that would reach below them is moved out instead.
			const int64 MembersBottom = Frame.Bottom - FrameBottom;
			for (const FWireLane& Lane : Scene.Part.Lanes)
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
			for (UEdGraphNode* Node : Part.Graph.Nodes)
			{
				if (Node->NodePosY >= Cut.Line) { MoveNode(Node, 0, Cut.Drop); }
			}
			for (FWireLane& Lane : Part.Lanes)
			{
				for (FKnotPlace& Knot : Lane.Knots)
				{
					if (KnotRect(Knot).Top >= Cut.Line) { Knot.CentreY += Cut.Drop; }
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
		SolveAndPlace(Part.Graph, bWithLanes ? &Part.Lanes : nullptr);
		StackBelowFrames(Part, Comments);

		int64 NewLeft = 0;
		int64 NewTop = 0;
		TopLeftCorner(Part.Graph.Nodes, NewLeft, NewTop);
		// The shift is on the grid, so the snapped Y values stay snapped.
		MoveNodesAndLanes(Part, SnapToGrid(FMath::Clamp(OldLeft, -FarthestCorner, FarthestCorner) - NewLeft),
			SnapToGrid(FMath::Clamp(OldTop, -FarthestCorner, FarthestCorner) - NewTop));
	}

	/**
	 * Each part laid out at its corner, then pushed down until its room is clear of the rooms of the other parts
	 * (earlier ones where they went, later ones where they still are) and its box clear of the nodes outside the
	 * laid-out scope. Final rooms are pairwise clear, so a second run finds every part where it is and moves nothing.
	 * Frames gives the comment frames of the nodes, Comments their members; with bWithLanes every part also keeps its
	 * wires' lanes.
	 */
	TArray<FPartLayout> LayOutParts(const TArray<TSet<UEdGraphNode*>>& Parts, const TSet<UEdGraphNode*>& Scope, const UEdGraph* Graph,
		const TMap<UEdGraphNode*, int32>& Frames, const TArray<FCommentMembers>& Comments, bool bWithLanes)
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
		TArray<FOrvaneAILayout::FRect> Foreign;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (Node && !Scope.Contains(Node) && !FOrvaneAILayout::IsCommentNode(Node)) { Foreign.Add(FOrvaneAILayout::NodeRect(Node)); }
		}
		TArray<FPartLayout> Layouts;
		TArray<FOrvaneAILayout::FRect> Rooms;
		for (const TSet<UEdGraphNode*>& Part : Parts)
		{
			FPartLayout& Layout = Layouts.AddDefaulted_GetRef();
			Layout.Graph = FOrvaneAILayout::BuildLayoutGraph(Part);
			for (UEdGraphNode* Node : Layout.Graph.Nodes)
			{
				if (const int32* Frame = Frames.Find(Node)) { Layout.Graph.Frames.Add(Node, *Frame); }
			}
			Rooms.Add(PartRoom(Layout.Graph));
		}
		for (int32 Index = 0; Index < Parts.Num(); ++Index)
		{
			FPartLayout& Layout = Layouts[Index];
			LayOutPartAtItsCorner(Layout, bWithLanes, CommentsOfPart[Index]);

			TArray<FOrvaneAILayout::FRect> OtherRooms = Rooms;
			OtherRooms.RemoveAt(Index);
			const FOrvaneAILayout::FRect Room = PartRoom(Layout.Graph, Layout.Lanes);
			const FOrvaneAILayout::FRect Box = PartBox(Layout.Graph, Layout.Lanes);
			int64 Drop = 0;
			for (bool bMoved = true; bMoved;)
			{
				const int64 Before = Drop;
				Drop += DropBelowObstacles(Shifted(Room, Drop), OtherRooms);
				Drop += DropBelowObstacles(Shifted(Box, Drop), Foreign);
				bMoved = Drop != Before;
			}
			MoveNodesAndLanes(Layout, 0, Drop);
			Rooms[Index] = PartRoom(Layout.Graph, Layout.Lanes);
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
	// A layout that gives a comment new members runs again with them; a few rounds settle even nested frames.
	constexpr int32 MaxFormatRounds = 4;

	// One key per distinct set of comments that holds a node of the scope (keys are only ever compared).
	TMap<UEdGraphNode*, int32> FrameKeys(const TArray<FCommentMembers>& Comments, const TSet<UEdGraphNode*>& Scope)
	{
		TMap<UEdGraphNode*, FString> Sets;
		for (int32 Index = 0; Index < Comments.Num(); ++Index)
		{
			for (UEdGraphNode* Member : Comments[Index].Members)
			{
				if (Scope.Contains(Member)) { Sets.FindOrAdd(Member).Appendf(TEXT("%d,"), Index); }
			}
		}
		TMap<FString, int32> Keys;
		TMap<UEdGraphNode*, int32> Frames;
		for (const TPair<UEdGraphNode*, FString>& Entry : Sets)
		{
			const int32* Key = Keys.Find(Entry.Value);
			Frames.Add(Entry.Key, Key ? *Key : Keys.Add(Entry.Value, Keys.Num()));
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

	/**
	 * Every comment that has members framed around them again, grown over every node its frame touches and over the
	 * frames it cuts (old knots among the members were dissolved: a box never frames or lists them). True when a
	 * comment took a node of the scope: the layout must leave room for that frame too.
	 */
	bool RefitComments(const UEdGraph* Graph, TArray<FCommentMembers>& Comments, const TSet<UEdGraphNode*>& Scope)
	{
		TArray<UEdGraphNode*> Candidates;
		TSet<UEdGraphNode*> InGraph;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || FOrvaneAILayout::IsCommentNode(Node)) { continue; }
			Candidates.Add(Node);
			InGraph.Add(Node);
		}
		for (FCommentMembers& Entry : Comments)
		{
			Entry.Members.RemoveAll([&InGraph](UEdGraphNode* Member) { return !InGraph.Contains(Member); });
		}
		TArray<TSet<UEdGraphNode*>> Before;
		for (const FCommentMembers& Entry : Comments) { Before.Emplace(Entry.Members); }
		const FBoxIndex Boxes(Candidates);
		do
		{
			for (FCommentMembers& Entry : Comments)
			{
				if (Entry.Members.Num() > 0) { AdoptTouchedNodes(Entry.Members, Boxes); }
			}
		}
		while (NestCuttingFrames(Comments, Boxes));

		bool bScopeJoined = false;
		for (int32 Index = 0; Index < Comments.Num(); ++Index)
		{
			FCommentMembers& Entry = Comments[Index];
			if (Entry.Members.Num() == 0)
			{
				continue;
			}
			for (UEdGraphNode* Member : Entry.Members)
			{
				bScopeJoined |= Scope.Contains(Member) && !Before[Index].Contains(Member);
			}
			Entry.Comment->Modify();
			SetCommentBounds(Entry.Comment, Boxes.FrameAround(Entry.Members));
			SetCommentMembers(Entry.Comment, Entry.Members);
		}
		return bScopeJoined;
	}

	void DissolveOwnKnots(UEdGraph* Graph, const TArray<UK2Node_Knot*>& Knots)
	{
		for (UK2Node_Knot* Knot : Knots)
		{
			DissolveKnot(Graph, Graph->GetSchema(), Knot);
		}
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
	if (bKnots)
	{
		DissolveKnotsOf(Graph, Scope);
	}
	TArray<FCommentMembers> Comments = CollectCommentMembers(Graph);
	const TArray<TSet<UEdGraphNode*>> Parts = SplitIntoParts(Scope);

	// Frames take nodes they come to touch, and event groups are new frames: the layout then runs again with them,
	// so that what a second run would find is what this one leaves. Knots come last, in the lanes of the final layout.
	bool bGroupsDue = bGroupEvents;
	for (int32 Round = 1;; ++Round)
	{
		const TArray<FPartLayout> Layouts = LayOutParts(Parts, Scope, Graph, FrameKeys(Comments, Scope), Comments, bKnots);
		bool bFramesChanged = RefitComments(Graph, Comments, Scope);
		if (bGroupsDue)
		{
			const TArray<FCommentMembers> Groups = CreateEventGroups(Graph, Scope, Comments);
			bFramesChanged |= Groups.Num() > 0;
			Comments.Append(Groups);
			bGroupsDue = false;
		}
		const bool bLastRound = Round == MaxFormatRounds;
		if (bFramesChanged && !bLastRound)
		{
			continue;
		}
		if (bKnots)
		{
			TArray<UK2Node_Knot*> Knots;
			for (const FPartLayout& Layout : Layouts) { Knots.Append(RouteLanesThroughKnots(Graph, Layout.Lanes)); }
			if (RefitComments(Graph, Comments, Scope) && !bLastRound)
			{
				DissolveOwnKnots(Graph, Knots);
				continue;
			}
		}
		break;
	}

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
