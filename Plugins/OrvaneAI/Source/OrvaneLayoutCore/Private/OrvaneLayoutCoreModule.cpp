// Module registration and the whole layered layout solver.
//
// Pipeline (Solve): ranks -> dummy vertices on long edges -> orders within ranks (crossing sweeps; on parts small
// enough also from the first order reversed, the start whose aligned drawing has fewer crossings kept) -> X from
// the rank -> Y by Brandes-Koepf alignment and compaction (one pass, or four combined), then, with
// bMoveBoxesByDrawnWires, single boxes moved to fewer crossings of the wires drawn straight -> move everything so
// the topmost box edge lies at Y = 0.
//
// Two known weaknesses of the published compaction are closed here, because both let boxes of one rank
// overlap:
//  - A class (the blocks hanging from one sink) is shifted relative to a neighbouring class, but that
//    neighbour may itself be shifted. The shifts are therefore resolved class by class in dependency order,
//    each one on top of the final shift of the class it rests against.
//  - Classes may also rest against each other in a cycle, for which no order of shifts is right, and long
//    chains of opposite shifts lose a little to float rounding. After the shifts a single sweep over the blocks
//    in placement order therefore pushes down any block that still comes too close to the box above it. Blocks
//    move as a whole, so aligned wires stay straight; the sweep changes nothing when the compaction was sound.
// Block placement, depth-first search and class resolution use explicit stacks: their depth grows with the
// graph and must not depend on the caller's thread stack.

#include "LayeredLayout.h"

#include "Algo/BinarySearch.h"

#include "Modules/ModuleManager.h"

#include <cmath>

IMPLEMENT_MODULE(FDefaultModuleImpl, OrvaneLayoutCore)

// A hot vector loop compiled twice on x86-64, for processors with and without AVX2, the one to run chosen at load.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE __attribute__((target_clones("avx2", "default")))
#else
#define LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE
#endif

namespace
{
	using FCoreVertex = FLayeredLayout::FCoreVertex;
	using FCoreEdge = FLayeredLayout::FCoreEdge;
	using FNbr = FLayeredLayout::FNbr;
	using FRankOrders = TArray<TArray<int32>>;

	// The largest finite float: the "not set" value of class shifts and block coordinates.
	constexpr float LargestFloat = 3.4028235e38f;

	// Seeds that leave more empty ranks than this between them are numbered densely instead: every empty rank
	// costs memory in every later phase and a dummy vertex on every wire that crosses it.
	constexpr int64 MaxEmptySeededRanks = 4096;

	constexpr float DefaultRankSpacing = 300.0f;
	constexpr float DefaultNodeSpacing = 80.0f;

	bool IsFinite(float Value)
	{
		return std::isfinite(Value);
	}

	float SanitizeSize(float Size)
	{
		return (Size > 0.0f && IsFinite(Size)) ? Size : 1.0f;
	}

	// A port that is negative or not a finite number means the middle of the box.
	float ResolvePort(float Port, float BoxHeight)
	{
		return (Port >= 0.0f && IsFinite(Port)) ? Port : BoxHeight * 0.5f;
	}

	float EffectiveRankSpacing(const FLayeredConfig& Config)
	{
		return IsFinite(Config.RankSpacing) ? Config.RankSpacing : DefaultRankSpacing;
	}

	float EffectiveNodeSpacing(const FLayeredConfig& Config)
	{
		if (!IsFinite(Config.NodeSpacing))
		{
			return DefaultNodeSpacing;
		}
		return FMath::Max(Config.NodeSpacing, 0.0f);
	}

	float NonNegative(float Value)
	{
		return IsFinite(Value) && Value > 0.0f ? Value : 0.0f;
	}

	const TArray<int32>& SharedEmptyChain()
	{
		static const TArray<int32> Empty;
		return Empty;
	}

	bool IsValidVertex(int32 Vertex, int32 NumVertices)
	{
		return Vertex >= 0 && Vertex < NumVertices;
	}

	bool HasValidEnds(const FCoreEdge& Edge, int32 NumVertices)
	{
		return IsValidVertex(Edge.From, NumVertices) && IsValidVertex(Edge.To, NumVertices);
	}

	bool IsValidRank(int32 Rank, int32 NumRanks)
	{
		return Rank >= 0 && Rank < NumRanks;
	}

	bool AllRanksValid(const TArray<FCoreVertex>& Vertices, int32 NumRanks)
	{
		for (const FCoreVertex& Vertex : Vertices)
		{
			if (!IsValidRank(Vertex.Rank, NumRanks))
			{
				return false;
			}
		}
		return true;
	}

	// Every vertex listed exactly once, in the entry of its own rank. The coordinate phases index by these
	// lists and trust them, so anything else is refused up front.
	bool AreRankOrdersConsistent(const FLayeredLayout& Layout, const FRankOrders& RankOrders)
	{
		const int32 NumVertices = Layout.Vertices.Num();
		if (RankOrders.Num() != Layout.NumRanks)
		{
			return false;
		}
		TArray<uint8> Seen;
		Seen.SetNumZeroed(NumVertices);
		int32 NumListed = 0;
		for (int32 Rank = 0; Rank < RankOrders.Num(); ++Rank)
		{
			for (const int32 Vertex : RankOrders[Rank])
			{
				if (!IsValidVertex(Vertex, NumVertices) || Seen[Vertex] || Layout.Vertices[Vertex].Rank != Rank)
				{
					return false;
				}
				Seen[Vertex] = 1;
				++NumListed;
			}
		}
		return NumListed == NumVertices;
	}

	// Compressed adjacency: the items of node i are Items[Start[i] .. Start[i + 1] - 1], in insertion order.
	struct FBuckets
	{
		TArray<int32> Start;
		TArray<int32> Items;

		// Keys[i] is the bucket of item i, or -1 to leave it out. Items keep their index order in each bucket.
		void Build(const TArray<int32>& Keys, int32 NumBuckets)
		{
			Start.Reset();
			Start.SetNumZeroed(NumBuckets + 1);
			for (const int32 Key : Keys)
			{
				if (Key >= 0)
				{
					++Start[Key + 1];
				}
			}
			for (int32 Bucket = 0; Bucket < NumBuckets; ++Bucket)
			{
				Start[Bucket + 1] += Start[Bucket];
			}
			Items.Reset();
			Items.SetNumUninitialized(Start[NumBuckets]);
			TArray<int32> Fill;
			Fill.Reserve(NumBuckets);
			for (int32 Bucket = 0; Bucket < NumBuckets; ++Bucket)
			{
				Fill.Add(Start[Bucket]);
			}
			for (int32 Item = 0; Item < Keys.Num(); ++Item)
			{
				if (Keys[Item] >= 0)
				{
					Items[Fill[Keys[Item]]++] = Item;
				}
			}
		}

		int32 Begin(int32 Bucket) const { return Start[Bucket]; }
		int32 End(int32 Bucket) const { return Start[Bucket + 1]; }
	};

	// ---------------------------------------------------------------------------------------------------
	// Ranks

	// Seeds minus the smallest seed; unseeded vertices sit in rank 0. Edges play no part.
	void AssignSeededRanks(TArray<FCoreVertex>& Vertices, int32& OutNumRanks)
	{
		int64 MinSeed = 0;
		int64 MaxSeed = 0;
		int32 NumSeeded = 0;
		for (const FCoreVertex& Vertex : Vertices)
		{
			if (Vertex.bHasSeedRank)
			{
				MinSeed = NumSeeded == 0 ? Vertex.Rank : FMath::Min<int64>(MinSeed, Vertex.Rank);
				MaxSeed = NumSeeded == 0 ? Vertex.Rank : FMath::Max<int64>(MaxSeed, Vertex.Rank);
				++NumSeeded;
			}
		}
		if (NumSeeded == 0)
		{
			for (FCoreVertex& Vertex : Vertices)
			{
				Vertex.Rank = 0;
			}
			OutNumRanks = 1;
			return;
		}

		const int64 Span = MaxSeed - MinSeed + 1;
		TArray<int32> DistinctSeeds;
		if (Span - NumSeeded > MaxEmptySeededRanks)
		{
			DistinctSeeds.Reserve(NumSeeded);
			for (const FCoreVertex& Vertex : Vertices)
			{
				if (Vertex.bHasSeedRank)
				{
					DistinctSeeds.Add(Vertex.Rank);
				}
			}
			DistinctSeeds.Sort();
			int32 NumDistinct = 0;
			for (int32 Index = 0; Index < DistinctSeeds.Num(); ++Index)
			{
				if (Index == 0 || DistinctSeeds[Index] != DistinctSeeds[NumDistinct - 1])
				{
					DistinctSeeds[NumDistinct++] = DistinctSeeds[Index];
				}
			}
			DistinctSeeds.SetNum(NumDistinct);
			if (Span - NumDistinct <= MaxEmptySeededRanks)
			{
				DistinctSeeds.Reset();
			}
		}

		if (DistinctSeeds.Num() == 0)
		{
			for (FCoreVertex& Vertex : Vertices)
			{
				Vertex.Rank = Vertex.bHasSeedRank ? (int32)(Vertex.Rank - MinSeed) : 0;
			}
			OutNumRanks = (int32)Span;
			return;
		}

		// Dense numbering: each distinct seed value is one rank, in ascending order.
		for (FCoreVertex& Vertex : Vertices)
		{
			if (!Vertex.bHasSeedRank)
			{
				Vertex.Rank = 0;
				continue;
			}
			int32 Low = 0;
			int32 High = DistinctSeeds.Num() - 1;
			while (Low < High)
			{
				const int32 Mid = Low + (High - Low) / 2;
				if (DistinctSeeds[Mid] < Vertex.Rank)
				{
					Low = Mid + 1;
				}
				else
				{
					High = Mid;
				}
			}
			Vertex.Rank = Low;
		}
		OutNumRanks = DistinctSeeds.Num();
	}

