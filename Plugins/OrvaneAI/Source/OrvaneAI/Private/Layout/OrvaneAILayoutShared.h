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
	void SetCommentBounds(UEdGraphNode* Comment, const FOrvaneAILayout::FRect& Rect);
	void SetCommentMembers(UEdGraphNode_Comment* Comment, const TArray<UEdGraphNode*>& Members);

	// A comment box and the nodes it frames; for an event group not made yet, no box and the chain start it is named after.
	struct FCommentMembers
	{
		UEdGraphNode_Comment* Comment = nullptr;
		TArray<UEdGraphNode*> Members;
		UEdGraphNode* Root = nullptr;
	};

	struct FSpareKnots;
	// Parked knots (see FSpareKnots) are passed over.
	TArray<FCommentMembers> CollectCommentMembers(const UEdGraph* Graph, const FSpareKnots* Spares = nullptr);

	// Where a knot goes: the left edge of the column a wire crosses, and the middle of the wire's lane there.
	struct FKnotPlace
	{
		int64 X = 0;
		int64 CentreY = 0;
	};

	FOrvaneAILayout::FRect KnotRect(const FKnotPlace& Place);

	/**
	 * A wire that crosses columns: with the place the layout left for it in every column it crosses, or, for a long
	 * wire, the four turns of its way round the rows it crosses (out of its source column into a lane above or below
	 * them, along the lane, down or up before its target). The first three turns of long wires from one pin, and the
	 * last of long wires into one pin, are shared knots.
	 */
	struct FWireLane
	{
		int32 Edge = 0; // the solver's edge, named in warnings
		UEdGraphPin* Source = nullptr;
		UEdGraphPin* Target = nullptr;
		TArray<FKnotPlace> Knots;
		bool bLong = false;
		// Its first knot turns level beside its source: shared by the wires of that pin that turn there.
		bool bTurnsAtSource = false;
	};

	// Wires whose ends lie more than this many columns apart (so they cross 8 columns or more) get no place in the
	// columns they cross: the solve would grow with wires times columns. They go round the rows in lanes instead.
	constexpr int32 MaxLaneColumns = 8;

	// The room a file of turn knots takes in a gap between columns: a knot and a third of one on either side.
	constexpr int32 TurnFileWidth = 24;

	// A long wire as the solve left it: straight from its source column to its target column.
	struct FLongWire
	{
		int32 Edge = 0;
		UEdGraphPin* Source = nullptr;
		UEdGraphPin* Target = nullptr;
		int32 FromColumn = 0;
		int32 ToColumn = 0;
	};

	// The columns of a solved part: each one's left edge and the right edge of its widest node.
	struct FColumnSpans
	{
		TArray<int64> Left;
		TArray<int64> Right;
	};

	// What SolveAndPlace leaves for the knots besides the node positions.
	struct FSolvedWires
	{
		TArray<FWireLane> Lanes;
		TArray<FLongWire> LongWires;
		FColumnSpans Columns;
	};

	TArray<TSet<UEdGraphNode*>> SplitIntoParts(const TSet<UEdGraphNode*>& Scope);

	// The steps that Format Graph runs together: the solve (OrvaneAILayoutCoordinates.cpp), event groups
	// (OrvaneAILayoutGroups.cpp) and knots (OrvaneAILayoutKnots.cpp).

	// The layered solve of a layout graph (layers and orders assigned) and the node positions it gives, columns
	// widened for wide nodes; with OutWires, also the knot places of every wire that crosses columns in the lanes of
	// the solve, the long wires, and the columns, whose gaps are widened where long wires turn.
	void SolveAndPlace(FOrvaneAILayout::FLayoutGraph& LayoutGraph, FSolvedWires* OutWires);

	// The ways of wires round nodes, from the nodes and lane knots where they lie now (OrvaneAILayoutLongWires.cpp):
	// level turns of lane wires beside nodes, and the lanes of long wires, appended to Wires.Lanes.
	void RouteLongWires(const FOrvaneAILayout::FLayoutGraph& LayoutGraph, FSolvedWires& Wires);

	TArray<FCommentMembers> CreateEventGroups(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing);
	TArray<FCommentMembers> DecideEventGroups(const TSet<UEdGraphNode*>& Nodes, const TArray<FCommentMembers>& Existing);
	// Gives each group its comment box, placed at Frames[group].
	void CreateGroupComments(UEdGraph* Graph, TArray<FCommentMembers>& Groups, const TArray<FOrvaneAILayout::FRect>& Frames);

	/**
	 * Knots a format took out of the graph, in name order, for the knots it then makes: a knot taken back keeps its
	 * object, name and pins, so that formatting an unchanged graph again gives it the very knots it had.
	 *
	 * An unlinked spare stays in the graph's node list (Parked) until SettleNodeList: taking it out and listing it
	 * again would each search the whole list, for every knot of every format. Until then the steps of a format pass
	 * parked knots over wherever they read the graph's nodes.
	 */
	struct FSpareKnots
	{
		TArray<UK2Node_Knot*> Knots;
		int32 Next = 0;
		TSet<const UEdGraphNode*> Parked;
		// Parked spares taken back and new knots, in the order they were made: the order they join the list in.
		TArray<UK2Node_Knot*> Joining;

		bool IsParked(const UEdGraphNode* Node) const { return Parked.Num() > 0 && Parked.Contains(Node); }
	};

	bool AcceptsKnots(const UEdGraph* Graph);
	// The knots dissolved, in name order; those left unlinked stay parked in the graph's node list.
	FSpareKnots DissolveKnotsOf(UEdGraph* Graph, TSet<UEdGraphNode*>& Nodes);
	TArray<UK2Node_Knot*> RouteLanesThroughKnots(UEdGraph* Graph, const TArray<FWireLane>& Lanes, FSpareKnots& Spares);
	/**
	 * Lists the graph's nodes as if every parked knot had left the list when it was dissolved and every knot made
	 * since had joined it: the spares not taken back leave the graph, and the knots made follow the other nodes in
	 * the order they were made. Nothing is parked afterwards.
	 */
	void SettleNodeList(UEdGraph* Graph, FSpareKnots& Spares);
}
