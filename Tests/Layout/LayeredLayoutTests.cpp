// Behaviour of the layered layout solver, phase by phase, on small hand-built graphs.

#include "LayoutTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace LayoutTest;

namespace
{
	// NaN compares false with every number, so a check such as Width <= 0 would let it through,
	// and infinity passes any "greater than zero" check. Both are fed in as sizes, ports, margins
	// and spacings to show that finiteness is tested as well as sign.
	constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
	constexpr float Inf = std::numeric_limits<float>::infinity();

	// Changes one switch and leaves the remaining settings at their defaults. The expected numbers
	// in the tests rely on those defaults, such as 300 from rank to rank and 80 between boxes.
	FLayeredConfig ModeConfig(bool bFourDirection)
	{
		FLayeredConfig Config;
		Config.bFourDirectionBK = bFourDirection;
		return Config;
	}

	// Adds Count boxes of one size, each seeded into its rank and order.
	struct FSeededBox
	{
		int32 Rank = 0;
		int32 Order = 0;
		// Many expected distances follow from these defaults: a box 80 high plus the default node
		// spacing of 80 puts the next box of the rank 160 lower.
		float Width = 200.0f;
		float Height = 80.0f;
	};

	// Vertices are numbered in list order, continuing from those already in the layout, and the
	// edges in the tests refer to these numbers. Reordering a list therefore rewires the graph. A
	// second call appends, which the dummy merge tests use to add vertex 9.
	void AddSeeded(FLayeredLayout& Layout, std::initializer_list<FSeededBox> Boxes)
	{
		for (const FSeededBox& Box : Boxes)
		{
			const int32 Vertex = Layout.AddVertex(Box.Width, Box.Height);
			Layout.SetSeedRank(Vertex, Box.Rank);
			Layout.SetSeedOrder(Vertex, Box.Order);
		}
	}

	// Reads Vertices directly, so after InsertDummies or Solve the result also holds the ranks of
	// the dummies, behind those of the caller's vertices.
	TArray<int32> RanksOf(const FLayeredLayout& Layout)
	{
		TArray<int32> Ranks;
		for (const FLayeredLayout::FCoreVertex& Vertex : Layout.Vertices)
		{
			Ranks.Add(Vertex.Rank);
		}
		return Ranks;
	}

	// Returns a copy for value comparison. Tests that check which array object is handed out call
	// GetEdgeChain themselves and compare addresses.
	TArray<int32> ChainOf(const FLayeredLayout& Layout, int32 Edge)
	{
		return Layout.GetEdgeChain(Edge);
	}

	// Recomputes the marked wires from the ranks and orders the layout holds now, so it is meant
	// to be called after Solve. A marked pair is stored as one number: the vertex in the
	// lower-numbered rank times the vertex count, plus the vertex in the next rank.
	TSet<int64> ConflictsOf(const FLayeredLayout& Layout)
	{
		TArray<int32> PosInRank;
		TArray<TArray<FLayeredLayout::FNbr>> PrevNbrs;
		TArray<TArray<FLayeredLayout::FNbr>> NextNbrs;
		TSet<int64> Conflicts;
		Layout.ComputeBKAdjacency(Layout.BuildRankOrders(), PosInRank, PrevNbrs, NextNbrs, Conflicts);
		return Conflicts;
	}
}

// ---------------------------------------------------------------------------------------------------------
// Interface, data model and pipeline

TEST(LayeredLayoutInterface, EmptyLayoutSolvesToNothingInBothModes)
{
	for (const bool bFourDirection : {false, true})
	{
		// A new object for each mode, because the mode is part of the configuration given at
		// construction. With no vertices or edges, index 0 is already out of range for both read
		// functions checked below.
		FLayeredLayout Layout(ModeConfig(bFourDirection));
		Layout.Solve();
		EXPECT_EQ(Layout.Vertices.Num(), 0);
		EXPECT_EQ(Layout.NumRanks, 0);
		EXPECT_EQ(Layout.GetPosition(0), FVector2D(0.0, 0.0));
		EXPECT_EQ(Layout.GetEdgeChain(0).Num(), 0);
	}
}

TEST(LayeredLayoutInterface, AddVertexReplacesSizesThatAreNotPositiveFiniteNumbers)
{
	FLayeredLayout Layout;
	struct FCase
	{
		float Width;
		float Height;
		float ExpectedWidth;
		float ExpectedHeight;
	};
	// Width and height are judged separately: a NaN width becomes 1 while the height of 30 beside
	// it stays. The last case shows that 1 is a replacement for unusable values and not a lower
	// limit, since 0.25 is kept.
	const FCase Cases[] = {
		{0.0f, -5.0f, 1.0f, 1.0f},
		{NaN, 30.0f, 1.0f, 30.0f},
		{Inf, -Inf, 1.0f, 1.0f},
		{0.25f, 1e6f, 0.25f, 1e6f},
	};
	for (const FCase& Case : Cases)
	{
		const int32 Vertex = Layout.AddVertex(Case.Width, Case.Height);
		EXPECT_EQ(Vertex, Layout.Vertices.Num() - 1);
		EXPECT_EQ(Layout.Vertices[Vertex].Width, Case.ExpectedWidth);
		EXPECT_EQ(Layout.Vertices[Vertex].Height, Case.ExpectedHeight);
		EXPECT_FALSE(Layout.Vertices[Vertex].bDummy || Layout.Vertices[Vertex].bHasSeedRank || Layout.Vertices[Vertex].bHasSeedOrder);
		EXPECT_EQ(Layout.GetPosition(Vertex), FVector2D(0.0, 0.0)) << "before Solve every vertex reads (0, 0)";
	}
}

// Chains are looked up by edge number, so a refused edge must not use one up. Otherwise the
// caller's count of accepted edges and the solver's numbering would drift apart.
TEST(LayeredLayoutInterface, RejectedEdgesTakeNoChainNumber)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {1, 0}, {3, 0}});
	// The three refusals are a negative index, an index equal to the vertex count, and an edge
	// from a vertex to itself.
	Layout.AddEdge(-1, 1, 40, 40, false);
	Layout.AddEdge(0, 3, 40, 40, false);
	Layout.AddEdge(1, 1, 40, 40, false);
	Layout.AddEdge(0, 2, 40, 40, false); // accepted: edge 0, spans three ranks
	Layout.AddEdge(0, 2, 40, 40, true);  // parallel edges are allowed: edge 1
	ASSERT_EQ(Layout.Edges.Num(), 2);
	// Vertex 7 does not exist. Had its seed of 5 counted, the ranks would run past 3 and NumRanks
	// would no longer be 4.
	Layout.SetSeedRank(7, 5);
	Layout.SetSeedOrder(-1, 2);
	Layout.Solve();
	// Edges holds segments after Solve, so its size no longer tells how many edges the caller
	// added; NumInputEdges keeps that count. Each edge here runs from rank 0 to rank 3 and so
	// passes ranks 1 and 2, one dummy in each.
	EXPECT_EQ(Layout.NumInputEdges, 2);
	EXPECT_EQ(ChainOf(Layout, 0).Num(), 2);
	EXPECT_EQ(ChainOf(Layout, 1).Num(), 2);
	EXPECT_EQ(&Layout.GetEdgeChain(2), &Layout.GetEdgeChain(-1));
	EXPECT_EQ(Layout.NumRanks, 4) << "the out-of-range seed was ignored";
}

// Edge chains are handed out by reference, so an out-of-range read needs an array that exists
// independently of the layout asked. Comparing addresses across two objects proves that it is one
// shared array.
TEST(LayeredLayoutInterface, OutOfRangeReadsShareOneEmptyArrayAcrossLayouts)
{
	FLayeredLayout First;
	FLayeredLayout Second;
	First.AddVertex(10, 10);
	First.Solve();
	EXPECT_EQ(&First.GetEdgeChain(0), &Second.GetEdgeChain(5));
	EXPECT_EQ(First.GetPosition(-1), FVector2D(0.0, 0.0));
	EXPECT_EQ(First.GetPosition(1), FVector2D(0.0, 0.0));
	// Unlike the two reads above, this index is valid: a lone box really is placed at the origin,
	// in rank 0 with its top at zero.
	EXPECT_EQ(First.GetPosition(0), FVector2D(0.0, 0.0));
}

class LayeredLayoutModes : public testing::TestWithParam<bool>
{
protected:
	// The mode is fixed here, before the test body runs, and googletest builds a new fixture for
	// every test and parameter, so no vertices carry over from one run to the next.
	FLayeredLayout Layout{ModeConfig(GetParam())};
};

