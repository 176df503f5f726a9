// Layered layout of directed graphs of rectangular boxes whose wires attach at pin heights.
//
// Ranks are columns running left to right (X = RankSpacing * rank); within a rank boxes are stacked top to
// bottom in their order, and Y is chosen so that as many wires as possible run straight while neighbouring
// boxes of a rank keep NodeSpacing between their facing edges. One object serves one solve: build it, add
// vertices, edges and seeds, call Solve once, read positions and edge chains, destroy it.
//
// The library is pure computation: no threads, no locks, no files, no logging.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Array.h"
#include "Containers/Set.h"
#include "Math/Vector2D.h"

#ifndef ORVANELAYOUTCORE_API
#define ORVANELAYOUTCORE_API __attribute__((visibility("default")))
#endif

struct FLayeredConfig
{
	// X distance between neighbouring ranks. A value that is not finite counts as the default.
	float RankSpacing = 300.0f;
	// Smallest empty gap in Y between two neighbouring boxes of one rank. A value that is not finite counts as
	// the default, a negative one as 0, so that boxes of one rank can never be asked to overlap.
	float NodeSpacing = 80.0f;
	// Size of every dummy vertex; a value not greater than 0 (or not finite) is replaced by 1.
	float DummyWidth = 1.0f;
	float DummyHeight = 1.0f;
	// false: Y from one alignment pass; true: from four passes combined by their middle values.
	bool bFourDirectionBK = false;
	// false: a segment that crosses an inner segment of a long edge (between two dummies) is never aligned, so
	// long edges stay straight; true: a segment that crosses a preferred one is never aligned instead, so
	// preferred wires stay straight wherever long edges cross them.
	bool bPreferredOverLongEdges = false;
	// Layer sweeps that reduce wire crossings after the seeded orders, counted at the wires' ports, each followed
	// by swaps of neighbouring boxes; the order with the fewest crossings seen is kept. 0 keeps the seeded orders.
	int32 CrossingSweeps = 0;
	// true: after the alignment, single boxes move up or down within their rank (level with the other end of one
	// of their wires, or next to the box in the way) wherever the wires, drawn as straight lines from port to port,
	// then cross less, a bent preferred wire counting as two crossings.
	bool bMoveBoxesByDrawnWires = false;
	// Edges whose ends lie more ranks apart than this get no dummy vertices and so no chain: they take no part in the
	// orders and coordinates, and the caller draws them straight. 0 (or less) gives every long edge its chain. A
	// graph whose wires each cross hundreds of ranks would otherwise cost time and memory in their product.
	int32 MaxChainSpan = 0;
	// The smallest gap between the margins of two neighbouring boxes of one rank that are in different groups
	// (SetGroup). A value that is not finite or is negative counts as 0.
	float GroupSpacing = 0.0f;
};

class ORVANELAYOUTCORE_API FLayeredLayout
{
public:
	struct FCoreVertex
	{
		float Width = 1.0f;
		float Height = 1.0f;
		int32 Rank = 0;
		int32 Order = 0;
		bool bDummy = false;
		bool bHasSeedRank = false;
		bool bHasSeedOrder = false;
		float X = 0.0f;
		float Y = 0.0f;
	};

	struct FCoreEdge
	{
		int32 From = 0;
		int32 To = 0;
		// Measured down from the top of the box; a negative value (or one that is not finite) means the middle.
		float PortFromY = -1.0f;
		float PortToY = -1.0f;
		bool bPriority = false;
	};

	// One neighbour of a vertex in an adjacent rank. The wire runs straight when the owner's centre lies Delta
	// below the neighbour's centre.
	struct FNbr
	{
		int32 Vertex = 0;
		float Delta = 0.0f;
		bool bPriority = false;
	};

	FLayeredLayout(const FLayeredConfig& InConfig = FLayeredConfig());
	~FLayeredLayout();

	// Returns the new vertex's index. A size that is not a positive finite number becomes 1.
	int32 AddVertex(float Width, float Height);
	// Ignored (silently) when an end is out of range or both ends are equal; parallel edges are allowed.
	void AddEdge(int32 From, int32 To, float PortFromY, float PortToY, bool bPriority);
	void SetSeedRank(int32 Vertex, int32 Rank);
	void SetSeedOrder(int32 Vertex, int32 Order);
	// Puts a vertex into a group and gives its box margins above and below (room for a frame drawn around the
	// group's boxes). The boxes of a group stay together in each rank, and the moves by drawn wires never carry a box
	// past a box or dummy of another group. Two neighbouring boxes of one rank keep NodeSpacing between them; a box of a group also keeps
	// GroupSpacing between its margins and those of a box of another group or of a dummy. Every vertex, dummies
	// included, starts in no group (-1) without margins. An index out of range is ignored; a margin that is
	// negative or not finite counts as 0.
	void SetGroup(int32 Vertex, int32 Group, float MarginAbove, float MarginBelow);
	// Puts a vertex's group into a cluster (groups nested in one outer frame): the boxes of a cluster stay together
	// in each rank too, its groups together inside it. Without a cluster a group is its own.
	void SetCluster(int32 Vertex, int32 Cluster);
	// The smallest empty gap between the bottom of Upper's box and the top of Lower's box when Upper lies just
	// above Lower in one rank.
	float MinimumGap(int32 Upper, int32 Lower) const;

