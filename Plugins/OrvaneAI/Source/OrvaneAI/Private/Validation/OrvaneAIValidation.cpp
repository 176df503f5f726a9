// The validation result and its failure envelope, and the lookup of each editor tool's validator; the checks
// themselves sit in one file per tool family, on the shared reading rules of OrvaneAIValidationRules.
#include "Validation/OrvaneAIValidation.h"

#include "Dom/JsonValue.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

// ---------------------------------------------------------------------------------------------------------------
// FValidationResult

FValidationResult::FValidationResult(FValidationResult&& Other) noexcept
	: bValid(Other.bValid)
	, Errors(MoveTemp(Other.Errors))
{
	Other.Errors.Empty();
	Other.bValid = true;
}

FValidationResult& FValidationResult::operator=(FValidationResult&& Other) noexcept
{
	if (this != &Other)
	{
		bValid = Other.bValid;
		Errors = MoveTemp(Other.Errors);
		// The source keeps the rule "valid exactly while the list is empty".
		Other.Errors.Empty();
		Other.bValid = true;
	}
	return *this;
}

void FValidationResult::AddError(const FString& Field, const FString& Message)
{
	bValid = false;
	Errors.Add(FValidationError{ Field, Message });
}

FString FValidationResult::ToJsonString() const
{
	TSharedRef<FJsonObject> Error = MakeShared<FJsonObject>();
	Error->SetStringField(TEXT("error_code"), TEXT("VALIDATION_ERROR"));
	if (Errors.Num() > 0)
	{
		Error->SetStringField(TEXT("message"), Errors[0].Message);
	}
	TArray<TSharedPtr<FJsonValue>> Suggestions;
	Suggestions.Reserve(Errors.Num());
	for (const FValidationError& Each : Errors)
	{
		Suggestions.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("Field '%s': %s"), *Each.Field, *Each.Message)));
	}
	Error->SetArrayField(TEXT("suggestions"), Suggestions);

	// "success" is false whatever the flag says: the envelope only ever answers a failed call.
	TSharedRef<FJsonObject> Envelope = MakeShared<FJsonObject>();
	Envelope->SetBoolField(TEXT("success"), false);
	Envelope->SetObjectField(TEXT("error"), Error);

	// Pretty print so the text holds "\"success\": false", which the agent's error-result test looks for.
	FString Text;
	TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Envelope, Writer);
	return Text;
}

// ---------------------------------------------------------------------------------------------------------------
// Tool lookup

FOrvaneAIValidation::FToolValidator FOrvaneAIValidation::FindToolValidator(const FString& ToolName)
{
	static const TMap<FString, FToolValidator> Validators = {
		{ TEXT("read_blueprint"), &ValidateReadBlueprint },
		{ TEXT("write_blueprint"), &ValidateWriteBlueprint },
		{ TEXT("compile_blueprint"), &ValidateCompileBlueprint },
		{ TEXT("layout_graph"), &ValidateLayoutGraph },
		{ TEXT("insert_node"), &ValidateInsertNode },
		{ TEXT("edit_blueprint"), &ValidateEditBlueprint },
		{ TEXT("manage_blueprint"), &ValidateManageBlueprint },
		{ TEXT("search_nodes"), &ValidateSearchNodes },
		{ TEXT("inspect_class"), &ValidateInspectClass },
		{ TEXT("manage_components"), &ValidateManageComponents },
		{ TEXT("manage_state_machine"), &ValidateStateMachine },
		{ TEXT("manage_animation"), &ValidateAnimation },
		{ TEXT("search_assets"), &ValidateSearchAssets },
		{ TEXT("manage_asset"), &ValidateManageAsset },
		{ TEXT("create_asset"), &ValidateCreateAsset },
		{ TEXT("get_references"), &ValidateGetReferences },
		{ TEXT("read_source"), &ValidateReadSource },
		{ TEXT("read_logs"), &ValidateReadLogs },
		{ TEXT("read_material"), &ValidateReadMaterial },
		{ TEXT("compile_material"), &ValidateCompileMaterial },
		{ TEXT("create_material_expression"), &ValidateCreateMaterialExpression },
		{ TEXT("edit_material"), &ValidateEditMaterial },
		{ TEXT("create_material_instance"), &ValidateCreateMaterialInstance },
		{ TEXT("set_material_instance_parameter"), &ValidateSetMaterialInstanceParameter },
		{ TEXT("manage_material"), &ValidateManageMaterial },
		{ TEXT("read_widget"), &ValidateReadWidget },
		{ TEXT("edit_widget"), &ValidateEditWidget },
	};
	const FToolValidator* Found = Validators.Find(ToolName);
	return Found ? *Found : nullptr;
}