	// Longest path over the graph with the edges that close cycles (found by depth-first search) reversed.
	void AssignLongestPathRanks(TArray<FCoreVertex>& Vertices, const TArray<FCoreEdge>& Edges, int32& OutNumRanks)
	{
		struct FFrame
		{
			int32 Vertex = 0;
			int32 NextOutEdge = 0;
		};

		const int32 NumVertices = Vertices.Num();
		const int32 NumEdges = Edges.Num();

		TArray<int32> EdgeSource;
		EdgeSource.SetNumUninitialized(NumEdges);
		for (int32 Edge = 0; Edge < NumEdges; ++Edge)
		{
			EdgeSource[Edge] = HasValidEnds(Edges[Edge], NumVertices) ? Edges[Edge].From : -1;
		}
		FBuckets OutEdges;
		OutEdges.Build(EdgeSource, NumVertices);

		TArray<int32> Direction;
		Direction.Init(1, NumEdges);
		TArray<uint8> State;
		State.SetNumZeroed(NumVertices);
		TArray<FFrame> Stack;
		for (int32 Start = 0; Start < NumVertices; ++Start)
		{
			if (State[Start] != 0)
			{
				continue;
			}
			State[Start] = 1;
			Stack.Add(FFrame{Start, 0});
			while (Stack.Num() > 0)
			{
				FFrame& Top = Stack.Last();
				const int32 Slot = OutEdges.Begin(Top.Vertex) + Top.NextOutEdge;
				if (Slot >= OutEdges.End(Top.Vertex))
				{
					State[Top.Vertex] = 2;
					Stack.Pop();
					continue;
				}
				++Top.NextOutEdge;
				const int32 Edge = OutEdges.Items[Slot];
				const int32 Target = Edges[Edge].To;
				if (State[Target] == 1)
				{
					Direction[Edge] = -1;
				}
				else if (State[Target] == 0)
				{
					State[Target] = 1;
					Stack.Add(FFrame{Target, 0});
				}
			}
		}

		// Successor lists of the acyclic graph, in edge order.
		TArray<int32> Tail;
		TArray<int32> Head;
		Tail.SetNumUninitialized(NumEdges);
		Head.SetNumUninitialized(NumEdges);
		TArray<int32> InDegree;
		InDegree.SetNumZeroed(NumVertices);
		for (int32 Edge = 0; Edge < NumEdges; ++Edge)
		{
			if (EdgeSource[Edge] < 0)
			{
				Tail[Edge] = -1;
				Head[Edge] = -1;
				continue;
			}
			const bool bReversed = Direction[Edge] < 0;
			Tail[Edge] = bReversed ? Edges[Edge].To : Edges[Edge].From;
			Head[Edge] = bReversed ? Edges[Edge].From : Edges[Edge].To;
			++InDegree[Head[Edge]];
		}
		FBuckets Successors;
		Successors.Build(Tail, NumVertices);

		// Kahn's order with a first-in-first-out queue.
		TArray<int32> TopoOrder;
		TopoOrder.Reserve(NumVertices);
		for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
		{
			if (InDegree[Vertex] == 0)
			{
				TopoOrder.Add(Vertex);
			}
		}
		for (int32 Front = 0; Front < TopoOrder.Num(); ++Front)
		{
			const int32 Vertex = TopoOrder[Front];
			for (int32 Slot = Successors.Begin(Vertex); Slot < Successors.End(Vertex); ++Slot)
			{
				const int32 Next = Head[Successors.Items[Slot]];
				if (--InDegree[Next] == 0)
				{
					TopoOrder.Add(Next);
				}
			}
		}
		if (TopoOrder.Num() < NumVertices)
		{
			// Only reachable if a cycle survived the reversal; keeps every vertex ranked regardless.
			TArray<uint8> InOrder;
			InOrder.SetNumZeroed(NumVertices);
			for (const int32 Vertex : TopoOrder)
			{
				InOrder[Vertex] = 1;
			}
			for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
			{
				if (!InOrder[Vertex])
				{
					TopoOrder.Add(Vertex);
				}
			}
		}

		for (FCoreVertex& Vertex : Vertices)
		{
			Vertex.Rank = 0;
		}
		for (const int32 Vertex : TopoOrder)
		{
			for (int32 Slot = Successors.Begin(Vertex); Slot < Successors.End(Vertex); ++Slot)
			{
				FCoreVertex& Next = Vertices[Head[Successors.Items[Slot]]];
				if (Next.Rank <= Vertices[Vertex].Rank)
				{
					Next.Rank = Vertices[Vertex].Rank + 1;
				}
			}
		}

		int32 MinRank = Vertices[0].Rank;
		int32 MaxRank = Vertices[0].Rank;
		for (const FCoreVertex& Vertex : Vertices)
		{
			MinRank = FMath::Min(MinRank, Vertex.Rank);
			MaxRank = FMath::Max(MaxRank, Vertex.Rank);
		}
		for (FCoreVertex& Vertex : Vertices)
		{
			Vertex.Rank -= MinRank;
		}
		OutNumRanks = MaxRank - MinRank + 1;
	}

	// ---------------------------------------------------------------------------------------------------
	// Orders

	// Non-dummy vertices of each rank: seeded before unseeded, seeds ascending, then index.
	void OrderCallerVertices(TArray<FCoreVertex>& Vertices, const FBuckets& ByRank, int32 NumRanks)
	{
		TArray<int32> Group;
		for (int32 Rank = 0; Rank < NumRanks; ++Rank)
		{
			Group.Reset();
			for (int32 Slot = ByRank.Begin(Rank); Slot < ByRank.End(Rank); ++Slot)
			{
				Group.Add(ByRank.Items[Slot]);
			}
			Group.Sort([&Vertices](int32 A, int32 B)
			{
				const FCoreVertex& VA = Vertices[A];
				const FCoreVertex& VB = Vertices[B];
				if (VA.bHasSeedOrder != VB.bHasSeedOrder)
				{
					return VA.bHasSeedOrder;
				}
				if (VA.bHasSeedOrder && VA.Order != VB.Order)
				{
					return VA.Order < VB.Order;
				}
				return A < B;
			});
			for (int32 Position = 0; Position < Group.Num(); ++Position)
			{
				Vertices[Group[Position]].Order = Position;
			}
		}
	}

	// ---------------------------------------------------------------------------------------------------
	// Wires as drawn: straight lines from port to port

	struct FWireLine
	{
		float X1 = 0.0f;
		float Y1 = 0.0f;
		float X2 = 0.0f;
		float Y2 = 0.0f;
	};

	// One line compared with many, its start and direction converted once. Crosses: whether the two lines cross at a
	// point inside both, each end of one strictly on either side of the other (lines that share an end never do: one
	// orientation is then 0). Every test is made, without branches: in the hot loop a branch on the outcomes would be
	// mispredicted half the time.
	struct FLineQuery
	{
		explicit FLineQuery(const FWireLine& Line)
			: X1(Line.X1), Y1(Line.Y1), X2(Line.X2), Y2(Line.Y2), DX((double)Line.X2 - Line.X1), DY((double)Line.Y2 - Line.Y1)
		{
		}

		bool Crosses(const FWireLine& Other) const
		{
			const double D1 = DX * ((double)Other.Y1 - Y1) - DY * ((double)Other.X1 - X1);
			const double D2 = DX * ((double)Other.Y2 - Y1) - DY * ((double)Other.X2 - X1);
			const double OtherDX = (double)Other.X2 - Other.X1;
			const double OtherDY = (double)Other.Y2 - Other.Y1;
			const double D3 = OtherDX * (Y1 - Other.Y1) - OtherDY * (X1 - Other.X1);
			const double D4 = OtherDX * (Y2 - Other.Y1) - OtherDY * (X2 - Other.X1);
			return (((D1 > 0) & (D2 < 0)) | ((D1 < 0) & (D2 > 0))) & (((D3 > 0) & (D4 < 0)) | ((D3 < 0) & (D4 > 0)));
		}

		double X1;
		double Y1;
		double X2;
		double Y2;
		double DX;
		double DY;
	};

	// A wire as the moves see it drawn: from the right edge of its source box, at the port, to the left edge of its
	// target's column, at the port; columns RankSpacing apart.
	FWireLine DrawnLine(const FLayeredLayout& Layout, const FLayeredLayout::FCoreEdge& Wire, float RankSpacing)
	{
		const FLayeredLayout::FCoreVertex& From = Layout.Vertices[Wire.From];
		const FLayeredLayout::FCoreVertex& To = Layout.Vertices[Wire.To];
		return FWireLine{RankSpacing * (float)From.Rank + From.Width, From.Y + Layout.PortFromYOf(Wire), RankSpacing * (float)To.Rank,
			To.Y + Layout.PortToYOf(Wire)};
	}

	// Lines kept as one array per coordinate, so that one line is compared with a run of them by the vector unit.
	struct FWireColumns
	{
		TArray<float> X1;
		TArray<float> Y1;
		TArray<float> X2;
		TArray<float> Y2;

		void SetNum(int32 Num)
		{
			X1.SetNumZeroed(Num);
			Y1.SetNumZeroed(Num);
			X2.SetNumZeroed(Num);
			Y2.SetNumZeroed(Num);
		}

		void Set(int32 Index, const FWireLine& Line)
		{
			X1[Index] = Line.X1;
			Y1[Index] = Line.Y1;
			X2[Index] = Line.X2;
			Y2[Index] = Line.Y2;
		}
	};

	// How many of the lines [Begin, End) of Columns the line crosses: the test of FLineQuery, in float and without
	// branches so that the loop runs on vectors, wider ones where the processor has them (the versions differ in
	// width only, not in arithmetic, so every processor counts alike).
	LAYOUT_WIDER_VECTORS_WHERE_AVAILABLE
	int32 CountCrossingsIn(const FWireLine& Line, const FWireColumns& Columns, int32 Begin, int32 End)
	{
		const float QX1 = Line.X1;
		const float QY1 = Line.Y1;
		const float QX2 = Line.X2;
		const float QY2 = Line.Y2;
		const float QDX = QX2 - QX1;
		const float QDY = QY2 - QY1;
		const float* __restrict X1 = Columns.X1.GetData();
		const float* __restrict Y1 = Columns.Y1.GetData();
		const float* __restrict X2 = Columns.X2.GetData();
		const float* __restrict Y2 = Columns.Y2.GetData();
		int32 Count = 0;
		for (int32 Index = Begin; Index < End; ++Index)
		{
			const float D1 = QDX * (Y1[Index] - QY1) - QDY * (X1[Index] - QX1);
			const float D2 = QDX * (Y2[Index] - QY1) - QDY * (X2[Index] - QX1);
			const float DX = X2[Index] - X1[Index];
			const float DY = Y2[Index] - Y1[Index];
			const float D3 = DX * (QY1 - Y1[Index]) - DY * (QX1 - X1[Index]);
			const float D4 = DX * (QY2 - Y1[Index]) - DY * (QX2 - X1[Index]);
			Count += ((D1 * D2 < 0.0f) & (D3 * D4 < 0.0f)) ? 1 : 0;
		}
		return Count;
	}

	// Rounds of moving single boxes to fewer crossings; the most pairs of wires overlapping in X (per wire, plus a
	// floor) that a graph may have listed for them; and the most wire pairs the moves may look at (per wire, but at
	// least the floor), after which the remaining boxes stay. Small and middle-sized graphs get every round; the
	// limits keep the moves linear in time and memory on large ones.
	constexpr int32 MoveRounds = 3;
	constexpr int64 MovePairsPerWire = 64;
	constexpr int64 MovePairsFloor = 65536;
	constexpr int64 MoveLooksPerWire = 256;
	constexpr int64 MoveLooksFloor = 3000000;
	// A graph with more pairs than that has its crossings counted by scanning runs of lines instead (every line for
	// a wire without a chain; for the others, the lines without one and the nearby lines with one): the most lines
	// the moves may scan then, per wire but at least the floor. A vector loop scans a line in a fraction of a look.
	constexpr int64 MoveScansPerWire = 4096;
	constexpr int64 MoveScansFloor = 40000000;
	constexpr int32 ScansPerLimitCheck = 512;
	// The moves' count of crossings checks its limit after this many partners of a wire.
	constexpr int32 PartnersPerLimitCheck = 32;
	// What a preferred wire that the moves bend costs, in crossings.
	constexpr int64 BentPreferredWireCost = 2;

	// ---------------------------------------------------------------------------------------------------
	// Crossing reduction

	// A segment seen from one of its ends: the vertex at the other end and the ports at both ends, each as its
	// index among the distinct ports of its box on that side (ports of one box sort in pin order).
	struct FPortLink
	{
		int32 Neighbour = 0;
		int32 OwnPort = 0;
		int32 NeighbourPort = 0;
	};

	// The links of every vertex on one side (into the rank before, or into the rank after), compressed.
	struct FSideLinks
	{
		TArray<int32> Start;
		TArray<FPortLink> Links;
		TArray<int32> NumPorts;

		int32 Begin(int32 Vertex) const { return Start[Vertex]; }
		int32 End(int32 Vertex) const { return Start[Vertex + 1]; }
	};

	// Counts for a prefix of slots: how many inserted slots lie at or before a slot.
	class FFenwickTree
	{
	public:
		void Reset(int32 Size)
		{
			Counts.Reset();
			Counts.SetNumZeroed(Size + 1);
		}

		void Add(int32 Slot)
		{
			for (int32 Index = Slot + 1; Index < Counts.Num(); Index += Index & -Index)
			{
				++Counts[Index];
			}
		}

		int32 CountUpTo(int32 Slot) const
		{
			int32 Sum = 0;
			for (int32 Index = Slot + 1; Index > 0; Index -= Index & -Index)
			{
				Sum += Counts[Index];
			}
			return Sum;
		}

