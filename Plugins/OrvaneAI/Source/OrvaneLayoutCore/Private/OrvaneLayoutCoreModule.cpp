// Module registration and the layered layout's entry: input, the solve that runs the phases, output.
//
// Pipeline (Solve): ranks -> dummy vertices on long edges -> orders within ranks (crossing sweeps; on parts small
// enough also from the first order reversed, the start whose aligned drawing has fewer crossings kept) -> X from
// the rank -> Y by Brandes-Koepf alignment and compaction (one pass, or four combined), then, with
// bMoveBoxesByDrawnWires, single boxes moved to fewer crossings of the wires drawn straight -> groups' boxes closed
// up in each rank, and the bands their frames span cleared of other boxes -> move everything so the topmost box edge
// lies at Y = 0.
//
// The phases live in a file each: ranks (LayeredLayoutRanks.cpp), dummy vertices (LayeredLayoutDummyChains.cpp),
// orders and crossing counts (LayeredLayoutOrdering.cpp), coordinates (LayeredLayoutCoordinates.cpp) and the
// moves by drawn wires (LayeredLayoutDrawnWireMoves.cpp).

#include "LayeredLayoutInternal.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, OrvaneLayoutCore)

namespace
{
	const TArray<int32>& SharedEmptyChain()
	{
		static const TArray<int32> Empty;
		return Empty;
	}
}

// -------------------------------------------------------------------------------------------------------
// Construction and input

FLayeredLayout::FLayeredLayout(const FLayeredConfig& InConfig)
	: Config(InConfig)
{
}

FLayeredLayout::~FLayeredLayout() = default;

int32 FLayeredLayout::AddVertex(float Width, float Height)
{
	FCoreVertex Vertex;
	Vertex.Width = SanitizeSize(Width);
	Vertex.Height = SanitizeSize(Height);
	return Vertices.Add(Vertex);
}

void FLayeredLayout::AddEdge(int32 From, int32 To, float PortFromY, float PortToY, bool bPriority)
{
	if (!IsValidVertex(From, Vertices.Num()) || !IsValidVertex(To, Vertices.Num()) || From == To)
	{
		return;
	}
	FCoreEdge Edge;
	Edge.From = From;
	Edge.To = To;
	Edge.PortFromY = PortFromY;
	Edge.PortToY = PortToY;
	Edge.bPriority = bPriority;
	Edges.Add(Edge);
}

void FLayeredLayout::SetSeedRank(int32 Vertex, int32 Rank)
{
	if (!IsValidVertex(Vertex, Vertices.Num()))
	{
		return;
	}
	Vertices[Vertex].Rank = Rank;
	Vertices[Vertex].bHasSeedRank = true;
	bHasSeededRanks = true;
}

void FLayeredLayout::SetSeedOrder(int32 Vertex, int32 Order)
{
	if (!IsValidVertex(Vertex, Vertices.Num()))
	{
		return;
	}
	Vertices[Vertex].Order = Order;
	Vertices[Vertex].bHasSeedOrder = true;
}

void FLayeredLayout::SetGroup(int32 Vertex, int32 Group, float MarginAbove, float MarginBelow)
{
	if (!IsValidVertex(Vertex, Vertices.Num()))
	{
		return;
	}
	if (Groups.Num() <= Vertex)
	{
		Groups.SetNum(Vertex + 1);
	}
	Groups[Vertex] = FVertexGroup{Group, NonNegative(MarginAbove), NonNegative(MarginBelow)};
}

void FLayeredLayout::SetCluster(int32 Vertex, int32 Cluster)
{
	if (!IsValidVertex(Vertex, Vertices.Num()))
	{
		return;
	}
	while (Clusters.Num() <= Vertex)
	{
		Clusters.Add(-1);
	}
	Clusters[Vertex] = Cluster;
}

const FLayeredLayout::FVertexGroup& FLayeredLayout::GroupOf(int32 Vertex) const
{
	static const FVertexGroup NoGroup;
	return Vertex >= 0 && Vertex < Groups.Num() ? Groups[Vertex] : NoGroup;
}

float FLayeredLayout::MinimumGap(int32 Upper, int32 Lower) const
{
	const float NodeSpacing = EffectiveNodeSpacing(Config);
	const FVertexGroup& Above = GroupOf(Upper);
	const FVertexGroup& Below = GroupOf(Lower);
	// A caller's box in no group needs no room from a frame beside it; lanes of long edges do.
	auto IsFreeBox = [this](int32 Vertex, const FVertexGroup& Group) {
		return Group.Group < 0 && IsValidVertex(Vertex, Vertices.Num()) && !Vertices[Vertex].bDummy;
	};
	if (Above.Group == Below.Group || IsFreeBox(Upper, Above) || IsFreeBox(Lower, Below))
	{
		return NodeSpacing;
	}
	return FMath::Max(NodeSpacing, Above.MarginBelow + Below.MarginAbove + NonNegative(Config.GroupSpacing));
}

// -------------------------------------------------------------------------------------------------------
// Solve and output

