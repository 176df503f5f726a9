// Validation time must grow linearly with the batch: an edit_blueprint call of up to 2,000 operations and a
// create_asset struct of up to 1,000 members. Each benchmark reports its fitted complexity (expect O(N));
// the "Faulty" variants make every element fail, so error recording is measured too.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Validation/OrvaneAIValidation.h"

namespace
{
	TSharedPtr<FJsonObject> MakeEditBatch(int32 Count, bool bFaulty)
	{
		TArray<TSharedPtr<FJsonValue>> Operations;
		Operations.Reserve(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const TSharedPtr<FJsonObject> Operation = MakeShared<FJsonObject>();
			switch (Index % 3)
			{
			case 0:
				Operation->SetStringField(TEXT("action"), TEXT("connect"));
				Operation->SetStringField(TEXT("source_node"), FString::Printf(TEXT("K2Node_CallFunction_%d"), Index));
				Operation->SetStringField(TEXT("source_pin"), TEXT("then"));
				Operation->SetStringField(TEXT("target_node"), FString::Printf(TEXT("K2Node_IfThenElse_%d"), Index));
				if (!bFaulty)
				{
					Operation->SetStringField(TEXT("target_pin"), TEXT("execute"));
				}
				break;
			case 1:
				Operation->SetStringField(TEXT("action"), TEXT("set_pin_default"));
				Operation->SetStringField(TEXT("node"), FString::Printf(TEXT("K2Node_CallFunction_%d"), Index));
				Operation->SetStringField(TEXT("pin"), TEXT("InString"));
				if (!bFaulty)
				{
					Operation->SetStringField(TEXT("value"), TEXT("Hello"));
				}
				break;
			default:
				Operation->SetStringField(TEXT("action"), bFaulty ? TEXT("remove_node") : TEXT("delete_node"));
				Operation->SetStringField(TEXT("node"), FString::Printf(TEXT("K2Node_Knot_%d"), Index));
				break;
			}
			Operations.Add(MakeShared<FJsonValueObject>(Operation));
		}
		const TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetStringField(TEXT("blueprint"), TEXT("/Game/Characters/BP_Hero"));
		Args->SetStringField(TEXT("graph"), TEXT("EventGraph"));
		Args->SetArrayField(TEXT("operations"), Operations);
		return Args;
	}

	TSharedPtr<FJsonObject> MakeStruct(int32 Count, bool bFaulty)
	{
		TArray<TSharedPtr<FJsonValue>> Fields;
		Fields.Reserve(Count);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const TSharedPtr<FJsonObject> Field = MakeShared<FJsonObject>();
			// Faulty members all share one name and lack a type: every one after the first is a duplicate.
			Field->SetStringField(TEXT("name"), bFaulty ? FString(TEXT("Value")) : FString::Printf(TEXT("Member_%d"), Index));
			if (!bFaulty)
			{
				Field->SetStringField(TEXT("type"), Index % 2 ? TEXT("float") : TEXT("array<struct:Vector>"));
			}
			Fields.Add(MakeShared<FJsonValueObject>(Field));
		}
		const TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetStringField(TEXT("asset_type"), TEXT("UserDefinedStruct"));
		Args->SetStringField(TEXT("name"), TEXT("S_Inventory"));
		Args->SetStringField(TEXT("path"), TEXT("/Game/Data"));
		Args->SetArrayField(TEXT("fields"), Fields);
		return Args;
	}

	void RunEditBlueprint(benchmark::State& State, bool bFaulty)
	{
		const int32 Count = (int32)State.range(0);
		const TSharedPtr<FJsonObject> Args = MakeEditBatch(Count, bFaulty);
		for (auto _ : State)
		{
			FValidationResult Result = FOrvaneAIValidation::ValidateEditBlueprint(Args);
			benchmark::DoNotOptimize(Result.Errors.Num());
			if (Result.bValid == bFaulty)
			{
				State.SkipWithError("unexpected validation outcome");
				break;
			}
		}
		State.SetComplexityN(Count);
		State.SetItemsProcessed(State.iterations() * Count);
	}

	void RunCreateAssetStruct(benchmark::State& State, bool bFaulty)
	{
		const int32 Count = (int32)State.range(0);
		const TSharedPtr<FJsonObject> Args = MakeStruct(Count, bFaulty);
		for (auto _ : State)
		{
			FValidationResult Result = FOrvaneAIValidation::ValidateCreateAsset(Args);
			benchmark::DoNotOptimize(Result.Errors.Num());
			if (Result.bValid == bFaulty)
			{
				State.SkipWithError("unexpected validation outcome");
				break;
			}
		}
		State.SetComplexityN(Count);
		State.SetItemsProcessed(State.iterations() * Count);
	}

	void BM_EditBlueprintBatch(benchmark::State& State) { RunEditBlueprint(State, false); }
	void BM_EditBlueprintBatchFaulty(benchmark::State& State) { RunEditBlueprint(State, true); }
	void BM_CreateAssetStruct(benchmark::State& State) { RunCreateAssetStruct(State, false); }
	void BM_CreateAssetStructFaulty(benchmark::State& State) { RunCreateAssetStruct(State, true); }
}

BENCHMARK(BM_EditBlueprintBatch)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditBlueprintBatchFaulty)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAssetStruct)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAssetStructFaulty)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// glibc's default thresholds move with the allocation pattern: a result of about 2,000 errors (a 128 KB
// error array) then starts to be mapped from and returned to the kernel on every call, a step of several
// milliseconds that says nothing about the validators. Fixed thresholds keep the measurement to the code.
int main(int argc, char** argv)
{
	mallopt(M_MMAP_THRESHOLD, 64 << 20);
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
	{
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
