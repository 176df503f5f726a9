// Shared helpers of the layout tests: a plain description of a graph, a builder that feeds it to a layout,
// random graph families, and the invariants every solved layout must satisfy.
#pragma once

#include "LayeredLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Readable failure messages for the engine's array.
template <typename ElementType, typename Allocator>
void PrintTo(const TArray<ElementType, Allocator>& Array, std::ostream* Out)
{
	*Out << "{";
	for (int32 Index = 0; Index < Array.Num(); ++Index)
	{
		*Out << (Index > 0 ? ", " : "") << testing::PrintToString(Array[Index]);
	}
	*Out << "}";
}

namespace LayoutTest
{
	struct FTestVertex
	{
		float Width = 200.0f;
		float Height = 80.0f;
		std::optional<int32> SeedRank;
		std::optional<int32> SeedOrder;
	};

	struct FTestEdge
	{
		int32 From = 0;
		int32 To = 0;
		float PortFrom = -1.0f;
		float PortTo = -1.0f;
		bool bPriority = false;
	};

	struct FTestGraph
	{
		FLayeredConfig Config;
		std::vector<FTestVertex> Vertices;
		std::vector<FTestEdge> Edges;
	};

	inline void Fill(FLayeredLayout& Layout, const FTestGraph& Input)
	{
		for (const FTestVertex& Vertex : Input.Vertices)
		{
			Layout.AddVertex(Vertex.Width, Vertex.Height);
		}
		for (const FTestEdge& Edge : Input.Edges)
		{
			Layout.AddEdge(Edge.From, Edge.To, Edge.PortFrom, Edge.PortTo, Edge.bPriority);
		}
		for (int32 Index = 0; Index < (int32)Input.Vertices.size(); ++Index)
		{
			if (Input.Vertices[Index].SeedRank)
			{
				Layout.SetSeedRank(Index, *Input.Vertices[Index].SeedRank);
			}
			if (Input.Vertices[Index].SeedOrder)
			{
				Layout.SetSeedOrder(Index, *Input.Vertices[Index].SeedOrder);
			}
		}
	}

	// Top of the box plus the resolved port: where the wire meets the box.
	inline double PinY(const FLayeredLayout& Layout, int32 Vertex, float Port)
	{
		const FLayeredLayout::FCoreVertex& Box = Layout.Vertices[Vertex];
		const bool bMiddle = !(Port >= 0.0f) || !std::isfinite(Port);
		return (double)Box.Y + (bMiddle ? Box.Height * 0.5 : (double)Port);
	}

	inline double CentreY(const FLayeredLayout& Layout, int32 Vertex)
	{
		return (double)Layout.Vertices[Vertex].Y + Layout.Vertices[Vertex].Height * 0.5;
	}

	inline float EffectiveNodeSpacing(const FLayeredConfig& Config)
	{
		if (!std::isfinite(Config.NodeSpacing))
		{
			return 80.0f;
		}
		return std::max(Config.NodeSpacing, 0.0f);
	}

	// Float coordinates carry rounding of a few units in the last place of the largest coordinate involved.
	inline double Tolerance(double Magnitude)
	{
		return 1e-3 + 2e-6 * std::fabs(Magnitude);
	}

	inline double ExtentY(const FLayeredLayout& Layout)
	{
		double Extent = 0.0;
		for (const FLayeredLayout::FCoreVertex& Vertex : Layout.Vertices)
		{
			Extent = std::max(Extent, std::fabs((double)Vertex.Y) + Vertex.Height);
		}
		return Extent;
	}

	// Vertices of each rank sorted by their order.
	inline std::vector<std::vector<int32>> RankLists(const FLayeredLayout& Layout)
	{
		std::vector<std::vector<int32>> Lists(std::max(Layout.NumRanks, 0));
		for (int32 Vertex = 0; Vertex < Layout.Vertices.Num(); ++Vertex)
		{
			const int32 Rank = Layout.Vertices[Vertex].Rank;
			if (Rank >= 0 && Rank < Layout.NumRanks)
			{
				Lists[Rank].push_back(Vertex);
			}
		}
		for (std::vector<int32>& List : Lists)
		{
			std::sort(List.begin(), List.end(), [&Layout](int32 A, int32 B)
			{
				return Layout.Vertices[A].Order < Layout.Vertices[B].Order;
			});
		}
		return Lists;
	}

