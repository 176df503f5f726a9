// Blueprint graphs of growing size (200 to 2,000 nodes): export of all nodes to T3D text, import of that text into a
// fresh graph, and a compile of the Blueprint. Google Benchmark fits each case's growth (expected: linear).
//
// Graphs: execution chains of Branch and Print String nodes (every Branch reads a Boolean variable through a getter),
// so a graph of N nodes has about N pins linked on both sides.
#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_VariableGet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"
#include <benchmark/benchmark.h>

namespace
{
	using K2 = UEdGraphSchema_K2;
	int32 GBlueprintCount = 0;

	UBlueprint* MakeBlueprint()
	{
		UE::StandIn::InitializeObjectSystem();
		const FString Name = FString::Printf(TEXT("BP_Bench%d"), GBlueprintCount++);
		UPackage* Package = CreatePackage(*(TEXT("/Game/Bench/") + Name));
		return FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(*Name), BPTYPE_Normal,
			UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	}

	/** A Blueprint whose event graph holds about NodeCount nodes in linked chains. */
	UBlueprint* MakeGraph(int32 NodeCount)
	{
		UBlueprint* Blueprint = MakeBlueprint();
		FEdGraphPinType Bool;
		Bool.PinCategory = K2::PC_Boolean;
		FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("bFlag")), Bool);
		UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		const K2* Schema = GetDefault<K2>();
		UFunction* Print = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"))->FindFunctionByName(FName(TEXT("PrintString")));
		UEdGraphPin* PreviousThen = nullptr;
		for (int32 Index = 0; Graph->Nodes.Num() < NodeCount; ++Index)
		{
			FGraphNodeCreator<UK2Node_IfThenElse> BranchCreator(*Graph);
			UK2Node_IfThenElse* Branch = BranchCreator.CreateNode(false);
			Branch->NodePosX = Index * 300;
			BranchCreator.Finalize();
			FGraphNodeCreator<UK2Node_VariableGet> GetCreator(*Graph);
			UK2Node_VariableGet* Get = GetCreator.CreateNode(false);
			Get->VariableReference.SetSelfMember(FName(TEXT("bFlag")));
			GetCreator.Finalize();
			FGraphNodeCreator<UK2Node_CallFunction> CallCreator(*Graph);
			UK2Node_CallFunction* Call = CallCreator.CreateNode(false);
			Call->SetFromFunction(Print);
			CallCreator.Finalize();
			Schema->TryCreateConnection(Get->FindPin(TEXT("bFlag")), Branch->GetConditionPin());
			Schema->TryCreateConnection(Branch->GetThenPin(), Call->GetExecPin());
			if (PreviousThen) { Schema->TryCreateConnection(PreviousThen, Branch->GetExecPin()); }
			PreviousThen = (Index % 50 == 49) ? nullptr : Call->GetThenPin(); // chains of 50 branches
		}
		return Blueprint;
	}

	TSet<UObject*> AllNodes(const UEdGraph* Graph)
	{
		TSet<UObject*> Nodes;
		for (UEdGraphNode* Node : Graph->Nodes) { Nodes.Add(Node); }
		return Nodes;
	}

	void BM_ExportNodes(benchmark::State& State)
	{
		UBlueprint* Blueprint = MakeGraph((int32)State.range(0));
		const UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
		const TSet<UObject*> Nodes = AllNodes(Graph);
		FString Text;
		for (auto _ : State)
		{
			FEdGraphUtilities::ExportNodesToText(Nodes, Text);
			benchmark::DoNotOptimize(Text);
		}
		State.SetComplexityN(Nodes.Num());
		State.counters["nodes"] = Nodes.Num();
		State.counters["bytes"] = Text.Len();
	}

	void BM_ImportNodes(benchmark::State& State)
	{
		UBlueprint* Source = MakeGraph((int32)State.range(0));
		FString Text;
		FEdGraphUtilities::ExportNodesToText(AllNodes(FBlueprintEditorUtils::FindEventGraph(Source)), Text);
		int32 Imported = 0;
		for (auto _ : State)
		{
			State.PauseTiming();
			UBlueprint* Target = MakeBlueprint();
			UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Target);
			State.ResumeTiming();
			TSet<UEdGraphNode*> Nodes;
			FEdGraphUtilities::ImportNodesFromText(Graph, Text, Nodes);
			Imported = Nodes.Num();
		}
		State.SetComplexityN(Imported);
		State.counters["nodes"] = Imported;
	}

	void BM_Compile(benchmark::State& State)
	{
		UBlueprint* Blueprint = MakeGraph((int32)State.range(0));
		const int32 Nodes = FBlueprintEditorUtils::FindEventGraph(Blueprint)->Nodes.Num();
		for (auto _ : State)
		{
			FCompilerResultsLog Log;
			FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
			benchmark::DoNotOptimize(Log.NumErrors);
		}
		State.SetComplexityN(Nodes);
		State.counters["nodes"] = Nodes;
	}
}

BENCHMARK(BM_ExportNodes)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ImportNodes)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Compile)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
