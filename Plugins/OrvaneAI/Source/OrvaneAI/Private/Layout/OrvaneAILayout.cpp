#include "Layout/OrvaneAILayout.h"

#include "Algo/AllOf.h"
#include "Algo/BinarySearch.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraph/EdGraphSchema.h"
#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_Event.h"
#include "K2Node_Knot.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Misc/CString.h"
#include "ScopedTransaction.h"

#include "AnimationGraphSchema.h"
#include "Layout/OrvaneAILayoutCommands.h"

#include <functional>
#include <queue>
#include <vector>

DEFINE_LOG_CATEGORY(LogOrvaneAILayout);

namespace
{
	// A comment's frame around its nodes: 40 units on the left, right and bottom, 60 on top for the title.
	constexpr int32 FrameSide = 40;
	constexpr int32 FrameTop = 60;
	constexpr int32 FrameBottom = 40;
	// The smallest gap the solve keeps between the frames of different comments: more than the 16 grid can take away.
	constexpr float FrameGap = 32.0f;
	// A wire that crosses more columns than this gets no lane and no knots: lanes for wires that span hundreds of
	// columns would make the layout of one large part grow with their product.
	constexpr int32 MaxLaneColumns = 8;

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

	constexpr int32 ColumnSpacing = 300;
	// A column is widened past ColumnSpacing only when its widest node leaves less than this to the next column.
	constexpr int32 ColumnGap = 80;
	// A part keeps its corner, but never farther out than this: the part then fits the int32 range around it.
	constexpr int64 FarthestCorner = 1 << 30;
	// Vertical distance a part keeps below what it was pushed past.
	constexpr int32 DropClearance = 80;
	constexpr int32 GridStep = 16;
	constexpr int32 UnknownNodeWidth = 220;
	constexpr int32 UnknownNodeHeight = 74;

	// Positions are int32; sums of positions and sizes are made in 64 bits and clamped back when stored.
	int32 ClampToInt32(int64 Value)
	{
		return int32(FMath::Clamp<int64>(Value, MIN_int32, MAX_int32));
	}

	// Nearest multiple of 16, halves away from zero (8 -> 16, -8 -> -16, 7 -> 0). Offsets between int32 positions
	// need 33 bits: the result is clamped only where it is stored.
	int64 SnapToGrid(int64 Value)
	{
		const int64 Magnitude = Value < 0 ? -Value : Value;
		const int64 Snapped = ((Magnitude + GridStep / 2) / GridStep) * GridStep;
		return Value < 0 ? -Snapped : Snapped;
	}

	// A move between int32 positions, which needs 33 bits.
	struct FOffset
	{
		int64 X = 0;
		int64 Y = 0;
	};

	void MoveNode(UEdGraphNode* Node, int64 DX, int64 DY)
	{
		Node->NodePosX = ClampToInt32(Node->NodePosX + DX);
		Node->NodePosY = ClampToInt32(Node->NodePosY + DY);
	}

	bool ClassNameContains(const UObject* Object, const TCHAR* Fragment)
	{
		return Object && Object->GetClass() && Object->GetClass()->GetName().Contains(Fragment, ESearchCase::IgnoreCase);
	}

	// Animation graphs are recognised by their schema class.
	bool IsAnimationSchema(const UEdGraphSchema* Schema)
	{
		return Schema->GetClass()->IsChildOf(UAnimationGraphSchema::StaticClass());
	}

	bool IsPosePinType(const FEdGraphPinType& PinType)
	{
		return UAnimationGraphSchema::IsPosePin(PinType);
	}

	bool IsExecPin(const UEdGraphPin* Pin)
	{
		return Pin && Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec;
	}

	UEdGraphNode* LinkedNode(const UEdGraphPin* LinkedPin)
	{
		return LinkedPin ? LinkedPin->GetOwningNodeUnchecked() : nullptr;
	}

	bool RectsOverlap(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B)
	{
		return A.Right > B.Left && A.Left < B.Right && A.Bottom > B.Top && A.Top < B.Bottom;
	}

	bool Holds(const FOrvaneAILayout::FRect& Outer, const FOrvaneAILayout::FRect& Inner)
	{
		return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
	}

	bool RectContainsPoint(const FOrvaneAILayout::FRect& Rect, int64 X, int64 Y)
	{
		return X >= Rect.Left && X <= Rect.Right && Y >= Rect.Top && Y <= Rect.Bottom;
	}

	// Comment boxes are tested with their stored size raised to the smallest size the editor draws.
	FOrvaneAILayout::FRect CommentRect(const UEdGraphNode* Comment)
	{
		return { Comment->NodePosX, Comment->NodePosY, int64(Comment->NodePosX) + FMath::Max(Comment->NodeWidth, 100),
			int64(Comment->NodePosY) + FMath::Max(Comment->NodeHeight, 40) };
	}

	void NodeCentre(const UEdGraphNode* Node, int64& OutX, int64& OutY)
	{
		const FNodeSize Size = FOrvaneAILayout::EstimateNodeSize(Node);
		OutX = (2 * int64(Node->NodePosX) + Size.Width) / 2;
		OutY = (2 * int64(Node->NodePosY) + Size.Height) / 2;
	}