TEST_P(LayeredLayoutModes, SeededChainLinesUpItsPins)
{
	AddSeeded(Layout, {{0, 0}, {1, 0}, {2, 0}});
	Layout.AddEdge(0, 1, 40, 40, false);
	Layout.AddEdge(1, 2, 40, 40, false);
	Layout.Solve();
	EXPECT_EQ(Layout.GetPosition(0).X, 0.0);
	// X depends on the rank alone: rank times 300, measured from left edge to left edge. The 200
	// wide boxes thus have 100 of free space between ranks.
	EXPECT_EQ(Layout.GetPosition(1).X, 300.0);
	EXPECT_EQ(Layout.GetPosition(2).X, 600.0);
	for (int32 Vertex = 0; Vertex < 3; ++Vertex)
	{
		EXPECT_TRUE(std::isfinite(Layout.GetPosition(Vertex).Y));
	}
	EXPECT_NEAR(Layout.GetPosition(0).Y + 40, Layout.GetPosition(1).Y + 40, 0.5);
	EXPECT_NEAR(Layout.GetPosition(1).Y + 40, Layout.GetPosition(2).Y + 40, 0.5);
	// Exact equality is possible because heights and ports are the same throughout, so no port
	// offset enters the block. The comparisons above allow 0.5, as they speak of where the pins
	// meet and not of how the block is built.
	EXPECT_EQ(Layout.GetPosition(0).Y, Layout.GetPosition(2).Y) << "one block: all three at the same height";
}

TEST_P(LayeredLayoutModes, PortsOfDifferentHeightsLineUp)
{
	AddSeeded(Layout, {{0, 0, 200, 60}, {1, 0, 200, 120}});
	// Pins meet when Y0 + 10 = Y1 + 80, so box 1 starts 70 higher than box 0. In centres that is
	// Y1 + 60 against Y0 + 30, a difference of -40, which is the Delta checked below.
	Layout.AddEdge(0, 1, 10, 80, false);
	Layout.Solve();
	EXPECT_NEAR(Layout.GetPosition(0).Y + 10, Layout.GetPosition(1).Y + 80, 0.5);
	EXPECT_NEAR(CentreY(Layout, 1), CentreY(Layout, 0) - 40.0, 0.5) << "Delta = (10 - 30) - (80 - 60)";
}

TEST_P(LayeredLayoutModes, TwoBoxesWiredBothWaysGetFiniteCoordinates)
{
	Layout.AddVertex(200, 80);
	Layout.AddVertex(200, 80);
	// A port of -1 asks for the middle of the box side. The two edges form a cycle, so one has to
	// be treated as running backwards before ranks can be given; vertex 0 keeps rank 0 and the
	// edge from 1 to 0 is the one turned.
	Layout.AddEdge(0, 1, -1, -1, false);
	Layout.AddEdge(1, 0, -1, -1, false);
	Layout.Solve();
	EXPECT_EQ(RanksOf(Layout), (TArray<int32>{0, 1}));
	EXPECT_EQ(Layout.Vertices.Num(), 2) << "the reversed edge spans one rank: no dummy";
	for (int32 Vertex = 0; Vertex < 2; ++Vertex)
	{
		EXPECT_TRUE(std::isfinite(Layout.GetPosition(Vertex).X) && std::isfinite(Layout.GetPosition(Vertex).Y));
	}
	EXPECT_EQ(Layout.Edges[1].From, 1) << "wire directions are never changed";
}

TEST_P(LayeredLayoutModes, SameInputInTwoObjectsGivesTheSameLayout)
{
	// The fixed seed makes a failure repeatable. The factory is created outside the loop so that
	// its state carries on from round to round.
	FGraphFactory Factory(1234);
	for (int32 Round = 0; Round < 20; ++Round)
	{
		// The configuration comes with the generated graph, so the two layouts are built from
		// Input.Config and not from the fixture's member.
		const FTestGraph Input = Factory.PartlySeeded(GetParam(), 30);
		FLayeredLayout First(Input.Config);
		FLayeredLayout Second(Input.Config);
		Fill(First, Input);
		Fill(Second, Input);
		First.Solve();
		Second.Solve();
		ASSERT_EQ(First.Vertices.Num(), Second.Vertices.Num());
		// The bound is the vertex count after Solve, so dummies are compared too. Equality is
		// exact: a result that depended on container iteration order or on addresses could differ
		// by a rounding step, and a tolerance would hide that.
		for (int32 Vertex = 0; Vertex < First.Vertices.Num(); ++Vertex)
		{
			EXPECT_EQ(First.GetPosition(Vertex), Second.GetPosition(Vertex));
		}
	}
}

TEST_P(LayeredLayoutModes, TopmostEdgeIsAtZeroDummiesIncluded)
{
	// The long edge leaves the tall box at its very top, so its dummy and the boxes compete for the top.
	AddSeeded(Layout, {{0, 0, 200, 400}, {1, 0, 200, 80}, {2, 0, 200, 80}});
	// Port 0 puts the wire level with the top of a box 400 high, that is 200 above its centre. A
	// straight lane therefore runs along the box's upper edge instead of through its middle.
	Layout.AddEdge(0, 2, 0, -1, false);
	Layout.Solve();
	float MinY = Layout.Vertices[0].Y;
	// Vertices includes the dummy by now. Measuring the top from the caller's boxes alone would
	// leave a dummy that lies higher at a negative Y.
	for (const FLayeredLayout::FCoreVertex& Vertex : Layout.Vertices)
	{
		MinY = FMath::Min(MinY, Vertex.Y);
	}
	EXPECT_EQ(MinY, 0.0f);
}

// The first Solve has already cut the edge into segments and appended two dummies. Running again
// must neither cut the segments once more nor add a second pair, hence the checks on the vertex
// count and the chain length.
TEST_P(LayeredLayoutModes, SecondSolveChangesNothing)
{
	AddSeeded(Layout, {{0, 0}, {3, 0}});
	Layout.AddEdge(0, 1, -1, -1, false);
	Layout.Solve();
	const int32 NumVertices = Layout.Vertices.Num();
	const FVector2D Before = Layout.GetPosition(1);
	Layout.Solve();
	EXPECT_EQ(Layout.Vertices.Num(), NumVertices);
	EXPECT_EQ(Layout.GetPosition(1), Before);
	EXPECT_EQ(ChainOf(Layout, 0).Num(), 2);
}

// testing::Bool supplies false and true, and the lambda turns them into readable test names.
// googletest requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OneAndFourPasses, LayeredLayoutModes, testing::Bool(),
	[](const testing::TestParamInfo<bool>& Info) { return Info.param ? "FourDirection" : "OnePass"; });