void FLayeredLayout::Solve()
{
	if (Vertices.Num() == 0 || bSolved)
	{
		return;
	}
	bSolved = true;

	NumInputEdges = Edges.Num();
	EdgeChains.SetNum(NumInputEdges);
	for (TArray<int32>& Chain : EdgeChains)
	{
		Chain.Reset();
	}

	AssignRanks();
	if (Config.bMoveBoxesByDrawnWires)
	{
		InputWires = Edges;
	}
	InsertDummies();
	AssignOrders();
	ReduceCrossings();
	GatherGroupsInRanks();
	// The sweeps count crossings between neighbouring ranks, at the ports; drawn straight, the order of the other
	// start can come out with fewer. The order whose alignment is drawn with fewer is moved and kept.
	if (Config.bMoveBoxesByDrawnWires && OtherStartOrders.Num() == Vertices.Num())
	{
		// As PlaceBoxes, in two steps: each start's alignment is kept as it came out, before the groups close up,
		// so that the winner is moved from there without being aligned again (every vertex has its rank by now, so
		// the alignment sets every Y from the orders alone).
		auto AlignBoxes = [this]()
		{
			const FRankOrders RankOrders = BuildRankOrders();
			AssignX();
			return AlignY(RankOrders);
		};
		auto CloseUpGroups = [this]()
		{
			CompactGroups();
			ClearGroupBands();
		};
		const bool bSweptOnePass = AlignBoxes();
		const TArray<FCoreVertex> SweptAligned = Vertices;
		CloseUpGroups();
		const int64 SweptCost = DrawnWireCost();
		for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
		{
			Vertices[Vertex].Order = OtherStartOrders[Vertex];
		}
		GatherGroupsInRanks();
		const bool bOtherOnePass = AlignBoxes();
		const TArray<FCoreVertex> OtherAligned = Vertices;
		CloseUpGroups();
		const bool bSweptWins = DrawnWireCost() >= SweptCost;
		Vertices = bSweptWins ? SweptAligned : OtherAligned;
		if (bSweptWins ? bSweptOnePass : bOtherOnePass)
		{
			MoveBoxesToFewerCrossings();
		}
		CloseUpGroups();
	}
	else
	{
		PlaceBoxes(Config.bMoveBoxesByDrawnWires);
	}

	float MinY = LargestFloat;
	for (FCoreVertex& Vertex : Vertices)
	{
		if (!IsFinite(Vertex.Y))
		{
			Vertex.Y = 0.0f;
		}
		MinY = FMath::Min(MinY, Vertex.Y);
	}
	if (IsFinite(MinY) && MinY != 0.0f)
	{
		for (FCoreVertex& Vertex : Vertices)
		{
			Vertex.Y -= MinY;
		}
	}
}

void FLayeredLayout::PlaceBoxes(bool bWithMoves)
{
	const FRankOrders RankOrders = BuildRankOrders();
	AssignX();
	if (AlignY(RankOrders) && bWithMoves)
	{
		MoveBoxesToFewerCrossings();
	}
	CompactGroups();
	ClearGroupBands();
}

void FLayeredLayout::CompactGroups()
{
	if (Groups.Num() == 0)
	{
		return;
	}
	// In each rank a group's boxes stand together in the order (GatherGroupsInRanks): nothing lies between two of
	// them, so each may close up on its neighbour towards the middle one of the group there, and the frame drawn
	// round the group holds no more than its boxes need.
	for (const TArray<int32>& Rank : BuildRankOrders())
	{
		for (int32 First = 0; First < Rank.Num();)
		{
			const int32 Group = GroupOf(Rank[First]).Group;
			int32 End = First + 1;
			while (End < Rank.Num() && Group >= 0 && GroupOf(Rank[End]).Group == Group)
			{
				++End;
			}
			const int32 Middle = (First + End - 1) / 2;
			for (int32 Index = Middle + 1; Index < End; ++Index)
			{
				const FCoreVertex& Above = Vertices[Rank[Index - 1]];
				FCoreVertex& Vertex = Vertices[Rank[Index]];
				Vertex.Y = FMath::Min(Vertex.Y, Above.Y + Above.Height + MinimumGap(Rank[Index - 1], Rank[Index]));
			}
			for (int32 Index = Middle - 1; Index >= First; --Index)
			{
				const FCoreVertex& Below = Vertices[Rank[Index + 1]];
				FCoreVertex& Vertex = Vertices[Rank[Index]];
				Vertex.Y = FMath::Max(Vertex.Y, Below.Y - MinimumGap(Rank[Index], Rank[Index + 1]) - Vertex.Height);
			}
			First = End;
		}
	}
}

FVector2D FLayeredLayout::GetPosition(int32 Vertex) const
{
	if (!IsValidVertex(Vertex, Vertices.Num()))
	{
		return FVector2D::ZeroVector;
	}
	return FVector2D((double)Vertices[Vertex].X, (double)Vertices[Vertex].Y);
}

const TArray<int32>& FLayeredLayout::GetEdgeChain(int32 InputEdge) const
{
	if (InputEdge < 0 || InputEdge >= NumInputEdges || InputEdge >= EdgeChains.Num())
	{
		return SharedEmptyChain();
	}
	return EdgeChains[InputEdge];
}
