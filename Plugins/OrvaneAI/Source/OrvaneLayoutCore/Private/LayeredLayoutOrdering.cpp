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
		// Per link, where it meets its neighbour's box as a fraction of one place: fixed for the whole reduction,
		// so the barycentres add it to the neighbour's position instead of dividing again on every sweep.
		TArray<double> PortFraction;
		// Per link, where it meets its neighbour's rank as a key that orders it there: the neighbour's place, then
		// its port. Kept up to date as vertices move, for the swaps.
		TArray<int64> Keys;
		// Per link, the same segment seen from its other end, on the other side.
		TArray<int32> Twin;

		int32 Begin(int32 Vertex) const { return Start[Vertex]; }
		int32 End(int32 Vertex) const { return Start[Vertex + 1]; }
	};

	// Counts for a prefix of slots: how many inserted slots lie at or before a slot. Its loops run for every link
	// of every sweep, on the counts' memory directly.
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
			int32* Data = Counts.GetData();
			const int32 Size = Counts.Num();
			for (int32 Index = Slot + 1; Index < Size; Index += Index & -Index)
			{
				++Data[Index];
			}
		}

		int32 CountUpTo(int32 Slot) const
		{
			const int32* Data = Counts.GetData();
			int32 Sum = 0;
			for (int32 Index = Slot + 1; Index > 0; Index -= Index & -Index)
			{
				Sum += Data[Index];
			}
			return Sum;
		}

	private:
		TArray<int32> Counts;
	};

	// The links of one box in the order of their port heights, ties in link order (the order they come in), and
	// each link's port numbered by its height's place among the box's distinct heights. Returns how many distinct
	// heights there are. A box has few links: insertion sort, which keeps ties in order, unless it has many.
	int32 NumberPortsOfBox(const FBuckets& LinksByBox, int32 Box, const TArray<float>& Heights, TArray<int32>& OutSorted, TArray<int32>& OutPort)
	{
		constexpr int32 InsertionSortLimit = 32;
		const int32* Start = LinksByBox.Start.GetData();
		const int32 Count = Start[Box + 1] - Start[Box];
		OutSorted.SetNumUninitialized(Count, EAllowShrinking::No);
		int32* Sorted = OutSorted.GetData();
		if (Count <= 1)
		{
			// Most boxes have one link on a side, or none.
			if (Count == 1)
			{
				Sorted[0] = LinksByBox.Items.GetData()[Start[Box]];
				OutPort.GetData()[Sorted[0]] = 0;
			}
			return Count;
		}
		const float* Height = Heights.GetData();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Sorted[Index] = LinksByBox.Items.GetData()[Start[Box] + Index];
		}
		if (Count > InsertionSortLimit)
		{
			OutSorted.StableSort([Height](int32 A, int32 B) { return Height[A] < Height[B]; });
		}
		else
		{
			for (int32 Index = 1; Index < Count; ++Index)
			{
				const int32 Link = Sorted[Index];
				int32 Hole = Index;
				while (Hole > 0 && Height[Link] < Height[Sorted[Hole - 1]])
				{
					Sorted[Hole] = Sorted[Hole - 1];
					--Hole;
				}
				Sorted[Hole] = Link;
			}
		}
		int32 Port = 0;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Index > 0 && Height[Sorted[Index - 1]] != Height[Sorted[Index]])
			{
				++Port;
			}
			OutPort.GetData()[Sorted[Index]] = Port;
		}
		return Port + 1;
	}

	/**
	 * Layer sweeps that reorder each rank by the barycentres of its boxes' neighbours in the rank just swept,
	 * measured at the neighbours' ports, each sweep followed by swaps of neighbouring boxes while a swap removes
	 * crossings. Crossings are counted between neighbouring ranks at the ports, and the orders with the fewest
	 * crossings seen are kept. A box without neighbours on the swept side keeps its place.
	 *
	 * Each step's outcome depends only on the orders of a rank and its neighbours, so every rank carries a version
	 * that changes with its order: a rank whose own and neighbours' versions are those its last step saw is not
	 * looked at again (the step would change nothing and count the same), only its work is counted.
	 */
	class FCrossingReducer
	{
	public:
		FCrossingReducer(TArray<FCoreVertex>& InVertices, const TArray<FCoreEdge>& Edges, int32 NumRanks)
			: Vertices(InVertices)
		{
			BuildRanks(NumRanks);
			TArray<int32> BeforeSlots;
			TArray<int32> AfterSlots;
			BuildSide(Edges, true, Before, BeforeSlots);
			BuildSide(Edges, false, After, AfterSlots);
			PairTwins(BeforeSlots, AfterSlots);
			LoadKeys(Before);
			LoadKeys(After);
			CountRankWork(Before, BeforeRankWork);
			CountRankWork(After, AfterRankWork);
			RankVersion.Init(0, NumRanks);
			SweptDown.Init(FSeenVersions(), NumRanks);
			SweptUp.Init(FSeenVersions(), NumRanks);
			SwapChecked.Init(FSeenVersions(), NumRanks);
			SwapCheckWork.Init(0, NumRanks);
			PairCounted.Init(FSeenVersions(), NumRanks);
			PairCrossings.Init(0, NumRanks);
			SlotBase.SetNumUninitialized(Vertices.Num());
			KeyStamp.Init(0, Vertices.Num());
			KeptBelow.Init(FKeptPair(), Vertices.Num());
		}

		// Leaves every vertex's Order at the fewest crossings found. A part small enough sweeps a second time, from
		// its first order reversed: sweeps settle in the nearest good order. bLaned: the layout has lanes, and a
		// second start is made for small parts only. Where both starts were swept, OutOtherStartOrders holds the best
		// order of the start that did not win, else it is empty.
		void Run(int32 Sweeps, bool bLaned, TArray<int32>& OutOtherStartOrders)
		{
			OutOtherStartOrders.Reset();
			const TArray<int32> FirstOrder = Order;
			int64 Best = CountAll();
			TArray<int32> BestPos = Pos;
			Sweep(Sweeps, Best, BestPos);
			if (Best > 0 && Work < (bLaned ? LanedRestartWorkLimit : RestartWorkLimit))
			{
				StartReversed(FirstOrder);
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

		// The versions of a rank and of its neighbours (none: 0) that a step on it last saw; -1: never stepped.
		struct FSeenVersions
		{
			int32 Previous = -1;
			int32 Own = -1;
			int32 Next = -1;

			bool operator==(const FSeenVersions& Other) const
			{
				return Previous == Other.Previous && Own == Other.Own && Next == Other.Next;
			}
		};

		// A pair of neighbouring boxes a swap pass compared and left as they were, kept under the box above: the box
		// below, both boxes' key stamps then, and the work of the comparison. While the stamps hold, comparing them
		// again would leave them again.
		struct FKeptPair
		{
			int32 Lower = -1;
			int32 UpperStamp = 0;
			int32 LowerStamp = 0;
			int64 Work = 0;
		};

		struct FMovable
		{
			int32 Vertex = 0;
			int32 Position = 0;
			double Barycentre = 0.0;
		};

		// Every rank's vertices in one array, rank after rank, each rank by Order (ties by index).
		void BuildRanks(int32 NumRanks)
		{
			const int32 NumVertices = Vertices.Num();
			FBuckets ByRank = VerticesByRank(Vertices, NumRanks);
			RankStart = ByRank.Start;
			Order = MoveTemp(ByRank.Items);
			Pos.SetNumUninitialized(NumVertices);
			TArray<int32> Rank;
			for (int32 RankIndex = 0; RankIndex < NumRanks; ++RankIndex)
			{
				Rank.Reset();
				for (int32 Slot = RankStart[RankIndex]; Slot < RankStart[RankIndex + 1]; ++Slot)
				{
					Rank.Add(Order[Slot]);
				}
				Rank.Sort([this](int32 A, int32 B) { return Vertices[A].Order != Vertices[B].Order ? Vertices[A].Order < Vertices[B].Order : A < B; });
				for (int32 Position = 0; Position < Rank.Num(); ++Position)
				{
					Order[RankStart[RankIndex] + Position] = Rank[Position];
					Pos[Rank[Position]] = Position;
				}
			}
		}

		int32 NumRanks() const { return RankStart.Num() - 1; }
		int32 RankSize(int32 Rank) const { return RankStart[Rank + 1] - RankStart[Rank]; }
		int32* RankData(int32 Rank) { return Order.GetData() + RankStart[Rank]; }

		int32 VersionOf(int32 Rank) const
		{
			return Rank >= 0 && Rank < NumRanks() ? RankVersion[Rank] : 0;
		}

		FSeenVersions VersionsAround(int32 Rank) const
		{
			return FSeenVersions{VersionOf(Rank - 1), VersionOf(Rank), VersionOf(Rank + 1)};
		}

		// What a sweep step on a rank depends on: its own order and that of the rank it is swept from.
		FSeenVersions SweepInputs(int32 Rank, bool bDown) const
		{
			return bDown ? FSeenVersions{VersionOf(Rank - 1), VersionOf(Rank), 0} : FSeenVersions{0, VersionOf(Rank), VersionOf(Rank + 1)};
		}

		// What a sweep over one rank counts as work: the rank's vertices and their links on the swept side.
		void CountRankWork(const FSideLinks& Side, TArray<int64>& OutWork) const
		{
			OutWork.SetNumZeroed(NumRanks());
			for (int32 Rank = 0; Rank < NumRanks(); ++Rank)
			{
				OutWork[Rank] = RankSize(Rank);
				for (int32 Slot = RankStart[Rank]; Slot < RankStart[Rank + 1]; ++Slot)
				{
					OutWork[Rank] += Side.End(Order[Slot]) - Side.Begin(Order[Slot]);
				}
			}
		}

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

		// Both sides hold the same segments, in the same order before they are sorted by owner.
		void PairTwins(const TArray<int32>& BeforeSlots, const TArray<int32>& AfterSlots)
		{
			Before.Twin.SetNumUninitialized(Before.Links.Num());
			After.Twin.SetNumUninitialized(After.Links.Num());
			for (int32 Segment = 0; Segment < BeforeSlots.Num(); ++Segment)
			{
				Before.Twin[BeforeSlots[Segment]] = AfterSlots[Segment];
				After.Twin[AfterSlots[Segment]] = BeforeSlots[Segment];
			}
		}

		static int64 KeyAt(int32 Place, int32 Port)
		{
			return (int64)Place * 65536 + Port;
		}

		void LoadKeys(FSideLinks& Side) const
		{
			Side.Keys.SetNumUninitialized(Side.Links.Num());
			for (int32 Index = 0; Index < Side.Links.Num(); ++Index)
			{
				Side.Keys[Index] = KeyAt(Pos[Side.Links[Index].Neighbour], Side.Links[Index].NeighbourPort);
			}
		}

		// Puts a vertex at a place in its rank, and the keys of the links that end at it there.
		void PlaceVertex(int32 Vertex, int32 Position)
		{
			Pos.GetData()[Vertex] = Position;
			MoveKeysEndingAt(After, Before, Vertex, Position);
			MoveKeysEndingAt(Before, After, Vertex, Position);
		}

		// The keys, on the Other side, of the twins of the vertex's links on its Own side; the stamps of the
		// neighbours that own them.
		void MoveKeysEndingAt(const FSideLinks& Own, FSideLinks& Other, int32 Vertex, int32 Position)
		{
			const int32* Start = Own.Start.GetData();
			const int32* Twin = Own.Twin.GetData();
			const FPortLink* OwnLinks = Own.Links.GetData();
			const FPortLink* OtherLinks = Other.Links.GetData();
			int64* OtherKeys = Other.Keys.GetData();
			int32* Stamp = KeyStamp.GetData();
			const int32 End = Start[Vertex + 1];
			for (int32 Index = Start[Vertex]; Index < End; ++Index)
			{
				OtherKeys[Twin[Index]] = KeyAt(Position, OtherLinks[Twin[Index]].NeighbourPort);
				++Stamp[OwnLinks[Index].Neighbour];
			}
		}

		// Every rank in its first order reversed.
		void StartReversed(const TArray<int32>& FirstOrder)
		{
			for (int32 Rank = 0; Rank < NumRanks(); ++Rank)
			{
				const int32 Start = RankStart[Rank];
				const int32 Size = RankSize(Rank);
				for (int32 Position = 0; Position < Size; ++Position)
				{
					Order[Start + Position] = FirstOrder[Start + Size - 1 - Position];
					Pos[Order[Start + Position]] = Position;
				}
				++RankVersion[Rank];
			}
			LoadKeys(Before);
			LoadKeys(After);
			for (int32& Stamp : KeyStamp)
			{
				++Stamp;
			}
		}

		// bBefore: links of each segment's higher-rank end into the rank before; else of its lower end into the
		// rank after. Each vertex's links are sorted by its own port. OutSlots: where each segment's link went.
		void BuildSide(const TArray<FCoreEdge>& Edges, bool bBefore, FSideLinks& Side, TArray<int32>& OutSlots) const
		{
			const int32 NumVertices = Vertices.Num();
			TArray<int32> Owner;
			TArray<int32> Neighbour;
			TArray<float> OwnY;
			TArray<float> NeighbourY;
			Owner.Reserve(Edges.Num());
			Neighbour.Reserve(Edges.Num());
			OwnY.Reserve(Edges.Num());
			NeighbourY.Reserve(Edges.Num());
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
				const bool bFromIsOwner = bFromIsLow != bBefore;
				Owner.Add(bFromIsOwner ? Edge.From : Edge.To);
				Neighbour.Add(bFromIsOwner ? Edge.To : Edge.From);
				OwnY.Add(bFromIsOwner ? FromY : ToY);
				NeighbourY.Add(bFromIsOwner ? ToY : FromY);
			}
			// A port's index is its place among the distinct ports of its box on that side, the neighbours' ports
			// likewise; the neighbours' port counts serve the barycentres and the slot numbering of their rank.
			const int32 NumLinks = Owner.Num();
			FBuckets ByOwner;
			FBuckets ByNeighbour;
			ByOwner.Build(Owner, NumVertices);
			ByNeighbour.Build(Neighbour, NumVertices);
			TArray<int32> OwnPort;
			TArray<int32> NeighbourPort;
			OwnPort.SetNumUninitialized(NumLinks);
			NeighbourPort.SetNumUninitialized(NumLinks);
			TArray<int32> Sorted;
			Side.NumPorts.Init(1, NumVertices);
			for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
			{
				const int32 NumPorts = NumberPortsOfBox(ByNeighbour, Vertex, NeighbourY, Sorted, NeighbourPort);
				if (NumPorts > 0)
				{
					Side.NumPorts[Vertex] = NumPorts;
				}
			}
			// Each vertex's links in the order of its own ports, ties in link order.
			Side.Start = ByOwner.Start;
			Side.Links.SetNumUninitialized(NumLinks);
			Side.PortFraction.SetNumUninitialized(NumLinks);
			OutSlots.SetNumUninitialized(NumLinks);
			for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
			{
				NumberPortsOfBox(ByOwner, Vertex, OwnY, Sorted, OwnPort);
				for (int32 Index = 0; Index < Sorted.Num(); ++Index)
				{
					const int32 Link = Sorted[Index];
					const int32 Slot = Side.Start[Vertex] + Index;
					Side.Links[Slot] = FPortLink{Neighbour[Link], OwnPort[Link], NeighbourPort[Link]};
					Side.PortFraction[Slot] = (NeighbourPort[Link] + 0.5) / Side.NumPorts[Neighbour[Link]];
					OutSlots[Link] = Slot;
				}
			}
		}

		void SweepRanks(bool bDown)
		{
			const FSideLinks& Side = bDown ? Before : After;
			const TArray<int64>& RankWork = bDown ? BeforeRankWork : AfterRankWork;
			TArray<FSeenVersions>& Swept = bDown ? SweptDown : SweptUp;
			for (int32 Step = 1; Step < NumRanks(); ++Step)
			{
				const int32 Rank = bDown ? Step : NumRanks() - 1 - Step;
				Work += RankWork[Rank];
				// Sorting by barycentre, ties by place, leaves a rank sorted: again with the same neighbours, it
				// would not move.
				if (Swept[Rank] == SweepInputs(Rank, bDown))
				{
					continue;
				}
				if (OrderByBarycentres(Side, Rank))
				{
					++RankVersion[Rank];
				}
				Swept[Rank] = SweepInputs(Rank, bDown);
			}
		}

		// Reorders the rank's vertices that have links on the side by the mean place of their neighbours there;
		// returns whether any moved.
		bool OrderByBarycentres(const FSideLinks& Side, int32 Rank)
		{
			int32* Layer = RankData(Rank);
			const int32 Size = RankSize(Rank);
			const FPortLink* Links = Side.Links.GetData();
			const double* Fraction = Side.PortFraction.GetData();
			const int32* Start = Side.Start.GetData();
			int32* Place = Pos.GetData();
			Movable.SetNumUninitialized(Size, EAllowShrinking::No);
			FMovable* Filled = Movable.GetData();
			bool bSorted = true;
			for (int32 Position = 0; Position < Size; ++Position)
			{
				const int32 Vertex = Layer[Position];
				const int32 Begin = Start[Vertex];
				const int32 End = Start[Vertex + 1];
				if (Begin == End)
				{
					continue;
				}
				double Sum = 0.0;
				for (int32 Index = Begin; Index < End; ++Index)
				{
					Sum += Place[Links[Index].Neighbour] + Fraction[Index];
				}
				const FMovable Next{Vertex, Position, Sum / (End - Begin)};
				bSorted = bSorted && (Filled == Movable.GetData() || !(Next.Barycentre < Filled[-1].Barycentre));
				*Filled++ = Next;
			}
			Movable.SetNum((int32)(Filled - Movable.GetData()), EAllowShrinking::No);
			if (bSorted)
			{
				return false;
			}
			Movable.Sort([](const FMovable& A, const FMovable& B) { return A.Barycentre != B.Barycentre ? A.Barycentre < B.Barycentre : A.Position < B.Position; });
			const FMovable* Sorted = Movable.GetData();
			for (int32 Position = 0; Position < Size; ++Position)
			{
				const int32 Vertex = Layer[Position];
				if (Start[Vertex] != Start[Vertex + 1])
				{
					Layer[Position] = (Sorted++)->Vertex;
					if (Place[Layer[Position]] != Position)
					{
						PlaceVertex(Layer[Position], Position);
					}
				}
			}
			return true;
		}

		// Crossings between the links of Upper and those of Lower on one side: as they stand (Upper above Lower)
		// into Now, and with the two swapped into Swapped. Returns the work done.
		static int64 AddPairCrossings(const int32* Start, const int64* Keys, int32 Upper, int32 Lower, int32& Now, int32& Swapped)
		{
			const int32 UpperBegin = Start[Upper];
			const int32 UpperEnd = Start[Upper + 1];
			const int32 LowerBegin = Start[Lower];
			const int32 LowerEnd = Start[Lower + 1];
			// Most boxes have one link on a side, or none.
			if (UpperEnd - UpperBegin == 1 && LowerEnd - LowerBegin == 1)
			{
				Now += Keys[UpperBegin] > Keys[LowerBegin] ? 1 : 0;
				Swapped += Keys[LowerBegin] > Keys[UpperBegin] ? 1 : 0;
				return 2;
			}
			if (UpperEnd == UpperBegin || LowerEnd == LowerBegin)
			{
				return 1;
			}
			for (int32 A = UpperBegin; A < UpperEnd; ++A)
			{
				const int64 KeyA = Keys[A];
				for (int32 B = LowerBegin; B < LowerEnd; ++B)
				{
					Now += KeyA > Keys[B] ? 1 : 0;
					Swapped += Keys[B] > KeyA ? 1 : 0;
				}
			}
			return 1 + (int64)(UpperEnd - UpperBegin) * (LowerEnd - LowerBegin);
		}

		// One pass down a rank, swapping each two neighbours whose swap removes crossings; returns whether any were
		// swapped.
		bool SwapPass(int32 Rank)
		{
			int32* Layer = RankData(Rank);
			const int32 Size = RankSize(Rank);
			const int32* BeforeStart = Before.Start.GetData();
			const int32* AfterStart = After.Start.GetData();
			const int32* Stamp = KeyStamp.GetData();
			FKeptPair* Kept = KeptBelow.GetData();
			bool bSwapped = false;
			for (int32 Position = 0; Position + 1 < Size; ++Position)
			{
				const int32 Upper = Layer[Position];
				const int32 Lower = Layer[Position + 1];
				const FKeptPair& Last = Kept[Upper];
				if (Last.Lower == Lower && Last.UpperStamp == Stamp[Upper] && Last.LowerStamp == Stamp[Lower])
				{
					Work += Last.Work;
					continue;
				}
				int32 Now = 0;
				int32 Swapped = 0;
				int64 PairWork = AddPairCrossings(BeforeStart, Before.Keys.GetData(), Upper, Lower, Now, Swapped);
				PairWork += AddPairCrossings(AfterStart, After.Keys.GetData(), Upper, Lower, Now, Swapped);
				Work += PairWork;
				if (!(Swapped < Now))
				{
					Kept[Upper] = FKeptPair{Lower, Stamp[Upper], Stamp[Lower], PairWork};
				}
				else
				{
					Layer[Position] = Lower;
					Layer[Position + 1] = Upper;
					PlaceVertex(Lower, Position);
					PlaceVertex(Upper, Position + 1);
					bSwapped = true;
				}
			}
			return bSwapped;
		}

		// Rounds over the ranks that changed, or whose neighbouring rank changed, in the round before. A rank whose
		// last pass swapped nothing and that, with its neighbours, has not changed since, would swap nothing again.
		void SwapNeighbours()
		{
			const int32 Count = NumRanks();
			Changed.Init(1, Count);
			for (int32 Round = 0; Round < MaxSwapRounds; ++Round)
			{
				Examine.SetNumUninitialized(Count);
				bool bAnyChange = false;
				for (int32 Rank = 0; Rank < Count; ++Rank)
				{
					Examine[Rank] = Changed[Rank] | (Rank > 0 ? Changed[Rank - 1] : 0) | (Rank + 1 < Count ? Changed[Rank + 1] : 0);
					Changed[Rank] = 0;
				}
				for (int32 Rank = 0; Rank < Count; ++Rank)
				{
					if (!Examine[Rank])
					{
						continue;
					}
					if (SwapChecked[Rank] == VersionsAround(Rank))
					{
						Work += SwapCheckWork[Rank];
						continue;
					}
					const int64 WorkBefore = Work;
					if (SwapPass(Rank))
					{
						++RankVersion[Rank];
						Changed[Rank] = 1;
						bAnyChange = true;
					}
					else
					{
						SwapChecked[Rank] = VersionsAround(Rank);
						SwapCheckWork[Rank] = Work - WorkBefore;
					}
				}
				if (!bAnyChange)
				{
					break;
				}
			}
		}

		// Crossings between every pair of neighbouring ranks, each pair counted again only when one of its ranks
		// changed.
		int64 CountAll()
		{
			Work += Vertices.Num() + After.Links.Num();
			int64 Total = 0;
			for (int32 Rank = 0; Rank + 1 < NumRanks(); ++Rank)
			{
				const FSeenVersions Seen{0, VersionOf(Rank), VersionOf(Rank + 1)};
				if (!(PairCounted[Rank] == Seen))
				{
					PairCrossings[Rank] = CountBetween(Rank);
					PairCounted[Rank] = Seen;
				}
				Total += PairCrossings[Rank];
			}
			return Total;
		}

		// Crossings between a rank and the next: the links of the rank into the next, taken top to bottom and port by
		// port, against a count of the lower ends already seen below each one.
		int64 CountBetween(int32 Rank)
		{
			const int32* Layer = Order.GetData();
			const int32* NumPorts = After.NumPorts.GetData();
			int32* Base = SlotBase.GetData();
			const int32 UpperBegin = RankStart[Rank];
			const int32 LowerBegin = RankStart[Rank + 1];
			const int32 LowerEnd = RankStart[Rank + 2];
			int32 NumSlots = 0;
			for (int32 Slot = LowerBegin; Slot < LowerEnd; ++Slot)
			{
				Base[Layer[Slot]] = NumSlots;
				NumSlots += NumPorts[Layer[Slot]];
			}
			Tree.Reset(NumSlots);
			const FPortLink* Links = After.Links.GetData();
			const int32* Start = After.Start.GetData();
			auto LowerSlot = [Base](const FPortLink& Link) { return Base[Link.Neighbour] + Link.NeighbourPort; };
			int64 Total = 0;
			int32 Inserted = 0;
			for (int32 Slot = UpperBegin; Slot < LowerBegin; ++Slot)
			{
				const int32 End = Start[Layer[Slot] + 1];
				for (int32 Group = Start[Layer[Slot]]; Group < End;)
				{
					// Links from one port share their upper end and never cross each other.
					int32 GroupEnd = Group + 1;
					while (GroupEnd < End && Links[GroupEnd].OwnPort == Links[Group].OwnPort)
					{
						++GroupEnd;
					}
					for (int32 Index = Group; Index < GroupEnd; ++Index)
					{
						Total += Inserted - Tree.CountUpTo(LowerSlot(Links[Index]));
					}
					for (int32 Index = Group; Index < GroupEnd; ++Index)
					{
						Tree.Add(LowerSlot(Links[Index]));
						++Inserted;
					}
					Group = GroupEnd;
				}
			}
			return Total;
		}

		TArray<FCoreVertex>& Vertices;
		// Order[RankStart[r] .. RankStart[r + 1] - 1]: rank r top to bottom; Pos: each vertex's place in its rank.
		TArray<int32> RankStart;
		TArray<int32> Order;
		TArray<int32> Pos;
		FSideLinks Before;
		FSideLinks After;
		TArray<int64> BeforeRankWork;
		TArray<int64> AfterRankWork;
		// Changes with every change of a rank's order.
		TArray<int32> RankVersion;
		TArray<FSeenVersions> SweptDown;
		TArray<FSeenVersions> SweptUp;
		TArray<FSeenVersions> SwapChecked;
		TArray<int64> SwapCheckWork;
		TArray<FSeenVersions> PairCounted;
		TArray<int64> PairCrossings;
		TArray<uint8> Changed;
		TArray<uint8> Examine;
		TArray<FMovable> Movable;
		// Changes whenever a key of the vertex's links changes.
		TArray<int32> KeyStamp;
		TArray<FKeptPair> KeptBelow;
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