TEST(LayeredLayoutInterface, SettingsThatWouldMakeBoxesOverlapAreRefused)
{
	struct FCase
	{
		float NodeSpacing;
		float RankSpacing;
		float ExpectedGap;
		float ExpectedRankSpacing;
	};
	// A negative node spacing is raised to 0, and non-finite values fall back to the defaults of
	// 80 and 300. A finite negative rank spacing is kept: with -100, rank 1 lies at X = -100.
	const FCase Cases[] = {
		{-50.0f, 300.0f, 0.0f, 300.0f},
		{NaN, NaN, 80.0f, 300.0f},
		{Inf, -Inf, 80.0f, 300.0f},
		{12.0f, -100.0f, 12.0f, -100.0f},
	};
	for (const FCase& Case : Cases)
	{
		FLayeredConfig Config;
		Config.NodeSpacing = Case.NodeSpacing;
		Config.RankSpacing = Case.RankSpacing;
		FLayeredLayout Layout(Config);
		// Vertices 0 and 1 share rank 0 and have no wires, so nothing can push them further apart
		// than the minimum and the gap between them shows the spacing in force.
		AddSeeded(Layout, {{0, 0}, {0, 1}, {1, 0}});
		Layout.Solve();
		EXPECT_FLOAT_EQ(Layout.Vertices[1].Y - (Layout.Vertices[0].Y + 80.0f), Case.ExpectedGap);
		EXPECT_EQ(Layout.Vertices[2].X, Case.ExpectedRankSpacing);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Ranks and dummy vertices

TEST(LayeredLayoutRanks, SeedsAreShiftedToStartAtZero)
{
	struct FCase
	{
		std::vector<std::optional<int32>> Seeds;
		TArray<int32> ExpectedRanks;
		int32 ExpectedNumRanks;
	};
	// The lowest seed becomes rank 0, so 2, 5, 3 turn into 0, 3, 1, and a vertex without a seed
	// gets rank 0 beside seeded ones. Dense numbering ranks the distinct values: 0, 5, 1000000
	// become 0, 1, 2. The last case spans the whole int32 range, where the difference of the two
	// seeds no longer fits into an int32.
	const FCase Cases[] = {
		{{2, 5, 3, std::nullopt}, {0, 3, 1, 0}, 4},
		{{-3, 2}, {0, 5}, 6},
		{{7}, {0}, 1},
		// Far-apart seeds are numbered densely instead of leaving a million empty ranks.
		{{0, 1000000, 1000000, 5}, {0, 2, 2, 1}, 3},
		{{std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), std::nullopt}, {0, 1, 0}, 2},
	};
	for (const FCase& Case : Cases)
	{
		FLayeredLayout Layout;
		for (int32 Index = 0; Index < (int32)Case.Seeds.size(); ++Index)
		{
			Layout.AddVertex(100, 50);
			if (Case.Seeds[Index])
			{
				Layout.SetSeedRank(Index, *Case.Seeds[Index]);
			}
		}
		// In the case with a single vertex this edge is refused, because vertex 1 does not exist;
		// the ranks expected there come from the seed alone.
		Layout.AddEdge(0, 1, -1, -1, false);
		// Calling this phase alone keeps Vertices free of dummies, so the ranks can be compared
		// with the expected list as they are.
		Layout.AssignRanks();
		EXPECT_EQ(RanksOf(Layout), Case.ExpectedRanks);
		EXPECT_EQ(Layout.NumRanks, Case.ExpectedNumRanks);
	}
}

TEST(LayeredLayoutRanks, UnseededRanksAreLongestPathsWithCyclesBroken)
{
	struct FCase
	{
		const char* Name;
		int32 NumVertices;
		std::vector<std::pair<int32, int32>> Edges;
		TArray<int32> ExpectedRanks;
		std::vector<int32> ExpectedChainLengths;
	};
	// A vertex lies one rank behind its furthest predecessor. In "shortcut", vertex 2 is reached
	// directly from 0 and also through 1; the longer path gives it rank 2, so the direct edge
	// crosses rank 1 and needs a dummy. In "three-cycle" the closing edge from 2 to 0 is turned,
	// spans ranks 0 to 2 and gets one as well.
	const FCase Cases[] = {
		{"two-cycle", 2, {{0, 1}, {1, 0}}, {0, 1}, {0, 0}},
		{"three-cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, {0, 1, 2}, {0, 0, 1}},
		{"diamond", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {0, 1, 1, 2}, {0, 0, 0, 0}},
		{"shortcut", 3, {{0, 2}, {0, 1}, {1, 2}}, {0, 1, 2}, {1, 0, 0}},
		{"isolated", 3, {{1, 2}}, {0, 0, 1}, {0}},
	};
	for (const FCase& Case : Cases)
	{
		FLayeredLayout Layout;
		for (int32 Index = 0; Index < Case.NumVertices; ++Index)
		{
			Layout.AddVertex(100, 50);
		}
		for (const auto& [From, To] : Case.Edges)
		{
			Layout.AddEdge(From, To, -1, -1, false);
		}
		Layout.Solve();
		TArray<int32> CallerRanks = RanksOf(Layout);
		// Dummies are appended behind the caller's vertices, so cutting the list to the caller's
		// count leaves exactly the ranks to compare.
		CallerRanks.SetNum(Case.NumVertices);
		EXPECT_EQ(CallerRanks, Case.ExpectedRanks) << Case.Name;
		for (int32 Edge = 0; Edge < (int32)Case.ExpectedChainLengths.size(); ++Edge)
		{
			EXPECT_EQ(ChainOf(Layout, Edge).Num(), Case.ExpectedChainLengths[Edge]) << Case.Name << " edge " << Edge;
		}
	}
}

TEST(LayeredLayoutRanks, ReversedCycleEdgeGetsItsDummyAtTheMiddleRank)
{
	FLayeredLayout Layout;
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Layout.AddVertex(100, 50);
	}
	Layout.AddEdge(0, 1, -1, -1, false);
	Layout.AddEdge(1, 2, -1, -1, false);
	Layout.AddEdge(2, 0, -1, -1, false);
	Layout.Solve();
	// ASSERT and not EXPECT, because the next line reads element 0 of the chain.
	ASSERT_EQ(ChainOf(Layout, 2).Num(), 1);
	const int32 Dummy = ChainOf(Layout, 2)[0];
	EXPECT_EQ(Dummy, 3);
	EXPECT_EQ(Layout.Vertices[Dummy].Rank, 1);
	EXPECT_TRUE(Layout.Vertices[Dummy].bDummy);
}

TEST(LayeredLayoutRanks, SeededLongEdgesAreCutIntoSegmentsFromTheirFromSide)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {1, 0}, {2, 0}});
	// This edge is cut into two segments, which take places 0 and 1 of Edges and both inherit its
	// priority. The second edge spans one rank, stays whole and moves to place 2, so an index into
	// Edges is no longer the caller's edge number after Solve.
	Layout.AddEdge(0, 2, -1, -1, true);
	Layout.AddEdge(1, 2, -1, -1, false);
	Layout.Solve();
	ASSERT_EQ(ChainOf(Layout, 0), (TArray<int32>{3}));
	EXPECT_EQ(Layout.Vertices[3].Rank, 1);
	EXPECT_TRUE(ChainOf(Layout, 1).IsEmpty());
	ASSERT_EQ(Layout.Edges.Num(), 3);
	EXPECT_TRUE(Layout.Edges[0].bPriority && Layout.Edges[1].bPriority && !Layout.Edges[2].bPriority);
}

TEST(LayeredLayoutRanks, SegmentsCarryTheEndPortsAndMiddlesBetween)
{
	struct FCase
	{
		int32 RankFrom;
		int32 RankTo;
		float FromHeight;
		float PortFrom;
		float PortTo;
		TArray<int32> DummyRanks;
		std::vector<std::pair<float, float>> SegmentPorts;
	};
	// Segment ends at a dummy carry -1, the middle. When an edge is cut, an unusable outer port is
	// replaced by the real middle: 30 on the box 60 high, 40 on the one 80 high. An edge that
	// stays whole keeps the ports as given, even -20 or -5. For the edge from rank 3 to rank 0 the
	// dummies are listed from the From side, rank 2 before rank 1.
	const FCase Cases[] = {
		{0, 3, 80, 10, 20, {1, 2}, {{10, -1}, {-1, -1}, {-1, 20}}},
		{0, 3, 60, -1, 20, {1, 2}, {{30, -1}, {-1, -1}, {-1, 20}}},
		{0, 2, 60, NaN, -7, {1}, {{30, -1}, {-1, 40}}},
		{3, 0, 80, 10, 20, {2, 1}, {{10, -1}, {-1, -1}, {-1, 20}}},
		{1, 1, 80, 10, -20, {}, {{10, -20}}},
		{0, 1, 80, -5, 20, {}, {{-5, 20}}},
	};
	for (const FCase& Case : Cases)
	{
		FLayeredLayout Layout;
		// Vertices 2 and 3 have no wires and pin the rank range to 0..3. Without them the case
		// with both ends in rank 1 would be shifted down to rank 0.
		AddSeeded(Layout, {{Case.RankFrom, 0, 200, Case.FromHeight}, {Case.RankTo, 1, 200, 80}, {0, 2}, {3, 2}});
		Layout.AddEdge(0, 1, Case.PortFrom, Case.PortTo, false);
		Layout.Solve();
		TArray<int32> DummyRanks;
		for (const int32 Dummy : ChainOf(Layout, 0))
		{
			DummyRanks.Add(Layout.Vertices[Dummy].Rank);
		}
		EXPECT_EQ(DummyRanks, Case.DummyRanks) << Case.RankFrom << " -> " << Case.RankTo;
		ASSERT_EQ(Layout.Edges.Num(), (int32)Case.SegmentPorts.size());
		// Follows the segments like a linked list: it starts at vertex 0, each segment has to
		// begin where the last one ended, and the check behind the loop makes sure that the walk
		// arrives at vertex 1.
		int32 Previous = 0;
		for (int32 Segment = 0; Segment < Layout.Edges.Num(); ++Segment)
		{
			const FLayeredLayout::FCoreEdge& Edge = Layout.Edges[Segment];
			EXPECT_EQ(Edge.From, Previous) << "segments run from the From side";
			EXPECT_EQ(Edge.PortFromY, Case.SegmentPorts[Segment].first) << "segment " << Segment;
			EXPECT_EQ(Edge.PortToY, Case.SegmentPorts[Segment].second) << "segment " << Segment;
			Previous = Edge.To;
		}
		EXPECT_EQ(Previous, 1);
	}
}

