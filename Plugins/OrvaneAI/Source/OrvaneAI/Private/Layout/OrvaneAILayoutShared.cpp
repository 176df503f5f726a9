// The helpers the steps of the editor layout share: grid arithmetic, boxes, comment members, connected parts.
#include "Layout/OrvaneAILayoutShared.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphNode_Comment.h"
#include "EdGraphSchema_K2.h"
#include "Misc/CString.h"

#include "AnimationGraphSchema.h"

DEFINE_LOG_CATEGORY(LogOrvaneAILayout);

namespace
{
	// Vertical distance a part keeps below what it was pushed past.
	constexpr int32 DropClearance = 80;
	constexpr int32 GridStep = 16;
}

namespace OrvaneAILayoutInternal
{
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

	void MoveNode(UEdGraphNode* Node, int64 DX, int64 DY)
	{
		Node->NodePosX = ClampToInt32(Node->NodePosX + DX);
		Node->NodePosY = ClampToInt32(Node->NodePosY + DY);
	}

	bool ClassNameContains(const UObject* Object, const TCHAR* Fragment)
	{
		return Object && Object->GetClass() && Object->GetClass()->GetName().Contains(Fragment, ESearchCase::IgnoreCase);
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

	FOrvaneAILayout::FRect Union(const FOrvaneAILayout::FRect& A, const FOrvaneAILayout::FRect& B)
	{
		return { FMath::Min(A.Left, B.Left), FMath::Min(A.Top, B.Top), FMath::Max(A.Right, B.Right), FMath::Max(A.Bottom, B.Bottom) };
	}

	// The frame drawn around a box of nodes.
	FOrvaneAILayout::FRect FrameOf(const FOrvaneAILayout::FRect& Box)
	{
		return { Box.Left - FrameSide, Box.Top - FrameTop, Box.Right + FrameSide, Box.Bottom + FrameBottom };
	}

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

	// A knot is 16 by 16, centred on its lane and on the grid. A lane halfway between two grid heights takes the lower
	// one wherever it lies (never away from zero): a part moved by a multiple of 16 keeps its knots where they were on it.
	FOrvaneAILayout::FRect KnotRect(const FKnotPlace& Place)
	{
		const int64 Top = CeilToGrid(Place.CentreY - 8 - 7);
		return { Place.X, Top, Place.X + 16, Top + 16 };
	}

	// Which nodes every comment box of the graph encloses, taken before the layout moves anything.
	TArray<FCommentMembers> CollectCommentMembers(const UEdGraph* Graph, const FSpareKnots* Spares)
	{
		TArray<UEdGraphNode_Comment*> Comments;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (UEdGraphNode_Comment* Comment = Cast<UEdGraphNode_Comment>(Node)) { Comments.Add(Comment); }
		}
		if (Comments.Num() == 0)
		{
			return {};
		}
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
			if (!Node || FOrvaneAILayout::IsCommentNode(Node) || (Spares && Spares->IsParked(Node))) { continue; }
			FCentre& Centre = Centres.AddDefaulted_GetRef();
			NodeCentre(Node, Centre.X, Centre.Y);
			Centre.GraphIndex = Index;
		}
		Centres.Sort([](const FCentre& A, const FCentre& B) { return A.X < B.X; });
		TArray<int64> CentreX;
		for (const FCentre& Centre : Centres) { CentreX.Add(Centre.X); }

		TArray<FCommentMembers> Result;
		for (UEdGraphNode_Comment* Comment : Comments)
		{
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

	// Connected parts ordered by their alphabetically first node, so the same graph always gets the same layout (the
	// order of a part's nodes in its set does not matter: a layout sorts them by name).
	TArray<TSet<UEdGraphNode*>> SplitIntoParts(const TSet<UEdGraphNode*>& Scope)
	{
		struct FPart
		{
			FString FirstName;
			TSet<UEdGraphNode*> Nodes;
		};
		// Each part's first name, found in one pass over its nodes: the scope is never sorted whole.
		TArray<FPart> Found;
		TSet<UEdGraphNode*> Assigned;
		for (UEdGraphNode* Node : Scope)
		{
			if (!Node || Assigned.Contains(Node)) { continue; }
			FPart& Part = Found.AddDefaulted_GetRef();
			for (UEdGraphNode* Member : FOrvaneAILayout::ExpandToSubgraph(TSet<UEdGraphNode*> { Node }))
			{
				if (!Scope.Contains(Member)) { continue; }
				FString Name = Member->GetName();
				if (Part.Nodes.Num() == 0 || FCString::Stricmp(*Name, *Part.FirstName) < 0) { Part.FirstName = MoveTemp(Name); }
				Part.Nodes.Add(Member);
			}
			Assigned.Append(Part.Nodes);
		}
		Found.Sort([](const FPart& A, const FPart& B) { return FCString::Stricmp(*A.FirstName, *B.FirstName) < 0; });
		TArray<TSet<UEdGraphNode*>> Parts;
		Parts.Reserve(Found.Num());
		for (FPart& Part : Found) { Parts.Add(MoveTemp(Part.Nodes)); }
		return Parts;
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
}
