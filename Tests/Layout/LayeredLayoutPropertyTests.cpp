// Properties of solved layouts over thousands of random graphs (fixed seeds), deep graphs on a small thread
// stack, and bit-for-bit determinism across processes.

#include "LayoutTestSupport.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

using namespace LayoutTest;

namespace
{
	// Builds, fills and solves a layout in its constructor, so a finished FSolved is ready to
	// read. It keeps the graph next to the result because the checks compare the two.
	struct FSolved
	{
		// Must stay declared before Layout: members initialise in declaration order, and the
		// constructor then fills Layout from this copy.
		FTestGraph Input;
		FLayeredLayout Layout;

		explicit FSolved(const FTestGraph& InInput)
			: Input(InInput)
			, Layout(InInput.Config)
		{
			Fill(Layout, Input);
			Layout.Solve();
		}
	};

	// Stricter than ==: 0.0f and -0.0f count as different, while two NaNs with the same bits count
	// as equal. That is what a bit-for-bit determinism check needs.
	bool SameBits(float A, float B)
	{
		return std::memcmp(&A, &B, sizeof(float)) == 0;
	}

	// Returns an empty string when the solves agree, otherwise the first difference. Both layouts
	// must come from the same input, because the chain loop below takes its bound from A alone.
	std::string CompareSolves(const FLayeredLayout& A, const FLayeredLayout& B)
	{
		// Comes first so that the vertex loop can index B with A's bound.
		if (A.Vertices.Num() != B.Vertices.Num() || A.NumRanks != B.NumRanks)
		{
			return "different vertex or rank counts";
		}
		for (int32 Vertex = 0; Vertex < A.Vertices.Num(); ++Vertex)
		{
			const FLayeredLayout::FCoreVertex& VA = A.Vertices[Vertex];
			const FLayeredLayout::FCoreVertex& VB = B.Vertices[Vertex];
			if (!SameBits(VA.X, VB.X) || !SameBits(VA.Y, VB.Y) || VA.Rank != VB.Rank || VA.Order != VB.Order)
			{
				return "vertex " + std::to_string(Vertex) + " differs";
			}
		}
		// Equal coordinates do not prove equal routes, so the vertices each input edge runs
		// through are compared as well.
		for (int32 Edge = 0; Edge < A.NumInputEdges; ++Edge)
		{
			if (!(A.GetEdgeChain(Edge) == B.GetEdgeChain(Edge)))
			{
				return "chain " + std::to_string(Edge) + " differs";
			}
		}
		return std::string();
	}

	// Unseeded acyclic input: every vertex sits one rank below its deepest predecessor.
	std::string CheckLongestPathRanks(const FSolved& Solved)
	{
		// The layout can hold more vertices than the caller added, since long edges bring dummies.
		// The caller's vertices keep their own indices, so bounding by the input size leaves the
		// dummies out.
		const int32 NumCaller = (int32)Solved.Input.Vertices.size();
		std::vector<int32> Expected(NumCaller, 0);
		std::vector<std::vector<int32>> Predecessors(NumCaller);
		for (const FTestEdge& Edge : Solved.Input.Edges)
		{
			// A self loop would make a vertex its own predecessor and push its expected rank one
			// too far.
			if (Edge.From != Edge.To)
			{
				Predecessors[Edge.To].push_back(Edge.From);
			}
		}
		// One ascending pass is enough only because every edge of the acyclic family must run from
		// a lower to a higher index, which makes Expected[Predecessor] final when it is read. With
		// edges 0->1, 1->2 and 0->2 the ranks come out as 0, 1 and 2: vertex 2 takes max(0 + 1, 1
		// + 1).
		for (int32 Vertex = 0; Vertex < NumCaller; ++Vertex)
		{
			for (const int32 Predecessor : Predecessors[Vertex])
			{
				Expected[Vertex] = std::max(Expected[Vertex], Expected[Predecessor] + 1);
			}
			if (Solved.Layout.Vertices[Vertex].Rank != Expected[Vertex])
			{
				return "vertex " + std::to_string(Vertex) + " is not on its longest-path rank";
			}
		}
		return std::string();
	}