	// Placement measures centres as X + width / 2 (each half truncated), the comment passes as (2X + width) / 2.
	bool CommentContainsPlacementCentre(const UEdGraphNode* Comment, const UEdGraphNode* Node)
	{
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

	FOrvaneAILayout::FRect Union(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B)
	{
		return { FMath::Min(A.Left, B.Left), FMath::Min(A.Top, B.Top), FMath::Max(A.Right, B.Right), FMath::Max(A.Bottom, B.Bottom) };
	}

	const FOrvaneAILayout::FRect EmptyBox { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };

	// The frame drawn around a box of nodes.
	FOrvaneAILayout::FRect FrameOf(const FOrvaneAILayout::FRect& Box)
	{
		return { Box.Left - FrameSide, Box.Top - FrameTop, Box.Right + FrameSide, Box.Bottom + FrameBottom };
	}

	// The box drawn around a set of nodes.
	FOrvaneAILayout::FRect FrameAround(const TArray<UEdGraphNode*>& Nodes)
	{
		FOrvaneAILayout::FRect Box = EmptyBox;
		for (const UEdGraphNode* Node : Nodes)
		{
			Box = Union(Box, FOrvaneAILayout::NodeRect(Node));
		}
		return FrameOf(Box);
	}

	/**
	 * The boxes of a set of nodes where they lie now, each estimated once, sorted by their left edges: the boxes a
	 * rectangle meets are found by a binary search instead of a look at every node. Nodes must not move while it is
	 * used.
	 */
	class FBoxIndex
	{
	public:
		explicit FBoxIndex(const TArray<UEdGraphNode*>& InNodes)
		{
			TArray<TPair<FOrvaneAILayout::FRect, UEdGraphNode*>> Entries;
			for (UEdGraphNode* Node : InNodes)
			{
				Entries.Emplace(FOrvaneAILayout::NodeRect(Node), Node);
			}
			Entries.Sort([](const auto& A, const auto& B) { return A.Key.Left < B.Key.Left; });
			for (const auto& Entry : Entries)
			{
				IndexOf.Add(Entry.Value, Nodes.Num());
				Rects.Add(Entry.Key);
				Lefts.Add(Entry.Key.Left);
				Nodes.Add(Entry.Value);
				Widest = FMath::Max(Widest, Entry.Key.Right - Entry.Key.Left);
			}
		}

		FOrvaneAILayout::FRect RectOf(const UEdGraphNode* Node) const
		{
			const int32* Index = IndexOf.Find(Node);
			return Index ? Rects[*Index] : FOrvaneAILayout::NodeRect(Node);
		}

		FOrvaneAILayout::FRect FrameAround(const TArray<UEdGraphNode*>& Members) const
		{
			FOrvaneAILayout::FRect Box = EmptyBox;
			for (const UEdGraphNode* Member : Members) { Box = Union(Box, RectOf(Member)); }
			return FrameOf(Box);
		}

		// Visit(Node, Rect) for every node whose box overlaps Rect.
		template <typename FVisit>
		void ForEachMeeting(const FOrvaneAILayout::FRect& Rect, FVisit&& Visit) const
		{
			int32 Index = Algo::LowerBound(Lefts, Rect.Left - Widest);
			for (; Index < Lefts.Num() && Lefts[Index] < Rect.Right; ++Index)
			{
				if (RectsOverlap(Rect, Rects[Index])) { Visit(Nodes[Index], Rects[Index]); }
			}
		}

	private:
		TArray<UEdGraphNode*> Nodes;
		TArray<FOrvaneAILayout::FRect> Rects;
		TArray<int64> Lefts;
		TMap<const UEdGraphNode*, int32> IndexOf;
		int64 Widest = 0;
	};

	void SetCommentBounds(UEdGraphNode* Comment, const FOrvaneAILayout::FRect& Rect)
	{
		Comment->NodePosX = ClampToInt32(Rect.Left);
		Comment->NodePosY = ClampToInt32(Rect.Top);
		Comment->NodeWidth = ClampToInt32(Rect.Right - Comment->NodePosX);
		Comment->NodeHeight = ClampToInt32(Rect.Bottom - Comment->NodePosY);
	}

	void SetCommentMembers(UEdGraphNode_Comment* Comment, const TArray<UEdGraphNode*>& Members)
	{
		Comment->ClearNodesUnderComment();
		for (UEdGraphNode* Member : Members)
		{
			Comment->AddNodeUnderComment(Member);
		}
	}

	struct FCommentMembers
	{
		UEdGraphNode_Comment* Comment = nullptr;
		TArray<UEdGraphNode*> Members;
	};

	// Where a knot goes: the left edge of the column a wire crosses, and the middle of the wire's lane there.
	struct FKnotPlace
	{
		int64 X = 0;
		int64 CentreY = 0;
	};

	// A knot is 16 by 16, centred on its lane and on the grid.
	FOrvaneAILayout::FRect KnotRect(const FKnotPlace& Place)
	{
		const int64 Top = SnapToGrid(Place.CentreY - 8);
		return { Place.X, Top, Place.X + 16, Top + 16 };
	}

	// A wire that crosses columns, with the place the layout left for it in every column it crosses.
	struct FWireLane
	{
		int32 Edge = 0; // the solver's edge, named in warnings
		UEdGraphPin* Source = nullptr;
		UEdGraphPin* Target = nullptr;
		TArray<FKnotPlace> Knots;
	};

	// One connected part being laid out: its layout graph and, when knots are asked for, the lanes of its wires.
	struct FPartLayout
	{
		FOrvaneAILayout::FLayoutGraph Graph;
		TArray<FWireLane> Lanes;
	};

	// The layered solve of a layout graph (layers and orders assigned) and the node positions it gives, columns
	// widened for wide nodes; with OutLanes, also the knot places of every wire that crosses columns.
	void SolveAndPlace(FOrvaneAILayout::FLayoutGraph& LayoutGraph, TArray<FWireLane>* OutLanes);

	// Which nodes every comment box of the graph encloses, taken before the layout moves anything.
	TArray<FCommentMembers> CollectCommentMembers(const UEdGraph* Graph)
	{
		// Every node's centre, estimated once and kept in the order of its X: a box finds the centres it holds by a
		// binary search. Members keep the graph's order.
		struct FCentre
		{
			int64 X = 0;
			int64 Y = 0;
			int32 GraphIndex = 0;
		};
		TArray<FCentre> Centres;
		for (int32 Index = 0; Index < Graph->Nodes.Num(); ++Index)
		{
			const UEdGraphNode* Node = Graph->Nodes[Index];
			if (!Node || FOrvaneAILayout::IsCommentNode(Node)) { continue; }
			FCentre& Centre = Centres.AddDefaulted_GetRef();
			NodeCentre(Node, Centre.X, Centre.Y);
			Centre.GraphIndex = Index;
		}
		Centres.Sort([](const FCentre& A, const FCentre& B) { return A.X < B.X; });
		TArray<int64> CentreX;
		for (const FCentre& Centre : Centres) { CentreX.Add(Centre.X); }

		TArray<FCommentMembers> Result;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UEdGraphNode_Comment* Comment = Cast<UEdGraphNode_Comment>(Node);
			if (!Comment)
			{
				continue;
			}
			const FOrvaneAILayout::FRect Box = CommentRect(Comment);
			TArray<int32> Held;
			for (int32 Index = Algo::LowerBound(CentreX, Box.Left); Index < Centres.Num() && Centres[Index].X <= Box.Right; ++Index)
			{
				if (RectContainsPoint(Box, Centres[Index].X, Centres[Index].Y)) { Held.Add(Centres[Index].GraphIndex); }
			}
			Held.Sort();
			FCommentMembers& Entry = Result.AddDefaulted_GetRef();
			Entry.Comment = Comment;
			for (const int32 Index : Held) { Entry.Members.Add(Graph->Nodes[Index]); }
		}
		return Result;
	}

	FOrvaneAILayout::FRect BoundingBox(const TArray<UEdGraphNode*>& Nodes, int64 OffsetX, int64 OffsetY)
	{
		FOrvaneAILayout::FRect Box { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };
		for (const UEdGraphNode* Node : Nodes)
		{
			const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
			Box.Left = FMath::Min(Box.Left, Rect.Left + OffsetX);
			Box.Top = FMath::Min(Box.Top, Rect.Top + OffsetY);
			Box.Right = FMath::Max(Box.Right, Rect.Right + OffsetX);
			Box.Bottom = FMath::Max(Box.Bottom, Rect.Bottom + OffsetY);
		}
		return Box;
	}
}

// -------------------------------------------------------------------------------------------------
// Profiles and node metrics

FOrvaneAILayout::FSolverInputs::FSolverInputs()
	: Layout(MakeEditorSolverConfig())
{
}

EGraphLayoutProfile FOrvaneAILayout::SelectProfile(const UEdGraph* Graph)
{
	const UEdGraphSchema* Schema = Graph ? Graph->GetSchema() : nullptr;
	if (!Schema)
	{
		return EGraphLayoutProfile::K2Exec;
	}
	if (IsAnimationSchema(Schema))
	{
		return EGraphLayoutProfile::AnimPose;
	}
	if (ClassNameContains(Schema, TEXT("Material")))
	{
		return EGraphLayoutProfile::MaterialData;
	}
	return EGraphLayoutProfile::K2Exec;
}

EGraphLayoutProfile FOrvaneAILayout::SelectProfile(const FLayoutGraph& LayoutGraph)
{
	for (const UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		if (Node)
		{
			return SelectProfile(Node->GetGraph());
		}
	}
	return EGraphLayoutProfile::K2Exec;
}

bool FOrvaneAILayout::ProfileHasSpine(EGraphLayoutProfile Profile)
{
	return Profile != EGraphLayoutProfile::MaterialData;
}

bool FOrvaneAILayout::IsSpinePin(const UEdGraphPin* Pin, EGraphLayoutProfile Profile)
{
	if (!Pin)
	{
		return false;
	}
	switch (Profile)
	{
	case EGraphLayoutProfile::K2Exec:
		return IsExecPin(Pin);
	case EGraphLayoutProfile::AnimPose:
		return IsPosePinType(Pin->PinType);
	default:
		return false;
	}
}

bool FOrvaneAILayout::IsSpineNode(const UEdGraphNode* Node, EGraphLayoutProfile Profile)
{
	if (!Node || !ProfileHasSpine(Profile))
	{
		return false;
	}
	for (const UEdGraphPin* Pin : Node->Pins)
	{
		if (IsSpinePin(Pin, Profile))
		{
			return true;
		}
	}
	return false;
}