	private:
		TArray<int32> Counts;
	};

	/**
	 * Layer sweeps that reorder each rank by the barycentres of its boxes' neighbours in the rank just swept,
	 * measured at the neighbours' ports, each sweep followed by swaps of neighbouring boxes while a swap removes
	 * crossings. Crossings are counted between neighbouring ranks at the ports, and the orders with the fewest
	 * crossings seen are kept. A box without neighbours on the swept side keeps its place.
	 */
	class FCrossingReducer
	{
	public:
		FCrossingReducer(TArray<FCoreVertex>& InVertices, const TArray<FCoreEdge>& Edges, int32 NumRanks)
			: Vertices(InVertices)
		{
			const int32 NumVertices = Vertices.Num();
			Layers.SetNum(NumRanks);
			Pos.SetNumUninitialized(NumVertices);
			for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
			{
				Layers[Vertices[Vertex].Rank].Add(Vertex);
			}
			for (TArray<int32>& Layer : Layers)
			{
				Layer.Sort([this](int32 A, int32 B) { return Vertices[A].Order != Vertices[B].Order ? Vertices[A].Order < Vertices[B].Order : A < B; });
				for (int32 Position = 0; Position < Layer.Num(); ++Position)
				{
					Pos[Layer[Position]] = Position;
				}
			}
			SlotBase.SetNumUninitialized(NumVertices);
			BuildSide(Edges, true, Before);
			BuildSide(Edges, false, After);
		}

		// Leaves every vertex's Order at the fewest crossings found. A part small enough sweeps a second time, from
		// its first order reversed: sweeps settle in the nearest good order. Where both starts were swept,
		// OutOtherStartOrders holds the best order of the start that did not win, else it is empty.
		void Run(int32 Sweeps, TArray<int32>& OutOtherStartOrders)
		{
			OutOtherStartOrders.Reset();
			const TArray<TArray<int32>> FirstOrders = Layers;
			int64 Best = CountAll();
			TArray<int32> BestPos = Pos;
			Sweep(Sweeps, Best, BestPos);
			if (Best > 0 && Work < RestartWorkLimit)
			{
				StartReversed(FirstOrders);
				int64 ReversedBest = CountAll();
				TArray<int32> ReversedPos = Pos;
				Sweep(Sweeps, ReversedBest, ReversedPos);
				if (ReversedBest < Best)
				{
					Swap(BestPos, ReversedPos);
				}
				OutOtherStartOrders = MoveTemp(ReversedPos);
			}
			for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
			{
				Vertices[Vertex].Order = BestPos[Vertex];
			}
		}

	private:
		// A start ends after this many sweeps in a row that found no fewer crossings than its best.
		static constexpr int32 MaxSweepsWithoutGain = 4;
		// Sweeps of one start stop once the work done (vertices and links visited, link pairs compared) reaches this
		// many units per vertex and link, plus a floor: small and middle-sized graphs run all their sweeps, very
		// large ones stay linear in time.
		static constexpr int64 WorkPerElement = 32;
		static constexpr int64 MinimumWork = 300000;
		// The work after which no second start is made: a little less than the first start of a part of 2,000 nodes
		// with long wires takes (about 430,000), so that the largest parts sweep from one start.
		static constexpr int64 RestartWorkLimit = 400000;
		static constexpr int32 MaxSwapRounds = 8;

		// Sweeps from the present orders, each followed by swaps, until they stop gaining or their work is spent;
		// Best and BestPos follow the fewest crossings seen.
		void Sweep(int32 Sweeps, int64& Best, TArray<int32>& BestPos)
		{
			const int64 Budget = Work + WorkPerElement * (int64)(Vertices.Num() + Before.Links.Num()) + MinimumWork;
			int32 SweepsWithoutGain = 0;
			for (int32 Step = 0; Step < Sweeps && Best > 0 && SweepsWithoutGain < MaxSweepsWithoutGain && Work < Budget; ++Step)
			{
				SweepRanks(Step % 2 == 0);
				SwapNeighbours();
				const int64 Crossings = CountAll();
				SweepsWithoutGain = Crossings < Best ? 0 : SweepsWithoutGain + 1;
				if (Crossings < Best)
				{
					Best = Crossings;
					BestPos = Pos;
				}
			}
		}

		// Every rank in its first order reversed.
		void StartReversed(const TArray<TArray<int32>>& FirstOrders)
		{
			for (int32 Rank = 0; Rank < Layers.Num(); ++Rank)
			{
				TArray<int32>& Layer = Layers[Rank];
				const TArray<int32>& First = FirstOrders[Rank];
				for (int32 Position = 0; Position < Layer.Num(); ++Position)
				{
					Layer[Position] = First[Layer.Num() - 1 - Position];
					Pos[Layer[Position]] = Position;
				}
			}
		}

		// bBefore: links of each segment's higher-rank end into the rank before; else of its lower end into the
		// rank after. Each vertex's links are sorted by its own port.
		void BuildSide(const TArray<FCoreEdge>& Edges, bool bBefore, FSideLinks& Side) const
		{
			const int32 NumVertices = Vertices.Num();
			struct FRawLink
			{
				int32 Owner;
				int32 Neighbour;
				float OwnY;
				float NeighbourY;
			};
			TArray<FRawLink> Raw;
			for (const FCoreEdge& Edge : Edges)
			{
				if (!HasValidEnds(Edge, NumVertices))
				{
					continue;
				}
				const int64 Difference = (int64)Vertices[Edge.To].Rank - Vertices[Edge.From].Rank;
				if (Difference != 1 && Difference != -1)
				{
					continue;
				}
				const float FromY = ResolvePort(Edge.PortFromY, Vertices[Edge.From].Height);
				const float ToY = ResolvePort(Edge.PortToY, Vertices[Edge.To].Height);
				const bool bFromIsLow = Difference == 1;
				const int32 Low = bFromIsLow ? Edge.From : Edge.To;
				const int32 High = bFromIsLow ? Edge.To : Edge.From;
				const float LowY = bFromIsLow ? FromY : ToY;
				const float HighY = bFromIsLow ? ToY : FromY;
				Raw.Add(bBefore ? FRawLink{High, Low, HighY, LowY} : FRawLink{Low, High, LowY, HighY});
			}
			// A port's index is its place among the distinct ports of its box on that side: links sorted by box and
			// port height number them in one pass, the neighbours' ports likewise.
			const int32 NumLinks = Raw.Num();
			TArray<int32> OwnPort;
			TArray<int32> NeighbourPort;
			OwnPort.SetNumUninitialized(NumLinks);
			NeighbourPort.SetNumUninitialized(NumLinks);
			TArray<int32> Sorted;
			Sorted.SetNumUninitialized(NumLinks);
			auto NumberPorts = [&](auto&& BoxOf, auto&& PortOf, TArray<int32>& OutIndex, TArray<int32>* OutCounts)
			{
				for (int32 Index = 0; Index < NumLinks; ++Index)
				{
					Sorted[Index] = Index;
				}
				Sorted.Sort([&](int32 A, int32 B)
				{
					return BoxOf(Raw[A]) != BoxOf(Raw[B]) ? BoxOf(Raw[A]) < BoxOf(Raw[B]) : PortOf(Raw[A]) < PortOf(Raw[B]);
				});
				int32 Port = 0;
				for (int32 Slot = 0; Slot < NumLinks; ++Slot)
				{
					const FRawLink& Link = Raw[Sorted[Slot]];
					if (Slot > 0)
					{
						const FRawLink& Previous = Raw[Sorted[Slot - 1]];
						Port = BoxOf(Previous) != BoxOf(Link) ? 0 : Port + (PortOf(Previous) != PortOf(Link) ? 1 : 0);
					}
					OutIndex[Sorted[Slot]] = Port;
					if (OutCounts)
					{
						(*OutCounts)[BoxOf(Link)] = Port + 1;
					}
				}
			};
			// The neighbours' port counts serve the barycentres and the slot numbering of the neighbours' rank.
			Side.NumPorts.Init(1, NumVertices);
			NumberPorts([](const FRawLink& Link) { return Link.Owner; }, [](const FRawLink& Link) { return Link.OwnY; }, OwnPort, nullptr);
			NumberPorts([](const FRawLink& Link) { return Link.Neighbour; }, [](const FRawLink& Link) { return Link.NeighbourY; }, NeighbourPort,
				&Side.NumPorts);

			Side.Start.Reset();
			Side.Start.SetNumZeroed(NumVertices + 1);
			for (const FRawLink& Link : Raw)
			{
				++Side.Start[Link.Owner + 1];
			}
			for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
			{
				Side.Start[Vertex + 1] += Side.Start[Vertex];
			}
			// Each vertex's links in the order of its own ports.
			for (int32 Index = 0; Index < NumLinks; ++Index)
			{
				Sorted[Index] = Index;
			}
			Sorted.Sort([&](int32 A, int32 B)
			{
				return Raw[A].Owner != Raw[B].Owner ? Raw[A].Owner < Raw[B].Owner : (OwnPort[A] != OwnPort[B] ? OwnPort[A] < OwnPort[B] : A < B);
			});
			Side.Links.SetNumUninitialized(NumLinks);
			for (int32 Slot = 0; Slot < NumLinks; ++Slot)
			{
				const int32 Index = Sorted[Slot];
				Side.Links[Slot] = FPortLink{Raw[Index].Neighbour, OwnPort[Index], NeighbourPort[Index]};
			}
		}

		// Where a link meets its neighbour, as a place in the neighbour's rank: its position plus a fraction for
		// the port.
		double NeighbourPlace(const FSideLinks& Side, const FPortLink& Link) const
		{
			return Pos[Link.Neighbour] + (Link.NeighbourPort + 0.5) / Side.NumPorts[Link.Neighbour];
		}

		int64 NeighbourKey(const FPortLink& Link) const
		{
			return (int64)Pos.GetData()[Link.Neighbour] * 65536 + Link.NeighbourPort;
		}

		void SweepRanks(bool bDown)
		{
			const FSideLinks& Side = bDown ? Before : After;
			const int32 NumRanks = Layers.Num();
			for (int32 Step = 1; Step < NumRanks; ++Step)
			{
				const int32 Rank = bDown ? Step : NumRanks - 1 - Step;
				TArray<int32>& Layer = Layers[Rank];
				Work += Layer.Num();
				Movable.Reset();
				for (int32 Position = 0; Position < Layer.Num(); ++Position)
				{
					const int32 Vertex = Layer[Position];
					const int32 Begin = Side.Begin(Vertex);
					const int32 End = Side.End(Vertex);
					if (Begin == End)
					{
						continue;
					}
					double Sum = 0.0;
					Work += End - Begin;
					for (int32 Index = Begin; Index < End; ++Index)
					{
						Sum += NeighbourPlace(Side, Side.Links[Index]);
					}
					Movable.Add(FMovable{Vertex, Position, Sum / (End - Begin)});
				}
				Movable.Sort([](const FMovable& A, const FMovable& B) { return A.Barycentre != B.Barycentre ? A.Barycentre < B.Barycentre : A.Position < B.Position; });
				int32 Next = 0;
				for (int32 Position = 0; Position < Layer.Num(); ++Position)
				{
					const int32 Vertex = Layer[Position];
					if (Side.Begin(Vertex) != Side.End(Vertex))
					{
						Layer[Position] = Movable[Next++].Vertex;
						Pos[Layer[Position]] = Position;
					}
				}
			}
		}