	// Seeded input: ranks are the seeds shifted to 0, orders among caller vertices follow the seed orders.
	std::string CheckSeededRanksAndOrders(const FSolved& Solved)
	{
		const std::vector<FTestVertex>& Vertices = Solved.Input.Vertices;
		// The maximum doubles as the mark for "no seed seen", which is tested after the loop.
		int32 MinSeed = std::numeric_limits<int32>::max();
		for (const FTestVertex& Vertex : Vertices)
		{
			if (Vertex.SeedRank)
			{
				MinSeed = std::min(MinSeed, *Vertex.SeedRank);
			}
		}
		if (MinSeed == std::numeric_limits<int32>::max())
		{
			return std::string(); // nothing seeded: ranked by longest path instead
		}
		for (int32 Vertex = 0; Vertex < (int32)Vertices.size(); ++Vertex)
		{
			// A vertex without a seed rank is expected in rank 0 as soon as any other vertex has
			// one. Seeds 3, 5 and none give ranks 0, 2 and 0.
			const int32 Expected = Vertices[Vertex].SeedRank ? *Vertices[Vertex].SeedRank - MinSeed : 0;
			if (Solved.Layout.Vertices[Vertex].Rank != Expected)
			{
				return "vertex " + std::to_string(Vertex) + " left its seeded rank";
			}
		}
		for (int32 A = 0; A < (int32)Vertices.size(); ++A)
		{
			for (int32 B = 0; B < (int32)Vertices.size(); ++B)
			{
				const FLayeredLayout::FCoreVertex& VA = Solved.Layout.Vertices[A];
				const FLayeredLayout::FCoreVertex& VB = Solved.Layout.Vertices[B];
				if (A == B || VA.Rank != VB.Rank)
				{
					continue;
				}
				// A seeded order comes before a missing one, and a smaller seed before a larger
				// one. Equal seeds, or two missing ones, demand nothing. Testing one direction is
				// enough because the loops visit both (A, B) and (B, A).
				const bool bSeedBefore = Vertices[A].SeedOrder && (!Vertices[B].SeedOrder || *Vertices[A].SeedOrder < *Vertices[B].SeedOrder);
				if (bSeedBefore && VA.Order > VB.Order)
				{
					return "caller vertices " + std::to_string(A) + " and " + std::to_string(B) + " are out of seed order";
				}
			}
		}
		return std::string();
	}

	// The tests pick a family by casting Round % 4, so the enumerators must keep the values 0 to 3
	// without gaps. A fifth family would never be drawn until those casts change too.
	enum class EFamily
	{
		Unseeded,
		Acyclic,
		FullySeeded,
		PartlySeeded,
	};

	const char* FamilyName(EFamily Family)
	{
		switch (Family)
		{
		case EFamily::Unseeded: return "unseeded";
		case EFamily::Acyclic: return "acyclic";
		case EFamily::FullySeeded: return "fully seeded";
		case EFamily::PartlySeeded: return "partly seeded";
		}
		// Reached only for a value that matches no enumerator; it gives the function a result on
		// every path.
		return "";
	}

	FTestGraph MakeGraph(FGraphFactory& Factory, EFamily Family, bool bFourDirection, int32 MaxVertices)
	{
		switch (Family)
		{
		case EFamily::Unseeded: return Factory.Unseeded(bFourDirection, MaxVertices);
		case EFamily::Acyclic: return Factory.Acyclic(bFourDirection, MaxVertices);
		case EFamily::FullySeeded: return Factory.FullySeeded(bFourDirection, MaxVertices);
		case EFamily::PartlySeeded: return Factory.PartlySeeded(bFourDirection, MaxVertices);
		}
		return FTestGraph();
	}

	// Non-crossing chains of preferred wires: chain c has the order c in every rank it covers, so no two chains
	// cross. Boxes without wires are scattered between them.
	struct FChainGraph
	{
		FTestGraph Input;
		// Indices into Input.Edges of the wires that must come out level. The extra wires are not
		// listed here.
		std::vector<int32> PreferredEdges;
	};