	// Every invariant of a solved layout. Returns the first violation as text, or an empty string.
	inline std::string CheckSolvedLayout(const FLayeredLayout& Layout, const FTestGraph& Input, int32 NumAcceptedEdges)
	{
		const int32 NumCaller = (int32)Input.Vertices.size();
		const int32 NumVertices = Layout.Vertices.Num();
		if (NumCaller == 0)
		{
			return NumVertices == 0 ? std::string() : "vertices appeared in an empty layout";
		}
		if (Layout.NumInputEdges != NumAcceptedEdges || Layout.EdgeChains.Num() != NumAcceptedEdges)
		{
			return "edge chain count differs from the accepted edges";
		}
		if (Layout.NumRanks < 1)
		{
			return "no ranks";
		}
		const float RankSpacing = std::isfinite(Input.Config.RankSpacing) ? Input.Config.RankSpacing : 300.0f;
		float MinY = std::numeric_limits<float>::max();
		for (int32 Vertex = 0; Vertex < NumVertices; ++Vertex)
		{
			const FLayeredLayout::FCoreVertex& Box = Layout.Vertices[Vertex];
			if (Box.bDummy != (Vertex >= NumCaller))
			{
				return "dummy flag wrong on vertex " + std::to_string(Vertex);
			}
			if (Box.Rank < 0 || Box.Rank >= Layout.NumRanks)
			{
				return "rank out of range on vertex " + std::to_string(Vertex);
			}
			if (!std::isfinite(Box.X) || !std::isfinite(Box.Y) || !(Box.Width > 0.0f) || !(Box.Height > 0.0f))
			{
				return "non-finite coordinate or bad size on vertex " + std::to_string(Vertex);
			}
			if (Box.X != RankSpacing * (float)Box.Rank)
			{
				return "box outside its rank column: vertex " + std::to_string(Vertex);
			}
			const FVector2D Position = Layout.GetPosition(Vertex);
			if (Position.X != (double)Box.X || Position.Y != (double)Box.Y)
			{
				return "GetPosition disagrees with the vertex record";
			}
			MinY = std::min(MinY, Box.Y);
		}
		if (MinY != 0.0f)
		{
			return "topmost box edge is not at 0";
		}

		const double Spacing = EffectiveNodeSpacing(Input.Config);
		const double GapTolerance = Tolerance(ExtentY(Layout));
		const std::vector<std::vector<int32>> Lists = RankLists(Layout);
		for (int32 Rank = 0; Rank < (int32)Lists.size(); ++Rank)
		{
			const std::vector<int32>& List = Lists[Rank];
			for (int32 Position = 0; Position < (int32)List.size(); ++Position)
			{
				if (Layout.Vertices[List[Position]].Order != Position)
				{
					return "orders of rank " + std::to_string(Rank) + " are not 0..n-1";
				}
				if (Position == 0)
				{
					continue;
				}
				const FLayeredLayout::FCoreVertex& Above = Layout.Vertices[List[Position - 1]];
				const FLayeredLayout::FCoreVertex& Below = Layout.Vertices[List[Position]];
				const double Gap = (double)Below.Y - ((double)Above.Y + Above.Height);
				if (Gap < Spacing - GapTolerance || Gap <= 0.0)
				{
					return "boxes " + std::to_string(List[Position - 1]) + " and " + std::to_string(List[Position])
						+ " of rank " + std::to_string(Rank) + " are " + std::to_string(Gap) + " apart";
				}
			}
		}

		for (const FLayeredLayout::FCoreEdge& Segment : Layout.Edges)
		{
			const int32 Span = std::abs(Layout.Vertices[Segment.To].Rank - Layout.Vertices[Segment.From].Rank);
			if (Span > 1)
			{
				return "a segment spans more than one rank";
			}
		}

		// Chains: one dummy per rank strictly between the ends, each dummy on exactly one chain.
		std::vector<int32> Owner(NumVertices, -1);
		int32 Accepted = 0;
		for (const FTestEdge& Edge : Input.Edges)
		{
			if (Edge.From < 0 || Edge.To < 0 || Edge.From >= NumCaller || Edge.To >= NumCaller || Edge.From == Edge.To)
			{
				continue;
			}
			const int32 EdgeIndex = Accepted++;
			const TArray<int32>& Chain = Layout.GetEdgeChain(EdgeIndex);
			if (&Chain != &Layout.EdgeChains[EdgeIndex])
			{
				return "GetEdgeChain does not return the stored chain";
			}
			const int32 RankFrom = Layout.Vertices[Edge.From].Rank;
			const int32 RankTo = Layout.Vertices[Edge.To].Rank;
			const int32 Span = std::abs(RankTo - RankFrom);
			const int32 Expected = Span >= 2 ? Span - 1 : 0;
			if (Chain.Num() != Expected)
			{
				return "chain of edge " + std::to_string(EdgeIndex) + " has the wrong length";
			}
			const int32 Step = RankTo > RankFrom ? 1 : -1;
			for (int32 Index = 0; Index < Chain.Num(); ++Index)
			{
				const int32 Dummy = Chain[Index];
				if (Dummy < NumCaller || Dummy >= NumVertices || Owner[Dummy] >= 0)
				{
					return "chain holds a vertex that is not its own dummy";
				}
				Owner[Dummy] = EdgeIndex;
				if (Layout.Vertices[Dummy].Rank != RankFrom + (Index + 1) * Step)
				{
					return "chain of edge " + std::to_string(EdgeIndex) + " is not contiguous";
				}
			}
		}
		for (int32 Dummy = NumCaller; Dummy < NumVertices; ++Dummy)
		{
			if (Owner[Dummy] < 0)
			{
				return "dummy vertex on no chain";
			}
		}
		return std::string();
	}

