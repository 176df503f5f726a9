// Layered layout solver on Blueprint-like graphs of growing size, one-pass, four-direction and with the editor's
// Format Graph settings:
// solve time, peak heap during the solve, overlapping box pairs, and how time and memory grow with size.
//
//   LayoutBench [vertices ...]      (default: 100 500 2000 10000)
//
// Graphs: seeded ranks and orders as the editor hands them in; execution chains of preferred wires between
// neighbouring ranks, and data wires from pure nodes that skip ahead several ranks (most span three or more),
// about 1.5 wires per vertex in all, a few of them running backwards.

#include "LayeredLayout.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Heap accounting: the program's own malloc family forwards to the C library and counts live bytes, so the
// peak during one solve can be read exactly. Sanitizer builds bring their own allocator and skip this.

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_BENCH_TRACKS_HEAP 0
#else
#define ORVANE_BENCH_TRACKS_HEAP 1
#endif

namespace
{
	// Counting is switched on only for the run that measures the heap, so that timed runs pay nothing for it.
	// Bytes are counted as the net change since counting began: blocks freed during the solve that were
	// allocated before it (the caller's edge list, a grown vertex array) count against the peak, as they do
	// for the real heap.
	std::atomic<bool> bCounting{false};
	std::atomic<long long> LiveBytes{0};
	std::atomic<long long> PeakBytes{0};

	[[maybe_unused]] void CountBytes(long long Delta)
	{
		if (!bCounting.load(std::memory_order_relaxed))
		{
			return;
		}
		const long long Now = LiveBytes.fetch_add(Delta, std::memory_order_relaxed) + Delta;
		long long Peak = PeakBytes.load(std::memory_order_relaxed);
		while (Now > Peak && !PeakBytes.compare_exchange_weak(Peak, Now, std::memory_order_relaxed))
		{
		}
	}

	void StartCounting()
	{
		LiveBytes.store(0);
		PeakBytes.store(0);
		bCounting.store(true);
	}

	double StopCounting()
	{
		bCounting.store(false);
		return (double)PeakBytes.load();
	}
}

#if ORVANE_BENCH_TRACKS_HEAP
extern "C"
{
	void* __libc_malloc(size_t Size);
	void* __libc_calloc(size_t Count, size_t Size);
	void* __libc_realloc(void* Pointer, size_t Size);
	void* __libc_memalign(size_t Alignment, size_t Size);
	void __libc_free(void* Pointer);

	void* malloc(size_t Size)
	{
		void* Pointer = __libc_malloc(Size);
		if (Pointer && bCounting.load(std::memory_order_relaxed))
		{
			CountBytes((long long)malloc_usable_size(Pointer));
		}
		return Pointer;
	}

	void* calloc(size_t Count, size_t Size)
	{
		void* Pointer = __libc_calloc(Count, Size);
		if (Pointer && bCounting.load(std::memory_order_relaxed))
		{
			CountBytes((long long)malloc_usable_size(Pointer));
		}
		return Pointer;
	}

	void* realloc(void* Pointer, size_t Size)
	{
		if (!bCounting.load(std::memory_order_relaxed))
		{
			return __libc_realloc(Pointer, Size);
		}
		const long long Before = Pointer ? (long long)malloc_usable_size(Pointer) : 0;
		void* Result = __libc_realloc(Pointer, Size);
		if (Result)
		{
			CountBytes((long long)malloc_usable_size(Result) - Before);
		}
		else if (Pointer && Size == 0)
		{
			CountBytes(-Before);
		}
		return Result;
	}

	void* memalign(size_t Alignment, size_t Size)
	{
		void* Pointer = __libc_memalign(Alignment, Size);
		if (Pointer && bCounting.load(std::memory_order_relaxed))
		{
			CountBytes((long long)malloc_usable_size(Pointer));
		}
		return Pointer;
	}

	void* aligned_alloc(size_t Alignment, size_t Size)
	{
		return memalign(Alignment, Size);
	}

	int posix_memalign(void** Out, size_t Alignment, size_t Size)
	{
		void* Pointer = memalign(Alignment, Size);
		if (!Pointer)
		{
			return 12; // ENOMEM
		}
		*Out = Pointer;
		return 0;
	}

	void free(void* Pointer)
	{
		if (Pointer && bCounting.load(std::memory_order_relaxed))
		{
			CountBytes(-(long long)malloc_usable_size(Pointer));
		}
		if (Pointer)
		{
			__libc_free(Pointer);
		}
	}
}
#endif