	FChainGraph MakeChains(FGraphFactory& Factory, bool bFourDirection, bool bWithExtraWires)
	{
		FChainGraph Graph;
		Graph.Input.Config = Factory.RandomConfig(bFourDirection);
		const int32 NumRanks = Factory.Int(2, 8);
		const int32 NumChains = Factory.Int(1, 6);
		// Vertex indices per rank, in the order they were added, which is also their seed order.
		std::vector<std::vector<int32>> RankMembers(NumRanks);
		// Boxes that already have a preferred wire from the rank before. Their rank is therefore
		// at least 1.
		std::vector<int32> NonHeads;
		auto AddBox = [&](int32 Rank) -> int32
		{
			FTestVertex Vertex = Factory.RandomBox();
			Vertex.SeedRank = Rank;
			// Orders in a rank run 0, 2, 4 and so on, so each new box goes after all boxes already
			// in that rank. Adding whole chains one after another therefore keeps every chain on
			// the same side of the earlier ones.
			Vertex.SeedOrder = (int32)RankMembers[Rank].size() * 2;
			Graph.Input.Vertices.push_back(Vertex);
			const int32 Index = (int32)Graph.Input.Vertices.size() - 1;
			RankMembers[Rank].push_back(Index);
			return Index;
		};
		for (int32 Chain = 0; Chain < NumChains; ++Chain)
		{
			// First stops at NumRanks - 2 and Last starts at First + 1, so every chain has at
			// least two boxes and one wire. With two ranks the only choice is 0 to 1.
			const int32 First = Factory.Int(0, NumRanks - 2);
			const int32 Last = Factory.Int(First + 1, NumRanks - 1);
			int32 Previous = -1;
			for (int32 Rank = First; Rank <= Last; ++Rank)
			{
				if (Factory.Chance(0.3))
				{
					AddBox(Rank); // a box without wires above this chain's box
				}
				const int32 Vertex = AddBox(Rank);
				if (Previous >= 0)
				{
					FTestEdge Edge;
					Edge.From = Previous;
					Edge.To = Vertex;
					Edge.PortFrom = Factory.RandomPort(Graph.Input.Vertices[Previous].Height);
					Edge.PortTo = Factory.RandomPort(Graph.Input.Vertices[Vertex].Height);
					Edge.bPriority = true;
					// Recorded before the push, while the size still equals the index the new edge
					// will get.
					Graph.PreferredEdges.push_back((int32)Graph.Input.Edges.size());
					Graph.Input.Edges.push_back(Edge);
					NonHeads.push_back(Vertex);
				}
				Previous = Vertex;
			}
		}
		if (bWithExtraWires && !NonHeads.empty())
		{
			// Wires that never take part in an alignment: their higher end already has a preferred wire, and they
			// span at most one rank (no dummies, no crossings with inner segments).
			const int32 NumExtra = Factory.Int(0, 8);
			for (int32 Extra = 0; Extra < NumExtra; ++Extra)
			{
				const int32 Higher = NonHeads[Factory.Int(0, (int32)NonHeads.size() - 1)];
				const int32 Rank = *Graph.Input.Vertices[Higher].SeedRank;
				// Rank - 1 is valid because heads are excluded, and neither candidate list can be
				// empty: the lower rank holds the chain's previous box, and the same rank holds
				// Higher itself.
				const int32 LowerRank = Factory.Chance(0.8) ? Rank - 1 : Rank;
				const std::vector<int32>& Candidates = RankMembers[LowerRank];
				const int32 Lower = Candidates[Factory.Int(0, (int32)Candidates.size() - 1)];
				// Possible only when both ends were drawn from the same rank; skipping it avoids a
				// self loop, so fewer than NumExtra wires may result.
				if (Lower == Higher)
				{
					continue;
				}
				FTestEdge Edge;
				// Half of the wires point against the ranks or, within one rank, the other way
				// round, so the solver also meets edges whose From is not on the lower rank.
				const bool bBackwards = Factory.Chance(0.5);
				Edge.From = bBackwards ? Higher : Lower;
				Edge.To = bBackwards ? Lower : Higher;
				Graph.Input.Edges.push_back(Edge);
			}
		}
		return Graph;
	}

	// A staircase of blocks: block i holds the box below the top of rank i + 1, and the top box of that rank
	// belongs to block i + 1, so placing block 0 needs block 1 first, which needs block 2, and so on.
	FTestGraph MakeStaircase(int32 NumBlocks, bool bFourDirection)
	{
		FTestGraph Input;
		Input.Config.bFourDirectionBK = bFourDirection;
		auto AddBox = [&Input](int32 Rank, int32 Order)
		{
			FTestVertex Vertex;
			Vertex.Height = 40.0f;
			Vertex.SeedRank = Rank;
			Vertex.SeedOrder = Order;
			Input.Vertices.push_back(Vertex);
			return (int32)Input.Vertices.size() - 1;
		};
		// Block 0 adds vertex 0 (rank 0, order 0) and vertex 1 (rank 1, order 1); block 1 adds
		// vertex 2 (rank 1, order 0) and vertex 3 (rank 2, order 1). Vertex 2 thus lies above
		// vertex 1 although it was added later, so the dependency rests on the seed orders and not
		// on the order of insertion.
		for (int32 Block = 0; Block < NumBlocks; ++Block)
		{
			const int32 Top = AddBox(Block, 0);
			const int32 Below = AddBox(Block + 1, 1);
			Input.Edges.push_back(FTestEdge{Top, Below, -1.0f, -1.0f, true});
		}
		return Input;
	}

	// Folds the bytes into Hash one at a time, XOR before multiply, so their order matters as well
	// as their values. Each result is passed into the next call, and unsigned overflow simply
	// wraps.
	uint64 Digest(uint64 Hash, const void* Data, size_t Size)
	{
		const unsigned char* Bytes = static_cast<const unsigned char*>(Data);
		for (size_t Index = 0; Index < Size; ++Index)
		{
			Hash = (Hash ^ Bytes[Index]) * 1099511628211ull;
		}
		return Hash;
	}

