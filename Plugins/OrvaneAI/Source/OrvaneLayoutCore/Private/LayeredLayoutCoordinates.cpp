// Coordinates: X from the rank, Y by Brandes-Koepf alignment and compaction (one pass, or four combined).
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
// Block placement and class resolution use explicit stacks: their depth grows with the graph and must not depend
// on the caller's thread stack.

#include "LayeredLayoutInternal.h"

namespace
{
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

// -------------------------------------------------------------------------------------------------------
// Groups' bands: the ranks a frame spans kept clear of other boxes over its height

int64 FLayeredLayout::BlockKeyOf(int32 Vertex) const
{
	const int32 Group = GroupOf(Vertex).Group;
	if (Group < 0)
	{
		return -1;
	}
	const int32 Cluster = Vertex < Clusters.Num() ? Clusters[Vertex] : -1;
	return Cluster >= 0 ? 2 * int64(Cluster) + 1 : 2 * int64(Group);
}

TSet<int32> FLayeredLayout::OuterGroupsOfBlocks() const
{
	// The largest group of each block (the first of the largest on a tie) is its outer frame: in a cluster the frame
	// round all its groups, a group in none is its own.
	TMap<int32, int32> Size;
	for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
	{
		const int32 Group = GroupOf(Vertex).Group;
		if (Group >= 0) { ++Size.FindOrAdd(Group); }
	}
	TMap<int64, int32> Largest;
	for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
	{
		const int64 Block = BlockKeyOf(Vertex);
		if (Block < 0) { continue; }
		const int32 Group = GroupOf(Vertex).Group;
		int32& Outer = Largest.FindOrAdd(Block, Group);
		if (Size[Group] > Size[Outer]) { Outer = Group; }
	}
	TSet<int32> OuterGroups;
	for (const TPair<int64, int32>& Entry : Largest) { OuterGroups.Add(Entry.Value); }
	return OuterGroups;
}

void FLayeredLayout::ClearGroupBands()
{
	if (Groups.Num() == 0)
	{
		return;
	}
	// A group nested in a cluster first clears its own band (of the cluster's other boxes too), then each cluster
	// clears its band as a whole.
	ClearBands(false);
	ClearBands(true);
}

void FLayeredLayout::ClearBands(bool bByCluster)
{
	auto KeyOf = [this, bByCluster](int32 Vertex) -> int64 { return bByCluster ? BlockKeyOf(Vertex) : int64(GroupOf(Vertex).Group); };
	// The solve keeps other boxes out of a group's run in each rank, but the frame drawn round the group is one
	// rectangle over every rank from its first member to its last, as high as its members reach in any of them. Here
	// the caller's boxes of those ranks that are not in the group leave that band, and only ever downwards, so that
	// the bands settle: a box that starts above the group's boxes (above its run in a rank, or in a rank without one
	// above the band's middle) takes the group below itself; every other box moves below the band. Each move pushes on
	// what lies below in the rank, and a box of another group takes its whole group along, so that the other band
	// moves rather than grows. Dummies of long edges may stay inside: a frame may cross a wire.
	const FRankOrders RankOrders = BuildRankOrders();
	TMap<int64, TArray<int32>> MembersOf;
	TArray<int64> Blocks;
	for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
	{
		const int64 Block = KeyOf(Vertex);
		if (Block < 0) { continue; }
		TArray<int32>* Members = MembersOf.Find(Block);
		if (!Members)
		{
			Blocks.Add(Block);
			Members = &MembersOf.Add(Block);
		}
		Members->Add(Vertex);
	}
	if (!bByCluster)
	{
		// By groups only the ones nested in a cluster: the outer frame is cleared by the cluster's own pass.
		const TSet<int32> OuterGroups = OuterGroupsOfBlocks();
		Blocks.RemoveAll([&OuterGroups](int64 Block) { return OuterGroups.Contains(int32(Block)); });
	}
	TSet<int64> RanksWithMembers;
	for (const int64 Block : Blocks)
	{
		for (const int32 Member : MembersOf[Block]) { RanksWithMembers.Add(Block * int64(NumRanks + 1) + Vertices[Member].Rank); }
	}
	TArray<int32> PosInRank;
	PosInRank.SetNumUninitialized(Vertices.Num());
	for (const TArray<int32>& Order : RankOrders)
	{
		for (int32 Index = 0; Index < Order.Num(); ++Index) { PosInRank[Order[Index]] = Index; }
	}
	const float GroupSpacing = NonNegative(Config.GroupSpacing);
	auto PushDown = [this, &RankOrders, &PosInRank](int32 Moved, float Top) {
		if (Vertices[Moved].Y >= Top) { return false; }
		Vertices[Moved].Y = Top;
		const TArray<int32>& Order = RankOrders[Vertices[Moved].Rank];
		for (int32 Below = PosInRank[Moved] + 1; Below < Order.Num(); ++Below)
		{
			const FCoreVertex& Above = Vertices[Order[Below - 1]];
			FCoreVertex& Vertex = Vertices[Order[Below]];
			const float Lowest = Above.Y + Above.Height + MinimumGap(Order[Below - 1], Order[Below]);
			if (Vertex.Y >= Lowest) { break; }
			Vertex.Y = Lowest;
		}
		return true;
	};
	// Moves a box down by Delta, by clusters the whole of its cluster with it. Inside a cluster a box moves alone:
	// the outer frame holds it wherever it goes.
	auto MoveDown = [&](int32 Vertex, float Delta, bool bWhole) {
		const int64 Block = KeyOf(Vertex);
		if (Block < 0 || !bWhole)
		{
			return PushDown(Vertex, Vertices[Vertex].Y + Delta);
		}
		const TArray<int32>& Members = MembersOf[Block];
		TArray<float> Targets;
		for (const int32 Member : Members) { Targets.Add(Vertices[Member].Y + Delta); }
		bool bMoved = false;
		for (int32 Item = 0; Item < Members.Num(); ++Item) { bMoved |= PushDown(Members[Item], Targets[Item]); }
		return bMoved;
	};
	struct FBand
	{
		float Top = LargestFloat;
		float Bottom = -LargestFloat;
		int32 FirstRank = MAX_int32;
		int32 LastRank = MIN_int32;
	};
	auto BandOf = [&](int64 Block) {
		FBand Band;
		for (const int32 Member : MembersOf[Block])
		{
			const FCoreVertex& Vertex = Vertices[Member];
			Band.Top = FMath::Min(Band.Top, Vertex.Y - GroupOf(Member).MarginAbove - GroupSpacing);
			Band.Bottom = FMath::Max(Band.Bottom, Vertex.Y + Vertex.Height + GroupOf(Member).MarginBelow + GroupSpacing);
			Band.FirstRank = FMath::Min(Band.FirstRank, Vertex.Rank);
			Band.LastRank = FMath::Max(Band.LastRank, Vertex.Rank);
		}
		return Band;
	};
	auto IsOtherBox = [this, &KeyOf](int32 Vertex, int64 Block) { return !Vertices[Vertex].bDummy && KeyOf(Vertex) != Block; };
	// Boxes whose group lies above and beside another group's can be pushed back in by a group below; a few sweeps
	// settle what they can, and the caller's frames take what is left.
	constexpr int32 MaxSweeps = 16;
	for (int32 Sweep = 0; Sweep < MaxSweeps; ++Sweep)
	{
		bool bMoved = false;
		TArray<TPair<float, int64>> ByTop;
		for (const int64 Block : Blocks) { ByTop.Add({ BandOf(Block).Top, Block }); }
		ByTop.Sort([](const TPair<float, int64>& A, const TPair<float, int64>& B) { return A.Key != B.Key ? A.Key < B.Key : A.Value < B.Value; });
		for (const TPair<float, int64>& Entry : ByTop)
		{
			const int64 Block = Entry.Value;
			FBand Band = BandOf(Block);
			if (Band.FirstRank == Band.LastRank) { continue; }
			// The group first goes below the boxes that start above it.
			float GroupDrop = 0.0f;
			const float Middle = 0.5f * (Band.Top + Band.Bottom);
			for (int32 Rank = Band.FirstRank; Rank <= Band.LastRank; ++Rank)
			{
				const bool bHasRun = RanksWithMembers.Contains(Block * int64(NumRanks + 1) + Rank);
				for (const int32 Vertex : RankOrders[Rank])
				{
					if (KeyOf(Vertex) == Block) { break; }
					const FCoreVertex& Box = Vertices[Vertex];
					if (!IsOtherBox(Vertex, Block) || Box.Y + Box.Height + GroupOf(Vertex).MarginBelow <= Band.Top) { continue; }
					if (Box.Y >= Band.Bottom) { break; }
					if (bHasRun || Box.Y + 0.5f * Box.Height < Middle)
					{
						GroupDrop = FMath::Max(GroupDrop, Box.Y + Box.Height + GroupOf(Vertex).MarginBelow - Band.Top);
					}
				}
			}
			if (GroupDrop > 0.0f)
			{
				bMoved |= MoveDown(MembersOf[Block][0], GroupDrop, true);
				Band = BandOf(Block);
			}
			// A group that starts lower down beside this one goes below its band whole, so that the two frames
			// never cut each other.
			for (const TPair<float, int64>& Other : ByTop)
			{
				if (Other.Value == Block || (!bByCluster && BlockKeyOf(MembersOf[Other.Value][0]) != BlockKeyOf(MembersOf[Block][0]))) { continue; }
				const FBand OtherBand = BandOf(Other.Value);
				if (OtherBand.LastRank < Band.FirstRank || OtherBand.FirstRank > Band.LastRank || OtherBand.Top < Band.Top) { continue; }
				const float Delta = Band.Bottom - GroupSpacing - OtherBand.Top;
				if (Delta > 0.0f) { bMoved |= MoveDown(MembersOf[Other.Value][0], Delta, true); }
			}
			// Then everything else in the band goes below it.
			for (int32 Rank = Band.FirstRank; Rank <= Band.LastRank; ++Rank)
			{
				for (const int32 Vertex : RankOrders[Rank])
				{
					const FCoreVertex& Box = Vertices[Vertex];
					if (!IsOtherBox(Vertex, Block) || Box.Y + Box.Height + GroupOf(Vertex).MarginBelow <= Band.Top) { continue; }
					const float Delta = Band.Bottom + GroupOf(Vertex).MarginAbove - Box.Y;
					if (Delta > 0.0f) { bMoved |= MoveDown(Vertex, Delta, bByCluster); }
					break;
				}
			}
		}
		if (!bMoved) { break; }
	}
}