namespace
{
	struct FBenchVertex
	{
		float Width = 0.0f;
		float Height = 0.0f;
		int32 Rank = 0;
		int32 Order = 0;
	};

	struct FBenchEdge
	{
		int32 From = 0;
		int32 To = 0;
		float PortFrom = -1.0f;
		float PortTo = -1.0f;
		bool bPriority = false;
	};

	struct FBenchGraph
	{
		std::vector<FBenchVertex> Vertices;
		std::vector<FBenchEdge> Edges;
	};

	// Blueprint-like: 40 % execution nodes in chains, 60 % pure nodes feeding later ranks.
	FBenchGraph MakeBlueprintLikeGraph(int32 NumVertices, uint32 Seed)
	{
		std::mt19937 Random(Seed);
		auto Int = [&Random](int32 Low, int32 High) { return std::uniform_int_distribution<int32>(Low, High)(Random); };
		auto Real = [&Random](float Low, float High) { return std::uniform_real_distribution<float>(Low, High)(Random); };

		FBenchGraph Graph;
		const int32 NumRanks = std::max(2, NumVertices / 8);
		std::vector<std::vector<int32>> ByRank(NumRanks);
		auto AddVertex = [&](int32 Rank)
		{
			FBenchVertex Vertex;
			Vertex.Width = Real(150.0f, 400.0f);
			Vertex.Height = 40.0f + 24.0f * (float)Int(1, 10);
			Vertex.Rank = Rank;
			Vertex.Order = (int32)ByRank[Rank].size();
			Graph.Vertices.push_back(Vertex);
			ByRank[Rank].push_back((int32)Graph.Vertices.size() - 1);
			return (int32)Graph.Vertices.size() - 1;
		};
		auto Pin = [&Graph, &Int](int32 Vertex)
		{
			const int32 Pins = std::max(1, (int32)((Graph.Vertices[Vertex].Height - 40.0f) / 24.0f));
			return 40.0f + 24.0f * (float)Int(0, Pins - 1);
		};

		// Execution chains: consecutive ranks, preferred wires from the "then" pin to the "exec" pin.
		const int32 NumExec = NumVertices * 2 / 5;
		int32 Placed = 0;
		while (Placed < NumExec)
		{
			const int32 Length = std::min(NumExec - Placed, Int(4, 40));
			const int32 Start = Int(0, std::max(0, NumRanks - Length));
			int32 Previous = -1;
			for (int32 Step = 0; Step < Length && Start + Step < NumRanks; ++Step)
			{
				const int32 Vertex = AddVertex(Start + Step);
				if (Previous >= 0)
				{
					Graph.Edges.push_back(FBenchEdge{Previous, Vertex, 16.0f, 16.0f, true});
				}
				Previous = Vertex;
				++Placed;
			}
		}
		// Pure nodes, placed before their consumers.
		while ((int32)Graph.Vertices.size() < NumVertices)
		{
			AddVertex(Int(0, NumRanks - 1));
		}

		// Data wires: most skip several ranks, a few run back to an earlier rank.
		const int32 NumDataEdges = NumVertices * 3 / 2 - (int32)Graph.Edges.size();
		for (int32 Index = 0; Index < NumDataEdges; ++Index)
		{
			const int32 From = Int(0, NumVertices - 1);
			const int32 FromRank = Graph.Vertices[From].Rank;
			const bool bBackwards = Int(0, 49) == 0;
			const int32 Span = Int(0, 9) < 3 ? Int(1, 2) : Int(3, 10);
			const int32 ToRank = std::clamp(bBackwards ? FromRank - Span : FromRank + Span, 0, NumRanks - 1);
			if (ToRank == FromRank || ByRank[ToRank].empty())
			{
				continue;
			}
			const int32 To = ByRank[ToRank][Int(0, (int32)ByRank[ToRank].size() - 1)];
			Graph.Edges.push_back(FBenchEdge{From, To, Pin(From), Pin(To), false});
		}
		return Graph;
	}