	uint64 DigestOfFixedGraphs()
	{
		uint64 Hash = 1469598103934665603ull;
		// One factory feeds all rounds, so an extra draw in one graph changes the graphs after it.
		// Parent and child stay comparable because both run this same function from the same seed.
		FGraphFactory Factory(99);
		for (int32 Round = 0; Round < 60; ++Round)
		{
			// Tied to the family by parity: rounds 0 and 2 of each four (unseeded, fully seeded)
			// use one pass, rounds 1 and 3 (acyclic, partly seeded) use four.
			const bool bFourDirection = Round % 2 == 1;
			const FTestGraph Input = MakeGraph(Factory, static_cast<EFamily>(Round % 4), bFourDirection, 120);
			FSolved Solved(Input);
			for (const FLayeredLayout::FCoreVertex& Vertex : Solved.Layout.Vertices)
			{
				// Hashes the raw bits of each coordinate, so even a change in the last bit of one
				// float alters the digest.
				Hash = Digest(Hash, &Vertex.X, sizeof(float));
				Hash = Digest(Hash, &Vertex.Y, sizeof(float));
			}
			for (int32 Edge = 0; Edge < Solved.Layout.NumInputEdges; ++Edge)
			{
				const TArray<int32>& Chain = Solved.Layout.GetEdgeChain(Edge);
				Hash = Digest(Hash, Chain.GetData(), sizeof(int32) * Chain.Num());
			}
		}
		return Hash;
	}

	// A child process started with this variable only prints the digest and leaves before any test runs.
	constexpr const char* DigestOnlyVariable = "ORVANE_LAYOUT_DIGEST_ONLY";
	// The initialiser runs during static initialisation, before main hands over to the test
	// runner, which is how the child avoids running tests. Code reached from here must not depend
	// on objects that other source files initialise dynamically, as their order is not fixed.
	const bool bDigestOnlyHandled = []
	{
		if (std::getenv(DigestOnlyVariable) != nullptr)
		{
			std::printf("%016llx\n", (unsigned long long)DigestOfFixedGraphs());
			// Needed because _Exit neither flushes stdio buffers nor runs destructors; without it
			// the line could be lost when stdout is a pipe.
			std::fflush(stdout);
			std::_Exit(0);
		}
		return false;
	}();

	// Runs Work on a thread whose stack is far smaller than the depth of the graph would need for recursion.
	void RunOnSmallStack(std::function<void()> Work, size_t StackBytes)
	{
		pthread_attr_t Attributes;
		// A failed ASSERT returns from this function only, and the caller carries on. The caller
		// therefore needs its own sign that Work has run.
		ASSERT_EQ(pthread_attr_init(&Attributes), 0);
		ASSERT_EQ(pthread_attr_setstacksize(&Attributes, StackBytes), 0);
		pthread_t Thread;
		// Captures nothing, so it converts to the plain function pointer pthread_create takes;
		// Work travels through the void pointer instead.
		auto Entry = [](void* Argument) -> void*
		{
			(*static_cast<std::function<void()>*>(Argument))();
			return nullptr;
		};
		ASSERT_EQ(pthread_create(&Thread, &Attributes, Entry, &Work), 0);
		// Work is a parameter of this function and the thread holds its address, so the join must
		// finish before returning. It also makes the results written by Work visible to the
		// caller.
		pthread_join(Thread, nullptr);
		pthread_attr_destroy(&Attributes);
	}
}

// The parameter selects four-direction alignment when true and a single pass when false.
class LayeredLayoutProperties : public testing::TestWithParam<bool>
{
};

TEST_P(LayeredLayoutProperties, RandomGraphsKeepEveryInvariant)
{
	const bool bFourDirection = GetParam();
	FGraphFactory Factory(bFourDirection ? 20261217u : 17121226u);
	constexpr int32 NumGraphs = 2400;
	std::map<std::string, int32> Counts;
	for (int32 Round = 0; Round < NumGraphs; ++Round)
	{
		const EFamily Family = static_cast<EFamily>(Round % 4);
		// Of 2400 graphs, 60 may reach 400 vertices, 420 may reach 120 and the rest 30. Multiples
		// of 40 are also multiples of 4, so the 400-vertex limit always falls on the unseeded
		// family, while the 120 limit reaches all four.
		const int32 MaxVertices = Round % 40 == 0 ? 400 : (Round % 5 == 0 ? 120 : 30);
		const FTestGraph Input = MakeGraph(Factory, Family, bFourDirection, MaxVertices);
		const FSolved Solved(Input);
		const std::string Where = std::string(FamilyName(Family)) + " graph " + std::to_string(Round) + ": ";

		const std::string Violation = CheckSolvedLayout(Solved.Layout, Input, CountAcceptedEdges(Input));
		ASSERT_TRUE(Violation.empty()) << Where << Violation;
		// The longest-path check applies to this family alone: it needs edges that run forward by
		// index and no seed ranks.
		if (Family == EFamily::Acyclic)
		{
			const std::string RankViolation = CheckLongestPathRanks(Solved);
			ASSERT_TRUE(RankViolation.empty()) << Where << RankViolation;
		}
		if (Family == EFamily::FullySeeded || Family == EFamily::PartlySeeded)
		{
			const std::string SeedViolation = CheckSeededRanksAndOrders(Solved);
			ASSERT_TRUE(SeedViolation.empty()) << Where << SeedViolation;
		}
		// As 3 and 4 share no factor, the second solve reaches every family within 12 rounds.
		if (Round % 3 == 0)
		{
			const FSolved Again(Input);
			const std::string Difference = CompareSolves(Solved.Layout, Again.Layout);
			ASSERT_TRUE(Difference.empty()) << Where << Difference;
		}
		// Vertices beyond the caller's own are dummies on long edges. The total must exceed one
		// per graph on average, or the run would say little about long edges.
		Counts["dummies"] += Solved.Layout.Vertices.Num() - (int32)Input.Vertices.size();
	}
	EXPECT_GT(Counts["dummies"], NumGraphs) << "the graphs should exercise long edges";
}