TEST(LayeredLayoutRanks, DummySizesComeFromTheSettings)
{
	struct FCase
	{
		float Width;
		float Height;
		float ExpectedWidth;
		float ExpectedHeight;
	};
	// Dummy sizes follow the same rule as box sizes: what is not a positive finite number becomes
	// 1.
	for (const FCase& Case : {FCase{12, 7, 12, 7}, FCase{0, -4, 1, 1}, FCase{NaN, Inf, 1, 1}})
	{
		FLayeredConfig Config;
		Config.DummyWidth = Case.Width;
		Config.DummyHeight = Case.Height;
		FLayeredLayout Layout(Config);
		AddSeeded(Layout, {{0, 0}, {2, 0}});
		Layout.AddEdge(0, 1, -1, -1, false);
		Layout.Solve();
		ASSERT_EQ(Layout.Vertices.Num(), 3);
		EXPECT_EQ(Layout.Vertices[2].Width, Case.ExpectedWidth);
		EXPECT_EQ(Layout.Vertices[2].Height, Case.ExpectedHeight);
		// The dummy is the third vertex and sits in rank 1. Its left edge is at 300 whatever its
		// width, so dummies are placed by their left edge just as boxes are.
		EXPECT_EQ(Layout.Vertices[2].X, 300.0f);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Orders within ranks

TEST(LayeredLayoutOrders, CallerVerticesFollowTheirSeedsThenTheirIndex)
{
	FLayeredLayout Layout;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		Layout.AddVertex(100, 50);
		Layout.SetSeedRank(Index, 0);
	}
	// Seed orders are sort keys and not positions: gaps and negative values are allowed, and the
	// resulting orders are numbered 0 to 4 without holes.
	Layout.SetSeedOrder(0, 3);
	Layout.SetSeedOrder(1, 1);
	Layout.SetSeedOrder(3, -8);
	Layout.Solve();
	// Seeded first by seed (3: -8, 1: 1, 0: 3), then the unseeded by index (2, 4).
	TArray<int32> Orders;
	for (const FLayeredLayout::FCoreVertex& Vertex : Layout.Vertices)
	{
		Orders.Add(Vertex.Order);
	}
	// The list is indexed by vertex: vertex 3 comes first and has order 0, then 1, 0, 2 and 4.
	EXPECT_EQ(Orders, (TArray<int32>{2, 1, 3, 0, 4}));
}

TEST(LayeredLayoutOrders, WithoutSeedOrdersTheIndexDecides)
{
	FLayeredLayout Layout;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Layout.AddVertex(100, 50);
	}
	// The wire to vertex 2 is added before the one to vertex 1, yet vertex 1 comes first in rank
	// 1: the order in which edges are added has no say.
	Layout.AddEdge(3, 2, -1, -1, false);
	Layout.AddEdge(3, 1, -1, -1, false);
	Layout.Solve();
	EXPECT_EQ(RanksOf(Layout), (TArray<int32>{0, 1, 1, 0}));
	EXPECT_EQ(Layout.Vertices[0].Order, 0);
	EXPECT_EQ(Layout.Vertices[3].Order, 1);
	EXPECT_EQ(Layout.Vertices[1].Order, 0);
	EXPECT_EQ(Layout.Vertices[2].Order, 1);
}

// Rank 0 holds P0..P2, rank 1 holds M0..M2, rank 2 holds S0..S2; wires from rank 0 to rank 2 put one dummy each
// into rank 1 with the key (order of its P + order of its S) / 2.
class LayeredLayoutDummyMerge : public testing::Test
{
protected:
	void SetUp() override
	{
		for (int32 Rank = 0; Rank < 3; ++Rank)
		{
			// The loops make the vertex index equal to 3 * Rank + Order, which the helpers P, M
			// and S rely on. The nine boxes take 0 to 8, so the first dummy is number 9 unless a
			// test adds another box first.
			for (int32 Order = 0; Order < 3; ++Order)
			{
				AddSeeded(Layout, {{Rank, Order}});
			}
		}
	}

	int32 P(int32 Order) const { return Order; }
	int32 M(int32 Order) const { return 3 + Order; }
	int32 S(int32 Order) const { return 6 + Order; }

	// Runs the whole Solve before reading the order of rank 1, so a test has to add all its edges
	// before calling it.
	TArray<int32> MiddleRank()
	{
		Layout.Solve();
		const std::vector<std::vector<int32>> Lists = RankLists(Layout);
		TArray<int32> Result;
		for (const int32 Vertex : Lists[1])
		{
			Result.Add(Vertex);
		}
		return Result;
	}

	FLayeredLayout Layout;
};

TEST_F(LayeredLayoutDummyMerge, DummyGoesBetweenTheCallerPositionsAroundItsKey)
{
	// The dummy's neighbours have orders 1 and 2, which gives (1 + 2) / 2 = 1.5. That lies between
	// M1 at position 1 and M2 at position 2.
	Layout.AddEdge(P(1), S(2), -1, -1, false); // key 1.5
	EXPECT_EQ(MiddleRank(), (TArray<int32>{M(0), M(1), 9, M(2)}));
}

TEST_F(LayeredLayoutDummyMerge, CallerVertexWinsAnEqualKey)
{
	Layout.AddEdge(P(1), S(1), -1, -1, false); // key 1.0 against position 1
	EXPECT_EQ(MiddleRank(), (TArray<int32>{M(0), M(1), 9, M(2)}));
}

TEST_F(LayeredLayoutDummyMerge, EqualKeysKeepDummyIndexOrder)
{
	Layout.AddEdge(P(2), S(0), -1, -1, false); // key 1.0, dummy 9
	Layout.AddEdge(P(0), S(2), -1, -1, false); // key 1.0, dummy 10
	Layout.AddEdge(P(0), S(0), -1, -1, false); // key 0.0, dummy 11
	// Dummy 11 has key 0 and follows M0, although it was created last. Dummies 9 and 10 tie at key
	// 1, so both follow M1, with the lower index first.
	EXPECT_EQ(MiddleRank(), (TArray<int32>{M(0), 11, M(1), 9, 10, M(2)}));
}

TEST_F(LayeredLayoutDummyMerge, KeysReadTheHigherRankBeforeItIsMerged)
{
	// P2 -> rank 3: the rank-1 dummy sees the rank-2 dummy still at order 0, so its key is (2 + 0) / 2.
	AddSeeded(Layout, {{3, 0}});
	// Vertex 9 is the box just added in rank 3, so the dummies are 10 in rank 1 and 11 in rank 2.
	// Ranks are merged from low to high: dummy 10 has its final place when the key of dummy 11 is
	// taken.
	Layout.AddEdge(P(2), 9, -1, -1, false);
	EXPECT_EQ(MiddleRank(), (TArray<int32>{M(0), M(1), 10, M(2)}));
	// The rank-2 dummy: (final order 2 of the rank-1 dummy + 0) / 2 = 1, after S1.
	EXPECT_EQ(Layout.Vertices[11].Order, 2);
}

TEST(LayeredLayoutOrders, RankOfOnlyDummiesIsOrderedByKeyThenIndex)
{
	FLayeredLayout Layout;
	// Rank 1 has no caller vertex; it exists because the seeds leave it free between 0 and 2. The
	// merge thus starts from an empty list and the dummy keys alone decide.
	AddSeeded(Layout, {{0, 0}, {0, 1}, {2, 0}, {2, 1}});
	Layout.AddEdge(1, 3, -1, -1, false); // dummy 4, key 1
	Layout.AddEdge(0, 2, -1, -1, false); // dummy 5, key 0
	Layout.AddEdge(1, 2, -1, -1, false); // dummy 6, key 0.5
	Layout.AddEdge(0, 2, -1, -1, false); // dummy 7, key 0
	Layout.Solve();
	EXPECT_EQ(RankLists(Layout)[1], (std::vector<int32>{5, 7, 6, 4}));
}

TEST(LayeredLayoutOrders, DummyWithKeyZeroGoesAfterTheCallerVertexAtZero)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {1, 0}, {2, 0}});
	Layout.AddEdge(0, 2, -1, -1, false);
	Layout.AddEdge(1, 2, -1, -1, false);
	Layout.Solve();
	EXPECT_EQ(Layout.Vertices[1].Order, 0);
	EXPECT_EQ(Layout.Vertices[3].Order, 1);
	// The lists are rebuilt from the Rank and Order stored in the vertices, so they have to agree
	// with the two orders just checked.
	const TArray<TArray<int32>> RankOrders = Layout.BuildRankOrders();
	ASSERT_EQ(RankOrders.Num(), 3);
	EXPECT_EQ(RankOrders[1], (TArray<int32>{1, 3}));
}

