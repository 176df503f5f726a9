// Arbitrary bytes -> JSON -> every tool validator and every per-operation validator.
// A validator must return for any input, keep "valid" in step with its error list, leave its argument
// exactly as it found it, and render an envelope that parses back with "success" false.
// Seeds: the "args" objects of Tests/Validation/validation_cases.jsonl, one per file; validation.dict helps
// the fuzzer find key and action names.
#include "Validation/OrvaneAIValidation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Serialization/JsonSerializer.h"

namespace
{
	using FOperationValidator = FValidationResult (*)(const TSharedPtr<FJsonObject>&, int32);

	const TCHAR* const ToolNames[] = {
		TEXT("read_blueprint"), TEXT("write_blueprint"), TEXT("compile_blueprint"), TEXT("layout_graph"), TEXT("insert_node"),
		TEXT("edit_blueprint"), TEXT("manage_blueprint"), TEXT("search_nodes"), TEXT("inspect_class"), TEXT("manage_components"),
		TEXT("manage_state_machine"), TEXT("manage_animation"), TEXT("search_assets"), TEXT("manage_asset"), TEXT("create_asset"),
		TEXT("get_references"), TEXT("read_source"), TEXT("read_logs"), TEXT("read_material"), TEXT("compile_material"),
		TEXT("create_material_expression"), TEXT("edit_material"), TEXT("create_material_instance"),
		TEXT("set_material_instance_parameter"), TEXT("manage_material"), TEXT("read_widget"), TEXT("edit_widget"),
	};

	const FOperationValidator OperationValidators[] = {
		&FOrvaneAIValidation::ValidateEditOperation, &FOrvaneAIValidation::ValidateManageOperation,
		&FOrvaneAIValidation::ValidateComponentOperation, &FOrvaneAIValidation::ValidateStateMachineOperation,
		&FOrvaneAIValidation::ValidateAnimationOperation, &FOrvaneAIValidation::ValidateMaterialEditOperation,
		&FOrvaneAIValidation::ValidateWidgetEditOperation,
	};

	FString Condensed(const TSharedPtr<FJsonObject>& Object)
	{
		FString Text;
		if (Object.IsValid())
		{
			FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		}
		return Text;
	}

	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			abort();
		}
	}

	void CheckResult(const FValidationResult& Result)
	{
		Require(Result.bValid == Result.Errors.IsEmpty());
		if (Result.bValid)
		{
			return;
		}
		TSharedPtr<FJsonValue> Envelope;
		Require(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Result.ToJsonString()), Envelope));
		const TSharedPtr<FJsonObject>* Object = nullptr;
		bool bSuccess = true;
		Require(Envelope->TryGetObject(Object) && (*Object)->TryGetBoolField(TEXT("success"), bSuccess) && !bSuccess);
	}

	void ValidateEverything(const TSharedPtr<FJsonObject>& Args)
	{
		const FString Before = Condensed(Args);
		for (const TCHAR* Tool : ToolNames)
		{
			const FOrvaneAIValidation::FToolValidator Validate = FOrvaneAIValidation::FindToolValidator(Tool);
			Require(Validate != nullptr);
			CheckResult(Validate(Args));
		}
		for (const FOperationValidator Validate : OperationValidators)
		{
			CheckResult(Validate(Args, 0));
		}
		Require(Condensed(Args) == Before);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Data), (int32)Size);
	TSharedPtr<FJsonValue> Root;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(Converted.Length(), Converted.Get())), Root))
	{
		return 0;
	}
	const TSharedPtr<FJsonObject>* Object = nullptr;
	if (Root->TryGetObject(Object))
	{
		ValidateEverything(*Object);
	}
	else
	{
		ValidateEverything(nullptr);
	}
	return 0;
}