TEST_P(LayeredLayoutProperties, LargeRandomGraphsKeepEveryInvariant)
{
	const bool bFourDirection = GetParam();
	FGraphFactory Factory(4242);
	for (int32 Round = 0; Round < 4; ++Round)
	{
		// Rounds 0 and 2 are fully seeded, rounds 1 and 3 unseeded; both parameter values start
		// from the same factory seed.
		const EFamily Family = Round % 2 == 0 ? EFamily::FullySeeded : EFamily::Unseeded;
		FTestGraph Input = MakeGraph(Factory, Family, bFourDirection, 3000);
		const FSolved Solved(Input);
		const std::string Violation = CheckSolvedLayout(Solved.Layout, Input, CountAcceptedEdges(Input));
		ASSERT_TRUE(Violation.empty()) << FamilyName(Family) << " graph " << Round << ": " << Violation;
	}
}

TEST_P(LayeredLayoutProperties, PreferredChainsRunStraight)
{
	const bool bFourDirection = GetParam();
	FGraphFactory Factory(bFourDirection ? 77u : 78u);
	for (int32 Round = 0; Round < 1500; ++Round)
	{
		// Four passes keep a wire straight only when every pass aligns it; extra wires can pull single passes
		// elsewhere, so that mode gets the bare chains.
		const FChainGraph Graph = MakeChains(Factory, bFourDirection, !bFourDirection);
		const FSolved Solved(Graph.Input);
		const std::string Violation = CheckSolvedLayout(Solved.Layout, Graph.Input, CountAcceptedEdges(Graph.Input));
		ASSERT_TRUE(Violation.empty()) << "chain graph " << Round << ": " << Violation;
		for (const int32 EdgeIndex : Graph.PreferredEdges)
		{
			// Ports sit at different heights in their boxes, so a straight wire means equal pin
			// positions, not equal box positions.
			const FTestEdge& Edge = Graph.Input.Edges[EdgeIndex];
			const double From = PinY(Solved.Layout, Edge.From, Edge.PortFrom);
			const double To = PinY(Solved.Layout, Edge.To, Edge.PortTo);
			ASSERT_NEAR(From, To, Tolerance(From)) << "chain graph " << Round << ", edge " << EdgeIndex;
		}
	}
}

TEST_P(LayeredLayoutProperties, TenThousandBlocksPlaceOnASmallThreadStack)
{
	// Gives 20000 boxes and a dependency 10000 blocks deep. A 256 KiB stack leaves about 26 bytes
	// per block, too little for one call frame each, so placement that recursed along the
	// staircase would overflow.
	const FTestGraph Input = MakeStaircase(10000, GetParam());
	// Stays non-empty if the thread never starts, so the final check fails instead of passing on
	// work that was not done.
	std::string Violation = "not run";
	RunOnSmallStack([&Input, &Violation]
	{
		const FSolved Solved(Input);
		Violation = CheckSolvedLayout(Solved.Layout, Input, CountAcceptedEdges(Input));
	}, 256 * 1024);
	EXPECT_TRUE(Violation.empty()) << Violation;
}

// The name generator replaces the default index suffix, so failures end in FourDirection or
// OnePass.
INSTANTIATE_TEST_SUITE_P(OneAndFourPasses, LayeredLayoutProperties, testing::Bool(),
	[](const testing::TestParamInfo<bool>& Info) { return Info.param ? "FourDirection" : "OnePass"; });

// ---------------------------------------------------------------------------------------------------------
// The editor's settings: crossing reduction, preferred wires over long edges, boxes moved by the drawn wires

namespace
{
	// Changes just these three settings and leaves the rest of the graph's config alone. Call it
	// before constructing FSolved, which solves at once.
	void UseEditorSettings(FLayeredConfig& Config)
	{
		Config.bPreferredOverLongEdges = true;
		Config.CrossingSweeps = 24;
		Config.bMoveBoxesByDrawnWires = true;
	}

	struct FLine
	{
		double X1, Y1, X2, Y2;
	};

