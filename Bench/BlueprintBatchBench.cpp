// One manage_blueprint batch of add_variable operations on a Blueprint that already has 0 or 1,750 variables, the
// way the tool route runs it (one transaction, compile and auto-save once after the batch), and 1,000 or 2,000
// operations in batches of 200. Goals: 200 operations on the 1,750-variable Blueprint well under 0.2 s; the time per
// operation flat in the batch size and in the Blueprint's size (a batch of one operation gives a batch's own cost: its
// compile and save, which grow with the Blueprint); the memory kept after the batches proportional to
// the variables added (retained_kb: resident memory after the batches minus before, freed memory given back first;
// retired_classes: generated classes left behind in the transient package).
#include "CoreMinimal.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "BenchEditor.h"
#include "Module/OrvaneAIModule.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "ToolCallSupport.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>

namespace
{
	constexpr int32 BatchSize = 200;

	int32 GBlueprintCount = 0;

	/** An actor Blueprint with ExistingVariables float variables, compiled once. */
	FString MakeBlueprint(int32 ExistingVariables)
	{
		const FString Name = FString::Printf(TEXT("BP_Batch%d"), GBlueprintCount++);
		const FString Path = TEXT("/Game/Bench/") + Name;
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), CreatePackage(*Path),
			FName(*Name), BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		for (int32 Index = 0; Index < ExistingVariables; ++Index)
		{
			FBPVariableDescription Variable;
			Variable.VarName = FName(*FString::Printf(TEXT("Existing%d"), Index));
			Variable.VarGuid = FGuid::NewGuid();
			Variable.VarType.PinCategory = UEdGraphSchema_K2::PC_Real;
			Variable.VarType.PinSubCategory = UEdGraphSchema_K2::PC_Float;
			Variable.Category = UEdGraphSchema_K2::VR_DefaultCategory;
			Variable.PropertyFlags = CPF_Edit | CPF_BlueprintVisible | CPF_DisableEditOnInstance;
			Blueprint->NewVariables.Add(Variable);
		}
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, nullptr);
		return Path;
	}

	/** The request body of one batch adding variables First .. First + Count - 1. */
	FString AddVariablesBody(const FString& Blueprint, int32 First, int32 Count)
	{
		FString Operations;
		for (int32 Index = First; Index < First + Count; ++Index)
		{
			if (!Operations.IsEmpty()) { Operations += TEXT(","); }
			Operations += FString::Printf(TEXT("{\"action\":\"add_variable\",\"name\":\"Added%d\",\"type\":\"float\",\"default_value\":\"1.5\",\"category\":\"Batch\"}"), Index);
		}
		return FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":[%s]}"), *Blueprint, *Operations);
	}

	/** Resident memory in KiB, after freed memory went back to the system. */
	int64 ResidentKiB()
	{
		::malloc_trim(0);
		std::ifstream Statm("/proc/self/statm");
		long Size = 0, Resident = 0;
		Statm >> Size >> Resident;
		return int64(Resident) * ::sysconf(_SC_PAGESIZE) / 1024;
	}

	int32 RetiredClasses()
	{
		TArray<UObject*> Objects;
		GetObjectsWithOuter(GetTransientPackage(), Objects, false);
		int32 Count = 0;
		for (const UObject* Object : Objects) { Count += Object->IsA<UBlueprintGeneratedClass>() ? 1 : 0; }
		return Count;
	}

	/** range(0): variables the Blueprint has before; range(1): operations in all, in batches of 200. */
	void BM_AddVariables(benchmark::State& State)
	{
		BenchEditor::FEditor& Host = BenchEditor::Editor();
		const int32 Existing = int32(State.range(0));
		const int32 Operations = int32(State.range(1));
		int64 Retained = 0;
		int32 Retired = 0;
		bool bAllAdded = true;
		for (auto _ : State)
		{
			State.PauseTiming();
			const FString Blueprint = MakeBlueprint(Existing);
			TArray<FString> Bodies;
			for (int32 First = 0; First < Operations; First += BatchSize) { Bodies.Add(AddVariablesBody(Blueprint, First, FMath::Min(BatchSize, Operations - First))); }
			const int64 Before = ResidentKiB();
			const int32 RetiredBefore = RetiredClasses();
			State.ResumeTiming();
			for (const FString& Body : Bodies)
			{
				const OrvaneAITest::FToolAnswer Answer = OrvaneAITest::CallHandlerWithText(*Host.Module, &FOrvaneAIModule::HandleManageBlueprint, Body);
				bAllAdded &= Answer.bSuccess && Answer.Data.IsValid() && Answer.Data->GetBoolField(TEXT("success"));
			}
			State.PauseTiming();
			Retained = ResidentKiB() - Before;
			Retired = RetiredClasses() - RetiredBefore;
			State.ResumeTiming();
		}
		if (!bAllAdded) { State.SkipWithError("a batch failed"); }
		State.counters["retained_kb"] = double(Retained);
		State.counters["retired_classes"] = Retired;
		State.counters["us_per_op"] = benchmark::Counter(double(Operations) * State.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
}

BENCHMARK(BM_AddVariables)
	->ArgNames({ "existing", "ops" })
	->Args({ 0, 1 })->Args({ 1750, 1 })->Args({ 0, 200 })->Args({ 1750, 200 })->Args({ 0, 1000 })->Args({ 0, 2000 })->Args({ 1750, 1000 })->Args({ 1750, 2000 })
	->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