bool FOrvaneAILayout::HasExecPins(const UEdGraphNode* Node)
{
	for (const UEdGraphPin* Pin : Node->Pins)
	{
		if (IsExecPin(Pin))
		{
			return true;
		}
	}
	return false;
}

bool FOrvaneAILayout::IsCommentNode(const UEdGraphNode* Node)
{
	// Asked for every node and every wire end of a layout: the answer is kept per class name, which decides it
	// (the layout runs on the game thread only).
	static TMap<FName, bool> CommentClasses;
	if (!Node || !Node->GetClass()) { return false; }
	const FName ClassName = Node->GetClass()->GetFName();
	if (const bool* Known = CommentClasses.Find(ClassName)) { return *Known; }
	return CommentClasses.Add(ClassName, ClassNameContains(Node, TEXT("Comment")));
}

int32 FOrvaneAILayout::CountVisiblePins(const UEdGraphNode* Node, EEdGraphPinDirection Direction)
{
	int32 Count = 0;
	for (const UEdGraphPin* Pin : Node->Pins)
	{
		if (Pin && !Pin->bHidden && Pin->Direction == Direction)
		{
			++Count;
		}
	}
	return Count;
}

FNodeSize FOrvaneAILayout::EstimateNodeSize(const UEdGraphNode* Node)
{
	if (!Node)
	{
		return { UnknownNodeWidth, UnknownNodeHeight };
	}
	if (IsCommentNode(Node))
	{
		return { FMath::Max(Node->NodeWidth, 100), FMath::Max(Node->NodeHeight, 40) };
	}
	const FString ClassName = Node->GetClass()->GetName();
	if (ClassName.Contains(TEXT("Knot"), ESearchCase::IgnoreCase))
	{
		return { 16, 16 };
	}

	int32 Width = 220;
	if (ClassName.Contains(TEXT("Event"), ESearchCase::IgnoreCase)) { Width = 250; }
	else if (ClassName.Contains(TEXT("IfThenElse"), ESearchCase::IgnoreCase)) { Width = 200; }
	else if (ClassName.Contains(TEXT("MacroInstance"), ESearchCase::IgnoreCase)) { Width = 240; }
	else if (ClassName.Contains(TEXT("DynamicCast"), ESearchCase::IgnoreCase)) { Width = 260; }

	// Long titles widen the node; short ones fit the base width.
	const int32 TitleLength = Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString().Len();
	if (TitleLength >= 11)
	{
		Width = FMath::Max(Width, 8 * TitleLength + 80);
	}
	Width = FMath::Min(Width, 400);

	const int32 Rows = FMath::Max(1, FMath::Max(CountVisiblePins(Node, EGPD_Input), CountVisiblePins(Node, EGPD_Output)));
	return { Width, 36 + 24 * Rows };
}

FOrvaneAILayout::FRect FOrvaneAILayout::NodeRect(const UEdGraphNode* Node)
{
	const FNodeSize Size = EstimateNodeSize(Node);
	return { Node->NodePosX, Node->NodePosY, int64(Node->NodePosX) + Size.Width, int64(Node->NodePosY) + Size.Height };
}

float FOrvaneAILayout::PinOffsetY(const UEdGraphNode* Node, const UEdGraphPin* Pin)
{
	if (Node->Pins.Num() == 0 || !Pin)
	{
		return 38.0f;
	}
	int32 Before = 0;
	for (const UEdGraphPin* Other : Node->Pins)
	{
		if (Other == Pin)
		{
			break;
		}
		if (Other && !Other->bHidden && Other->Direction == Pin->Direction)
		{
			++Before;
		}
	}
	return 26.0f + 24.0f * (float(Before) + 0.5f);
}

// -------------------------------------------------------------------------------------------------
// Formatting pipeline

namespace
{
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

	// Connected parts ordered by their alphabetically first node, so the same graph always gets the same layout.
	TArray<TSet<UEdGraphNode*>> SplitIntoParts(const TSet<UEdGraphNode*>& Scope)
	{
		TArray<TSet<UEdGraphNode*>> Parts;
		TSet<UEdGraphNode*> Assigned;
		for (UEdGraphNode* Node : FOrvaneAILayout::SortNodesByName(Scope))
		{
			if (Assigned.Contains(Node)) { continue; }
			// Filtered node by node: a part is small, the scope may be the whole graph.
			TSet<UEdGraphNode*> Part;
			for (UEdGraphNode* Member : FOrvaneAILayout::ExpandToSubgraph(TSet<UEdGraphNode*> { Node }))
			{
				if (Scope.Contains(Member)) { Part.Add(Member); }
			}
			Assigned.Append(Part);
			Parts.Add(MoveTemp(Part));
		}
		return Parts;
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

	// Smallest multiple of 16 at or above Value.
	int64 CeilToGrid(int64 Value)
	{
		const int64 Floor = Value >= 0 ? Value / GridStep * GridStep : -((-Value) / GridStep * GridStep);
		return Floor < Value ? Floor + GridStep : Floor;
	}

	FOrvaneAILayout::FRect Shifted(const FOrvaneAILayout::FRect& Rect, int64 DY)
	{
		return { Rect.Left, Rect.Top + DY, Rect.Right, Rect.Bottom + DY };
	}

	/**
	 * How far down a box must go (a multiple of 16, so grid-aligned nodes stay aligned) until it overlaps none of
	 * the obstacles; each one it covers pushes it DropClearance below that obstacle. Moving only down, every
	 * obstacle pushes at most once, so the sweeps end.
	 */
	int64 DropBelowObstacles(const FOrvaneAILayout::FRect& Box, const TArray<FOrvaneAILayout::FRect>& Obstacles)
	{
		int64 Drop = 0;
		for (bool bMoved = true; bMoved;)
		{
			bMoved = false;
			for (const FOrvaneAILayout::FRect& Obstacle : Obstacles)
			{
				if (!RectsOverlap(Obstacle, Shifted(Box, Drop))) { continue; }
				Drop = CeilToGrid(Obstacle.Bottom + DropClearance - Box.Top);
				bMoved = true;
			}
		}
		return Drop;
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

TArray<UEdGraphNode*> FOrvaneAILayout::SortNodesByName(const TSet<UEdGraphNode*>& Nodes)
{
	// Each name is made once: a node's name is text built from its FName, too dear to build in every comparison.
	TArray<TPair<FString, UEdGraphNode*>> Named;
	Named.Reserve(Nodes.Num());
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node) { Named.Emplace(Node->GetName(), Node); }
	}
	Named.Sort([](const TPair<FString, UEdGraphNode*>& A, const TPair<FString, UEdGraphNode*>& B) { return FCString::Stricmp(*A.Key, *B.Key) < 0; });
	TArray<UEdGraphNode*> Sorted;
	Sorted.Reserve(Named.Num());
	for (const TPair<FString, UEdGraphNode*>& Entry : Named) { Sorted.Add(Entry.Value); }
	return Sorted;
}

TSet<UEdGraphNode*> FOrvaneAILayout::ExpandToSubgraph(const TSet<UEdGraphNode*>& Seeds)
{
	TSet<UEdGraphNode*> Result;
	TArray<UEdGraphNode*> Queue;
	for (UEdGraphNode* Seed : Seeds)
	{
		if (Seed && !IsCommentNode(Seed) && !Result.Contains(Seed))
		{
			Result.Add(Seed);
			Queue.Add(Seed);
		}
	}
	for (int32 Head = 0; Head < Queue.Num(); ++Head)
	{
		for (const UEdGraphPin* Pin : Queue[Head]->Pins)
		{
			if (!Pin) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				UEdGraphNode* Other = LinkedNode(Link);
				if (Other && !IsCommentNode(Other) && !Result.Contains(Other))
				{
					Result.Add(Other);
					Queue.Add(Other);
				}
			}
		}
	}
	return Result;
}

