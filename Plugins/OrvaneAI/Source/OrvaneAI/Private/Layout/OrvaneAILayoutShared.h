// The helpers, constants and wire lanes that the steps of the editor layout share (private to Layout/).
#pragma once

#include "CoreMinimal.h"
#include "Algo/BinarySearch.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Layout/OrvaneAILayout.h"

class UEdGraphNode_Comment;
class UEdGraphSchema;
class UK2Node_Knot;

namespace OrvaneAILayoutInternal
{
	// A comment's frame around its nodes: 40 units on the left, right and bottom, 60 on top for the title.
	constexpr int32 FrameSide = 40;
	constexpr int32 FrameTop = 60;
	constexpr int32 FrameBottom = 40;
	// The smallest gap the solve keeps between the frames of different comments: more than the 16 grid can take away.
	constexpr float FrameGap = 32.0f;

	constexpr int32 ColumnSpacing = 300;
	constexpr int32 UnknownNodeWidth = 220;
	constexpr int32 UnknownNodeHeight = 74;

	// Grid and int32 arithmetic
	int32 ClampToInt32(int64 Value);
	int64 SnapToGrid(int64 Value);
	int64 CeilToGrid(int64 Value);

	// A move between int32 positions, which needs 33 bits.
	struct FOffset
	{
		int64 X = 0;
		int64 Y = 0;
	};

	// Nodes, pins and classes
	void MoveNode(UEdGraphNode* Node, int64 DX, int64 DY);
	bool ClassNameContains(const UObject* Object, const TCHAR* Fragment);
	bool IsPosePinType(const FEdGraphPinType& PinType);
	bool IsExecPin(const UEdGraphPin* Pin);
	UEdGraphNode* LinkedNode(const UEdGraphPin* LinkedPin);

	// Rectangles and boxes
	bool RectsOverlap(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B);
	bool Holds(const FOrvaneAILayout::FRect& Outer, const FOrvaneAILayout::FRect& Inner);
	bool RectContainsPoint(const FOrvaneAILayout::FRect& Rect, int64 X, int64 Y);
	FOrvaneAILayout::FRect CommentRect(const UEdGraphNode* Comment);
	void NodeCentre(const UEdGraphNode* Node, int64& OutX, int64& OutY);
	FOrvaneAILayout::FRect Union(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B);
	const FOrvaneAILayout::FRect EmptyBox { MAX_int64, MAX_int64, MIN_int64, MIN_int64 };
	FOrvaneAILayout::FRect FrameOf(const FOrvaneAILayout::FRect& Box);
	FOrvaneAILayout::FRect Shifted(const FOrvaneAILayout::FRect& Rect, int64 DY);
	int64 DropBelowObstacles(const FOrvaneAILayout::FRect& Box, const TArray<FOrvaneAILayout::FRect>& Obstacles);
	FOrvaneAILayout::FRect BoundingBox(const TArray<UEdGraphNode*>& Nodes, int64 OffsetX, int64 OffsetY);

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

	// Comment boxes and their members
	bool AdoptTouchedNodes(TArray<UEdGraphNode*>& Members, const FBoxIndex& Candidates);
	void SetCommentBounds(UEdGraphNode* Comment, const FOrvaneAILayout::FRect& Rect);
	void SetCommentMembers(UEdGraphNode_Comment* Comment, const TArray<UEdGraphNode*>& Members);

	struct FCommentMembers
	{
		UEdGraphNode_Comment* Comment = nullptr;
		TArray<UEdGraphNode*> Members;
	};

	TArray<FCommentMembers> CollectCommentMembers(const UEdGraph* Graph);

	// Where a knot goes: the left edge of the column a wire crosses, and the middle of the wire's lane there.
	struct FKnotPlace
	{
		int64 X = 0;
		int64 CentreY = 0;
	};

	FOrvaneAILayout::FRect KnotRect(const FKnotPlace& Place);

	// A wire that crosses columns, with the place the layout left for it in every column it crosses.
	struct FWireLane
	{
		int32 Edge = 0; // the solver's edge, named in warnings
		UEdGraphPin* Source = nullptr;
		UEdGraphPin* Target = nullptr;
		TArray<FKnotPlace> Knots;
	};

	TArray<TSet<UEdGraphNode*>> SplitIntoParts(const TSet<UEdGraphNode*>& Scope);

	// The steps that Format Graph runs together: the solve (OrvaneAILayoutCoordinates.cpp), event groups
	// (OrvaneAILayoutGroups.cpp) and knots (OrvaneAILayoutKnots.cpp).

	// The layered solve of a layout graph (layers and orders assigned) and the node positions it gives, columns
	// widened for wide nodes; with OutLanes, also the knot places of every wire that crosses columns.
	void SolveAndPlace(FOrvaneAILayout::FLayoutGraph& LayoutGraph, TArray<FWireLane>* OutLanes);

	TArray<FCommentMembers> CreateEventGroups(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing);

	void DissolveKnot(UEdGraph* Graph, const UEdGraphSchema* Schema, UK2Node_Knot* Knot);
	bool AcceptsKnots(const UEdGraph* Graph);
	void DissolveKnotsOf(UEdGraph* Graph, TSet<UEdGraphNode*>& Nodes);
	TArray<UK2Node_Knot*> RouteLanesThroughKnots(UEdGraph* Graph, const TArray<FWireLane>& Lanes);
}