	void Fill(FLayeredLayout& Layout, const FBenchGraph& Graph)
	{
		for (const FBenchVertex& Vertex : Graph.Vertices)
		{
			Layout.AddVertex(Vertex.Width, Vertex.Height);
		}
		for (int32 Index = 0; Index < (int32)Graph.Vertices.size(); ++Index)
		{
			Layout.SetSeedRank(Index, Graph.Vertices[Index].Rank);
			Layout.SetSeedOrder(Index, Graph.Vertices[Index].Order);
		}
		for (const FBenchEdge& Edge : Graph.Edges)
		{
			Layout.AddEdge(Edge.From, Edge.To, Edge.PortFrom, Edge.PortTo, Edge.bPriority);
		}
	}

	// Pairs of boxes of one rank whose Y ranges overlap, and neighbours closer than the node spacing.
	struct FOverlapCount
	{
		long long Overlapping = 0;
		long long TooClose = 0;
	};

	FOverlapCount CountOverlaps(const FLayeredLayout& Layout)
	{
		FOverlapCount Count;
		std::vector<std::vector<int32>> ByRank(std::max(Layout.NumRanks, 0));
		for (int32 Vertex = 0; Vertex < Layout.Vertices.Num(); ++Vertex)
		{
			ByRank[Layout.Vertices[Vertex].Rank].push_back(Vertex);
		}
		for (std::vector<int32>& List : ByRank)
		{
			std::sort(List.begin(), List.end(), [&Layout](int32 A, int32 B) { return Layout.Vertices[A].Y < Layout.Vertices[B].Y; });
			for (size_t Index = 0; Index < List.size(); ++Index)
			{
				const FLayeredLayout::FCoreVertex& Upper = Layout.Vertices[List[Index]];
				const double Bottom = (double)Upper.Y + Upper.Height;
				for (size_t Next = Index + 1; Next < List.size() && (double)Layout.Vertices[List[Next]].Y < Bottom; ++Next)
				{
					++Count.Overlapping;
				}
				if (Index + 1 < List.size())
				{
					const double Gap = (double)Layout.Vertices[List[Index + 1]].Y - Bottom;
					Count.TooClose += Gap < Layout.Config.NodeSpacing - 0.01 * (1.0 + std::fabs(Bottom) * 1e-4);
				}
			}
		}
		return Count;
	}

	struct FRow
	{
		int32 NumVertices = 0;
		int32 NumEdges = 0;
		int32 NumDummies = 0;
		int32 NumRanks = 0;
		double Milliseconds = 0.0;
		double BestMilliseconds = 0.0;
		double PeakMiB = 0.0;
		FOverlapCount Overlaps;
	};

	FRow Measure(const FBenchGraph& Graph, const FLayeredConfig& Config)
	{
		using FClock = std::chrono::steady_clock;

		FRow Row;
		Row.NumVertices = (int32)Graph.Vertices.size();
		Row.NumEdges = (int32)Graph.Edges.size();
		{
			FLayeredLayout Layout(Config);
			Fill(Layout, Graph);
			StartCounting();
			Layout.Solve();
			Row.PeakMiB = StopCounting() / (1024.0 * 1024.0);
			Row.NumDummies = Layout.Vertices.Num() - Row.NumVertices;
			Row.NumRanks = Layout.NumRanks;
			Row.Overlaps = CountOverlaps(Layout);
		}
		std::vector<double> Times;
		double Total = 0.0;
		while (Times.size() < 5 || (Total < 1.0 && Times.size() < 200))
		{
			FLayeredLayout Layout(Config);
			Fill(Layout, Graph);
			const FClock::time_point Start = FClock::now();
			Layout.Solve();
			const double Seconds = std::chrono::duration<double>(FClock::now() - Start).count();
			Times.push_back(Seconds);
			Total += Seconds;
		}
		std::sort(Times.begin(), Times.end());
		Row.Milliseconds = Times[Times.size() / 2] * 1000.0;
		Row.BestMilliseconds = Times.front() * 1000.0;
		return Row;
	}

	double Exponent(double Low, double High, double SizeLow, double SizeHigh)
	{
		if (Low <= 0.0 || High <= 0.0)
		{
			return 0.0;
		}
		return std::log(High / Low) / std::log(SizeHigh / SizeLow);
	}
}

