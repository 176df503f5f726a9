// The editor pipeline around the layout solver, on Blueprints of Print String nodes in exec chains of ten (100 to
// 2,000 nodes): Format Graph of an already formatted graph in-process, and export_t3d and layout_graph through the
// running tool server (a loopback HTTP request per iteration). Also Format Graph of one connected part of 500 to
// 2,000 nodes whose data wires span many columns (the layout tests' shape), from every node at the origin, without
// and with knots (a run with knots first dissolves the knots of the run before, as a second Format Graph does). Goals:
// Format Graph and export_t3d of 2,000 nodes under 50 ms each, one part included, in time linear in the graph.
#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Layout/OrvaneAILayout.h"
#include "Module/OrvaneAIModule.h"
#include "BlueprintShapes.h"
#include "PrintStringBlueprints.h"
#include "StandIn/Environment.h"
#include "StandIn/GameThread.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "ToolCallSupport.h"
#include "UObject/Package.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <future>

namespace
{
	const char* const Token = "5e1f0b0a9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f";

	/** The module with its tool server, in a temporary home and project, for the whole run. */
	struct FServer
	{
		FServer()
		{
			UE::StandIn::InitializeObjectSystem();
			char HomeTemplate[] = "/tmp/orvane-bench-XXXXXX";
			Home = UTF8_TO_TCHAR(::mkdtemp(HomeTemplate));
			Port = OrvaneAITest::FreeLoopbackPort();
			Environment.Set(TEXT("HOME"), Home);
			Environment.Set(TEXT("ORVANEAI_SERVER_TOKEN"), UTF8_TO_TCHAR(Token));
			Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
			Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), TEXT("1")); // no auto-save: the timing is the pipeline's
			UE::StandIn::SetProjectFile(Home / TEXT("Bench.uproject"));
			Module.StartupModule();
		}

		std::string Post(const char* Route, const std::string& Body)
		{
			std::future<std::string> Answer = std::async(std::launch::async, [this, Route, Body] {
				httplib::Client Client("127.0.0.1", Port);
				const httplib::Result Result = Client.Post(Route, httplib::Headers { { "X-Orvane-Token", Token } }, Body, "application/json");
				return Result ? Result->body : std::string();
			});
			UE::StandIn::PumpUntil([&Answer] { return Answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0);
			return Answer.get();
		}

		UE::StandIn::FScopedEnvironmentOverlay Environment;
		FString Home;
		uint16 Port = 0;
		FOrvaneAIModule Module;
	};

	FServer& Server()
	{
		static FServer Instance;
		return Instance;
	}

	/** A Blueprint of NodeCount Print String nodes in exec chains of ten, formatted once. */
	UBlueprint* ChainsOfPrints(int32 NodeCount)
	{
		static TMap<int32, UBlueprint*> Made;
		if (UBlueprint** Found = Made.Find(NodeCount)) { return *Found; }
		UBlueprint* Blueprint = OrvaneBench::MakePrintStringBlueprint(FString::Printf(TEXT("BP_Prints%d"), NodeCount), NodeCount, 10);
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
		Made.Add(NodeCount, Blueprint);
		return Blueprint;
	}

	std::string BlueprintBody(const UBlueprint* Blueprint)
	{
		return "{\"blueprint\":\"" + std::string(TCHAR_TO_UTF8(*Blueprint->GetPathName())) + "\"}";
	}
}

static void BM_FormatFormattedGraph(benchmark::State& State)
{
	Server();
	UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(ChainsOfPrints(int32(State.range(0))));
	for (auto _ : State)
	{
		FOrvaneAILayout::FormatNodes(Graph, {}, false, false);
	}
	State.SetComplexityN(State.range(0));
}

// One part with long data wires, laid out from scratch every time, as after a model wrote it; the second argument 1
// asks for knots, which route the longest wires round the rows they cross.
static void BM_FormatOnePart(benchmark::State& State)
{
	Server();
	static TMap<int32, UEdGraph*> Made;
	const int32 NodeCount = int32(State.range(0));
	UEdGraph* Graph = Made.FindRef(NodeCount);
	if (!Graph)
	{
		Graph = Made.Add(NodeCount, OrvaneLayoutShapes::NewEventGraph(FString::Printf(TEXT("BP_OnePart%d"), NodeCount)));
		OrvaneLayoutShapes::Generate(Graph, OrvaneLayoutShapes::EShape::OnePart, NodeCount, 1000u + uint32(NodeCount));
	}
	for (auto _ : State)
	{
		State.PauseTiming();
		for (UEdGraphNode* Node : Graph->Nodes) { Node->NodePosX = 0; Node->NodePosY = 0; }
		State.ResumeTiming();
		FOrvaneAILayout::FormatNodes(Graph, {}, /*bInsertReroutes=*/State.range(1) != 0, false);
	}
	State.SetComplexityN(State.range(0));
}

// The two halves of export_t3d in-process: the engine's text export of every node, and its compaction.
static void BM_EngineExportText(benchmark::State& State)
{
	UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(ChainsOfPrints(int32(State.range(0))));
	TSet<UObject*> Nodes;
	for (UEdGraphNode* Node : Graph->Nodes) { Nodes.Add(Node); }
	for (auto _ : State)
	{
		FString Text;
		FEdGraphUtilities::ExportNodesToText(Nodes, Text);
		benchmark::DoNotOptimize(Text);
	}
	State.SetComplexityN(State.range(0));
}

static void BM_StripExportText(benchmark::State& State)
{
	UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(ChainsOfPrints(int32(State.range(0))));
	TSet<UObject*> Nodes;
	for (UEdGraphNode* Node : Graph->Nodes) { Nodes.Add(Node); }
	FString Text;
	FEdGraphUtilities::ExportNodesToText(Nodes, Text);
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(FOrvaneAIModule::StripT3D(Text));
	}
	State.SetBytesProcessed(int64(State.iterations()) * Text.Len() * int64(sizeof(TCHAR)));
	State.SetComplexityN(State.range(0));
}

/** One POST of the Blueprint's path to Route per iteration; the answer must be a success. */
static void PostPerIteration(benchmark::State& State, const char* Route)
{
	const std::string Body = BlueprintBody(ChainsOfPrints(int32(State.range(0))));
	for (auto _ : State)
	{
		const std::string Answer = Server().Post(Route, Body);
		if (Answer.find("\"success\": true") == std::string::npos) { State.SkipWithError(Route); break; }
	}
	State.SetComplexityN(State.range(0));
}

static void BM_ExportT3DThroughTheRoute(benchmark::State& State)
{
	PostPerIteration(State, "/api/v1/export_t3d");
}

static void BM_LayoutGraphThroughTheRoute(benchmark::State& State)
{
	PostPerIteration(State, "/api/v1/layout_graph");
}

BENCHMARK(BM_FormatFormattedGraph)->Arg(100)->Arg(500)->Arg(800)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FormatOnePart)->ArgsProduct({ { 500, 1000, 2000 }, { 0, 1 } })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineExportText)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StripExportText)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportT3DThroughTheRoute)->Arg(100)->Arg(500)->Arg(800)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LayoutGraphThroughTheRoute)->Arg(100)->Arg(500)->Arg(800)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