FOrvaneAILayout::FLayoutGraph FOrvaneAILayout::BuildLayoutGraph(const TSet<UEdGraphNode*>& Nodes)
{
	FLayoutGraph LayoutGraph;
	LayoutGraph.Nodes = SortNodesByName(Nodes);
	const TSet<UEdGraphNode*> Members(LayoutGraph.Nodes);
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		LayoutGraph.Successors.Add(Node);
		LayoutGraph.Predecessors.Add(Node);
		LayoutGraph.Sizes.Add(Node, EstimateNodeSize(Node));
	}

	TSet<TPair<UEdGraphNode*, UEdGraphNode*>> SeenPairs;
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Output) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				UEdGraphNode* Target = LinkedNode(Link);
				if (!Target || Target == Node || !Members.Contains(Target)) { continue; }
				bool bSeen = false;
				SeenPairs.Add(TPair<UEdGraphNode*, UEdGraphNode*>(Node, Target), &bSeen);
				if (bSeen) { continue; }
				LayoutGraph.Successors[Node].Add(Target);
				LayoutGraph.Predecessors[Target].Add(Node);
			}
		}
	}
	return LayoutGraph;
}

namespace
{
	// Nodes is sorted by name: a node's index there orders it by name without building its name again.
	TMap<const UEdGraphNode*, int32> NameRanks(const FOrvaneAILayout::FLayoutGraph& LayoutGraph)
	{
		TMap<const UEdGraphNode*, int32> Ranks;
		Ranks.Reserve(LayoutGraph.Nodes.Num());
		for (int32 Index = 0; Index < LayoutGraph.Nodes.Num(); ++Index)
		{
			Ranks.Add(LayoutGraph.Nodes[Index], Index);
		}
		return Ranks;
	}
}

void FOrvaneAILayout::AssignLayers(FLayoutGraph& LayoutGraph)
{
	const TMap<const UEdGraphNode*, int32> NameRank = NameRanks(LayoutGraph);
	TMap<UEdGraphNode*, int32> InDegree;
	// The available nodes by name rank, smallest on top.
	std::priority_queue<int32, std::vector<int32>, std::greater<int32>> Available;
	for (int32 Index = 0; Index < LayoutGraph.Nodes.Num(); ++Index)
	{
		UEdGraphNode* Node = LayoutGraph.Nodes[Index];
		const int32 Degree = LayoutGraph.Predecessors.FindRef(Node).Num();
		InDegree.Add(Node, Degree);
		if (Degree == 0) { Available.push(Index); }
	}

	// Topological order that always takes the available node with the smallest name.
	TArray<UEdGraphNode*> Order;
	TSet<UEdGraphNode*> Ordered;
	while (!Available.empty())
	{
		UEdGraphNode* Node = LayoutGraph.Nodes[Available.top()];
		Available.pop();
		Order.Add(Node);
		Ordered.Add(Node);
		// The heap orders what becomes available: the successors need no order of their own.
		for (UEdGraphNode* Successor : LayoutGraph.Successors.FindRef(Node))
		{
			int32& Degree = InDegree.FindOrAdd(Successor);
			if (--Degree == 0) { Available.push(NameRank.FindRef(Successor)); }
		}
	}
	// Nodes of a cycle never reach in-degree 0; they follow in name order.
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		if (!Ordered.Contains(Node)) { Order.Add(Node); }
	}

	LayoutGraph.Layers.Reset();
	for (UEdGraphNode* Node : Order)
	{
		int32 Layer = 0;
		for (UEdGraphNode* Predecessor : LayoutGraph.Predecessors.FindRef(Node))
		{
			if (const int32* PredecessorLayer = LayoutGraph.Layers.Find(Predecessor))
			{
				Layer = FMath::Max(Layer, *PredecessorLayer + 1);
			}
		}
		LayoutGraph.Layers.Add(Node, Layer);
	}

	// Data nodes move right to sit just left of their first consumer instead of in the leftmost column.
	const EGraphLayoutProfile Profile = SelectProfile(LayoutGraph);
	if (!ProfileHasSpine(Profile))
	{
		return;
	}
	for (int32 Index = Order.Num() - 1; Index >= 0; --Index)
	{
		UEdGraphNode* Node = Order[Index];
		if (IsSpineNode(Node, Profile)) { continue; }
		int32 SmallestSuccessorLayer = MAX_int32;
		for (UEdGraphNode* Successor : LayoutGraph.Successors.FindRef(Node))
		{
			if (const int32* SuccessorLayer = LayoutGraph.Layers.Find(Successor))
			{
				SmallestSuccessorLayer = FMath::Min(SmallestSuccessorLayer, *SuccessorLayer);
			}
		}
		if (SmallestSuccessorLayer != MAX_int32 && SmallestSuccessorLayer >= 1)
		{
			LayoutGraph.Layers[Node] = SmallestSuccessorLayer - 1;
		}
	}
}

namespace
{
	struct FOrderKey
	{
		int32 Barycenter = 0;
		int32 SourcePinIndex = 0;
		int32 NameRank = 0;
		UEdGraphNode* Node = nullptr;
	};

	// The smallest position, among its owner's output pins, of any pin that feeds one of the node's inputs.
	int32 SmallestSourcePinIndex(const UEdGraphNode* Node)
	{
		int32 Smallest = MAX_int32;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Input) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				const UEdGraphNode* Owner = LinkedNode(Link);
				if (!Owner) { continue; }
				int32 OutputIndex = 0;
				for (const UEdGraphPin* OwnerPin : Owner->Pins)
				{
					if (!OwnerPin || OwnerPin->Direction != EGPD_Output) { continue; }
					if (OwnerPin == Link)
					{
						Smallest = FMath::Min(Smallest, OutputIndex);
						break;
					}
					++OutputIndex;
				}
			}
		}
		return Smallest;
	}

	void ReorderLayer(TArray<UEdGraphNode*>& Layer, const TMap<UEdGraphNode*, TArray<UEdGraphNode*>>& Neighbours,
		TMap<UEdGraphNode*, int32>& Orders, const TMap<const UEdGraphNode*, int32>& NameRank)
	{
		if (Layer.Num() < 2)
		{
			return;
		}
		TArray<FOrderKey> Keys;
		for (UEdGraphNode* Node : Layer)
		{
			FOrderKey Key;
			int64 Sum = 0;
			int32 Count = 0;
			if (const TArray<UEdGraphNode*>* List = Neighbours.Find(Node))
			{
				for (UEdGraphNode* Neighbour : *List)
				{
					if (const int32* Order = Orders.Find(Neighbour))
					{
						Sum += int64(*Order) * 1000;
						++Count;
					}
				}
			}
			Key.Barycenter = Count > 0 ? int32(Sum / Count) : Orders.FindRef(Node) * 1000;
			Key.SourcePinIndex = SmallestSourcePinIndex(Node);
			Key.NameRank = NameRank.FindRef(Node);
			Key.Node = Node;
			Keys.Add(MoveTemp(Key));
		}
		Keys.Sort([](const FOrderKey& A, const FOrderKey& B) {
			if (A.Barycenter != B.Barycenter) { return A.Barycenter < B.Barycenter; }
			if (A.SourcePinIndex != B.SourcePinIndex) { return A.SourcePinIndex < B.SourcePinIndex; }
			return A.NameRank < B.NameRank;
		});
		for (int32 Index = 0; Index < Keys.Num(); ++Index)
		{
			Layer[Index] = Keys[Index].Node;
			Orders.Add(Keys[Index].Node, Index);
		}
	}
}