int main(int argc, char** argv)
{
	std::vector<int32> Sizes;
	for (int Index = 1; Index < argc; ++Index)
	{
		const int Size = std::atoi(argv[Index]);
		if (Size > 0)
		{
			Sizes.push_back(Size);
		}
	}
	if (Sizes.empty())
	{
		Sizes = {100, 500, 2000, 10000};
	}

	std::printf("Layered layout solver, Blueprint-like graphs (seeded ranks and orders, ~1.5 wires per vertex)\n");
	std::printf("time: median solve (best in brackets); heap: peak growth of the heap during the solve%s; exp: growth exponent against the\n",
		ORVANE_BENCH_TRACKS_HEAP ? "" : " (not tracked in sanitizer builds)");
	std::printf("previous size (1 = linear, 2 = quadratic), measured on vertices; overlaps: box pairs of one rank that overlap;\n");
	std::printf("close: neighbours nearer than the node spacing.\n\n");
	std::printf("%-14s %7s %7s %8s %6s %21s %10s %9s %9s %9s %6s\n", "mode", "vertices", "edges", "dummies", "ranks",
		"time ms", "heap MiB", "exp time", "exp heap", "overlaps", "close");

	// The editor's Format Graph settings add crossing reduction and the moves of boxes by the drawn wires.
	FLayeredConfig FourDirection;
	FourDirection.bFourDirectionBK = true;
	FLayeredConfig Editor;
	Editor.bPreferredOverLongEdges = true;
	Editor.CrossingSweeps = 24;
	Editor.bMoveBoxesByDrawnWires = true;
	const std::pair<const char*, FLayeredConfig> Modes[] = {{"one-pass", FLayeredConfig()}, {"four-direction", FourDirection}, {"editor", Editor}};
	for (const auto& [ModeName, Config] : Modes)
	{
		FRow Previous;
		FRow First;
		for (size_t Index = 0; Index < Sizes.size(); ++Index)
		{
			const FBenchGraph Graph = MakeBlueprintLikeGraph(Sizes[Index], 1000u + (uint32)Sizes[Index]);
			const FRow Row = Measure(Graph, Config);
			char TimeExponent[16] = "-";
			char HeapExponent[16] = "-";
			if (Index > 0)
			{
				std::snprintf(TimeExponent, sizeof(TimeExponent), "%.2f", Exponent(Previous.Milliseconds, Row.Milliseconds, Previous.NumVertices, Row.NumVertices));
				std::snprintf(HeapExponent, sizeof(HeapExponent), "%.2f", Exponent(Previous.PeakMiB, Row.PeakMiB, Previous.NumVertices, Row.NumVertices));
			}
			else
			{
				First = Row;
			}
			char Time[32];
			std::snprintf(Time, sizeof(Time), "%.3f (%.3f)", Row.Milliseconds, Row.BestMilliseconds);
			std::printf("%-14s %7d %7d %8d %6d %21s %10.2f %9s %9s %9lld %6lld\n", ModeName,
				Row.NumVertices, Row.NumEdges, Row.NumDummies, Row.NumRanks, Time, Row.PeakMiB, TimeExponent,
				HeapExponent, Row.Overlaps.Overlapping, Row.Overlaps.TooClose);
			std::fflush(stdout);
			Previous = Row;
		}
		if (Sizes.size() > 1)
		{
			// Long wires make the solver's real input (vertices plus dummies) grow faster than the vertex count.
			const double ElementsFirst = First.NumVertices + First.NumDummies;
			const double ElementsLast = Previous.NumVertices + Previous.NumDummies;
			std::printf("%-14s overall exponent %d -> %d vertices: time %.2f, heap %.2f; against vertices + dummies: time %.2f, heap %.2f\n\n",
				ModeName, First.NumVertices, Previous.NumVertices,
				Exponent(First.Milliseconds, Previous.Milliseconds, First.NumVertices, Previous.NumVertices),
				Exponent(First.PeakMiB, Previous.PeakMiB, First.NumVertices, Previous.NumVertices),
				Exponent(First.Milliseconds, Previous.Milliseconds, ElementsFirst, ElementsLast),
				Exponent(First.PeakMiB, Previous.PeakMiB, ElementsFirst, ElementsLast));
		}
	}

	struct rusage Usage;
	getrusage(RUSAGE_SELF, &Usage);
	std::printf("process peak resident set: %.1f MiB\n", Usage.ru_maxrss / 1024.0);
	return 0;
}
