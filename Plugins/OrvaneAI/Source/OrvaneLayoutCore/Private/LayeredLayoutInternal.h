// What the phases of the layered layout share: the vertex and edge types by their short names, the checks and
// defaults of the caller's values, and compressed adjacency lists.
//
// Everything here has internal linkage, as the phases' own helpers do: each phase's file compiles its own copy,
// so these small functions are inlined into the hot loops, and the module exports only what LayeredLayout.h
// declares. Included by the solver's own files only.
#pragma once

#include "LayeredLayout.h"

#include <cmath>

namespace
{
	using FCoreVertex = FLayeredLayout::FCoreVertex;
	using FCoreEdge = FLayeredLayout::FCoreEdge;
	using FNbr = FLayeredLayout::FNbr;
	using FRankOrders = TArray<TArray<int32>>;

	// The largest finite float: the "not set" value of class shifts and block coordinates.
	constexpr float LargestFloat = 3.4028235e38f;

	constexpr float DefaultRankSpacing = 300.0f;
	constexpr float DefaultNodeSpacing = 80.0f;

	inline bool IsFinite(float Value)
	{
		return std::isfinite(Value);
	}

	inline float SanitizeSize(float Size)
	{
		return (Size > 0.0f && IsFinite(Size)) ? Size : 1.0f;
	}

	// A port that is negative or not a finite number means the middle of the box.
	inline float ResolvePort(float Port, float BoxHeight)
	{
		return (Port >= 0.0f && IsFinite(Port)) ? Port : BoxHeight * 0.5f;
	}

	inline float EffectiveRankSpacing(const FLayeredConfig& Config)
	{
		return IsFinite(Config.RankSpacing) ? Config.RankSpacing : DefaultRankSpacing;
	}

	inline float EffectiveNodeSpacing(const FLayeredConfig& Config)
	{
		if (!IsFinite(Config.NodeSpacing))
		{
			return DefaultNodeSpacing;
		}
		return FMath::Max(Config.NodeSpacing, 0.0f);
	}

	inline float NonNegative(float Value)
	{
		return IsFinite(Value) && Value > 0.0f ? Value : 0.0f;
	}

	inline bool IsValidVertex(int32 Vertex, int32 NumVertices)
	{
		return Vertex >= 0 && Vertex < NumVertices;
	}

	inline bool HasValidEnds(const FCoreEdge& Edge, int32 NumVertices)
	{
		return IsValidVertex(Edge.From, NumVertices) && IsValidVertex(Edge.To, NumVertices);
	}

	inline bool IsValidRank(int32 Rank, int32 NumRanks)
	{
		return Rank >= 0 && Rank < NumRanks;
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

	// The vertices of every rank, each rank in index order.
	inline FBuckets VerticesByRank(const TArray<FCoreVertex>& Vertices, int32 NumRanks)
	{
		TArray<int32> RankOf;
		RankOf.SetNumUninitialized(Vertices.Num());
		for (int32 Vertex = 0; Vertex < Vertices.Num(); ++Vertex)
		{
			RankOf[Vertex] = Vertices[Vertex].Rank;
		}
		FBuckets ByRank;
		ByRank.Build(RankOf, NumRanks);
		return ByRank;
	}

	// Every vertex's Order set to its place in its rank by Key (ties by index).
	template <typename FKey>
	void OrderRanksBy(TArray<FCoreVertex>& Vertices, int32 NumRanks, FKey&& Key)
	{
		const FBuckets ByRank = VerticesByRank(Vertices, NumRanks);
		TArray<int32> Rank;
		for (int32 RankIndex = 0; RankIndex < NumRanks; ++RankIndex)
		{
			Rank.Reset();
			for (int32 Slot = ByRank.Begin(RankIndex); Slot < ByRank.End(RankIndex); ++Slot)
			{
				Rank.Add(ByRank.Items[Slot]);
			}
			Rank.Sort([&Key](int32 A, int32 B) { return Key(A) != Key(B) ? Key(A) < Key(B) : A < B; });
			for (int32 Position = 0; Position < Rank.Num(); ++Position)
			{
				Vertices[Rank[Position]].Order = Position;
			}
		}
	}
}