// ---------------------------------------------------------------------------------------------------------
// Vertical coordinates, one pass

TEST(LayeredLayoutCoordinates, PreferredWireDecidesTheAlignment)
{
	for (const bool bLowerPreferred : {false, true})
	{
		FLayeredLayout Layout;
		AddSeeded(Layout, {{0, 0}, {0, 1}, {1, 0}});
		Layout.AddEdge(0, 2, -1, -1, false);
		Layout.AddEdge(1, 2, -1, -1, bLowerPreferred);
		Layout.Solve();
		// Vertex 2 has two neighbours in rank 0 and can line up with one of them. With an even
		// number of neighbours the upper of the two middle ones is tried first, so vertex 0 wins
		// unless the lower wire is preferred.
		const int32 Partner = bLowerPreferred ? 1 : 0;
		EXPECT_EQ(Layout.Vertices[2].Y, Layout.Vertices[Partner].Y) << (bLowerPreferred ? "preferred lower wire" : "upper median first");
	}
}

// A block takes one vertex per rank. Both children have the parent as their neighbour; the upper
// child claims it first, and the second child starts a block of its own one box height plus one
// spacing lower, 80 + 80 = 160.
TEST(LayeredLayoutCoordinates, ForkKeepsTheParentLevelWithTheFirstChild)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {1, 0}, {1, 1}});
	Layout.AddEdge(0, 1, -1, -1, false);
	Layout.AddEdge(0, 2, -1, -1, false);
	Layout.Solve();
	EXPECT_EQ(Layout.Vertices[0].Y, Layout.Vertices[1].Y);
	EXPECT_EQ(Layout.Vertices[2].Y - Layout.Vertices[1].Y, 160.0f);
}

TEST(LayeredLayoutCoordinates, DummyLaneKeepsTheSpacingToItsBoxes)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {1, 0}, {1, 1}, {2, 0}});
	Layout.AddEdge(0, 3, -1, -1, false); // dummy between the two rank-1 boxes
	Layout.Solve();
	const std::vector<int32> Middle = RankLists(Layout)[1];
	ASSERT_EQ(Middle, (std::vector<int32>{1, 4, 2}));
	const FLayeredLayout::FCoreVertex& Dummy = Layout.Vertices[4];
	// These are lower bounds and not equalities, because keeping the long wire straight may push
	// the boxes further away than the minimum. A lane keeps the same spacing to boxes as boxes
	// keep to each other.
	EXPECT_GE(Dummy.Y - (Layout.Vertices[1].Y + 80.0f), 80.0f);
	EXPECT_GE(Layout.Vertices[2].Y - (Dummy.Y + Dummy.Height), 80.0f);
	EXPECT_EQ(CentreY(Layout, 4), CentreY(Layout, 0)) << "the long wire runs straight";
	EXPECT_EQ(CentreY(Layout, 3), CentreY(Layout, 0));
}

TEST(LayeredLayoutCoordinates, BoxWithoutWiresIntoThePreviousRankStartsAtZero)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0, 100, 80}, {1, 0, 100, 40}});
	Layout.Solve();
	// Unaligned blocks start from a common centre line and not from a common top. With heights 80
	// and 40 the tops end up at 0 and 20.
	EXPECT_EQ(CentreY(Layout, 0), CentreY(Layout, 1));
}

TEST(LayeredLayoutCoordinates, NeighbourListsCarryPortOffsets)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0, 200, 60}, {1, 0, 200, 120}, {0, 1, 200, 40}});
	// Seen from vertex 1 the offset is (10 - 30) - (80 - 60) = -40: port against centre on the
	// rank 0 side, minus the same on its own side. Seen from vertex 0 the same wire has the
	// opposite sign, +40.
	Layout.AddEdge(0, 1, 10, 80, true);
	Layout.AddEdge(1, 2, NaN, -1, false); // runs back from rank 1 to rank 0, both ports in the middle
	Layout.Solve();
	// These two functions resolve unusable ports to the middle of the box at that end: 120 / 2 =
	// 60 and 40 / 2 = 20.
	EXPECT_EQ(Layout.PortFromYOf(Layout.Edges[1]), 60.0f);
	EXPECT_EQ(Layout.PortToYOf(Layout.Edges[1]), 20.0f);

	TArray<int32> PosInRank;
	TArray<TArray<FLayeredLayout::FNbr>> PrevNbrs;
	TArray<TArray<FLayeredLayout::FNbr>> NextNbrs;
	TSet<int64> Conflicts;
	Layout.ComputeBKAdjacency(Layout.BuildRankOrders(), PosInRank, PrevNbrs, NextNbrs, Conflicts);
	EXPECT_EQ(PosInRank, (TArray<int32>{0, 0, 1}));
	// Neighbours are grouped by rank and not by wire direction, so the wire running back from
	// vertex 1 to vertex 2 also counts as one to the previous rank. The entries are sorted by
	// position, vertex 0 before vertex 2.
	ASSERT_EQ(PrevNbrs[1].Num(), 2);
	EXPECT_EQ(PrevNbrs[1][0].Vertex, 0);
	EXPECT_EQ(PrevNbrs[1][0].Delta, -40.0f);
	EXPECT_TRUE(PrevNbrs[1][0].bPriority);
	EXPECT_EQ(PrevNbrs[1][1].Vertex, 2);
	EXPECT_EQ(PrevNbrs[1][1].Delta, 0.0f);
	ASSERT_EQ(NextNbrs[0].Num(), 1);
	EXPECT_EQ(NextNbrs[0][0].Delta, 40.0f);
	EXPECT_TRUE(PrevNbrs[0].IsEmpty() && NextNbrs[1].IsEmpty());
	// A conflict needs an inner segment, one with a dummy at both ends, and this graph has no
	// dummies.
	EXPECT_EQ(Conflicts.Num(), 0);
}

TEST(LayeredLayoutCoordinates, WireCrossingALongEdgeYieldsToIt)
{
	// X (rank 0) -> Y (rank 3) runs through dummies d1 (rank 1, below A) and d2 (rank 2, between B0 and B1);
	// A -> B1 crosses the inner segment d1 -> d2 and is marked, so the long edge stays straight.
	FLayeredLayout Layout;
	// Numbering: X is 0, A is 1, B0 is 2, B1 is 3 and Y is 4, so d1 and d2 become 5 and 6. The key
	// of d1 is 0, which puts it after A; the key of d2 is (1 + 0) / 2 = 0.5, between B0 and B1.
	AddSeeded(Layout, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 0}});
	Layout.AddEdge(0, 4, -1, -1, false);
	Layout.AddEdge(1, 3, -1, -1, false);
	Layout.Solve();
	const TArray<int32> Chain = ChainOf(Layout, 0);
	ASSERT_EQ(Chain.Num(), 2);
	EXPECT_EQ(RankLists(Layout)[1], (std::vector<int32>{1, Chain[0]}));
	EXPECT_EQ(RankLists(Layout)[2], (std::vector<int32>{2, Chain[1], 3}));

	const TSet<int64> Conflicts = ConflictsOf(Layout);
	// With 7 vertices the marked wire from A to B1 has the key 1 * 7 + 3 = 10, and the inner
	// segment 5 * 7 + 6 = 41. The arithmetic is 64 bit because the product of two vertex numbers
	// can exceed an int32.
	const int64 N = Layout.Vertices.Num();
	EXPECT_TRUE(Conflicts.Contains(1 * N + 3));
	EXPECT_FALSE(Conflicts.Contains(Chain[0] * N + Chain[1]));
	EXPECT_EQ(Conflicts.Num(), 1);

	EXPECT_EQ(CentreY(Layout, Chain[0]), CentreY(Layout, 0));
	EXPECT_EQ(CentreY(Layout, Chain[1]), CentreY(Layout, 0));
	EXPECT_EQ(CentreY(Layout, 4), CentreY(Layout, 0));
	EXPECT_NE(CentreY(Layout, 3), CentreY(Layout, 1));
}