		// Crossings between the links of Upper and those of Lower on one side: as they stand (Upper above Lower)
		// into Now, and with the two swapped into Swapped.
		void AddPairCrossings(const FSideLinks& Side, int32 Upper, int32 Lower, int32& Now, int32& Swapped)
		{
			const FPortLink* Links = Side.Links.GetData();
			const int32* Start = Side.Start.GetData();
			Work += 1 + (int64)(Start[Upper + 1] - Start[Upper]) * (Start[Lower + 1] - Start[Lower]);
			for (int32 A = Start[Upper]; A < Start[Upper + 1]; ++A)
			{
				const int64 KeyA = NeighbourKey(Links[A]);
				for (int32 B = Start[Lower]; B < Start[Lower + 1]; ++B)
				{
					const int64 KeyB = NeighbourKey(Links[B]);
					Now += KeyA > KeyB ? 1 : 0;
					Swapped += KeyB > KeyA ? 1 : 0;
				}
			}
		}

		// Rounds over the ranks that changed, or whose neighbouring rank changed, in the round before.
		void SwapNeighbours()
		{
			const int32 NumRanks = Layers.Num();
			TArray<uint8> Changed;
			Changed.Init(1, NumRanks);
			TArray<uint8> Examine;
			for (int32 Round = 0; Round < MaxSwapRounds; ++Round)
			{
				Examine.SetNumUninitialized(NumRanks);
				bool bAnyChange = false;
				for (int32 Rank = 0; Rank < NumRanks; ++Rank)
				{
					Examine[Rank] = Changed[Rank] | (Rank > 0 ? Changed[Rank - 1] : 0) | (Rank + 1 < NumRanks ? Changed[Rank + 1] : 0);
					Changed[Rank] = 0;
				}
				for (int32 Rank = 0; Rank < NumRanks; ++Rank)
				{
					if (!Examine[Rank])
					{
						continue;
					}
					int32* Layer = Layers[Rank].GetData();
					const int32 Size = Layers[Rank].Num();
					for (int32 Position = 0; Position + 1 < Size; ++Position)
					{
						const int32 Upper = Layer[Position];
						const int32 Lower = Layer[Position + 1];
						int32 Now = 0;
						int32 Swapped = 0;
						AddPairCrossings(Before, Upper, Lower, Now, Swapped);
						AddPairCrossings(After, Upper, Lower, Now, Swapped);
						if (Swapped < Now)
						{
							Layer[Position] = Lower;
							Layer[Position + 1] = Upper;
							Pos[Lower] = Position;
							Pos[Upper] = Position + 1;
							Changed[Rank] = 1;
							bAnyChange = true;
						}
					}
				}
				if (!bAnyChange)
				{
					break;
				}
			}
		}

		// Crossings between every pair of neighbouring ranks: the links of each rank into the next, taken top to
		// bottom and port by port, against a count of the lower ends already seen below each one.
		int64 CountAll()
		{
			Work += Vertices.Num() + After.Links.Num();
			int64 Total = 0;
			for (int32 Rank = 0; Rank + 1 < Layers.Num(); ++Rank)
			{
				const TArray<int32>& Next = Layers[Rank + 1];
				int32 NumSlots = 0;
				for (const int32 Vertex : Next)
				{
					SlotBase[Vertex] = NumSlots;
					NumSlots += After.NumPorts[Vertex];
				}
				Tree.Reset(NumSlots);
				int32 Inserted = 0;
				for (const int32 Vertex : Layers[Rank])
				{
					const int32 End = After.End(Vertex);
					for (int32 Group = After.Begin(Vertex); Group < End;)
					{
						// Links from one port share their upper end and never cross each other.
						int32 GroupEnd = Group + 1;
						while (GroupEnd < End && After.Links[GroupEnd].OwnPort == After.Links[Group].OwnPort)
						{
							++GroupEnd;
						}
						for (int32 Index = Group; Index < GroupEnd; ++Index)
						{
							Total += Inserted - Tree.CountUpTo(LowerSlot(After.Links[Index]));
						}
						for (int32 Index = Group; Index < GroupEnd; ++Index)
						{
							Tree.Add(LowerSlot(After.Links[Index]));
							++Inserted;
						}
						Group = GroupEnd;
					}
				}
			}
			return Total;
		}

		int32 LowerSlot(const FPortLink& Link) const
		{
			return SlotBase[Link.Neighbour] + Link.NeighbourPort;
		}

		struct FMovable
		{
			int32 Vertex = 0;
			int32 Position = 0;
			double Barycentre = 0.0;
		};

		TArray<FCoreVertex>& Vertices;
		TArray<TArray<int32>> Layers;
		TArray<int32> Pos;
		FSideLinks Before;
		FSideLinks After;
		TArray<FMovable> Movable;
		TArray<int32> SlotBase;
		FFenwickTree Tree;
		int64 Work = 0;
	};

	// ---------------------------------------------------------------------------------------------------
	// Vertical coordinates: one alignment-and-compaction pass

	struct FCandidate
	{
		int32 Vertex = 0;
		int32 LocalPos = 0;
		int32 ListIndex = 0;
		float Delta = 0.0f;
	};

	// A cross-class separation found while placing blocks: the class of Upper must sit at least Gap above the
	// class of Lower (class shift of Upper <= class shift of Lower + Gap).
	struct FClassConstraint
	{
		int32 UpperSink = 0;
		int32 LowerSink = 0;
		float Gap = 0.0f;
	};

	// One level of the block placement: the block being placed and the member whose box above is next.
	struct FPlaceFrame
	{
		int32 Block = 0;
		int32 Member = 0;
	};

	// One alignment-and-compaction pass. Everything inside works on slots: a vertex's slot is its place when
	// the ranks are laid end to end in the pass's local order (rank 0 first). Neighbours in a rank are then
	// neighbouring slots and a rank is a run of slots, which keeps the inner loops on nearby memory; vertex
	// numbers are used only for the neighbour lists, the conflict keys and the result.
	class FBlockPass
	{
	public:
		FBlockPass(const FLayeredLayout& InLayout, const FRankOrders& InRanks, bool bInOrderReversed)
			: Layout(InLayout)
			, Ranks(InRanks)
			, bOrderReversed(bInOrderReversed)
			, NumVertices(InLayout.Vertices.Num())
		{
			RankStart.SetNumUninitialized(Ranks.Num() + 1);
			SlotVertex.SetNumUninitialized(NumVertices);
			VertexSlot.SetNumUninitialized(NumVertices);
			SlotRank.SetNumUninitialized(NumVertices);
			Height.SetNumUninitialized(NumVertices);
			int32 Slot = 0;
			for (int32 Rank = 0; Rank < Ranks.Num(); ++Rank)
			{
				RankStart[Rank] = Slot;
				const TArray<int32>& List = Ranks[Rank];
				for (int32 Position = 0; Position < List.Num(); ++Position, ++Slot)
				{
					const int32 Vertex = bOrderReversed ? List[List.Num() - 1 - Position] : List[Position];
					SlotVertex[Slot] = Vertex;
					VertexSlot[Vertex] = Slot;
					SlotRank[Slot] = Rank;
					Height[Slot] = InLayout.Vertices[Vertex].Height;
				}
			}
			RankStart[Ranks.Num()] = Slot;

			Root.SetNumUninitialized(NumVertices);
			Align.SetNumUninitialized(NumVertices);
			InnerShift.SetNumZeroed(NumVertices);
			for (Slot = 0; Slot < NumVertices; ++Slot)
			{
				Root[Slot] = Slot;
				Align[Slot] = Slot;
			}
		}

		void AlignBlocks(const TArray<TArray<FNbr>>& Nbrs, const TSet<int64>& Conflicts, bool bRankAscending)
		{
			const int32 NumRanks = Ranks.Num();
			TArray<FCandidate> Candidates;
			for (int32 Step = 0; Step < NumRanks; ++Step)
			{
				const int32 Rank = bRankAscending ? Step : NumRanks - 1 - Step;
				const int32 NeighbourRank = bRankAscending ? Rank - 1 : Rank + 1;
				int32 LastUsed = -1;
				for (int32 Slot = RankStart[Rank]; Slot < RankStart[Rank + 1]; ++Slot)
				{
					const int32 Vertex = SlotVertex[Slot];
					CollectCandidates(Nbrs[Vertex], NeighbourRank, Candidates);
					const int32 Count = Candidates.Num();
					for (const int32 Median : {(Count - 1) / 2, Count / 2})
					{
						if (Count == 0 || Align[Slot] != Slot)
						{
							break;
						}
						const FCandidate& Candidate = Candidates[Median];
						const int32 Neighbour = Candidate.Vertex;
						const int64 Key = bRankAscending ? SegmentKey(Neighbour, Vertex) : SegmentKey(Vertex, Neighbour);
						if (Candidate.LocalPos > LastUsed && !Conflicts.Contains(Key))
						{
							// Mirrored passes work in negated coordinates, so the offset flips with them.
							const int32 NeighbourSlot = VertexSlot[Neighbour];
							Align[NeighbourSlot] = Slot;
							Root[Slot] = Root[NeighbourSlot];
							Align[Slot] = Root[Slot];
							InnerShift[Slot] = InnerShift[NeighbourSlot] + (bOrderReversed ? -Candidate.Delta : Candidate.Delta);
							LastUsed = Candidate.LocalPos;
						}
					}
				}
			}
		}

		void Compact()
		{
			Sink.SetNumUninitialized(NumVertices);
			BlockY.Init(LargestFloat, NumVertices);
			Placed.SetNumZeroed(NumVertices);
			for (int32 Slot = 0; Slot < NumVertices; ++Slot)
			{
				Sink[Slot] = Slot;
			}
			FinishOrder.Reset();
			FinishOrder.Reserve(NumVertices);
			// Roots rank by rank from rank 0, each rank in local order: that is slot order.
			for (int32 Slot = 0; Slot < NumVertices; ++Slot)
			{
				if (Root[Slot] == Slot)
				{
					PlaceBlock(Slot);
				}
			}
			ResolveClassShifts();
			ComputeBlockPositions();
			PushApartRemainingOverlaps();
		}

		// Centre of every vertex in the layout's own orientation, indexed by vertex.
		void WriteCentres(TArray<float>& OutCentres) const
		{
			for (int32 Slot = 0; Slot < NumVertices; ++Slot)
			{
				float Centre = BlockPos[Root[Slot]] + InnerShift[Slot];
				if (!IsFinite(Centre))
				{
					Centre = 0.0f;
				}
				OutCentres[SlotVertex[Slot]] = bOrderReversed ? -Centre : Centre;
			}
		}

	private:
		int64 SegmentKey(int32 LowerRankVertex, int32 HigherRankVertex) const
		{
			return (int64)LowerRankVertex * NumVertices + HigherRankVertex;
		}

		int32 LocalPos(int32 Slot) const
		{
			return Slot - RankStart[SlotRank[Slot]];
		}

		// The slot just before Slot in its rank's local order, or -1 for the first one.
		int32 SlotBefore(int32 Slot) const
		{
			return Slot > RankStart[SlotRank[Slot]] ? Slot - 1 : -1;
		}

		// Preferred neighbours if there are any, else all; sorted by position, then vertex, then list order.
		void CollectCandidates(const TArray<FNbr>& Nbrs, int32 NeighbourRank, TArray<FCandidate>& OutCandidates) const
		{
			OutCandidates.Reset();
			bool bAnyPriority = false;
			for (const FNbr& Nbr : Nbrs)
			{
				bAnyPriority |= Nbr.bPriority && IsUsableNeighbour(Nbr, NeighbourRank);
			}
			for (int32 Index = 0; Index < Nbrs.Num(); ++Index)
			{
				const FNbr& Nbr = Nbrs[Index];
				if ((!bAnyPriority || Nbr.bPriority) && IsUsableNeighbour(Nbr, NeighbourRank))
				{
					OutCandidates.Add(FCandidate{Nbr.Vertex, LocalPos(VertexSlot[Nbr.Vertex]), Index, Nbr.Delta});
				}
			}
			if (OutCandidates.Num() < 2)
			{
				return;
			}
			OutCandidates.Sort([](const FCandidate& A, const FCandidate& B)
			{
				if (A.LocalPos != B.LocalPos)
				{
					return A.LocalPos < B.LocalPos;
				}
				if (A.Vertex != B.Vertex)
				{
					return A.Vertex < B.Vertex;
				}
				return A.ListIndex < B.ListIndex;
			});
		}

