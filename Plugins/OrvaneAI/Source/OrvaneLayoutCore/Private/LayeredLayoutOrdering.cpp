// Orders within ranks: the caller's seeded orders with the dummies merged in, then (with CrossingSweeps) layer
// sweeps and swaps that reduce the wire crossings counted between neighbouring ranks at the ports, wires without a
// chain counted along lanes of their own.

#include "LayeredLayoutInternal.h"

namespace
{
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
		// its first order reversed: sweeps settle in the nearest good order. bLaned: the layout has lanes, and a
		// second start is made for small parts only. Where both starts were swept, OutOtherStartOrders holds the best
		// order of the start that did not win, else it is empty.
		void Run(int32 Sweeps, bool bLaned, TArray<int32>& OutOtherStartOrders)
		{
			OutOtherStartOrders.Reset();
			const TArray<TArray<int32>> FirstOrders = Layers;
			int64 Best = CountAll();
			TArray<int32> BestPos = Pos;
			Sweep(Sweeps, Best, BestPos);
			if (Best > 0 && Work < (bLaned ? LanedRestartWorkLimit : RestartWorkLimit))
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
		// Where every wire the drawing shows is seen, through chains or lanes, a large part gains next to nothing
		// from a second start (measured over many generated graphs), and that start, with the drawing of its order
		// it brings about, would cost more than the lanes: only small parts make one.
		static constexpr int64 LanedRestartWorkLimit = 50000;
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
	// Lanes of the wires without a chain

	/**
	 * The layout as the sweeps see it when wires without a chain (longer than MaxChainSpan) are drawn: each such wire
	 * gets a chain of lanes of its own, one in each rank between its ends, first placed on the line between its ends
	 * (as fractions of their ranks). Lanes exist for the sweeps only; the layout's vertices come first, at their
	 * own indices.
	 */
	struct FLanedLayout
	{
		TArray<FCoreVertex> Vertices;
		TArray<FCoreEdge> Edges;
	};

	// The edges that span two ranks or more but have no chain, or none where their lanes would outnumber the layout's
	// vertices: the sweeps then see none of them rather than some (a wire seen pulls its ends together at the cost of
	// those not seen), and their work stays linear in the layout's size.
	TArray<int32> WiresForLanes(const TArray<FCoreVertex>& Vertices, const TArray<FCoreEdge>& Edges)
	{
		TArray<int32> Wires;
		int64 NumLanes = 0;
		for (int32 Index = 0; Index < Edges.Num(); ++Index)
		{
			const FCoreEdge& Edge = Edges[Index];
			if (!HasValidEnds(Edge, Vertices.Num()))
			{
				continue;
			}
			const int64 Span = FMath::Abs((int64)Vertices[Edge.To].Rank - Vertices[Edge.From].Rank);
			if (Span >= 2)
			{
				Wires.Add(Index);
				NumLanes += Span - 1;
			}
		}
		if (NumLanes > Vertices.Num())
		{
			Wires.Reset();
		}
		return Wires;
	}

	void BuildLanedLayout(const TArray<FCoreVertex>& Vertices, const TArray<FCoreEdge>& Edges, const TArray<int32>& Wires, int32 NumRanks,
		FLanedLayout& Out)
	{
		Out.Vertices = Vertices;
		Out.Edges = Edges;
		TArray<int32> RankSize;
		RankSize.SetNumZeroed(NumRanks);
		for (const FCoreVertex& Vertex : Vertices)
		{
			++RankSize[Vertex.Rank];
		}
		TArray<double> Place;
		Place.SetNumUninitialized(Vertices.Num());
		for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
		{
			Place[Vertex] = (Vertices[Vertex].Order + 0.5) / RankSize[Vertices[Vertex].Rank];
		}
		FCoreVertex LaneTemplate;
		LaneTemplate.bDummy = true;
		for (const int32 Wire : Wires)
		{
			const FCoreEdge& Edge = Edges[Wire];
			const int32 RankFrom = Vertices[Edge.From].Rank;
			const int32 RankTo = Vertices[Edge.To].Rank;
			const int32 Step = RankFrom < RankTo ? 1 : -1;
			int32 Previous = Edge.From;
			float Port = ResolvePort(Edge.PortFromY, Vertices[Edge.From].Height);
			for (int32 Rank = RankFrom + Step; Rank != RankTo; Rank += Step)
			{
				FCoreVertex Lane = LaneTemplate;
				Lane.Rank = Rank;
				const int32 LaneIndex = Out.Vertices.Add(Lane);
				const double Along = double(Rank - RankFrom) / double(RankTo - RankFrom);
				Place.Add(Place[Edge.From] + (Place[Edge.To] - Place[Edge.From]) * Along);
				Out.Edges.Add(FCoreEdge{Previous, LaneIndex, Port, -1.0f, Edge.bPriority});
				Previous = LaneIndex;
				Port = -1.0f;
			}
			Out.Edges.Add(FCoreEdge{Previous, Edge.To, -1.0f, ResolvePort(Edge.PortToY, Vertices[Edge.To].Height), Edge.bPriority});
		}
		OrderRanksBy(Out.Vertices, NumRanks, [&Place](int32 Vertex) { return Place[Vertex]; });
	}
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
	const TArray<int32> Wires = WiresForLanes(Vertices, Edges);
	if (Wires.Num() == 0)
	{
		FCrossingReducer Reducer(Vertices, Edges, NumRanks);
		Reducer.Run(Config.CrossingSweeps, false, OtherStartOrders);
		return;
	}
	FLanedLayout Laned;
	BuildLanedLayout(Vertices, Edges, Wires, NumRanks, Laned);
	TArray<int32> OtherLanedOrders;
	FCrossingReducer Reducer(Laned.Vertices, Laned.Edges, NumRanks);
	Reducer.Run(Config.CrossingSweeps, true, OtherLanedOrders);
	// The lanes leave their places; the layout's vertices close up in the order the sweeps left them.
	const int32 NumVertices = Vertices.Num();
	OrderRanksBy(Vertices, NumRanks, [&Laned](int32 Vertex) { return Laned.Vertices[Vertex].Order; });
	OtherStartOrders.Reset();
	if (OtherLanedOrders.Num() == Laned.Vertices.Num())
	{
		TArray<FCoreVertex> Other = Vertices;
		OrderRanksBy(Other, NumRanks, [&OtherLanedOrders](int32 Vertex) { return OtherLanedOrders[Vertex]; });
		OtherStartOrders.SetNumUninitialized(NumVertices);
		for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
		{
			OtherStartOrders[Vertex] = Other[Vertex].Order;
		}
	}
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

void FLayeredLayout::GatherGroupsInRanks()
{
	if (Groups.Num() == 0)
	{
		return;
	}
	// Each rank as items: a box or dummy in no group alone, the boxes of one cluster (or of a group in none) as one
	// block in the place of their mean order. Inside a block its groups come together the same way, and boxes keep
	// their order within their group.
	const FRankOrders RankOrders = BuildRankOrders();
	// Each block's place in the stack: the mean over its boxes of their relative places in their ranks.
	TMap<int64, double> StackingPlace;
	{
		TMap<int64, int32> Count;
		for (const TArray<int32>& Rank : RankOrders)
		{
			for (int32 Position = 0; Position < Rank.Num(); ++Position)
			{
				const int64 Block = BlockKeyOf(Rank[Position]);
				if (Block < 0) { continue; }
				StackingPlace.FindOrAdd(Block) += (double(Position) + 0.5) / double(Rank.Num());
				++Count.FindOrAdd(Block);
			}
		}
		for (TPair<int64, double>& Entry : StackingPlace) { Entry.Value /= double(Count[Entry.Key]); }
	}
	// Groups nested in a cluster stack the same way inside it, so that two frames side by side in the cluster never
	// swap places from one rank to the next and cut each other. The outer frame's own boxes stay free to stand
	// anywhere in the cluster.
	const TSet<int32> OuterGroups = OuterGroupsOfBlocks();
	TMap<int32, double> GroupStackingPlace;
	{
		TMap<int32, int32> Count;
		for (const TArray<int32>& Rank : RankOrders)
		{
			for (int32 Position = 0; Position < Rank.Num(); ++Position)
			{
				const int32 Group = GroupOf(Rank[Position]).Group;
				if (Group < 0) { continue; }
				GroupStackingPlace.FindOrAdd(Group) += (double(Position) + 0.5) / double(Rank.Num());
				++Count.FindOrAdd(Group);
			}
		}
		for (TPair<int32, double>& Entry : GroupStackingPlace) { Entry.Value /= double(Count[Entry.Key]); }
	}
	for (const TArray<int32>& Rank : RankOrders)
	{
		TMap<int64, double> BlockPlace;
		TMap<int64, int32> BlockCount;
		TMap<int32, double> GroupPlace;
		TMap<int32, int32> GroupCount;
		bool bAnyGroup = false;
		for (int32 Position = 0; Position < Rank.Num(); ++Position)
		{
			const int64 Block = BlockKeyOf(Rank[Position]);
			if (Block < 0) { continue; }
			bAnyGroup = true;
			BlockPlace.FindOrAdd(Block) += double(Position);
			++BlockCount.FindOrAdd(Block);
			const int32 Group = GroupOf(Rank[Position]).Group;
			GroupPlace.FindOrAdd(Group) += double(Position);
			++GroupCount.FindOrAdd(Group);
		}
		if (!bAnyGroup)
		{
			continue;
		}
		struct FKey
		{
			double BlockPlace;
			int64 Block;
			double GroupPlace;
			int32 Group;
			int32 Position;
			int32 Vertex;
		};
		TArray<FKey> Keys;
		for (int32 Position = 0; Position < Rank.Num(); ++Position)
		{
			const int32 Vertex = Rank[Position];
			const int64 Block = BlockKeyOf(Vertex);
			if (Block < 0)
			{
				Keys.Add(FKey { double(Position), -1, 0.0, -1, Position, Vertex });
				continue;
			}
			const int32 Group = GroupOf(Vertex).Group;
			Keys.Add(FKey { BlockPlace[Block] / double(BlockCount[Block]), Block, GroupPlace[Group] / double(GroupCount[Group]), Group, Position, Vertex });
		}
		// Free boxes sort by their own place, a block's boxes by the block's; on a tie a free box comes first and
		// blocks keep apart by their key.
		Keys.Sort([](const FKey& A, const FKey& B) {
			if (A.BlockPlace != B.BlockPlace) { return A.BlockPlace < B.BlockPlace; }
			if (A.Block != B.Block) { return A.Block < B.Block; }
			if (A.GroupPlace != B.GroupPlace) { return A.GroupPlace < B.GroupPlace; }
			if (A.Group != B.Group) { return A.Group < B.Group; }
			return A.Position < B.Position;
		});
		// Blocks keep the places they won among the free boxes, but take them in one order in every rank, the
		// order of their mean places over all their ranks: a block above another in one rank is above it in all.
		TArray<int32> BlockStarts;
		TArray<int64> BlocksHere;
		for (int32 Index = 0; Index < Keys.Num(); ++Index)
		{
			if (Keys[Index].Block >= 0 && (Index == 0 || Keys[Index - 1].Block != Keys[Index].Block))
			{
				BlockStarts.Add(Index);
				BlocksHere.Add(Keys[Index].Block);
			}
		}
		BlocksHere.StableSort([&StackingPlace](int64 A, int64 B) {
			const double PlaceA = StackingPlace.FindRef(A);
			const double PlaceB = StackingPlace.FindRef(B);
			return PlaceA != PlaceB ? PlaceA < PlaceB : A < B;
		});
		TArray<FKey> Placed;
		Placed.Reserve(Keys.Num());
		int32 NextBlock = 0;
		for (int32 Index = 0; Index < Keys.Num();)
		{
			if (Keys[Index].Block < 0)
			{
				Placed.Add(Keys[Index++]);
				continue;
			}
			const int64 Own = Keys[Index].Block;
			while (Index < Keys.Num() && Keys[Index].Block == Own) { ++Index; }
			const int64 Taking = BlocksHere[NextBlock++];
			for (const FKey& Key : Keys)
			{
				if (Key.Block == Taking) { Placed.Add(Key); }
			}
		}
		// Inside each cluster its nested groups keep the places they won among the outer frame's own boxes, but
		// take them in the order of their mean places over all their ranks, as blocks do among free boxes.
		for (int32 Start = 0; Start < Placed.Num();)
		{
			const int64 Block = Placed[Start].Block;
			int32 End = Start + 1;
			while (End < Placed.Num() && Block >= 0 && Placed[End].Block == Block) { ++End; }
			TArray<int32> Nested;
			for (int32 Index = Start; Index < End; ++Index)
			{
				const int32 Group = Placed[Index].Group;
				if (Block >= 0 && !OuterGroups.Contains(Group) && (Index == Start || Placed[Index - 1].Group != Group)) { Nested.Add(Group); }
			}
			if (Nested.Num() > 1)
			{
				TArray<int32> Stacked = Nested;
				Stacked.StableSort([&GroupStackingPlace](int32 A, int32 B) {
					const double PlaceA = GroupStackingPlace.FindRef(A);
					const double PlaceB = GroupStackingPlace.FindRef(B);
					return PlaceA != PlaceB ? PlaceA < PlaceB : A < B;
				});
				TMap<int32, TArray<FKey>> KeysOfGroup;
				for (int32 Index = Start; Index < End; ++Index) { KeysOfGroup.FindOrAdd(Placed[Index].Group).Add(Placed[Index]); }
				TArray<FKey> Run;
				int32 NextGroup = 0;
				for (int32 Index = Start; Index < End;)
				{
					const int32 Own = Placed[Index].Group;
					if (OuterGroups.Contains(Own))
					{
						Run.Add(Placed[Index++]);
						continue;
					}
					while (Index < End && Placed[Index].Group == Own) { ++Index; }
					Run.Append(KeysOfGroup[Stacked[NextGroup++]]);
				}
				for (int32 Index = 0; Index < Run.Num(); ++Index) { Placed[Start + Index] = Run[Index]; }
			}
			Start = End;
		}
		for (int32 Index = 0; Index < Placed.Num(); ++Index)
		{
			Vertices[Placed[Index].Vertex].Order = Index;
		}
	}
}