TEST(LayeredLayoutCoordinates, PreferredWireCrossingALongEdgeKeepsItsAlignment)
{
	// The graph of the test above with A -> B1 preferred: with preferred wires over long edges, the long edge's
	// inner segment is the one marked, and A -> B1 runs straight.
	FLayeredConfig Config;
	// The marking is turned round: key 10 (A to B1) has to be absent and key 41 (the inner
	// segment) present. A marked pair may not be aligned, so the long edge has to bend here.
	Config.bPreferredOverLongEdges = true;
	FLayeredLayout Layout(Config);
	AddSeeded(Layout, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 0}});
	Layout.AddEdge(0, 4, -1, -1, false);
	Layout.AddEdge(1, 3, -1, -1, true);
	Layout.Solve();
	const TArray<int32> Chain = ChainOf(Layout, 0);
	ASSERT_EQ(Chain.Num(), 2);
	ASSERT_EQ(RankLists(Layout)[2], (std::vector<int32>{2, Chain[1], 3}));

	const TSet<int64> Conflicts = ConflictsOf(Layout);
	const int64 N = Layout.Vertices.Num();
	EXPECT_FALSE(Conflicts.Contains(1 * N + 3));
	EXPECT_TRUE(Conflicts.Contains(Chain[0] * N + Chain[1]));
	EXPECT_EQ(CentreY(Layout, 3), CentreY(Layout, 1));
}

TEST(LayeredLayoutOrders, CrossingSweepsUntangleSeedsAtThePorts)
{
	// Rank 0: A (ports 20 and 60 on its right side) and C; rank 1: B0, B1, D seeded so that every wire crosses:
	// A's lower port feeds B0, its upper port B1, and C feeds B... Without sweeps the seeds stand.
	auto Solve = [](int32 Sweeps)
	{
		FLayeredConfig Config;
		Config.CrossingSweeps = Sweeps;
		auto Layout = std::make_unique<FLayeredLayout>(Config);
		// Vertex 0 is A, seeded below vertex 1, which is C; vertices 2, 3 and 4 are B0, B1 and D.
		// In this order A's two wires cross each other, because the lower port feeds the upper
		// box, and the wire from C to D crosses both.
		AddSeeded(*Layout, {{0, 1, 200, 80}, {0, 0}, {1, 0}, {1, 1}, {1, 2}});
		Layout->AddEdge(0, 2, 60, -1, false); // A's lower port -> B0
		Layout->AddEdge(0, 3, 20, -1, false); // A's upper port -> B1
		Layout->AddEdge(1, 4, -1, -1, false); // C -> D
		Layout->Solve();
		return Layout;
	};
	// With zero sweeps the seed order must come through unchanged. This is the baseline that shows
	// the changes below to be the work of the sweeps.
	const auto Seeded = Solve(0);
	EXPECT_EQ(RankLists(*Seeded)[0], (std::vector<int32>{1, 0}));
	EXPECT_EQ(RankLists(*Seeded)[1], (std::vector<int32>{2, 3, 4}));
	const auto Swept = Solve(4);
	const std::vector<std::vector<int32>> Ranks = RankLists(*Swept);
	auto Place = [](const std::vector<int32>& List, int32 Vertex) { return std::find(List.begin(), List.end(), Vertex) - List.begin(); };
	EXPECT_LT(Place(Ranks[1], 3), Place(Ranks[1], 2)) << "the upper port's target comes first";
	// There are two equally good results, C and D both above A's wires or both below. Comparing
	// the two sides with each other accepts either one without tying the test to the sweep
	// direction.
	EXPECT_EQ(Place(Ranks[0], 1) < Place(Ranks[0], 0), Place(Ranks[1], 4) < Place(Ranks[1], 3)) << "C and D on the same side of A's wires";
}

TEST(LayeredLayoutCoordinates, ClassShiftsRestOnTheShiftOfTheClassBelow)
{
	// Rank 0: v6, v0; rank 1: v4, v5, the dummy of v0 -> v2, v1; rank 2: v3, v2. The class of v3 rests against
	// the class of v4 and v5, which itself is moved up by 120.5 to make room for the dummy. Shifting v3's class
	// relative to the unmoved v4 class (as the published compaction does) leaves v3 only 39.5 above v2, so the
	// two boxes overlap; v3 has to move with the class it rests on.
	FLayeredLayout Layout;
	// The numbers in the description follow from centre distances: two boxes 80 high need 40 + 80
	// + 40 = 160, while a box and a lane 1 high need 40 + 80 + 0.5 = 120.5. Leaving out that shift
	// costs 160 - 120.5 = 39.5.
	AddSeeded(Layout, {{0, 1}, {1, 2}, {2, 1}, {2, 0}, {1, 0}, {1, 1}, {0, 0}});
	Layout.AddEdge(5, 2, -1, -1, false);
	Layout.AddEdge(0, 2, -1, -1, false);
	Layout.Solve();
	EXPECT_EQ(RankLists(Layout)[1], (std::vector<int32>{4, 5, 7, 1}));
	for (const std::vector<int32>& List : RankLists(Layout))
	{
		// Neighbours within a rank are compared from the bottom of the upper one to the top of the
		// lower one, dummies included, so an overlap in any rank shows up and not just the one
		// between v3 and v2.
		for (size_t Position = 1; Position < List.size(); ++Position)
		{
			const FLayeredLayout::FCoreVertex& Above = Layout.Vertices[List[Position - 1]];
			EXPECT_GE(Layout.Vertices[List[Position]].Y - (Above.Y + Above.Height), 80.0f) << List[Position - 1] << " / " << List[Position];
		}
	}
	EXPECT_EQ(Layout.Vertices[2].Y, Layout.Vertices[5].Y) << "v2 stays aligned with v5";
	EXPECT_EQ(CentreY(Layout, 7), CentreY(Layout, 0)) << "the long wire stays straight";
	EXPECT_EQ(Layout.Vertices[2].Y - Layout.Vertices[3].Y, 160.0f) << "and v3 sits right above v2";
}