		// Neighbour lists handed in from outside are checked, so that a block never gets two members in a rank.
		bool IsUsableNeighbour(const FNbr& Nbr, int32 NeighbourRank) const
		{
			return IsValidVertex(Nbr.Vertex, NumVertices) && SlotRank[VertexSlot[Nbr.Vertex]] == NeighbourRank
				&& IsFinite(Nbr.Delta);
		}

		// Mirrored passes run bottom to top: the slot before another is the box below it.
		float Separation(int32 AboveSlot, int32 BelowSlot) const
		{
			const float Gap = bOrderReversed ? Layout.MinimumGap(SlotVertex[BelowSlot], SlotVertex[AboveSlot])
				: Layout.MinimumGap(SlotVertex[AboveSlot], SlotVertex[BelowSlot]);
			return Gap + (Height[AboveSlot] + Height[BelowSlot]) * 0.5f + InnerShift[AboveSlot] - InnerShift[BelowSlot];
		}

		// Places the block of RootSlot after every block that holds a box directly above one of its members (in
		// the pass's local order), in the order a recursive placement would use.
		void PlaceBlock(int32 RootSlot)
		{
			if (Placed[RootSlot])
			{
				return;
			}
			TArray<FPlaceFrame>& Stack = PlaceStack;
			Stack.Reset();
			auto Enter = [this, &Stack](int32 Block)
			{
				Placed[Block] = 1;
				BlockY[Block] = 0.0f;
				Stack.Add(FPlaceFrame{Block, Block});
			};
			Enter(RootSlot);
			while (Stack.Num() > 0)
			{
				const int32 Top = Stack.Num() - 1;
				const int32 Block = Stack[Top].Block;
				const int32 Member = Stack[Top].Member;
				const int32 Above = SlotBefore(Member);
				if (Above >= 0)
				{
					const int32 AboveBlock = Root[Above];
					if (!Placed[AboveBlock])
					{
						// Come back to this member once the block above is placed.
						Enter(AboveBlock);
						continue;
					}
					SeparateFromBlockAbove(Block, Member, Above);
				}
				Stack[Top].Member = Align[Member];
				if (Stack[Top].Member == Block)
				{
					FinishOrder.Add(Block);
					Stack.Pop();
				}
			}
		}

		void SeparateFromBlockAbove(int32 Block, int32 Member, int32 Above)
		{
			const int32 AboveBlock = Root[Above];
			if (Sink[Block] == Block)
			{
				Sink[Block] = Sink[AboveBlock];
			}
			const float Sep = Separation(Above, Member);
			if (Sink[Block] == Sink[AboveBlock])
			{
				BlockY[Block] = FMath::Max(BlockY[Block], BlockY[AboveBlock] + Sep);
			}
			else
			{
				Constraints.Add(FClassConstraint{Sink[AboveBlock], Sink[Block], BlockY[Block] - BlockY[AboveBlock] - Sep});
			}
		}

		// Class shift = the tightest of its constraints, each taken on top of the final shift of the class it
		// rests against (0 for a class that rests on nothing). Classes are resolved after the classes below
		// them; a constraint that closes a cycle of classes counts that class as unshifted.
		void ResolveClassShifts()
		{
			struct FFrame
			{
				int32 Class = 0;
				int32 NextSlot = 0;
			};
			Shift.Init(LargestFloat, NumVertices);
			if (Constraints.Num() == 0)
			{
				return;
			}
			TArray<int32> UpperOf;
			UpperOf.SetNumUninitialized(Constraints.Num());
			for (int32 Index = 0; Index < Constraints.Num(); ++Index)
			{
				UpperOf[Index] = Constraints[Index].UpperSink;
			}
			FBuckets ByUpper;
			ByUpper.Build(UpperOf, NumVertices);

			TArray<uint8> State;
			State.SetNumZeroed(NumVertices);
			TArray<FFrame> Stack;
			for (int32 Start = 0; Start < NumVertices; ++Start)
			{
				if (State[Start] != 0 || ByUpper.Begin(Start) == ByUpper.End(Start))
				{
					continue;
				}
				State[Start] = 1;
				Stack.Add(FFrame{Start, ByUpper.Begin(Start)});
				while (Stack.Num() > 0)
				{
					const int32 Top = Stack.Num() - 1;
					const int32 Class = Stack[Top].Class;
					const int32 Slot = Stack[Top].NextSlot;
					if (Slot >= ByUpper.End(Class))
					{
						State[Class] = 2;
						Stack.Pop();
						continue;
					}
					const FClassConstraint& Constraint = Constraints[ByUpper.Items[Slot]];
					const int32 Lower = Constraint.LowerSink;
					if (State[Lower] == 0 && ByUpper.Begin(Lower) != ByUpper.End(Lower))
					{
						State[Lower] = 1;
						Stack.Add(FFrame{Lower, ByUpper.Begin(Lower)});
						continue;
					}
					const float LowerShift = State[Lower] == 1 ? 0.0f : EffectiveShift(Lower);
					Shift[Class] = FMath::Min(Shift[Class], LowerShift + Constraint.Gap);
					++Stack[Top].NextSlot;
				}
			}
		}

		float EffectiveShift(int32 Class) const
		{
			return Shift[Class] < LargestFloat ? Shift[Class] : 0.0f;
		}

		void ComputeBlockPositions()
		{
			BlockPos.SetNumZeroed(NumVertices);
			for (const int32 Block : FinishOrder)
			{
				float Y = BlockY[Block];
				if (IsFinite(Y))
				{
					Y += EffectiveShift(Sink[Block]);
				}
				BlockPos[Block] = IsFinite(Y) ? Y : 0.0f;
			}
		}

		// Blocks in placement order: every block above a member was finished earlier, so one sweep settles all.
		void PushApartRemainingOverlaps()
		{
			for (const int32 Block : FinishOrder)
			{
				float Y = BlockPos[Block];
				int32 Member = Block;
				do
				{
					const int32 Above = SlotBefore(Member);
					if (Above >= 0)
					{
						Y = FMath::Max(Y, BlockPos[Root[Above]] + Separation(Above, Member));
					}
					Member = Align[Member];
				}
				while (Member != Block);
				BlockPos[Block] = IsFinite(Y) ? Y : 0.0f;
			}
		}

		const FLayeredLayout& Layout;
		const FRankOrders& Ranks;
		const bool bOrderReversed;
		const int32 NumVertices;

		// Indexed by rank (RankStart) or by vertex (VertexSlot); every other array is indexed by slot.
		TArray<int32> RankStart;
		TArray<int32> VertexSlot;
		TArray<int32> SlotVertex;
		TArray<int32> SlotRank;
		TArray<float> Height;
		TArray<int32> Root;
		TArray<int32> Align;
		TArray<float> InnerShift;
		TArray<int32> Sink;
		TArray<float> Shift;
		TArray<float> BlockY;
		TArray<uint8> Placed;
		TArray<int32> FinishOrder;
		TArray<float> BlockPos;
		TArray<FClassConstraint> Constraints;
		TArray<FPlaceFrame> PlaceStack;
	};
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
	// The sweeps count crossings between neighbouring ranks, at the ports; drawn straight, the order of the other
	// start can come out with fewer. The order whose alignment is drawn with fewer is moved and kept.
	if (Config.bMoveBoxesByDrawnWires && OtherStartOrders.Num() == Vertices.Num())
	{
		const TArray<FCoreVertex> Ordered = Vertices;
		PlaceBoxes(false);
		const int64 SweptCost = DrawnWireCost();
		for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
		{
			Vertices[Vertex].Order = OtherStartOrders[Vertex];
		}
		PlaceBoxes(false);
		if (DrawnWireCost() >= SweptCost)
		{
			Vertices = Ordered;
		}
	}
	PlaceBoxes(Config.bMoveBoxesByDrawnWires);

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
}

int64 FLayeredLayout::DrawnWireCost() const
{
	const float RankSpacing = EffectiveRankSpacing(Config);
	const int32 NumWires = InputWires.Num();
	FWireColumns Columns;
	Columns.SetNum(NumWires);
	int64 Cost = 0;
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		const FWireLine Line = DrawnLine(*this, InputWires[Wire], RankSpacing);
		Columns.Set(Wire, Line);
		Cost += (InputWires[Wire].bPriority && FMath::Abs(Line.Y1 - Line.Y2) >= 0.5f) ? BentPreferredWireCost : 0;
	}
	for (int32 Wire = 0; Wire + 1 < NumWires; ++Wire)
	{
		const FWireLine Line{Columns.X1[Wire], Columns.Y1[Wire], Columns.X2[Wire], Columns.Y2[Wire]};
		Cost += CountCrossingsIn(Line, Columns, Wire + 1, NumWires);
	}
	return Cost;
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

// -------------------------------------------------------------------------------------------------------
// Ranks and dummy vertices

void FLayeredLayout::AssignRanks()
{
	if (Vertices.Num() == 0)
	{
		NumRanks = 0;
		return;
	}
	if (bHasSeededRanks)
	{
		AssignSeededRanks(Vertices, NumRanks);
	}
	else
	{
		AssignLongestPathRanks(Vertices, Edges, NumRanks);
	}
}

void FLayeredLayout::InsertDummies()
{
	const int32 NumVertices = Vertices.Num();
	if (EdgeChains.Num() < Edges.Num())
	{
		EdgeChains.SetNum(Edges.Num());
	}

	// An edge is expanded only when both ends carry a rank of this layout; anything else is kept as it is.
	auto SpanOf = [this, NumVertices](const FCoreEdge& Edge) -> int32
	{
		if (!HasValidEnds(Edge, NumVertices) || !IsValidRank(Vertices[Edge.From].Rank, NumRanks)
			|| !IsValidRank(Vertices[Edge.To].Rank, NumRanks))
		{
			return 0;
		}
		return FMath::Abs(Vertices[Edge.To].Rank - Vertices[Edge.From].Rank);
	};
	auto GetsChain = [this](int32 Span) { return Span >= 2 && (Config.MaxChainSpan <= 0 || Span <= Config.MaxChainSpan); };

	int64 NumSegments = 0;
	int64 NumDummies = 0;
	for (const FCoreEdge& Edge : Edges)
	{
		const int32 Span = SpanOf(Edge);
		NumSegments += GetsChain(Span) ? Span : 1;
		NumDummies += GetsChain(Span) ? Span - 1 : 0;
	}
	TArray<FCoreEdge> NewEdges;
	constexpr int64 MaxReserve = 0x7fffffff;
	NewEdges.Reserve((int32)FMath::Min<int64>(NumSegments, MaxReserve));
	Vertices.Reserve((int32)FMath::Min<int64>(NumVertices + NumDummies, MaxReserve));

	FCoreVertex DummyTemplate;
	DummyTemplate.Width = SanitizeSize(Config.DummyWidth);
	DummyTemplate.Height = SanitizeSize(Config.DummyHeight);
	DummyTemplate.bDummy = true;

	for (int32 EdgeIndex = 0; EdgeIndex < Edges.Num(); ++EdgeIndex)
	{
		const FCoreEdge Edge = Edges[EdgeIndex];
		const int32 Span = SpanOf(Edge);
		if (!GetsChain(Span))
		{
			NewEdges.Add(Edge);
			continue;
		}
		const int32 RankFrom = Vertices[Edge.From].Rank;
		const int32 RankTo = Vertices[Edge.To].Rank;
		const int32 Step = RankFrom < RankTo ? 1 : -1;
		TArray<int32>& Chain = EdgeChains[EdgeIndex];
		Chain.Reset();
		Chain.Reserve(Span - 1);

		int32 Previous = Edge.From;
		float Port = ResolvePort(Edge.PortFromY, Vertices[Edge.From].Height);
		for (int32 Rank = RankFrom + Step; Rank != RankTo; Rank += Step)
		{
			FCoreVertex Dummy = DummyTemplate;
			Dummy.Rank = Rank;
			const int32 DummyIndex = Vertices.Add(Dummy);
			Chain.Add(DummyIndex);
			NewEdges.Add(FCoreEdge{Previous, DummyIndex, Port, -1.0f, Edge.bPriority});
			Previous = DummyIndex;
			Port = -1.0f;
		}
		NewEdges.Add(FCoreEdge{Previous, Edge.To, -1.0f, ResolvePort(Edge.PortToY, Vertices[Edge.To].Height), Edge.bPriority});
	}
	Edges = MoveTemp(NewEdges);
}