void FOrvaneAILayout::OrderWithinLayers(FLayoutGraph& LayoutGraph)
{
	int32 MaxLayer = 0;
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		MaxLayer = FMath::Max(MaxLayer, LayoutGraph.Layers.FindRef(Node));
	}
	TArray<TArray<UEdGraphNode*>> Layers;
	Layers.SetNum(MaxLayer + 1);
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		Layers[FMath::Max(0, LayoutGraph.Layers.FindRef(Node))].Add(Node);
	}

	// Layers are filled in name order: LayoutGraph.Nodes is sorted by name.
	const TMap<const UEdGraphNode*, int32> NameRank = NameRanks(LayoutGraph);
	LayoutGraph.Orders.Reset();
	for (TArray<UEdGraphNode*>& Layer : Layers)
	{
		for (int32 Index = 0; Index < Layer.Num(); ++Index)
		{
			LayoutGraph.Orders.Add(Layer[Index], Index);
		}
	}
	if (MaxLayer < 1)
	{
		return;
	}
	for (int32 LayerIndex = 1; LayerIndex <= MaxLayer; ++LayerIndex)
	{
		ReorderLayer(Layers[LayerIndex], LayoutGraph.Predecessors, LayoutGraph.Orders, NameRank);
	}
	for (int32 LayerIndex = MaxLayer - 1; LayerIndex >= 0; --LayerIndex)
	{
		ReorderLayer(Layers[LayerIndex], LayoutGraph.Successors, LayoutGraph.Orders, NameRank);
	}
}

// -------------------------------------------------------------------------------------------------
// Solver coordinates and overlap resolution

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
		}
	}

	const EGraphLayoutProfile Profile = SelectProfile(LayoutGraph);
	for (UEdGraphNode* Node : LayoutGraph.Nodes)
	{
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin || Pin->Direction != EGPD_Output) { continue; }
			for (UEdGraphPin* Link : Pin->LinkedTo)
			{
				UEdGraphNode* Target = LinkedNode(Link);
				if (!Target || Target == Node) { continue; }
				const int32* TargetVertex = Out.NodeToVertex.Find(Target);
				if (!TargetVertex) { continue; }
				Out.Layout.AddEdge(Out.NodeToVertex[Node], *TargetVertex, PinOffsetY(Node, Pin), PinOffsetY(Target, Link),
					IsSpinePin(Pin, Profile));
				Out.EdgePins.Add(TPair<UEdGraphPin*, UEdGraphPin*>(Pin, Link));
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
		for (const TPair<UEdGraphPin*, UEdGraphPin*>& Wire : Inputs.EdgePins)
		{
			UEdGraphNode* Source = Wire.Key->GetOwningNode();
			UEdGraphNode* Target = Wire.Value->GetOwningNode();
			const int32 From = Inputs.NodeToVertex.FindRef(Source);
			const int32 To = Inputs.NodeToVertex.FindRef(Target);
			const double FromPin = double(SolvedTop(Inputs, From)) + FOrvaneAILayout::PinOffsetY(Source, Wire.Key);
			const double ToPin = double(SolvedTop(Inputs, To)) + FOrvaneAILayout::PinOffsetY(Target, Wire.Value);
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
	// Columns are ColumnSpacing apart, wider only after a column whose widest node would reach into the next.
	TArray<int64> ColumnLefts(const FOrvaneAILayout::FLayoutGraph& LayoutGraph)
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
			ColumnX[Layer] = ColumnX[Layer - 1] + FMath::Max<int64>(ColumnSpacing, ColumnWidths[Layer - 1] + ColumnGap);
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

	void SolveAndPlace(FOrvaneAILayout::FLayoutGraph& LayoutGraph, TArray<FWireLane>* OutLanes)
	{
		if (LayoutGraph.Nodes.Num() == 0)
		{
			return;
		}
		FOrvaneAILayout::FSolverInputs Inputs;
		FOrvaneAILayout::BuildSolverInputs(LayoutGraph, Inputs);
		Inputs.Layout.Solve();

		const TArray<int64> ColumnX = ColumnLefts(LayoutGraph);
		const TArray<int64> Moves = GridMoves(Inputs, LayoutGraph.Nodes.Num());
		for (UEdGraphNode* Node : LayoutGraph.Nodes)
		{
			const int32 Vertex = Inputs.NodeToVertex[Node];
			Node->NodePosX = ClampToInt32(ColumnX[FMath::Max(0, LayoutGraph.Layers.FindRef(Node))]);
			Node->NodePosY = ClampToInt32(SolvedTop(Inputs, Vertex) + Moves[Vertex]);
		}
		if (OutLanes)
		{
			*OutLanes = LanesOf(Inputs, ColumnX, SmallestLayer(LayoutGraph));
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

// -------------------------------------------------------------------------------------------------
// Placement of new nodes

namespace
{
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
		const int32 InputBias = Pin->Direction == EGPD_Input ? 0 : 1;
		if (IsExecPin(Pin)) { return 0 + InputBias; }
		if (IsPosePinType(Pin->PinType)) { return 2 + InputBias; }
		return 4 + InputBias;
	}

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
			const bool bApart = Obstacle.Right <= Box.Left - 16 || Box.Right + 16 <= Obstacle.Left || Obstacle.Bottom <= Box.Top - 16
				|| Box.Bottom + 16 <= Obstacle.Top;
			if (!bApart) { return false; }
		}
		return true;
	}

	// Tries four columns to the right and 21 heights around the wanted offset; below everything when all collide.
	void FindFreeOffset(const TArray<UEdGraphNode*>& Cluster, const TArray<FOrvaneAILayout::FRect>& Obstacles, int64& InOutDX, int64& InOutDY)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			const int64 CandidateDX = InOutDX + Column * ColumnSpacing;
			for (int32 Step = 0; Step <= 20; ++Step)
			{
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
		int64 LowestBottom = MIN_int32;
		for (const FOrvaneAILayout::FRect& Obstacle : Obstacles)
		{
			LowestBottom = FMath::Max(LowestBottom, Obstacle.Bottom);
		}
		const FOrvaneAILayout::FRect Box = BoundingBox(Cluster, 0, 0);
		InOutDY = SnapToGrid(LowestBottom - Box.Top + 200);
	}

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
		Comment->Modify();
		const FOrvaneAILayout::FRect Current = CommentRect(Comment);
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
			if (Right != MIN_int64)
			{
				const FOrvaneAILayout::FRect Box = BoundingBox(Cluster, 0, 0);
				DX = Right - Box.Left + 200;
				DY = Top - Box.Top;
			}
		}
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
				continue;
			}
			Obstacles.Add(CommentRect(Comment));
		}
		return Obstacles;
	}

	void LayOutClusterInternally(const TArray<UEdGraphNode*>& Cluster)
	{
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
			MoveNode(Comment, Delta->X, Delta->Y);
		}
		SetCommentMembers(Comment, Members);
	}
}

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
			Deltas.Add(Node, FOffset { Node->NodePosX - Before.X, Node->NodePosY - Before.Y });
		}
		const FRect Placed = BoundingBox(Cluster, 0, 0);
		PlacedRects.Add(Placed);
		if (AnchorComment)
		{
			GrowCommentAround(AnchorComment, Placed, Cluster);
		}
	}

	for (UEdGraphNode_Comment* Comment : NewComments)
	{
		FollowMembers(Comment, CommentMembers[Comment], Deltas);
	}

	UE_LOG(LogOrvaneAILayout, Log, TEXT("Placed %d new node(s) in %d cluster(s); existing nodes untouched"), NewPlainNodes.Num(), Clusters.Num());
}

// -------------------------------------------------------------------------------------------------
// Comment groups