	// Random graphs of several families; every size, port and seed comes from the given generator.
	class FGraphFactory
	{
	public:
		explicit FGraphFactory(uint32 Seed) : Random(Seed) {}

		int32 Int(int32 Low, int32 High) { return std::uniform_int_distribution<int32>(Low, High)(Random); }
		float Real(float Low, float High) { return std::uniform_real_distribution<float>(Low, High)(Random); }
		bool Chance(double Probability) { return std::bernoulli_distribution(Probability)(Random); }

		FTestVertex RandomBox()
		{
			FTestVertex Vertex;
			Vertex.Width = Real(20.0f, 400.0f);
			Vertex.Height = Chance(0.1) ? Real(1.0f, 10.0f) : Real(20.0f, 300.0f);
			return Vertex;
		}

		float RandomPort(float Height)
		{
			const int32 Kind = Int(0, 9);
			if (Kind <= 2)
			{
				return -1.0f;
			}
			if (Kind == 3)
			{
				return std::numeric_limits<float>::quiet_NaN();
			}
			return Real(0.0f, Height);
		}

		FLayeredConfig RandomConfig(bool bFourDirection)
		{
			FLayeredConfig Config;
			Config.bFourDirectionBK = bFourDirection;
			if (Chance(0.3))
			{
				Config.NodeSpacing = Real(0.0f, 200.0f);
			}
			if (Chance(0.2))
			{
				Config.DummyHeight = Chance(0.5) ? Real(1.0f, 40.0f) : -3.0f;
				Config.DummyWidth = Real(-1.0f, 30.0f);
			}
			if (Chance(0.2))
			{
				Config.RankSpacing = Real(50.0f, 600.0f);
			}
			return Config;
		}