// -------------------------------------------------------------------------------------------------------
// Orders

void FLayeredLayout::AssignOrders()
{
	struct FDummySort
	{
		int32 Vertex = 0;
		float Key = 0.0f;
	};

	const int32 NumVertices = Vertices.Num();
	if (!AllRanksValid(Vertices, NumRanks))
	{
		return;
	}

	TArray<int32> CallerRank;
	TArray<int32> DummyRank;
	CallerRank.SetNumUninitialized(NumVertices);
	DummyRank.SetNumUninitialized(NumVertices);
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		CallerRank[Vertex] = Vertices[Vertex].bDummy ? -1 : Vertices[Vertex].Rank;
		DummyRank[Vertex] = Vertices[Vertex].bDummy ? Vertices[Vertex].Rank : -1;
	}
	FBuckets CallerByRank;
	CallerByRank.Build(CallerRank, NumRanks);
	OrderCallerVertices(Vertices, CallerByRank, NumRanks);

	FBuckets DummiesByRank;
	DummiesByRank.Build(DummyRank, NumRanks);
	if (DummiesByRank.Items.Num() == 0)
	{
		return;
	}

	// A dummy's neighbours: the From of its first in-edge and the To of its first out-edge.
	TArray<int32> Predecessor;
	TArray<int32> Successor;
	Predecessor.Init(-1, NumVertices);
	Successor.Init(-1, NumVertices);
	for (const FCoreEdge& Edge : Edges)
	{
		if (!HasValidEnds(Edge, NumVertices))
		{
			continue;
		}
		if (Successor[Edge.From] < 0)
		{
			Successor[Edge.From] = Edge.To;
		}
		if (Predecessor[Edge.To] < 0)
		{
			Predecessor[Edge.To] = Edge.From;
		}
	}

	TArray<FDummySort> Dummies;
	TArray<int32> Callers;
	TArray<int32> Merged;
	for (int32 Rank = 0; Rank < NumRanks; ++Rank)
	{
		if (DummiesByRank.Begin(Rank) == DummiesByRank.End(Rank))
		{
			continue;
		}
		// Keys read the orders as they stand now: lower ranks are final, higher ranks not yet merged.
		Dummies.Reset();
		for (int32 Slot = DummiesByRank.Begin(Rank); Slot < DummiesByRank.End(Rank); ++Slot)
		{
			const int32 Dummy = DummiesByRank.Items[Slot];
			const float FromPos = Predecessor[Dummy] >= 0 ? (float)Vertices[Predecessor[Dummy]].Order : 0.0f;
			const float ToPos = Successor[Dummy] >= 0 ? (float)Vertices[Successor[Dummy]].Order : FromPos;
			Dummies.Add(FDummySort{Dummy, (FromPos + ToPos) * 0.5f});
		}
		Dummies.Sort([](const FDummySort& A, const FDummySort& B)
		{
			return A.Key != B.Key ? A.Key < B.Key : A.Vertex < B.Vertex;
		});

		// Caller vertices of this rank in their order of the first step; position k holds Order k.
		const int32 CallerBegin = CallerByRank.Begin(Rank);
		const int32 NumCallers = CallerByRank.End(Rank) - CallerBegin;
		Callers.SetNumUninitialized(NumCallers);
		for (int32 Slot = 0; Slot < NumCallers; ++Slot)
		{
			const int32 Vertex = CallerByRank.Items[CallerBegin + Slot];
			Callers[Vertices[Vertex].Order] = Vertex;
		}
		Merged.Reset();
		Merged.Reserve(NumCallers + Dummies.Num());
		int32 NextCaller = 0;
		int32 NextDummy = 0;
		while (NextCaller < NumCallers && NextDummy < Dummies.Num())
		{
			if ((float)NextCaller <= Dummies[NextDummy].Key)
			{
				Merged.Add(Callers[NextCaller++]);
			}
			else
			{
				Merged.Add(Dummies[NextDummy++].Vertex);
			}
		}
		while (NextCaller < NumCallers)
		{
			Merged.Add(Callers[NextCaller++]);
		}
		while (NextDummy < Dummies.Num())
		{
			Merged.Add(Dummies[NextDummy++].Vertex);
		}
		for (int32 Position = 0; Position < Merged.Num(); ++Position)
		{
			Vertices[Merged[Position]].Order = Position;
		}
	}
}

void FLayeredLayout::ReduceCrossings()
{
	if (Config.CrossingSweeps <= 0 || Vertices.Num() == 0 || !AllRanksValid(Vertices, NumRanks))
	{
		return;
	}
	FCrossingReducer Reducer(Vertices, Edges, NumRanks);
	Reducer.Run(Config.CrossingSweeps, OtherStartOrders);
}

TArray<TArray<int32>> FLayeredLayout::BuildRankOrders() const
{
	const int32 NumVertices = Vertices.Num();
	FRankOrders RankOrders;
	RankOrders.SetNum(FMath::Max(NumRanks, 0));
	TArray<int32> Count;
	Count.SetNumZeroed(RankOrders.Num());
	for (const FCoreVertex& Vertex : Vertices)
	{
		if (IsValidRank(Vertex.Rank, RankOrders.Num()))
		{
			++Count[Vertex.Rank];
		}
	}
	for (int32 Rank = 0; Rank < RankOrders.Num(); ++Rank)
	{
		RankOrders[Rank].Reserve(Count[Rank]);
	}
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		if (IsValidRank(Vertices[Vertex].Rank, RankOrders.Num()))
		{
			RankOrders[Vertices[Vertex].Rank].Add(Vertex);
		}
	}
	for (TArray<int32>& List : RankOrders)
	{
		List.Sort([this](int32 A, int32 B)
		{
			const int32 OrderA = Vertices[A].Order;
			const int32 OrderB = Vertices[B].Order;
			return OrderA != OrderB ? OrderA < OrderB : A < B;
		});
	}
	return RankOrders;
}

// -------------------------------------------------------------------------------------------------------
// Coordinates

void FLayeredLayout::AssignX()
{
	const float RankSpacing = EffectiveRankSpacing(Config);
	for (FCoreVertex& Vertex : Vertices)
	{
		Vertex.X = RankSpacing * (float)Vertex.Rank;
	}
}

float FLayeredLayout::PortFromYOf(const FCoreEdge& Edge) const
{
	const float Height = IsValidVertex(Edge.From, Vertices.Num()) ? Vertices[Edge.From].Height : 0.0f;
	return ResolvePort(Edge.PortFromY, Height);
}

float FLayeredLayout::PortToYOf(const FCoreEdge& Edge) const
{
	const float Height = IsValidVertex(Edge.To, Vertices.Num()) ? Vertices[Edge.To].Height : 0.0f;
	return ResolvePort(Edge.PortToY, Height);
}

void FLayeredLayout::ComputeBKAdjacency(const TArray<TArray<int32>>& RankOrders, TArray<int32>& PosInRank,
	TArray<TArray<FNbr>>& PrevNbrs, TArray<TArray<FNbr>>& NextNbrs, TSet<int64>& Conflicts) const
{
	const int32 NumVertices = Vertices.Num();
	PosInRank.Reset();
	PosInRank.SetNumZeroed(NumVertices);
	PrevNbrs.Reset();
	NextNbrs.Reset();
	PrevNbrs.SetNum(NumVertices);
	NextNbrs.SetNum(NumVertices);
	Conflicts.Reset();
	if (!AreRankOrdersConsistent(*this, RankOrders))
	{
		return;
	}

	for (const TArray<int32>& List : RankOrders)
	{
		for (int32 Position = 0; Position < List.Num(); ++Position)
		{
			PosInRank[List[Position]] = Position;
		}
	}

	// Segments between neighbouring ranks, oriented from the lower rank L to the higher rank H.
	auto ForEachSegment = [this, NumVertices](auto&& Visit)
	{
		for (const FCoreEdge& Edge : Edges)
		{
			if (!HasValidEnds(Edge, NumVertices))
			{
				continue;
			}
			const int64 Difference = (int64)Vertices[Edge.To].Rank - Vertices[Edge.From].Rank;
			if (Difference == 1)
			{
				Visit(Edge.From, PortFromYOf(Edge), Edge.To, PortToYOf(Edge), Edge.bPriority);
			}
			else if (Difference == -1)
			{
				Visit(Edge.To, PortToYOf(Edge), Edge.From, PortFromYOf(Edge), Edge.bPriority);
			}
		}
	};
	TArray<int32> NumPrev;
	TArray<int32> NumNext;
	NumPrev.SetNumZeroed(NumVertices);
	NumNext.SetNumZeroed(NumVertices);
	ForEachSegment([&](int32 Low, float, int32 High, float, bool)
	{
		++NumNext[Low];
		++NumPrev[High];
	});
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		PrevNbrs[Vertex].Reserve(NumPrev[Vertex]);
		NextNbrs[Vertex].Reserve(NumNext[Vertex]);
	}
	ForEachSegment([&](int32 Low, float PortLow, int32 High, float PortHigh, bool bPriority)
	{
		const float OffsetLow = PortLow - Vertices[Low].Height * 0.5f;
		const float OffsetHigh = PortHigh - Vertices[High].Height * 0.5f;
		PrevNbrs[High].Add(FNbr{Low, OffsetLow - OffsetHigh, bPriority});
		NextNbrs[Low].Add(FNbr{High, OffsetHigh - OffsetLow, bPriority});
	});

	// Type 1 conflicts: segments that cross an anchor segment are never aligned. Anchors are the inner segments
	// of long edges (between two dummies), so that long edges stay straight; with preferred wires over long
	// edges, the preferred segments are anchors first, and inner segments only where no preferred one crosses them.
	// bLastAnchorHolds: an anchor at the bottom of a rank keeps its own upper end as the limit, as in the published
	// algorithm; otherwise the bottom of a rank always takes the whole rank above.
	auto MarkCrossingsOfAnchors = [&](auto&& AnchorAbove, auto&& MayMark, bool bLastAnchorHolds)
	{
		for (int32 Rank = 1; Rank < NumRanks; ++Rank)
		{
			const TArray<int32>& Previous = RankOrders[Rank - 1];
			const TArray<int32>& Current = RankOrders[Rank];
			int32 K0 = 0;
			int32 NextUnmarked = 0;
			for (int32 L1 = 0; L1 < Current.Num(); ++L1)
			{
				int32 K1 = AnchorAbove(Current[L1]);
				const bool bLast = L1 == Current.Num() - 1;
				if (!bLast && K1 < 0)
				{
					continue;
				}
				if (bLast && (K1 < 0 || !bLastAnchorHolds))
				{
					K1 = Previous.Num() - 1;
				}
				for (int32 Position = NextUnmarked; Position <= L1; ++Position)
				{
					const int32 Lower = Current[Position];
					for (const FNbr& Nbr : PrevNbrs[Lower])
					{
						const int32 UpperPos = PosInRank[Nbr.Vertex];
						if ((UpperPos < K0 || UpperPos > K1) && MayMark(Nbr))
						{
							Conflicts.Add((int64)Nbr.Vertex * NumVertices + Lower);
						}
					}
				}
				NextUnmarked = L1 + 1;
				K0 = K1;
			}
		}
	};
	// Position of the upper end of the vertex's anchor segment, or -1 when it has none.
	auto InnerSegmentAbove = [&](int32 Vertex)
	{
		if (Vertices[Vertex].bDummy)
		{
			for (const FNbr& Nbr : PrevNbrs[Vertex])
			{
				if (Vertices[Nbr.Vertex].bDummy)
				{
					return Conflicts.Contains((int64)Nbr.Vertex * NumVertices + Vertex) ? -1 : PosInRank[Nbr.Vertex];
				}
			}
		}
		return -1;
	};
	if (Config.bPreferredOverLongEdges)
	{
		auto PreferredSegmentAbove = [&](int32 Vertex)
		{
			for (const FNbr& Nbr : PrevNbrs[Vertex])
			{
				if (Nbr.bPriority)
				{
					return PosInRank[Nbr.Vertex];
				}
			}
			return -1;
		};
		MarkCrossingsOfAnchors(PreferredSegmentAbove, [](const FNbr&) { return true; }, true);
		MarkCrossingsOfAnchors(InnerSegmentAbove, [](const FNbr& Nbr) { return !Nbr.bPriority; }, true);
	}
	else
	{
		MarkCrossingsOfAnchors(InnerSegmentAbove, [](const FNbr&) { return true; }, false);
	}
}

