// create_asset with a list of the longest length a request may carry (200) and shorter ones, the way the tool
// route runs it: a user-defined enum with N entries and a user-defined struct with N fields. Goal: the time per
// entry about flat in N (building a list costs in proportion to it; the struct's per-field compile of the engine's
// structure editor is the one cost that grows with the fields already made), and 200 entries well under 0.1 s.
#include "BenchEditor.h"
#include "ToolCallSupport.h"

#include <benchmark/benchmark.h>

namespace
{
	int32 GAssetCount = 0;

	FString EnumBody(int32 Entries)
	{
		FString List;
		for (int32 Index = 0; Index < Entries; ++Index) { List += FString::Printf(TEXT("%s\"Entry %d\""), Index ? TEXT(",") : TEXT(""), Index); }
		return FString::Printf(TEXT("{\"asset_type\":\"UserDefinedEnum\",\"path\":\"/Game/Bench\",\"name\":\"E_List%d\",\"entries\":[%s]}"), GAssetCount++, *List);
	}

	FString StructBody(int32 Fields)
	{
		FString List;
		for (int32 Index = 0; Index < Fields; ++Index)
		{
			List += FString::Printf(TEXT("%s{\"name\":\"Field%d\",\"type\":\"%s\"}"), Index ? TEXT(",") : TEXT(""), Index, Index % 2 ? TEXT("float") : TEXT("int"));
		}
		return FString::Printf(TEXT("{\"asset_type\":\"UserDefinedStruct\",\"path\":\"/Game/Bench\",\"name\":\"S_List%d\",\"fields\":[%s]}"), GAssetCount++, *List);
	}

	void Run(benchmark::State& State, FString (*MakeBody)(int32))
	{
		BenchEditor::FEditor& Host = BenchEditor::Editor();
		const int32 Entries = int32(State.range(0));
		bool bAllMade = true;
		for (auto _ : State)
		{
			State.PauseTiming();
			const FString Body = MakeBody(Entries);
			State.ResumeTiming();
			bAllMade &= OrvaneAITest::CallHandlerWithText(*Host.Module, &FOrvaneAIModule::HandleCreateAsset, Body).bSuccess;
		}
		if (!bAllMade) { State.SkipWithError("an asset was not made"); }
		State.counters["us_per_entry"] = benchmark::Counter(double(Entries) * State.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}

	void BM_EnumEntries(benchmark::State& State) { Run(State, &EnumBody); }
	void BM_StructFields(benchmark::State& State) { Run(State, &StructBody); }
}

BENCHMARK(BM_EnumEntries)->ArgName("entries")->Arg(50)->Arg(100)->Arg(200)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StructFields)->ArgName("fields")->Arg(50)->Arg(100)->Arg(200)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