		void AddRandomEdges(FTestGraph& Input, int32 Count, double PriorityChance)
		{
			const int32 NumVertices = (int32)Input.Vertices.size();
			for (int32 Index = 0; Index < Count; ++Index)
			{
				FTestEdge Edge;
				Edge.From = Int(0, NumVertices - 1);
				Edge.To = Int(0, NumVertices - 1);
				Edge.PortFrom = RandomPort(Input.Vertices[Edge.From].Height);
				Edge.PortTo = RandomPort(Input.Vertices[Edge.To].Height);
				Edge.bPriority = Chance(PriorityChance);
				Input.Edges.push_back(Edge);
			}
		}

		// No seeds; cycles, parallel edges and self-loops included.
		FTestGraph Unseeded(bool bFourDirection, int32 MaxVertices)
		{
			FTestGraph Input;
			Input.Config = RandomConfig(bFourDirection);
			const int32 NumVertices = Int(1, MaxVertices);
			for (int32 Index = 0; Index < NumVertices; ++Index)
			{
				Input.Vertices.push_back(RandomBox());
			}
			AddRandomEdges(Input, (int32)(NumVertices * Real(0.5f, 2.5f)), 0.4);
			return Input;
		}

		// Every vertex seeded, as the editor does: layers with a random order inside each.
		FTestGraph FullySeeded(bool bFourDirection, int32 MaxVertices)
		{
			FTestGraph Input;
			Input.Config = RandomConfig(bFourDirection);
			const int32 NumVertices = Int(1, MaxVertices);
			const int32 NumRanks = Int(1, std::max(1, NumVertices / Int(1, 6)));
			std::vector<int32> NextOrder(NumRanks, 0);
			for (int32 Index = 0; Index < NumVertices; ++Index)
			{
				FTestVertex Vertex = RandomBox();
				Vertex.SeedRank = Int(0, NumRanks - 1);
				Input.Vertices.push_back(Vertex);
			}
			// Distinct orders per rank, handed out in a shuffled sequence.
			std::vector<int32> Shuffled(NumVertices);
			for (int32 Index = 0; Index < NumVertices; ++Index)
			{
				Shuffled[Index] = Index;
			}
			std::shuffle(Shuffled.begin(), Shuffled.end(), Random);
			for (const int32 Index : Shuffled)
			{
				Input.Vertices[Index].SeedOrder = NextOrder[*Input.Vertices[Index].SeedRank]++;
			}
			AddRandomEdges(Input, (int32)(NumVertices * Real(0.5f, 2.5f)), 0.4);
			return Input;
		}

		// Seeds on some vertices only: negative, repeated and widely spaced values included.
		FTestGraph PartlySeeded(bool bFourDirection, int32 MaxVertices)
		{
			FTestGraph Input = Unseeded(bFourDirection, MaxVertices);
			const int32 Base = Int(-20, 20);
			for (FTestVertex& Vertex : Input.Vertices)
			{
				if (Chance(0.6))
				{
					Vertex.SeedRank = Base + Int(0, 8);
				}
				if (Chance(0.6))
				{
					Vertex.SeedOrder = Int(-5, 5);
				}
			}
			return Input;
		}

		// Acyclic: every edge runs from a lower to a higher index.
		FTestGraph Acyclic(bool bFourDirection, int32 MaxVertices)
		{
			FTestGraph Input = Unseeded(bFourDirection, MaxVertices);
			for (FTestEdge& Edge : Input.Edges)
			{
				if (Edge.From > Edge.To)
				{
					std::swap(Edge.From, Edge.To);
					std::swap(Edge.PortFrom, Edge.PortTo);
				}
			}
			return Input;
		}

		std::mt19937& Engine() { return Random; }

	private:
		std::mt19937 Random;
	};

	inline int32 CountAcceptedEdges(const FTestGraph& Input)
	{
		const int32 NumVertices = (int32)Input.Vertices.size();
		int32 Count = 0;
		for (const FTestEdge& Edge : Input.Edges)
		{
			Count += Edge.From >= 0 && Edge.To >= 0 && Edge.From < NumVertices && Edge.To < NumVertices && Edge.From != Edge.To;
		}
		return Count;
	}
}