TArray<float> FLayeredLayout::RunBKPass(const TArray<TArray<int32>>& RankOrders, const TArray<TArray<FNbr>>& PrevNbrs,
	const TArray<TArray<FNbr>>& NextNbrs, const TSet<int64>& Conflicts, bool bRankAscending, bool bOrderReversed) const
{
	const int32 NumVertices = Vertices.Num();
	TArray<float> Centres;
	Centres.SetNumZeroed(NumVertices);
	if (NumVertices == 0 || PrevNbrs.Num() != NumVertices || NextNbrs.Num() != NumVertices
		|| !AreRankOrdersConsistent(*this, RankOrders))
	{
		return Centres;
	}
	FBlockPass Pass(*this, RankOrders, bOrderReversed);
	Pass.AlignBlocks(bRankAscending ? PrevNbrs : NextNbrs, Conflicts, bRankAscending);
	Pass.Compact();
	Pass.WriteCentres(Centres);
	return Centres;
}

void FLayeredLayout::AssignYBrandesKopf(const TArray<TArray<int32>>& RankOrders)
{
	if (AlignY(RankOrders) && Config.bMoveBoxesByDrawnWires)
	{
		MoveBoxesToFewerCrossings();
	}
}

bool FLayeredLayout::AlignY(const TArray<TArray<int32>>& RankOrders)
{
	if (Vertices.Num() == 0)
	{
		return false;
	}
	if (Config.bFourDirectionBK)
	{
		AssignYBrandesKopf4Dir(RankOrders);
		return false;
	}
	if (!AreRankOrdersConsistent(*this, RankOrders))
	{
		return false;
	}
	TArray<int32> PosInRank;
	TArray<TArray<FNbr>> PrevNbrs;
	TArray<TArray<FNbr>> NextNbrs;
	TSet<int64> Conflicts;
	ComputeBKAdjacency(RankOrders, PosInRank, PrevNbrs, NextNbrs, Conflicts);
	const TArray<float> Centres = RunBKPass(RankOrders, PrevNbrs, NextNbrs, Conflicts, true, false);
	for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
	{
		Vertices[Vertex].Y = Centres[Vertex] - Vertices[Vertex].Height * 0.5f;
	}
	return true;
}