	// Ranks, dummy vertices, orders and coordinates. A layout is solved once; a second call does nothing.
	void Solve();

	// Top-left corner; the zero vector for an index out of range (dummies are in range after Solve).
	FVector2D GetPosition(int32 Vertex) const;
	// Dummy vertices on an input edge from its From side to its To side; an index out of range (and any index
	// before Solve) reads a shared empty array.
	const TArray<int32>& GetEdgeChain(int32 InputEdge) const;

	// The solve phases, in the order Solve runs them.
	void AssignRanks();
	void InsertDummies();
	void AssignOrders();
	// Only with CrossingSweeps above 0: reorders the ranks to fewer wire crossings.
	void ReduceCrossings();
	// Only where vertices are in groups: the boxes of each group in each rank come together, as one block in the
	// place of their mean order, so that the frame drawn round a group never has a box of another group inside it.
	// Blocks follow one another in the same order in every rank.
	void GatherGroupsInRanks();
	TArray<TArray<int32>> BuildRankOrders() const;
	void AssignX();
	void AssignYBrandesKopf(const TArray<TArray<int32>>& RankOrders);
	void AssignYBrandesKopf4Dir(const TArray<TArray<int32>>& RankOrders);

	void ComputeBKAdjacency(const TArray<TArray<int32>>& RankOrders, TArray<int32>& PosInRank,
		TArray<TArray<FNbr>>& PrevNbrs, TArray<TArray<FNbr>>& NextNbrs, TSet<int64>& Conflicts) const;
	// Centre Y of every vertex for one alignment direction.
	TArray<float> RunBKPass(const TArray<TArray<int32>>& RankOrders, const TArray<TArray<FNbr>>& PrevNbrs,
		const TArray<TArray<FNbr>>& NextNbrs, const TSet<int64>& Conflicts, bool bRankAscending,
		bool bOrderReversed) const;

	float PortFromYOf(const FCoreEdge& Edge) const;
	float PortToYOf(const FCoreEdge& Edge) const;

	FLayeredConfig Config;
	TArray<FCoreVertex> Vertices;
	TArray<FCoreEdge> Edges;
	TArray<TArray<int32>> EdgeChains;
	int32 NumInputEdges = 0;
	int32 NumRanks = 0;
	bool bHasSeededRanks = false;

private:
	struct FVertexGroup
	{
		int32 Group = -1;
		float MarginAbove = 0.0f;
		float MarginBelow = 0.0f;
	};

	// The moves of bMoveBoxesByDrawnWires.
	void MoveBoxesToFewerCrossings();
	// The boxes of each group close up in each rank, towards the group's middle box there.
	void CompactGroups();
	// A frame is one rectangle over every rank from its group's first box to its last: the other boxes of those
	// ranks move down out of that band (pushing what lies below them), first for the groups nested in a cluster,
	// then for each cluster.
	void ClearGroupBands();
	// One level of ClearGroupBands: the bands of the groups nested in clusters, or those of the clusters.
	void ClearBands(bool bByCluster);
	// The key of the block a vertex belongs to in a rank: -1 for none, else 2 * cluster + 1 or 2 * group.
	int64 BlockKeyOf(int32 Vertex) const;
	// The outer frame of every block: the group of each cluster with the most boxes, and each group in none.
	TSet<int32> OuterGroupsOfBlocks() const;
	// Rank orders, X and Y from the vertices' orders, the moves of bMoveBoxesByDrawnWires only with bWithMoves.
	void PlaceBoxes(bool bWithMoves);
	// Y by the alignment; whether it is the one-pass alignment the moves start from.
	bool AlignY(const TArray<TArray<int32>>& RankOrders);
	// What the moves minimise over the whole layout: crossings of the caller's wires drawn straight, plus bent
	// preferred wires.
	int64 DrawnWireCost() const;
	const FVertexGroup& GroupOf(int32 Vertex) const;

	bool bSolved = false;
	// The caller's edges, kept through the solve when boxes move by the drawn wires.
	TArray<FCoreEdge> InputWires;
	// Indexed by vertex; vertices past its end are in no group.
	TArray<FVertexGroup> Groups;
	// Indexed by vertex: the cluster of its group, -1 for none (the group stands alone).
	TArray<int32> Clusters;
	// Where the crossing sweeps ran from two starts: the best order of the start that did not win.
	TArray<int32> OtherStartOrders;
};