namespace
{
	bool IsChainStart(const UEdGraphNode* Node)
	{
		if (Node->IsA(UK2Node_Event::StaticClass()) || Node->IsA(UK2Node_CustomEvent::StaticClass()))
		{
			return true;
		}
		bool bHasExecOutput = false;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!IsExecPin(Pin)) { continue; }
			if (Pin->Direction == EGPD_Output) { bHasExecOutput = true; }
			else if (Pin->LinkedTo.Num() > 0) { return false; }
		}
		return bHasExecOutput;
	}

	// Everything downstream of the root inside the laid-out set, in breadth-first discovery order.
	TArray<UEdGraphNode*> DownstreamOf(UEdGraphNode* Root, const TSet<UEdGraphNode*>& Nodes)
	{
		TArray<UEdGraphNode*> Subtree { Root };
		TSet<UEdGraphNode*> Seen { Root };
		for (int32 Head = 0; Head < Subtree.Num(); ++Head)
		{
			for (const UEdGraphPin* Pin : Subtree[Head]->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Other = LinkedNode(Link);
					if (Other && Nodes.Contains(Other) && !Seen.Contains(Other))
					{
						Seen.Add(Other);
						Subtree.Add(Other);
					}
				}
			}
		}
		return Subtree;
	}

	/**
	 * Adds the pure nodes of the laid-out set that are wired to the members through pure nodes and whose values go
	 * only to members or to other such nodes, unused ones included. The layout puts them among the members, so the
	 * frame would take them anyway, but only one round of touching at a time, rounds a large part can run out of.
	 */
	void AddPureInputs(TArray<UEdGraphNode*>& Members, const TSet<UEdGraphNode*>& Nodes)
	{
		const TSet<UEdGraphNode*> Known(Members);
		auto IsPure = [&](UEdGraphNode* Node) { return Node && Nodes.Contains(Node) && !Known.Contains(Node) && !FOrvaneAILayout::HasExecPins(Node); };
		TArray<UEdGraphNode*> Pure;
		TSet<UEdGraphNode*> Taken;
		auto Reach = [&](const UEdGraphNode* From) {
			for (const UEdGraphPin* Pin : From->Pins)
			{
				if (!Pin) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Other = LinkedNode(Link);
					if (IsPure(Other) && !Taken.Contains(Other))
					{
						Taken.Add(Other);
						Pure.Add(Other);
					}
				}
			}
		};
		for (const UEdGraphNode* Member : Members) { Reach(Member); }
		for (int32 Head = 0; Head < Pure.Num(); ++Head) { Reach(Pure[Head]); }

		// A node whose value leaves for a node outside drops out, and so then may what feeds it.
		auto FeedsOutside = [&](const UEdGraphNode* Node) {
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					UEdGraphNode* Reader = LinkedNode(Link);
					if (!Known.Contains(Reader) && !Taken.Contains(Reader)) { return true; }
				}
			}
			return false;
		};
		TArray<UEdGraphNode*> Pending = Pure;
		while (Pending.Num() > 0)
		{
			UEdGraphNode* Node = Pending.Pop(EAllowShrinking::No);
			if (!Taken.Contains(Node) || !FeedsOutside(Node)) { continue; }
			Taken.Remove(Node);
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin || Pin->Direction != EGPD_Input) { continue; }
				for (const UEdGraphPin* Link : Pin->LinkedTo)
				{
					if (Taken.Contains(LinkedNode(Link))) { Pending.Add(LinkedNode(Link)); }
				}
			}
		}
		for (UEdGraphNode* Node : Pure)
		{
			if (Taken.Contains(Node)) { Members.Add(Node); }
		}
	}

	struct FEventGroup
	{
		UEdGraphNode* Root = nullptr;
		TArray<UEdGraphNode*> Members;
		FOrvaneAILayout::FRect Frame;
	};

	/**
	 * Members is grown by every candidate whose box its frame touches, until the frame touches no other: a frame then
	 * holds or misses each node, and a later run, which takes as members the nodes whose centres a box holds, finds
	 * the same ones. True when a member was added.
	 */
	bool AdoptTouchedNodes(TArray<UEdGraphNode*>& Members, const FBoxIndex& Candidates)
	{
		TSet<UEdGraphNode*> Known(Members);
		bool bAdopted = false;
		FOrvaneAILayout::FRect Frame = Candidates.FrameAround(Members);
		for (bool bGrew = true; bGrew;)
		{
			bGrew = false;
			FOrvaneAILayout::FRect Grown = Frame;
			Candidates.ForEachMeeting(Frame, [&](UEdGraphNode* Candidate, const FOrvaneAILayout::FRect& Rect) {
				if (Known.Contains(Candidate)) { return; }
				Known.Add(Candidate);
				Members.Add(Candidate);
				Grown = Union(Grown, FrameOf(Rect));
				bGrew = true;
				bAdopted = true;
			});
			Frame = Grown;
		}
		return bAdopted;
	}

	/**
	 * Groups whose frames overlap become one group (under the first root), so no two new boxes overlap; a group whose
	 * frame cuts an existing comment's frame takes that comment's members too, so it holds that box instead.
	 */
	void MergeOverlappingGroups(TArray<FEventGroup>& Groups, const TSet<UEdGraphNode*>& Nodes, const FBoxIndex& Candidates,
		const TArray<FCommentMembers>& Existing)
	{
		auto Settle = [&Nodes, &Candidates, &Existing](FEventGroup& Group) {
			for (bool bTookComment = true; bTookComment;)
			{
				bTookComment = false;
				AddPureInputs(Group.Members, Nodes);
				AdoptTouchedNodes(Group.Members, Candidates);
				Group.Frame = Candidates.FrameAround(Group.Members);
				for (const FCommentMembers& Comment : Existing)
				{
					const FOrvaneAILayout::FRect Box = CommentRect(Comment.Comment);
					if (Comment.Members.Num() == 0 || !RectsOverlap(Group.Frame, Box) || Holds(Group.Frame, Box) || Holds(Box, Group.Frame)) { continue; }
					for (UEdGraphNode* Member : Comment.Members) { Group.Members.AddUnique(Member); }
					bTookComment = true;
				}
			}
		};
		for (FEventGroup& Group : Groups) { Settle(Group); }
		for (bool bMerged = true; bMerged;)
		{
			bMerged = false;
			for (int32 A = 0; A < Groups.Num() && !bMerged; ++A)
			{
				for (int32 B = A + 1; B < Groups.Num() && !bMerged; ++B)
				{
					if (!RectsOverlap(Groups[A].Frame, Groups[B].Frame)) { continue; }
					for (UEdGraphNode* Member : Groups[B].Members) { Groups[A].Members.AddUnique(Member); }
					Groups.RemoveAt(B);
					Settle(Groups[A]);
					bMerged = true;
				}
			}
		}
	}

	bool AlreadyGrouped(const TArray<UEdGraphNode_Comment*>& Comments, const TArray<UEdGraphNode*>& Subtree, const TMap<const UEdGraphNode*, FOffset>& Centres)
	{
		for (const UEdGraphNode_Comment* Comment : Comments)
		{
			const FOrvaneAILayout::FRect Box = CommentRect(Comment);
			const bool bAllInside = Algo::AllOf(Subtree, [&Box, &Centres](const UEdGraphNode* Node) {
				const FOffset Centre = Centres.FindRef(Node);
				return RectContainsPoint(Box, Centre.X, Centre.Y);
			});
			if (bAllInside) { return true; }
		}
		return false;
	}

	/** The event groups of GroupEventSubtrees, given the graph's comments with their members as they stand. */
	TArray<FCommentMembers> CreateEventGroups(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing)
	{
		TArray<FCommentMembers> Created;
		if (!Graph || Nodes.Num() == 0)
		{
			return Created;
		}
		const TArray<UEdGraphNode*> Sorted = FOrvaneAILayout::SortNodesByName(Nodes);
		TArray<UEdGraphNode_Comment*> KnownComments;
		Graph->GetNodesOfClass(KnownComments);
		TMap<const UEdGraphNode*, FOffset> Centres;
		for (const UEdGraphNode* Node : Sorted)
		{
			FOffset Centre;
			NodeCentre(Node, Centre.X, Centre.Y);
			Centres.Add(Node, Centre);
		}

		TArray<FEventGroup> Groups;
		for (UEdGraphNode* Root : Sorted)
		{
			if (!IsChainStart(Root)) { continue; }
			TArray<UEdGraphNode*> Subtree = DownstreamOf(Root, Nodes);
			if (Subtree.Num() < 2 || AlreadyGrouped(KnownComments, Subtree, Centres))
			{
				continue;
			}
			Groups.Add(FEventGroup { Root, MoveTemp(Subtree), FOrvaneAILayout::FRect() });
		}
		TArray<UEdGraphNode*> Candidates;
		for (UEdGraphNode* Node : Sorted)
		{
			if (!FOrvaneAILayout::IsCommentNode(Node)) { Candidates.Add(Node); }
		}
		MergeOverlappingGroups(Groups, Nodes, FBoxIndex(Candidates), Existing);

		for (const FEventGroup& Group : Groups)
		{
			const FString Title = Group.Root->GetNodeTitle(ENodeTitleType::MenuTitle).ToString();
			// The graph's node list changes: record it so that undo removes the box again.
			Graph->Modify();
			UEdGraphNode_Comment* Comment = NewObject<UEdGraphNode_Comment>(Graph, NAME_None, RF_Transactional);
			Comment->CreateNewGuid();
			Graph->AddNode(Comment, false, false);
			SetCommentBounds(Comment, FrameAround(Group.Members));
			Comment->NodeComment = Title;
			Comment->CommentColor = FOrvaneAILayout::KeywordColorForTitle(Title);
			Comment->bCommentBubbleVisible = false;
			SetCommentMembers(Comment, Group.Members);
			Created.Add(FCommentMembers { Comment, Group.Members });
		}
		return Created;
	}
}