	// Counts proper crossings only: each line's ends must lie strictly on opposite sides of the
	// other line. For (0,0)-(10,10) and (0,10)-(10,0) the sides are 100 and -100, then -100 and
	// 100, so they cross. Touching or collinear lines give a zero and do not count.
	bool LinesCross(const FLine& A, const FLine& B)
	{
		auto Same = [](double X1, double Y1, double X2, double Y2) { return X1 == X2 && Y1 == Y2; };
		// Wires that share a pin meet there without crossing. Exact comparison works because the
		// same pin yields the same coordinates in each line.
		if (Same(A.X1, A.Y1, B.X1, B.Y1) || Same(A.X1, A.Y1, B.X2, B.Y2) || Same(A.X2, A.Y2, B.X1, B.Y1) || Same(A.X2, A.Y2, B.X2, B.Y2))
		{
			return false;
		}
		// Cross product whose sign tells on which side of L the point lies; zero means on the line
		// through L.
		auto Side = [](const FLine& L, double X, double Y) { return (L.X2 - L.X1) * (Y - L.Y1) - (L.Y2 - L.Y1) * (X - L.X1); };
		const double D1 = Side(A, B.X1, B.Y1);
		const double D2 = Side(A, B.X2, B.Y2);
		const double D3 = Side(B, A.X1, A.Y1);
		const double D4 = Side(B, A.X2, A.Y2);
		return ((D1 > 0 && D2 < 0) || (D1 < 0 && D2 > 0)) && ((D3 > 0 && D4 < 0) || (D3 < 0 && D4 > 0));
	}

	// Crossings of the wires drawn as straight lines from port to port, plus preferred wires that are not level.
	int64 DrawnCost(const FLayeredLayout& Layout, const FTestGraph& Input)
	{
		std::vector<FLine> Lines;
		int64 Cost = 0;
		for (const FTestEdge& Edge : Input.Edges)
		{
			const FLayeredLayout::FCoreVertex& From = Layout.Vertices[Edge.From];
			const FLayeredLayout::FCoreVertex& To = Layout.Vertices[Edge.To];
			const double Y1 = PinY(Layout, Edge.From, Edge.PortFrom);
			const double Y2 = PinY(Layout, Edge.To, Edge.PortTo);
			// X comes from the rank and width, not from the solved X: a box 170 wide in rank 2
			// starts its wire at 770, and a target in rank 3 ends it at 900. Two solves with equal
			// ranks then differ in cost only through their Y values.
			Lines.push_back({300.0 * From.Rank + From.Width, Y1, 300.0 * To.Rank, Y2});
			// A preferred wire that is off by half a unit or more costs as much as one crossing.
			Cost += (Edge.bPriority && std::fabs(Y1 - Y2) >= 0.5) ? 1 : 0;
		}
		for (size_t A = 0; A < Lines.size(); ++A)
		{
			for (size_t B = A + 1; B < Lines.size(); ++B)
			{
				Cost += LinesCross(Lines[A], Lines[B]) ? 1 : 0;
			}
		}
		return Cost;
	}

	// Seeded Blueprint-like graphs whose sizes and ports are whole numbers, so that every coordinate is exact:
	// boxes 36 + 24 n high with pins 24 apart, wires to later ranks, the first output pin's wires preferred.
	FTestGraph MakeExactBlueprintLike(FGraphFactory& Factory)
	{
		FTestGraph Graph;
		const int32 NumRanks = Factory.Int(2, 8);
		// Next free seed order in each rank, so the orders in a rank run 0, 1, 2 without gaps.
		std::vector<int32> PerRank(NumRanks, 0);
		const int32 NumVertices = Factory.Int(2, 40);
		for (int32 Index = 0; Index < NumVertices; ++Index)
		{
			FTestVertex Vertex;
			Vertex.Width = 150.0f + 10.0f * (float)Factory.Int(0, 20);
			Vertex.Height = 36.0f + 24.0f * (float)Factory.Int(1, 4);
			Vertex.SeedRank = Factory.Int(0, NumRanks - 1);
			Vertex.SeedOrder = PerRank[*Vertex.SeedRank]++;
			Graph.Vertices.push_back(Vertex);
		}
		// The number of pin rows is recovered from the height: 84 gives (84 - 36) / 24 = 2 rows,
		// so the pin is at 38 or 62. Every height built here has at least one row, which keeps the
		// range for Int valid.
		auto Pin = [&Factory, &Graph](int32 Vertex) { return 38.0f + 24.0f * (float)Factory.Int(0, (int32)((Graph.Vertices[Vertex].Height - 36.0f) / 24.0f) - 1); };
		// Counts attempts, not wires. Pairs that do not lead to a later rank are dropped, self
		// pairs among them, so a graph may end up with few wires or none.
		for (int32 Index = Factory.Int(1, NumVertices * 2); Index > 0; --Index)
		{
			const int32 From = Factory.Int(0, NumVertices - 1);
			const int32 To = Factory.Int(0, NumVertices - 1);
			if (*Graph.Vertices[From].SeedRank >= *Graph.Vertices[To].SeedRank)
			{
				continue;
			}
			// Drawn once and stored because the port also decides whether the wire may be
			// preferred. Comparing with 38.0f is exact, as all these values are small whole
			// numbers. The braces below evaluate from left to right, which keeps the random draws
			// in a fixed order.
			const float PortFrom = Pin(From);
			Graph.Edges.push_back({From, To, PortFrom, Pin(To), PortFrom == 38.0f && Factory.Chance(0.5)});
		}
		return Graph;
	}
}