TEST(LayeredLayoutFourDirection, NoPassLetsBoxesTouch)
{
	// A small unseeded graph on which a single pass with unpropagated class shifts stacks two rank-0 boxes
	// without any gap; the combined result must keep the full spacing.
	FLayeredLayout Layout(ModeConfig(true));
	for (int32 Index = 0; Index < 7; ++Index)
	{
		Layout.AddVertex(100, 80);
	}
	// Longest paths put 0 and 2 into rank 0, 3, 4 and 5 into rank 1, and 1 and 6 into rank 2. No
	// edge spans more than one rank, so there are no dummies, and the loop below compares boxes
	// with boxes.
	Layout.AddEdge(3, 1, -1, -1, true);
	Layout.AddEdge(0, 5, -1, -1, false);
	Layout.AddEdge(0, 4, -1, -1, false);
	Layout.AddEdge(0, 3, -1, -1, false);
	Layout.AddEdge(3, 6, -1, -1, false);
	Layout.Solve();
	for (const std::vector<int32>& List : RankLists(Layout))
	{
		for (size_t Position = 1; Position < List.size(); ++Position)
		{
			const FLayeredLayout::FCoreVertex& Above = Layout.Vertices[List[Position - 1]];
			EXPECT_GE(Layout.Vertices[List[Position]].Y - (Above.Y + Above.Height), 80.0f) << List[Position - 1] << " / " << List[Position];
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// Four-direction alignment

TEST(LayeredLayoutFourDirection, ForkParentSitsMidwayBetweenItsChildren)
{
	// Filled in the one-pass round and read in the four-direction round, so the loop has to visit
	// false before true.
	double OnePassDistance = 0.0;
	for (const bool bFourDirection : {false, true})
	{
		FLayeredLayout Layout(ModeConfig(bFourDirection));
		AddSeeded(Layout, {{0, 0}, {1, 0}, {1, 1}});
		Layout.AddEdge(0, 1, -1, -1, false);
		Layout.AddEdge(0, 2, -1, -1, false);
		Layout.Solve();
		const double Midpoint = (CentreY(Layout, 1) + CentreY(Layout, 2)) * 0.5;
		const double Distance = std::fabs(CentreY(Layout, 0) - Midpoint);
		EXPECT_EQ(CentreY(Layout, 2) - CentreY(Layout, 1), 160.0);
		if (!bFourDirection)
		{
			OnePassDistance = Distance;
			// One pass puts the parent level with its first child, and the midpoint of children
			// 160 apart lies 80 lower.
			EXPECT_EQ(Distance, 80.0);
			continue;
		}
		// Two of the passes put the upper child level with the parent and two the lower child.
		// Combined, the parent lies 80 below the first child, exactly midway, and the distance
		// measured here drops to 0.
		EXPECT_EQ(CentreY(Layout, 0) - CentreY(Layout, 1), 80.0);
		EXPECT_LE(Distance, OnePassDistance * 0.5 + 0.5);
	}
}

TEST(LayeredLayoutFourDirection, PassesSeeTheForkFromTheirOwnSide)
{
	FLayeredLayout Layout(ModeConfig(true));
	AddSeeded(Layout, {{0, 0}, {1, 0}, {1, 1}});
	Layout.AddEdge(0, 1, -1, -1, false);
	Layout.AddEdge(0, 2, -1, -1, false);
	// The phases are called in the order they depend on one another: dummies need final ranks,
	// orders need the dummies, and the rank lists need the orders. The inputs of a single pass can
	// then be built by hand.
	Layout.AssignRanks();
	Layout.InsertDummies();
	Layout.AssignOrders();
	const TArray<TArray<int32>> RankOrders = Layout.BuildRankOrders();
	TArray<int32> PosInRank;
	TArray<TArray<FLayeredLayout::FNbr>> PrevNbrs;
	TArray<TArray<FLayeredLayout::FNbr>> NextNbrs;
	TSet<int64> Conflicts;
	Layout.ComputeBKAdjacency(RankOrders, PosInRank, PrevNbrs, NextNbrs, Conflicts);
	struct FCase
	{
		bool bRankAscending;
		bool bOrderReversed;
		TArray<float> Expected;
	};
	// The results are raw centres by vertex, not yet shifted to start at zero. In normal order
	// child 1 shares the parent's level and child 2 lies 160 lower. Reversed, child 2 is handled
	// first and takes that level, which leaves child 1 at -160. The rank direction makes no
	// difference for a single fork.
	const FCase Cases[] = {
		{true, false, {0, 0, 160}},
		{true, true, {0, -160, 0}},
		{false, false, {0, 0, 160}},
		{false, true, {0, -160, 0}},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Layout.RunBKPass(RankOrders, PrevNbrs, NextNbrs, Conflicts, Case.bRankAscending, Case.bOrderReversed), Case.Expected)
			<< Case.bRankAscending << Case.bOrderReversed;
	}
}

TEST(LayeredLayoutFourDirection, DiamondSolvesIdenticallyTwice)
{
	FLayeredLayout First(ModeConfig(true));
	FLayeredLayout Second(ModeConfig(true));
	for (FLayeredLayout* Layout : {&First, &Second})
	{
		for (int32 Index = 0; Index < 4; ++Index)
		{
			// Heights of 80, 100, 120 and 140 together with ports off the middle give every wire a
			// nonzero offset. The wire from 0 to 1, for example, has (20 - 40) - 0 = -20. Equal
			// results thus cover the port arithmetic as well.
			Layout->AddVertex(200, 80 + 20 * Index);
		}
		Layout->AddEdge(0, 1, 20, -1, true);
		Layout->AddEdge(0, 2, 50, -1, false);
		Layout->AddEdge(1, 3, -1, 10, true);
		Layout->AddEdge(2, 3, -1, 90, false);
		Layout->Solve();
	}
	for (int32 Vertex = 0; Vertex < 4; ++Vertex)
	{
		EXPECT_EQ(First.GetPosition(Vertex), Second.GetPosition(Vertex));
	}
}

// ---------------------------------------------------------------------------------------------------------
// Phases called on their own

TEST(LayeredLayoutPhases, PhasesRefuseDataTheyCannotTrust)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {5, 0}});
	Layout.AddEdge(0, 1, -1, -1, false);
	// Seeds still in Rank and no NumRanks yet: nothing to expand, order or place.
	Layout.InsertDummies();
	EXPECT_EQ(Layout.Vertices.Num(), 2);
	// The caller's edge still has its chain entry, which stays without dummies, so looking up the
	// chain remains valid even when the phase does nothing.
	EXPECT_EQ(Layout.EdgeChains.Num(), 1);
	Layout.AssignOrders();
	EXPECT_TRUE(Layout.BuildRankOrders().IsEmpty());

	TArray<TArray<int32>> Wrong;
	Wrong.SetNum(1);
	// This list contradicts the layout in two ways: vertex 0 appears twice and vertex 1 is
	// missing.
	Wrong[0] = {0, 0};
	Layout.AssignYBrandesKopf(Wrong);
	TArray<int32> PosInRank;
	TArray<TArray<FLayeredLayout::FNbr>> PrevNbrs;
	TArray<TArray<FLayeredLayout::FNbr>> NextNbrs;
	TSet<int64> Conflicts;
	// A leftover entry from earlier use. The adjacency has to empty its output set even when it
	// refuses the rank lists, or a later pass would act on stale marks.
	Conflicts.Add(5);
	Layout.ComputeBKAdjacency(Wrong, PosInRank, PrevNbrs, NextNbrs, Conflicts);
	// Refusing still leaves outputs of the right shape, one neighbour list per vertex, and the
	// pass likewise returns one zero per vertex. Callers can index the results without checking
	// for failure first.
	EXPECT_EQ(PrevNbrs.Num(), 2);
	EXPECT_TRUE(Conflicts.IsEmpty());
	EXPECT_EQ(Layout.RunBKPass(Wrong, PrevNbrs, NextNbrs, Conflicts, true, false), (TArray<float>{0, 0}));
	EXPECT_EQ(Layout.GetPosition(1), FVector2D(0.0, 0.0));
}

TEST(LayeredLayoutPhases, ForeignNeighbourListsCannotBreakBlocks)
{
	FLayeredLayout Layout;
	AddSeeded(Layout, {{0, 0}, {1, 0}, {1, 1}});
	Layout.AssignRanks();
	Layout.AssignOrders();
	const TArray<TArray<int32>> RankOrders = Layout.BuildRankOrders();
	TArray<TArray<FLayeredLayout::FNbr>> PrevNbrs;
	TArray<TArray<FLayeredLayout::FNbr>> NextNbrs;
	PrevNbrs.SetNum(3);
	NextNbrs.SetNum(3);
	// All three entries are marked as preferred, so they would be first choice for an alignment.
	// Following them would join two boxes of one rank, read past the vertex array or spread NaN
	// through a block.
	PrevNbrs[2].Add(FLayeredLayout::FNbr{1, 0.0f, true}); // same rank
	PrevNbrs[2].Add(FLayeredLayout::FNbr{17, 0.0f, true}); // no such vertex
	PrevNbrs[1].Add(FLayeredLayout::FNbr{0, NaN, true});
	const TArray<float> Centres = Layout.RunBKPass(RankOrders, PrevNbrs, NextNbrs, TSet<int64>(), true, false);
	// The same centres as for three boxes without wires: the first of each rank at 0 and the
	// second in rank 1 at 160.
	EXPECT_EQ(Centres, (TArray<float>{0, 0, 160}));
}

TEST(LayeredLayoutChains, EdgesLongerThanTheLimitGetNoChain)
{
	FLayeredConfig Config;
	// The limit is inclusive: an edge across two ranks is still cut, one across three is not. The
	// total of 4 vertices confirms it, three boxes and a single dummy.
	Config.MaxChainSpan = 2;
	FLayeredLayout Layout(Config);
	AddSeeded(Layout, { { 0, 0 }, { 2, 0 }, { 3, 0 } });
	Layout.AddEdge(0, 1, 40.0f, 40.0f, false); // two ranks: one dummy
	Layout.AddEdge(0, 2, 40.0f, 40.0f, false); // three ranks: drawn straight, no dummies
	Layout.Solve();
	EXPECT_EQ(ChainOf(Layout, 0).Num(), 1);
	EXPECT_EQ(ChainOf(Layout, 1).Num(), 0);
	EXPECT_EQ(Layout.Vertices.Num(), 4);
	for (const FLayeredLayout::FCoreVertex& Vertex : Layout.Vertices) { EXPECT_TRUE(std::isfinite(Vertex.Y)); }
}

TEST(LayeredLayoutChains, SweepsSeeTheWiresThatGetNoChain)
{
	// A row T0..T4 above a row B0..B3; Z in the last rank, seeded above T4, is fed only by B0 over a wire too long
	// for a chain. Drawn straight from B0 to Z above the row, that wire would cross the row's wires: the sweeps see
	// it through lanes of its own, so Z comes below T4, and the lanes are gone again after the sweeps.
	FLayeredConfig Config;
	Config.MaxChainSpan = 2;
	Config.CrossingSweeps = 4;
	FLayeredLayout Layout(Config);
	// T0 to T4 are vertices 0 to 4, B0 to B3 are 5 to 8 and Z is 9. In the last rank Z is seeded
	// at 0 and T4 at 1, the reverse of the order expected at the end.
	AddSeeded(Layout, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 0 } });
	for (int32 Rank = 0; Rank < 4; ++Rank) { Layout.AddEdge(Rank, Rank + 1, -1, -1, true); }
	for (int32 Rank = 0; Rank < 3; ++Rank) { Layout.AddEdge(5 + Rank, 6 + Rank, -1, -1, true); }
	Layout.AddEdge(5, 9, -1, -1, false);
	Layout.Solve();
	// The lanes used while sweeping are temporary. If they stayed, the count would exceed the ten
	// boxes, and the rank lists below would hold more than two entries.
	EXPECT_EQ(Layout.Vertices.Num(), 10);
	EXPECT_EQ(RankLists(Layout)[4], (std::vector<int32>{4, 9}));
	for (int32 Rank = 0; Rank < 4; ++Rank) { EXPECT_EQ(RankLists(Layout)[Rank], (std::vector<int32>{Rank, 5 + Rank})); }
}