void FOrvaneAILayout::GroupEventSubtrees(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
{
	CreateEventGroups(Graph, Nodes, Graph ? CollectCommentMembers(Graph) : TArray<FCommentMembers>());
}

FLinearColor FOrvaneAILayout::KeywordColorForTitle(const FString& Title)
{
	struct FKeywordGroup
	{
		TArray<const TCHAR*> Keywords;
		FLinearColor Color;
	};
	static const TArray<FKeywordGroup> Groups = {
		{ { TEXT("destroy"), TEXT("death"), TEXT("die"), TEXT("dead"), TEXT("kill"), TEXT("remove") }, FLinearColor(0.40f, 0.16f, 0.18f, 1.0f) },
		{ { TEXT("damage"), TEXT("hit"), TEXT("hurt"), TEXT("health"), TEXT("attack") }, FLinearColor(0.55f, 0.20f, 0.22f, 1.0f) },
		{ { TEXT("spawn"), TEXT("create"), TEXT("add"), TEXT("build"), TEXT("construct") }, FLinearColor(0.22f, 0.46f, 0.30f, 1.0f) },
		{ { TEXT("begin"), TEXT("init"), TEXT("start"), TEXT("setup"), TEXT("ready"), TEXT("load") }, FLinearColor(0.18f, 0.32f, 0.55f, 1.0f) },
		{ { TEXT("tick"), TEXT("update"), TEXT("frame"), TEXT("loop") }, FLinearColor(0.16f, 0.42f, 0.45f, 1.0f) },
		{ { TEXT("move"), TEXT("look"), TEXT("jump"), TEXT("click"), TEXT("touch") }, FLinearColor(0.55f, 0.36f, 0.16f, 1.0f) },
		{ { TEXT("overlap"), TEXT("collision") }, FLinearColor(0.42f, 0.26f, 0.48f, 1.0f) },
		{ { TEXT("sound"), TEXT("audio"), TEXT("play"), TEXT("music"), TEXT("sfx") }, FLinearColor(0.30f, 0.30f, 0.52f, 1.0f) },
	};
	const FString Lower = Title.ToLower();
	for (const FKeywordGroup& Group : Groups)
	{
		for (const TCHAR* Keyword : Group.Keywords)
		{
			if (Lower.Contains(Keyword, ESearchCase::IgnoreCase)) { return Group.Color; }
		}
	}
	return FLinearColor(0.30f, 0.34f, 0.40f, 1.0f);
}

// -------------------------------------------------------------------------------------------------
// Reroute knots

namespace
{
	// A connection is appended to a pin's links: the new wire takes the place of the one it replaces, so that the link
	// order, which the layout reads, is the same after knots came and went.
	void MoveLinkTo(UEdGraphPin* Pin, UEdGraphPin* Linked, int32 Index)
	{
		const int32 Current = Pin->LinkedTo.Find(Linked);
		if (Current == INDEX_NONE || Index == INDEX_NONE || Current == Index)
		{
			return;
		}
		Pin->LinkedTo.RemoveAt(Current);
		Pin->LinkedTo.Insert(Linked, FMath::Min(Index, Pin->LinkedTo.Num()));
	}

	// Restores the wires that ran through an old knot, then removes the knot.
	void DissolveKnot(UEdGraph* Graph, const UEdGraphSchema* Schema, UK2Node_Knot* Knot)
	{
		UEdGraphPin* Input = Knot->GetInputPin();
		UEdGraphPin* Output = Knot->GetOutputPin();
		if (!Input || !Output)
		{
			return;
		}
		TArray<UEdGraphPin*> Sources;
		TArray<UEdGraphPin*> Targets;
		for (UEdGraphPin* Link : Input->LinkedTo) { if (Link) { Sources.Add(Link); } }
		for (UEdGraphPin* Link : Output->LinkedTo) { if (Link) { Targets.Add(Link); } }
		for (UEdGraphPin* Source : Sources)
		{
			for (UEdGraphPin* Target : Targets)
			{
				if (UEdGraphNode* Node = LinkedNode(Source)) { Node->Modify(); }
				if (UEdGraphNode* Node = LinkedNode(Target)) { Node->Modify(); }
				Source->Modify();
				Target->Modify();
				Schema->TryCreateConnection(Source, Target);
			}
		}
		const bool bOneWire = Sources.Num() == 1 && Targets.Num() == 1;
		const int32 SourceSlot = bOneWire ? Sources[0]->LinkedTo.Find(Input) : INDEX_NONE;
		const int32 TargetSlot = bOneWire ? Targets[0]->LinkedTo.Find(Output) : INDEX_NONE;
		Knot->Modify();
		Input->BreakAllPinLinks();
		Output->BreakAllPinLinks();
		Graph->RemoveNode(Knot, true);
		if (bOneWire)
		{
			MoveLinkTo(Sources[0], Targets[0], SourceSlot);
			MoveLinkTo(Targets[0], Sources[0], TargetSlot);
		}
	}

	UK2Node_Knot* SpawnKnot(UEdGraph* Graph, const FEdGraphPinType& WireType, const FKnotPlace& Place)
	{
		UK2Node_Knot* Knot = NewObject<UK2Node_Knot>(Graph, NAME_None, RF_Transactional);
		Knot->CreateNewGuid();
		Knot->AllocateDefaultPins();
		// The knot carries the wire's type from the start, so exec wires are accepted like data wires.
		for (UEdGraphPin* Pin : Knot->Pins)
		{
			if (Pin) { Pin->PinType = WireType; }
		}
		Graph->AddNode(Knot, false, false);
		// Centred on its lane, on the grid.
		const FOrvaneAILayout::FRect Rect = KnotRect(Place);
		Knot->NodePosX = ClampToInt32(Rect.Left);
		Knot->NodePosY = ClampToInt32(Rect.Top);
		return Knot;
	}

	bool ConnectStep(const UEdGraphSchema* Schema, UEdGraphPin* From, UEdGraphPin* To)
	{
		if (!From || !To)
		{
			return false;
		}
		LinkedNode(From)->Modify();
		LinkedNode(To)->Modify();
		return Schema->TryCreateConnection(From, To);
	}

	void RemoveKnots(UEdGraph* Graph, const TArray<UK2Node_Knot*>& Knots)
	{
		for (UK2Node_Knot* Knot : Knots)
		{
			for (UEdGraphPin* Pin : Knot->Pins)
			{
				if (Pin) { Pin->BreakAllPinLinks(); }
			}
			Graph->RemoveNode(Knot, true);
		}
	}

	// Builds the knot chain of one wire in its lane; false (with the knots removed again) when a connection was refused.
	bool RouteWireThroughKnots(UEdGraph* Graph, const UEdGraphSchema* Schema, const FWireLane& Lane, TArray<UK2Node_Knot*>& OutKnots)
	{
		UEdGraphPin* SourcePin = Lane.Source;
		UEdGraphPin* TargetPin = Lane.Target;
		const int32 SourceSlot = SourcePin->LinkedTo.Find(TargetPin);
		const int32 TargetSlot = TargetPin->LinkedTo.Find(SourcePin);
		TArray<UK2Node_Knot*> Knots;
		for (const FKnotPlace& Place : Lane.Knots)
		{
			Knots.Add(SpawnKnot(Graph, SourcePin->PinType, Place));
		}

		bool bConnected = ConnectStep(Schema, SourcePin, Knots[0]->GetInputPin());
		if (!bConnected)
		{
			UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: TryCreateConnection Source->Knot[0] failed for edge %d; leaving original wire intact"),
				Lane.Edge);
		}
		for (int32 Index = 0; bConnected && Index + 1 < Knots.Num(); ++Index)
		{
			bConnected = ConnectStep(Schema, Knots[Index]->GetOutputPin(), Knots[Index + 1]->GetInputPin());
			if (!bConnected)
			{
				UE_LOG(LogOrvaneAILayout, Warning,
					TEXT("InsertReroutes: TryCreateConnection Knot[%d]->Knot[%d] failed for edge %d; leaving original wire intact"), Index, Index + 1,
					Lane.Edge);
			}
		}
		if (bConnected)
		{
			bConnected = ConnectStep(Schema, Knots.Last()->GetOutputPin(), TargetPin);
			if (!bConnected)
			{
				UE_LOG(LogOrvaneAILayout, Warning,
					TEXT("InsertReroutes: TryCreateConnection Knot[N]->Target failed for edge %d; leaving original wire intact"), Lane.Edge);
			}
		}

		if (bConnected)
		{
			SourcePin->Modify();
			TargetPin->Modify();
			SourcePin->BreakLinkTo(TargetPin);
			MoveLinkTo(SourcePin, Knots[0]->GetInputPin(), SourceSlot);
			MoveLinkTo(TargetPin, Knots.Last()->GetOutputPin(), TargetSlot);
			OutKnots.Append(Knots);
			return true;
		}
		RemoveKnots(Graph, Knots);
		// A single-link pin (exec output, data input) drops its old wire when it is linked to the first knot;
		// put the wire back so that a refused chain never loses it.
		if (!SourcePin->LinkedTo.Contains(TargetPin))
		{
			SourcePin->Modify();
			TargetPin->Modify();
			SourcePin->MakeLinkTo(TargetPin);
		}
		return false;
	}

	// Knots go into Blueprint and animation graphs only: a material graph's schema has no knot node.
	bool AcceptsKnots(const UEdGraph* Graph)
	{
		if (!Graph->GetSchema())
		{
			UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: graph has no schema, skipping"));
			return false;
		}
		if (FOrvaneAILayout::SelectProfile(Graph) == EGraphLayoutProfile::MaterialData)
		{
			UE_LOG(LogOrvaneAILayout, Warning, TEXT("InsertReroutes: material graph, skipping (UK2Node_Knot not applicable)"));
			return false;
		}
		return true;
	}

	// Restores the wires through every knot of the set and removes those knots from the set and the graph.
	void DissolveKnotsOf(UEdGraph* Graph, TSet<UEdGraphNode*>& Nodes)
	{
		// Knots join and leave the graph's node list: record it so that undo restores the list.
		Graph->Modify();
		TArray<UEdGraphNode*> Knots;
		for (UEdGraphNode* Node : FOrvaneAILayout::SortNodesByName(Nodes))
		{
			if (Node->IsA(UK2Node_Knot::StaticClass())) { Knots.Add(Node); }
		}
		for (UEdGraphNode* Knot : Knots)
		{
			DissolveKnot(Graph, Graph->GetSchema(), CastChecked<UK2Node_Knot>(Knot));
			Nodes.Remove(Knot);
		}
	}

	// One knot chain per lane; the knots made.
	TArray<UK2Node_Knot*> RouteLanesThroughKnots(UEdGraph* Graph, const TArray<FWireLane>& Lanes)
	{
		TArray<UK2Node_Knot*> Knots;
		for (const FWireLane& Lane : Lanes)
		{
			if (Lane.Knots.Num() > 0 && Lane.Source && Lane.Target && LinkedNode(Lane.Source) && LinkedNode(Lane.Target))
			{
				RouteWireThroughKnots(Graph, Graph->GetSchema(), Lane, Knots);
			}
		}
		return Knots;
	}

	/**
	 * The lanes of the wires among a set of nodes as they lie: each part is solved again as a format solves it, and
	 * its lanes are moved by the distance between its first node's solved and actual place.
	 */
	TArray<FWireLane> LanesOfNodesAsTheyLie(const TSet<UEdGraphNode*>& Nodes)
	{
		TArray<FWireLane> Lanes;
		for (const TSet<UEdGraphNode*>& Part : SplitIntoParts(Nodes))
		{
			FOrvaneAILayout::FLayoutGraph LayoutGraph = FOrvaneAILayout::BuildLayoutGraph(Part);
			TArray<FOffset> AsTheyLie;
			for (const UEdGraphNode* Node : LayoutGraph.Nodes) { AsTheyLie.Add(FOffset { Node->NodePosX, Node->NodePosY }); }
			FOrvaneAILayout::AssignLayers(LayoutGraph);
			FOrvaneAILayout::OrderWithinLayers(LayoutGraph);
			TArray<FWireLane> PartLanes;
			SolveAndPlace(LayoutGraph, &PartLanes);
			const FOffset Shift { AsTheyLie[0].X - LayoutGraph.Nodes[0]->NodePosX, AsTheyLie[0].Y - LayoutGraph.Nodes[0]->NodePosY };
			for (int32 Index = 0; Index < LayoutGraph.Nodes.Num(); ++Index)
			{
				LayoutGraph.Nodes[Index]->NodePosX = ClampToInt32(AsTheyLie[Index].X);
				LayoutGraph.Nodes[Index]->NodePosY = ClampToInt32(AsTheyLie[Index].Y);
			}
			for (FWireLane& Lane : PartLanes)
			{
				for (FKnotPlace& Knot : Lane.Knots)
				{
					Knot.X += Shift.X;
					Knot.CentreY += Shift.Y;
				}
			}
			Lanes.Append(MoveTemp(PartLanes));
		}
		return Lanes;
	}
}

void FOrvaneAILayout::InsertReroutes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
{
	if (!Graph || Nodes.Num() == 0 || !AcceptsKnots(Graph))
	{
		return;
	}
	TSet<UEdGraphNode*> WorkingSet;
	for (UEdGraphNode* Node : Nodes)
	{
		if (Node && Node->GetGraph() == Graph) { WorkingSet.Add(Node); }
	}
	DissolveKnotsOf(Graph, WorkingSet);
	if (WorkingSet.Num() > 0)
	{
		RouteLanesThroughKnots(Graph, LanesOfNodesAsTheyLie(WorkingSet));
	}
}

// -------------------------------------------------------------------------------------------------
// Format Graph: parts, comment frames and knots together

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