TEST(LayeredLayoutEditorSettings, RandomGraphsKeepEveryInvariant)
{
	FGraphFactory Factory(5150u);
	for (int32 Round = 0; Round < 800; ++Round)
	{
		const EFamily Family = static_cast<EFamily>(Round % 4);
		FTestGraph Input = MakeGraph(Factory, Family, false, Round % 20 == 0 ? 300 : 30);
		// Replaces settings the factory may have chosen, and has to happen before the solve on the
		// next line.
		UseEditorSettings(Input.Config);
		const FSolved Solved(Input);
		const std::string Where = std::string(FamilyName(Family)) + " graph " + std::to_string(Round) + ": ";
		const std::string Violation = CheckSolvedLayout(Solved.Layout, Input, CountAcceptedEdges(Input));
		ASSERT_TRUE(Violation.empty()) << Where << Violation;
		if (Round % 3 == 0)
		{
			const FSolved Again(Input);
			const std::string Difference = CompareSolves(Solved.Layout, Again.Layout);
			ASSERT_TRUE(Difference.empty()) << Where << Difference;
		}
	}
}

TEST(LayeredLayoutEditorSettings, MovedBoxesNeverDrawWorseThanTheAlignment)
{
	FGraphFactory Factory(1216u);
	int32 Improved = 0;
	for (int32 Round = 0; Round < 500; ++Round)
	{
		FTestGraph Moved = MakeExactBlueprintLike(Factory);
		UseEditorSettings(Moved.Config);
		// Copied after the editor settings are applied, so the two solves differ in the box moves
		// alone and any difference in cost is due to them.
		FTestGraph Aligned = Moved;
		Aligned.Config.bMoveBoxesByDrawnWires = false;
		const FSolved SolvedMoved(Moved);
		const FSolved SolvedAligned(Aligned);
		const int64 MovedCost = DrawnCost(SolvedMoved.Layout, Moved);
		const int64 AlignedCost = DrawnCost(SolvedAligned.Layout, Aligned);
		ASSERT_LE(MovedCost, AlignedCost) << "graph " << Round;
		Improved += MovedCost < AlignedCost ? 1 : 0;
	}
	EXPECT_GT(Improved, 50) << "moves should pay off often";
}

// A part too large for the moves to list every pair of wires that overlap in X: many wires span far more columns
// than get a chain, so the moves count crossings by scanning runs of lines. They must still count every crossing
// the move changes, long wires included, or they trade crossings they see for more they do not.
TEST(LayeredLayoutEditorSettings, MovedBoxesOfAPartWithManyLongWiresNeverDrawWorseThanTheAlignment)
{
	FGraphFactory Factory(4242u);
	for (int32 Round = 0; Round < 3; ++Round)
	{
		FTestGraph Moved;
		UseEditorSettings(Moved.Config);
		// Well below the span of the long wires made here, which is at least 20 ranks.
		Moved.Config.MaxChainSpan = 8;
		constexpr int32 NumRanks = 120;
		constexpr int32 NumVertices = 1500;
		std::vector<int32> PerRank(NumRanks, 0);
		for (int32 Index = 0; Index < NumVertices; ++Index)
		{
			FTestVertex Vertex;
			Vertex.Width = 150.0f + 10.0f * (float)Factory.Int(0, 10);
			Vertex.Height = 36.0f + 24.0f * (float)Factory.Int(1, 4);
			// The first 120 boxes fill one rank each. VertexInRank draws until it hits the wanted
			// rank, so an empty rank would make it loop forever.
			Vertex.SeedRank = Index < NumRanks ? Index : Factory.Int(0, NumRanks - 1);
			Vertex.SeedOrder = PerRank[*Vertex.SeedRank]++;
			Moved.Vertices.push_back(Vertex);
		}
		auto VertexInRank = [&](int32 Rank) {
			for (;;)
			{
				const int32 Vertex = Factory.Int(0, NumVertices - 1);
				if (*Moved.Vertices[Vertex].SeedRank == Rank) { return Vertex; }
			}
		};
		for (int32 Index = 0; Index < 2600; ++Index)
		{
			const bool bLong = Index % 4 == 0;
			// Long wires start at rank 90 or lower, so clamping the target to rank 119 still
			// leaves at least 29 ranks to span; short ones start at 118 or lower and always reach
			// a later rank.
			const int32 FromRank = Factory.Int(0, NumRanks - (bLong ? 30 : 2));
			const int32 ToRank = FMath::Min(NumRanks - 1, FromRank + (bLong ? Factory.Int(20, 100) : Factory.Int(1, 3)));
			Moved.Edges.push_back({VertexInRank(FromRank), VertexInRank(ToRank), 62.0f, 62.0f, !bLong && Factory.Chance(0.3)});
		}
		FTestGraph Aligned = Moved;
		Aligned.Config.bMoveBoxesByDrawnWires = false;
		// The temporary FSolved lives until the end of the full expression, so its Layout stays
		// valid while DrawnCost reads it.
		const int64 MovedCost = DrawnCost(FSolved(Moved).Layout, Moved);
		const int64 AlignedCost = DrawnCost(FSolved(Aligned).Layout, Aligned);
		ASSERT_LE(MovedCost, AlignedCost) << "graph " << Round;
		// Counting only the crossings of the wires with a chain, the moves gained 4-10% here; counting all, 37-45%.
		EXPECT_LT(MovedCost, AlignedCost * 3 / 4) << "graph " << Round << ": the moves should pay off";
	}
}