void FLayeredLayout::MoveBoxesToFewerCrossings()
{
	const float RankSpacing = EffectiveRankSpacing(Config);
	const int32 NumWires = InputWires.Num();
	const int32 NumVertices = Vertices.Num();
	if (NumWires == 0 || NumRanks <= 0)
	{
		return;
	}
	TArray<FWireLine> Lines;
	Lines.SetNumUninitialized(NumWires);
	auto LineOf = [&](const FCoreEdge& Wire) { return DrawnLine(*this, Wire, RankSpacing); };
	// The vertical extent of every line, kept next to each other for the quick test of a pair.
	TArray<float> LineTop;
	TArray<float> LineBottom;
	LineTop.SetNumUninitialized(NumWires);
	LineBottom.SetNumUninitialized(NumWires);
	// Where crossings are counted by scans: every line, the lines of the wires without a chain, and the lines of the
	// other wires by their left ends; with the slot of each wire in the last two (-1 where it has none).
	FWireColumns AllColumns;
	FWireColumns ChainlessColumns;
	FWireColumns ChainedColumns;
	TArray<int32> ChainlessSlot;
	TArray<int32> ChainedSlot;
	bool bScanning = false;
	auto SetLine = [&](int32 Wire)
	{
		Lines[Wire] = LineOf(InputWires[Wire]);
		LineTop[Wire] = FMath::Min(Lines[Wire].Y1, Lines[Wire].Y2);
		LineBottom[Wire] = FMath::Max(Lines[Wire].Y1, Lines[Wire].Y2);
		if (bScanning)
		{
			AllColumns.Set(Wire, Lines[Wire]);
			if (ChainlessSlot[Wire] >= 0)
			{
				ChainlessColumns.Set(ChainlessSlot[Wire], Lines[Wire]);
			}
			if (ChainedSlot[Wire] >= 0)
			{
				ChainedColumns.Set(ChainedSlot[Wire], Lines[Wire]);
			}
		}
	};
	// The wires of each box (its ends of them) and the boxes of each rank.
	TArray<int32> Key;
	Key.SetNumUninitialized(NumWires * 2);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		SetLine(Wire);
		Key[Wire * 2] = InputWires[Wire].From;
		Key[Wire * 2 + 1] = InputWires[Wire].To;
	}
	FBuckets WireEnds;
	WireEnds.Build(Key, NumVertices);
	TArray<int32> BoxRank;
	BoxRank.SetNumUninitialized(NumVertices);
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		BoxRank[Vertex] = Vertices[Vertex].Rank;
	}
	// Every box of a rank, dummies included: a moved box keeps its distance to the lanes of long wires too.
	FBuckets BoxesOfRank;
	BoxesOfRank.Build(BoxRank, NumRanks);
	// Wires whose drawn lines overlap in X, found once: moves change only Y.
	TArray<int32> ByLeft;
	ByLeft.SetNumUninitialized(NumWires);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		ByLeft[Wire] = Wire;
	}
	auto Left = [&Lines](int32 Wire) { return FMath::Min(Lines[Wire].X1, Lines[Wire].X2); };
	auto Right = [&Lines](int32 Wire) { return FMath::Max(Lines[Wire].X1, Lines[Wire].X2); };
	ByLeft.Sort([&Left](int32 A, int32 B) { return Left(A) != Left(B) ? Left(A) < Left(B) : A < B; });
	const int64 MaxPairs = MovePairsPerWire * (int64)NumWires + MovePairsFloor;
	// A wire without a chain overlaps most others in X: where they make too many pairs to list, the moves scan.
	TArray<uint8> IsChainless;
	IsChainless.SetNumUninitialized(NumWires);
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		const int64 Span = FMath::Abs((int64)Vertices[InputWires[Wire].To].Rank - Vertices[InputWires[Wire].From].Rank);
		IsChainless[Wire] = Config.MaxChainSpan > 0 && Span > Config.MaxChainSpan;
	}
	auto Chainless = [Flags = IsChainless.GetData()](int32 Wire) { return Flags[Wire] != 0; };
	// Visits the pairs until Visit returns false.
	auto ForEachPair = [&](auto&& Visit)
	{
		for (int32 A = 0; A < NumWires; ++A)
		{
			for (int32 B = A + 1; B < NumWires && Left(ByLeft[B]) < Right(ByLeft[A]); ++B)
			{
				if (!Visit(ByLeft[A], ByLeft[B]))
				{
					return;
				}
			}
		}
	};
	// Partners[PartnerStart[w] .. PartnerStart[w + 1]) are the wires that overlap wire w in X, in the order the pairs
	// are met; counted first, so that the lists are filled in place.
	TArray<int32> PartnerStart;
	auto CountPartners = [&]()
	{
		PartnerStart.Reset();
		PartnerStart.SetNumZeroed(NumWires + 1);
		int32* Degree = PartnerStart.GetData() + 1;
		int64 Count = 0;
		ForEachPair([&Count, Degree, MaxPairs](int32 A, int32 B) {
			++Degree[A];
			++Degree[B];
			return ++Count <= MaxPairs;
		});
		return Count <= MaxPairs;
	};
	const bool bListed = CountPartners();
	// Left ends of the wires with a chain, in the order of ChainedColumns, and the widest of them in X: the wires
	// with a chain that can cross one are those whose left end lies less than that before its right end.
	TArray<float> ChainedLeft;
	float WidestChained = 0.0f;
	int32 NumChainless = 0;
	if (!bListed)
	{
		PartnerStart.Init(0, NumWires + 1);
		bScanning = true;
		AllColumns.SetNum(NumWires);
		ChainlessSlot.Init(-1, NumWires);
		ChainedSlot.Init(-1, NumWires);
		for (int32 Wire = 0; Wire < NumWires; ++Wire)
		{
			AllColumns.Set(Wire, Lines[Wire]);
			if (Chainless(Wire))
			{
				ChainlessSlot[Wire] = NumChainless++;
			}
		}
		ChainlessColumns.SetNum(NumChainless);
		ChainedColumns.SetNum(NumWires - NumChainless);
		ChainedLeft.Reserve(NumWires - NumChainless);
		for (const int32 Wire : ByLeft)
		{
			if (ChainlessSlot[Wire] >= 0)
			{
				ChainlessColumns.Set(ChainlessSlot[Wire], Lines[Wire]);
				continue;
			}
			ChainedSlot[Wire] = ChainedLeft.Num();
			ChainedColumns.Set(ChainedLeft.Num(), Lines[Wire]);
			ChainedLeft.Add(Left(Wire));
			WidestChained = FMath::Max(WidestChained, Right(Wire) - Left(Wire));
		}
	}
	int32* Start = PartnerStart.GetData();
	for (int32 Wire = 0; Wire < NumWires; ++Wire)
	{
		Start[Wire + 1] += Start[Wire];
	}
	TArray<int32> PartnerList;
	PartnerList.SetNumUninitialized(Start[NumWires]);
	TArray<int32> Fill(Start, NumWires);
	int32* Partners = PartnerList.GetData();
	int32* Next = Fill.GetData();
	if (!bScanning)
	{
		ForEachPair([Partners, Next](int32 A, int32 B) {
			Partners[Next[A]++] = B;
			Partners[Next[B]++] = A;
			return true;
		});
	}

	// The evaluation in which a wire of the box was last met, so that two wires of one box are compared once.
	TArray<int32> SeenIn;
	SeenIn.Init(-1, NumWires);
	int32 Evaluation = 0;
	// Crossings of the box's wires with every other wire (two wires of the box compared once), plus its bent
	// preferred wires: the part of the drawing's cost that moving the box can change.
	int64 Looks = bScanning ? FMath::Max(MoveScansPerWire * (int64)NumWires, MoveScansFloor)
		: FMath::Max(MoveLooksPerWire * (int64)NumWires, MoveLooksFloor);
	// The crossings of a wire of the box, counted by scans, with the lines it can cross but those of the box's wires
	// met before it (whose crossings with it were counted with them).
	auto ScannedCrossings = [&](int32 Vertex, int32 End, int64 Limit) -> int64
	{
		const int32 Wire = WireEnds.Items[End] / 2;
		const FWireLine& Line = Lines[Wire];
		const bool bChainless = Chainless(Wire);
		int64 Count = 0;
		auto Scan = [&](const FWireColumns& Columns, int32 Begin, int32 Finish)
		{
			for (int32 RunStart = Begin; RunStart < Finish && Count < Limit; RunStart += ScansPerLimitCheck)
			{
				const int32 RunEnd = FMath::Min(RunStart + ScansPerLimitCheck, Finish);
				Count += CountCrossingsIn(Line, Columns, RunStart, RunEnd);
				Looks -= RunEnd - RunStart;
			}
		};
		if (bChainless)
		{
			Scan(AllColumns, 0, NumWires);
		}
		else
		{
			Scan(ChainlessColumns, 0, NumChainless);
			Scan(ChainedColumns, Algo::LowerBound(ChainedLeft, Left(Wire) - WidestChained), Algo::LowerBound(ChainedLeft, Right(Wire)));
		}
		if (Count >= Limit)
		{
			return Count;
		}
		// By the same test as the scans, so that what is taken back is what they counted.
		for (int32 Earlier = WireEnds.Begin(Vertex); Earlier < End; ++Earlier)
		{
			const int32 Other = WireEnds.Items[Earlier] / 2;
			Count -= CountCrossingsIn(Line, AllColumns, Other, Other + 1);
		}
		return Count;
	};
	// Counting stops once the cost reaches Limit: a candidate place only has to beat the best so far.
	auto CostOf = [&](int32 Vertex, int64 Limit) -> int64
	{
		// The hot loop reads plain pointers: every array here is sized once above.
		const FWireLine* LineData = Lines.GetData();
		const float* TopData = LineTop.GetData();
		const float* BottomData = LineBottom.GetData();
		const int32* PartnerData = PartnerList.GetData();
		int32* Seen = SeenIn.GetData();
		int64 Cost = 0;
		for (int32 End = WireEnds.Begin(Vertex); End < WireEnds.End(Vertex) && Cost < Limit; ++End)
		{
			const int32 Wire = WireEnds.Items[End] / 2;
			const FWireLine& Line = LineData[Wire];
			Cost += (InputWires[Wire].bPriority && FMath::Abs(Line.Y1 - Line.Y2) >= 0.5f) ? BentPreferredWireCost : 0;
			if (bScanning)
			{
				Cost += ScannedCrossings(Vertex, End, Limit - Cost);
				continue;
			}
			const float Top = TopData[Wire];
			const float Bottom = BottomData[Wire];
			++Evaluation;
			for (int32 Earlier = WireEnds.Begin(Vertex); Earlier <= End; ++Earlier)
			{
				Seen[WireEnds.Items[Earlier] / 2] = Evaluation;
			}
			const int32 SlotEnd = Start[Wire + 1];
			// Whether a partner is met and crossed is computed without branches, which the outcomes would mispredict
			// half the time; the limit is checked once per run of partners.
			const FLineQuery Query(Line);
			for (int32 RunStart = Start[Wire]; RunStart < SlotEnd; RunStart += PartnersPerLimitCheck)
			{
				const int32 RunEnd = FMath::Min(RunStart + PartnersPerLimitCheck, SlotEnd);
				for (int32 Slot = RunStart; Slot < RunEnd; ++Slot)
				{
					const int32 Other = PartnerData[Slot];
					const bool bMet = (BottomData[Other] >= Top) & (TopData[Other] <= Bottom) & (Seen[Other] != Evaluation);
					Cost += (bMet & Query.Crosses(LineData[Other])) ? 1 : 0;
				}
				Looks -= RunEnd - RunStart;
				if (Cost >= Limit)
				{
					return Cost;
				}
			}
		}
		return Cost;
	};
	// No two boxes need more room between them than this: boxes farther apart are passed without working out their gap.
	float LargestGap = EffectiveNodeSpacing(Config);
	{
		float LargestAbove = 0.0f;
		float LargestBelow = 0.0f;
		for (const FVertexGroup& Group : Groups)
		{
			LargestAbove = FMath::Max(LargestAbove, Group.MarginAbove);
			LargestBelow = FMath::Max(LargestBelow, Group.MarginBelow);
		}
		LargestGap = FMath::Max(LargestGap, LargestAbove + LargestBelow + NonNegative(Config.GroupSpacing));
	}
	// The box of the rank that Vertex at Y would come too close to, or -1 when the place is free.
	auto Blocker = [&](int32 Vertex, float Y)
	{
		const float Height = Vertices[Vertex].Height;
		const int32 Rank = Vertices[Vertex].Rank;
		for (int32 Slot = BoxesOfRank.Begin(Rank); Slot < BoxesOfRank.End(Rank); ++Slot)
		{
			const int32 OtherBox = BoxesOfRank.Items[Slot];
			const FCoreVertex& Other = Vertices[OtherBox];
			if (Y >= Other.Y + Other.Height + LargestGap || Other.Y >= Y + Height + LargestGap)
			{
				continue;
			}
			if (OtherBox != Vertex && Y < Other.Y + Other.Height + MinimumGap(OtherBox, Vertex) && Other.Y < Y + Height + MinimumGap(Vertex, OtherBox))
			{
				return OtherBox;
			}
		}
		return -1;
	};
	auto MoveTo = [&](int32 Vertex, float Y)
	{
		Vertices[Vertex].Y = Y;
		for (int32 End = WireEnds.Begin(Vertex); End < WireEnds.End(Vertex); ++End)
		{
			SetLine(WireEnds.Items[End] / 2);
		}
	};
	// Free places a box may go: level with the other end of one of its wires, or, where another box is in the
	// way, just above or just below that box.
	TArray<float> Candidates;
	auto CollectCandidates = [&](int32 Vertex)
	{
		Candidates.Reset();
		auto AddIfFree = [&](float Y, bool bKnownFree)
		{
			if (IsFinite(Y) && Y != Vertices[Vertex].Y && !Candidates.Contains(Y) && (bKnownFree || Blocker(Vertex, Y) < 0))
			{
				Candidates.Add(Y);
			}
		};
		for (int32 End = WireEnds.Begin(Vertex); End < WireEnds.End(Vertex); ++End)
		{
			const FCoreEdge& Edge = InputWires[WireEnds.Items[End] / 2];
			const float Level = Edge.From == Vertex ? Vertices[Edge.To].Y + PortToYOf(Edge) - PortFromYOf(Edge)
				: Vertices[Edge.From].Y + PortFromYOf(Edge) - PortToYOf(Edge);
			const int32 InTheWay = IsFinite(Level) ? Blocker(Vertex, Level) : -1;
			if (InTheWay < 0)
			{
				AddIfFree(Level, true);
				continue;
			}
			AddIfFree(Vertices[InTheWay].Y - MinimumGap(Vertex, InTheWay) - Vertices[Vertex].Height, false);
			AddIfFree(Vertices[InTheWay].Y + Vertices[InTheWay].Height + MinimumGap(InTheWay, Vertex), false);
		}
	};
	// A box whose wires cross nothing is not looked at again in later rounds.
	TArray<uint8> Settled;
	Settled.SetNumZeroed(NumVertices);
	for (int32 Round = 0; Round < MoveRounds; ++Round)
	{
		for (int32 Vertex = 0; Vertex < NumVertices && Looks > 0; ++Vertex)
		{
			if (Vertices[Vertex].bDummy || Settled[Vertex] || WireEnds.Begin(Vertex) == WireEnds.End(Vertex))
			{
				continue;
			}
			int64 BestCost = CostOf(Vertex, MAX_int64);
			Settled[Vertex] = BestCost == 0 ? 1 : 0;
			if (BestCost == 0)
			{
				continue;
			}
			const float Start = Vertices[Vertex].Y;
			float BestY = Start;
			CollectCandidates(Vertex);
			for (const float Y : Candidates)
			{
				MoveTo(Vertex, Y);
				const int64 Cost = CostOf(Vertex, BestCost);
				if (Cost < BestCost)
				{
					BestCost = Cost;
					BestY = Y;
				}
			}
			MoveTo(Vertex, BestY);
		}
	}
	// Orders follow the boxes to their new places.
	TArray<int32> Rank;
	for (int32 RankIndex = 0; RankIndex < NumRanks; ++RankIndex)
	{
		Rank.Reset();
		for (int32 Slot = BoxesOfRank.Begin(RankIndex); Slot < BoxesOfRank.End(RankIndex); ++Slot)
		{
			Rank.Add(BoxesOfRank.Items[Slot]);
		}
		Rank.Sort([this](int32 A, int32 B) { return Vertices[A].Y != Vertices[B].Y ? Vertices[A].Y < Vertices[B].Y : Vertices[A].Order < Vertices[B].Order; });
		for (int32 Position = 0; Position < Rank.Num(); ++Position)
		{
			Vertices[Rank[Position]].Order = Position;
		}
	}
}

void FLayeredLayout::AssignYBrandesKopf4Dir(const TArray<TArray<int32>>& RankOrders)
{
	const int32 NumVertices = Vertices.Num();
	if (NumVertices == 0 || !AreRankOrdersConsistent(*this, RankOrders))
	{
		return;
	}
	TArray<int32> PosInRank;
	TArray<TArray<FNbr>> PrevNbrs;
	TArray<TArray<FNbr>> NextNbrs;
	TSet<int64> Conflicts;
	ComputeBKAdjacency(RankOrders, PosInRank, PrevNbrs, NextNbrs, Conflicts);

	constexpr int32 NumPasses = 4;
	const bool RankAscending[NumPasses] = {true, true, false, false};
	const bool OrderReversed[NumPasses] = {false, true, false, true};
	TArray<float> Passes[NumPasses];
	float Low[NumPasses];
	float High[NumPasses];
	float BestWidth = LargestFloat;
	float BestLow = 0.0f;
	float BestHigh = 0.0f;
	for (int32 Pass = 0; Pass < NumPasses; ++Pass)
	{
		Passes[Pass] = RunBKPass(RankOrders, PrevNbrs, NextNbrs, Conflicts, RankAscending[Pass], OrderReversed[Pass]);
		Low[Pass] = LargestFloat;
		High[Pass] = -LargestFloat;
		for (const float Value : Passes[Pass])
		{
			Low[Pass] = FMath::Min(Low[Pass], Value);
			High[Pass] = FMath::Max(High[Pass], Value);
		}
		const float Width = High[Pass] - Low[Pass];
		if (Width < BestWidth)
		{
			BestWidth = Width;
			BestLow = Low[Pass];
			BestHigh = High[Pass];
		}
	}
	for (int32 Pass = 0; Pass < NumPasses; ++Pass)
	{
		// Passes that compacted upwards meet the narrowest at its top, the mirrored ones at its bottom.
		const float Offset = OrderReversed[Pass] ? BestHigh - High[Pass] : BestLow - Low[Pass];
		for (float& Value : Passes[Pass])
		{
			Value += Offset;
		}
	}
	for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
	{
		float Values[NumPasses] = {Passes[0][Vertex], Passes[1][Vertex], Passes[2][Vertex], Passes[3][Vertex]};
		// Four values: a fixed sorting network keeps this branch-light and order-independent.
		auto SortPair = [&Values](int32 A, int32 B)
		{
			if (Values[B] < Values[A])
			{
				const float Swap = Values[A];
				Values[A] = Values[B];
				Values[B] = Swap;
			}
		};
		SortPair(0, 1);
		SortPair(2, 3);
		SortPair(0, 2);
		SortPair(1, 3);
		SortPair(1, 2);
		const float Centre = (Values[1] + Values[2]) * 0.5f;
		Vertices[Vertex].Y = Centre - Vertices[Vertex].Height * 0.5f;
	}
}
