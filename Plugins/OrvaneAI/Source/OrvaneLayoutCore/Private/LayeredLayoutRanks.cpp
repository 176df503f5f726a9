// Ranks: from the caller's seeds, or cycle breaking (the edges that close a cycle found by depth-first search are
// reversed) followed by longest-path layering. The depth-first search uses an explicit stack: its depth grows with
// the graph and must not depend on the caller's thread stack.

#include "LayeredLayoutInternal.h"

namespace
{
	// Seeds that leave more empty ranks than this between them are numbered densely instead: every empty rank
	// costs memory in every later phase and a dummy vertex on every wire that crosses it.
	constexpr int64 MaxEmptySeededRanks = 4096;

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
}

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