TEST(LayeredLayoutEditorSettings, CrossingSweepsNeverEndWithMoreCrossingsThanTheSeeds)
{
	// Counted on the segments between neighbouring ranks, at the ports, as the sweeps count them: with the
	// alignment fixed to one pass, fewer crossings of the orders show in the orders themselves.
	FGraphFactory Factory(2718u);
	int32 Improved = 0;
	for (int32 Round = 0; Round < 300; ++Round)
	{
		FTestGraph Swept = MakeExactBlueprintLike(Factory);
		Swept.Config.CrossingSweeps = 24;
		// Same graph with the sweeps off, so its orders come from the seeds and serve as the
		// baseline.
		FTestGraph Seeded = Swept;
		Seeded.Config.CrossingSweeps = 0;
		const FSolved SolvedSwept(Swept);
		const FSolved SolvedSeeded(Seeded);
		auto SegmentCrossings = [](const FLayeredLayout& Layout)
		{
			// Upper and Lower are positions at the two ends: the box's order plus a fraction below
			// 1 for the port. Order 3 with port 38 in a box 60 high gives 3 + 38 / 61, about 3.62.
			// Adding 1 to the height keeps a port at the very bottom from reaching the next box's
			// order.
			struct FSegment
			{
				int32 Rank;
				double Upper;
				double Lower;
			};
			std::vector<FSegment> Segments;
			for (const FLayeredLayout::FCoreEdge& Edge : Layout.Edges)
			{
				const FLayeredLayout::FCoreVertex& From = Layout.Vertices[Edge.From];
				const FLayeredLayout::FCoreVertex& To = Layout.Vertices[Edge.To];
				if (To.Rank != From.Rank + 1)
				{
					continue;
				}
				// Order plus the port's place within the box: ports of one box keep their pin order.
				Segments.push_back({From.Rank, From.Order + Layout.PortFromYOf(Edge) / (From.Height + 1.0),
					To.Order + Layout.PortToYOf(Edge) / (To.Height + 1.0)});
			}
			int64 Count = 0;
			for (size_t A = 0; A < Segments.size(); ++A)
			{
				for (size_t B = A + 1; B < Segments.size(); ++B)
				{
					const FSegment& SA = Segments[A];
					const FSegment& SB = Segments[B];
					// Two segments in the same gap cross when their order flips between the ends,
					// which makes the product negative: positions 1 and 2 at one end against 4 and
					// 3 at the other give (-1) * (1) = -1. A shared port gives zero and does not
					// count.
					Count += (SA.Rank == SB.Rank && (SA.Upper - SB.Upper) * (SA.Lower - SB.Lower) < 0) ? 1 : 0;
				}
			}
			return Count;
		};
		const int64 SweptCount = SegmentCrossings(SolvedSwept.Layout);
		const int64 SeededCount = SegmentCrossings(SolvedSeeded.Layout);
		ASSERT_LE(SweptCount, SeededCount) << "graph " << Round;
		Improved += SweptCount < SeededCount ? 1 : 0;
	}
	EXPECT_GT(Improved, 30);
}

TEST(LayeredLayoutDeterminism, FreshProcessProducesTheSameBits)
{
	char Self[4096] = {};
	// Linux path to the running executable. readlink does not terminate the string, so one byte is
	// held back and the zeroed buffer supplies the end.
	const ssize_t Length = readlink("/proc/self/exe", Self, sizeof(Self) - 1);
	ASSERT_GT(Length, 0);
	// The shell sets the variable for the child alone, so this process keeps running its tests.
	// The quotes hold a path with spaces together.
	const std::string Command = std::string(DigestOnlyVariable) + "=1 '" + Self + "'";
	FILE* Child = popen(Command.c_str(), "r");
	ASSERT_NE(Child, nullptr);
	char Line[64] = {};
	const bool bRead = std::fgets(Line, sizeof(Line), Child) != nullptr;
	// Closes the pipe and waits for the child before any assertion can return early. The status is
	// 0 only if the child exited normally with code 0.
	const int Status = pclose(Child);
	ASSERT_TRUE(bRead);
	ASSERT_EQ(Status, 0);
	char Expected[32];
	// Uses the child's exact format, newline included, because fgets keeps the newline in Line.
	std::snprintf(Expected, sizeof(Expected), "%016llx\n", (unsigned long long)DigestOfFixedGraphs());
	EXPECT_STREQ(Line, Expected);
	EXPECT_FALSE(bDigestOnlyHandled);
}
