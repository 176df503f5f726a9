// The review of agent changes on Blueprints of Print String nodes (500 to 2,000 nodes) where a run changed the
// text of 100 of them: the baseline snapshot at run start and the comparison at run end (marks, highlight sets and
// the saved review file included). Both should grow linearly with the graph; the snapshot's size is reported.
#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/Paths.h"
#include "Module/OrvaneAIModule.h"
#include "PrintStringBlueprints.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "UObject/Package.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 ChangedNodes = 100;

	/** The object system and a scratch project for the saved review file; one module for the whole run. */
	FOrvaneAIModule& Module()
	{
		static FOrvaneAIModule* Instance = [] {
			UE::StandIn::InitializeObjectSystem();
			char ProjectTemplate[] = "/tmp/orvane-review-bench-XXXXXX";
			UE::StandIn::SetProjectFile(FString(UTF8_TO_TCHAR(::mkdtemp(ProjectTemplate))) / TEXT("Bench.uproject"));
			return new FOrvaneAIModule();
		}();
		return *Instance;
	}

	/** A Blueprint of NodeCount Print String calls; its path text as a run names it. */
	FString PrintsBlueprint(int32 NodeCount)
	{
		static TMap<int32, FString> Made;
		if (const FString* Found = Made.Find(NodeCount)) { return *Found; }
		const FString Name = FString::Printf(TEXT("BP_Review%d"), NodeCount);
		OrvaneBench::MakePrintStringBlueprint(Name, NodeCount, 0);
		return Made.Add(NodeCount, TEXT("/Game/Bench/") + Name);
	}

	UEdGraph* GraphOf(const FString& Path)
	{
		return FBlueprintEditorUtils::FindEventGraph(FindObject<UBlueprint>(nullptr, *(Path + TEXT(".") + FPaths::GetBaseFilename(Path))));
	}

	/** What a run did: new text on the first ChangedNodes Print String nodes (Round keeps each run different). */
	void ChangeTexts(UEdGraph* Graph, int32 Round)
	{
		for (int32 Index = 0; Index < ChangedNodes && Index < Graph->Nodes.Num(); ++Index)
		{
			Graph->Nodes[Index]->FindPin(TEXT("InString"))->DefaultValue = FString::Printf(TEXT("Run %d changed %d"), Round, Index);
		}
	}

	/** Bytes the baseline holds: its records and the characters of the names and defaults it copied. */
	int64 SnapshotBytes(const FOrvaneAIModule::FDiffState& State)
	{
		int64 Bytes = 0;
		for (const FOrvaneAIModule::FNodeSnapshot& Node : State.Snapshot)
		{
			Bytes += sizeof(Node) + Node.NodeName.Len() * sizeof(TCHAR);
			for (const FOrvaneAIModule::FPinSnapshot& Pin : Node.Pins) { Bytes += sizeof(Pin) + (Pin.PinName.Len() + Pin.DefaultValue.Len()) * sizeof(TCHAR); }
		}
		return Bytes;
	}
}

static void BM_SnapshotAtRunStart(benchmark::State& State)
{
	FOrvaneAIModule& Review = Module();
	const FString Path = PrintsBlueprint(int32(State.range(0)));
	FString Session;
	for (auto _ : State)
	{
		Session = Review.ArmDiffSessionForRun(Session, Path);
	}
	State.counters["snapshot_bytes"] = double(SnapshotBytes(*Review.FindDiffState(Session)));
	State.SetComplexityN(State.range(0));
}

static void BM_CompareAndMarkAtRunEnd(benchmark::State& State)
{
	FOrvaneAIModule& Review = Module();
	const FString Path = PrintsBlueprint(int32(State.range(0)));
	UEdGraph* Graph = GraphOf(Path);
	FString Session;
	int32 Round = 0;
	for (auto _ : State)
	{
		State.PauseTiming();
		Session = Review.ArmDiffSessionForRun(Session, Path);
		ChangeTexts(Graph, ++Round);
		State.ResumeTiming();
		Review.ComputeDiffAndMarkNodes();
	}
	const FOrvaneAIModule::FDiffState& Done = *Review.FindDiffState(Session);
	State.counters["modified_nodes"] = double(Done.ModifiedNodeGuids.Num());
	State.SetComplexityN(State.range(0));
}

BENCHMARK(BM_SnapshotAtRunStart)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CompareAndMarkAtRunEnd)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