TEST(LayeredLayoutGroups, BoxesOfDifferentGroupsKeepRoomForTheirFrames)
{
	// One rank of three 80 high boxes: the first two in one group, the third in another; margins 60 above, 40 below.
	for (const bool bFourDirection : { false, true })
	{
		FLayeredConfig Config = ModeConfig(bFourDirection);
		Config.GroupSpacing = 32.0f;
		FLayeredLayout Layout(Config);
		AddSeeded(Layout, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } });
		Layout.SetGroup(0, 7, 60.0f, 40.0f);
		Layout.SetGroup(1, 7, 60.0f, 40.0f);
		Layout.SetGroup(2, 9, 60.0f, 40.0f);
		Layout.SetGroup(-1, 9, 60.0f, 40.0f); // ignored
		Layout.SetGroup(3, -1, NaN, -5.0f); // no group, no margins
		EXPECT_FLOAT_EQ(Layout.MinimumGap(0, 1), 80.0f);
		// The lower margin of the upper box, the upper margin of the lower box and the spacing
		// between groups add up to 40 + 60 + 32 = 132, which replaces the node spacing of 80
		// because it is larger.
		EXPECT_FLOAT_EQ(Layout.MinimumGap(1, 2), 40.0f + 60.0f + 32.0f);
		EXPECT_FLOAT_EQ(Layout.MinimumGap(2, 3), 80.0f); // a box in no group needs no room from a frame
		Layout.Solve();
		// Measures from the bottom of the upper box to the top of the lower one, the same quantity
		// that MinimumGap returns. The wires are left out so that nothing can widen the gaps
		// beyond their minimum.
		const auto Gap = [&Layout](int32 Upper, int32 Lower) { return Layout.Vertices[Lower].Y - Layout.Vertices[Upper].Y - Layout.Vertices[Upper].Height; };
		EXPECT_NEAR(Gap(0, 1), 80.0f, 0.01f) << bFourDirection;
		EXPECT_NEAR(Gap(1, 2), 132.0f, 0.01f) << bFourDirection;
		EXPECT_NEAR(Gap(2, 3), 80.0f, 0.01f) << bFourDirection;
	}
}

TEST(LayeredLayoutGroups, LanesOfLongEdgesKeepOutOfFrames)
{
	FLayeredConfig Config;
	Config.GroupSpacing = 32.0f;
	FLayeredLayout Layout(Config);
	AddSeeded(Layout, { { 0, 0 }, { 1, 1 }, { 2, 0 } });
	Layout.SetGroup(1, 5, 60.0f, 40.0f);
	Layout.AddEdge(0, 2, 40.0f, 40.0f, false); // its dummy shares rank 1 with the framed box
	Layout.Solve();
	ASSERT_EQ(ChainOf(Layout, 0).Num(), 1);
	const int32 Dummy = ChainOf(Layout, 0)[0];
	// The gap depends on which of the two is on top. A lane above the frame needs 60 + 32 = 92;
	// below it 40 + 32 = 72 would do, so the node spacing of 80 applies.
	EXPECT_FLOAT_EQ(Layout.MinimumGap(Dummy, 1), 60.0f + 32.0f); // above the frame's title
	EXPECT_FLOAT_EQ(Layout.MinimumGap(1, Dummy), 80.0f);         // 40 + 32 below is less than the node spacing
	// The test does not fix the side on which the lane passes. It finds out which one is on top
	// and asks for the gap that belongs to that order.
	const bool bDummyAbove = Layout.Vertices[Dummy].Y < Layout.Vertices[1].Y;
	const int32 Upper = bDummyAbove ? Dummy : 1;
	const int32 Lower = bDummyAbove ? 1 : Dummy;
	EXPECT_GE(Layout.Vertices[Lower].Y - Layout.Vertices[Upper].Y - Layout.Vertices[Upper].Height, Layout.MinimumGap(Upper, Lower) - 0.01f);
}

TEST(LayeredLayoutGroups, AFrameAcrossRanksHoldsNoOtherBoxAndCutsNoOtherFrame)
{
	// Group 7 has two boxes in rank 0 and one in rank 2, none wired to another; rank 1 holds three free boxes wired to
	// them, and group 9 has a box in rank 1 and one in rank 3. The frame of a group is one rectangle from its first
	// rank to its last (margins 60 above, 40 below): no box outside the group may lie in it, and no other group's
	// frame may come within 32 of it.
	for (const bool bFourDirection : { false, true })
	{
		FLayeredConfig Config = ModeConfig(bFourDirection);
		Config.GroupSpacing = 32.0f;
		FLayeredLayout Layout(Config);
		AddSeeded(Layout, { { 0, 0 }, { 0, 1 }, { 2, 0 }, { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 }, { 3, 0 }, { 0, 2 } });
		for (const int32 Vertex : { 0, 1, 2 }) { Layout.SetGroup(Vertex, 7, 60.0f, 40.0f); }
		for (const int32 Vertex : { 6, 7 }) { Layout.SetGroup(Vertex, 9, 60.0f, 40.0f); }
		// The preferred wires pull boxes 3, 4 and 5 level with members of group 7, which is inside
		// its frame. Alignment and the frame rule therefore work against each other, and the frame
		// has to win.
		Layout.AddEdge(0, 3, 40.0f, 40.0f, true);
		Layout.AddEdge(1, 4, 40.0f, 40.0f, true);
		Layout.AddEdge(4, 2, 40.0f, 40.0f, false);
		Layout.AddEdge(8, 5, 40.0f, 40.0f, true);
		Layout.AddEdge(5, 2, 40.0f, 40.0f, true);
		Layout.AddEdge(6, 7, 40.0f, 40.0f, true);
		Layout.Solve();

		struct FFrame { float Top; float Bottom; int32 FirstRank; int32 LastRank; };
		auto FrameOf = [&Layout](std::initializer_list<int32> Members) {
			// Starts with inverted extremes, top far below bottom and first rank behind last, so
			// the first member replaces all four values without a special case.
			FFrame Frame { 1e30f, -1e30f, 1 << 30, -1 };
			for (const int32 Member : Members)
			{
				const FLayeredLayout::FCoreVertex& Box = Layout.Vertices[Member];
				// The 60 and 40 repeat the margins passed to SetGroup above and have to be changed
				// together with them.
				Frame = { FMath::Min(Frame.Top, Box.Y - 60.0f), FMath::Max(Frame.Bottom, Box.Y + Box.Height + 40.0f), FMath::Min(Frame.FirstRank, Box.Rank), FMath::Max(Frame.LastRank, Box.Rank) };
			}
			return Frame;
		};
		const FFrame Seven = FrameOf({ 0, 1, 2 });
		const FFrame Nine = FrameOf({ 6, 7 });
		// Vertex 7 is left out because it lies in rank 3, behind the last rank of group 7. Box 6
		// is included: belonging to group 9 does not allow it into the frame of group 7.
		for (const int32 Vertex : { 3, 4, 5, 6, 8 })
		{
			const FLayeredLayout::FCoreVertex& Box = Layout.Vertices[Vertex];
			if (Box.Rank < Seven.FirstRank || Box.Rank > Seven.LastRank) { continue; }
			EXPECT_TRUE(Box.Y + Box.Height <= Seven.Top || Box.Y >= Seven.Bottom) << "box " << Vertex << " lies in the frame, " << bFourDirection;
		}
		// The frames share ranks 1 and 2, so they can be kept apart only vertically. Either may be
		// the upper one, and 0.01 allows for rounding in float.
		const bool bApart = Nine.Top >= Seven.Bottom + 32.0f - 0.01f || Seven.Top >= Nine.Bottom + 32.0f - 0.01f;
		EXPECT_TRUE(bApart) << "frames " << Seven.Top << ".." << Seven.Bottom << " and " << Nine.Top << ".." << Nine.Bottom << ", " << bFourDirection;
	}
}
