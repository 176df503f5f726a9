// Syntactic checks of the argument objects that the language model sends with editor tool calls.
// The agent runs the matching validator before a handler and, on failure, hands the model the
// VALIDATION_ERROR envelope instead of running the tool. Validators only read their argument: whether
// named assets, graphs or nodes exist is the handlers' business.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

/** One faulty field: its path in the argument object (operations[2].action) and the text shown to the model. */
struct FValidationError
{
	FString Field;
	FString Message;
};

/** Every error one validation found, in the order of its checks; valid exactly while the list is empty. */
struct FValidationResult
{
	bool bValid = true;
	TArray<FValidationError> Errors;

	FValidationResult() = default;
	FValidationResult(const FValidationResult&) = default;
	FValidationResult& operator=(const FValidationResult&) = default;
	/** Takes the other's flag and errors; the other is left valid with an empty list. */
	FValidationResult(FValidationResult&& Other) noexcept;
	FValidationResult& operator=(FValidationResult&& Other) noexcept;
	~FValidationResult() = default;

	void AddError(const FString& Field, const FString& Message);

	/** The failure envelope ("success": false, error_code VALIDATION_ERROR, one suggestion per error), pretty-printed. */
	FString ToJsonString() const;
};

/** Static validators of the 27 editor tools, and of the elements of their batch arrays. */
class FOrvaneAIValidation
{
public:
	using FToolValidator = FValidationResult (*)(const TSharedPtr<FJsonObject>& Args);

	/** The validator of an editor tool, by name in any letter case; null for the agent's own tools and unknown names. */
	static FToolValidator FindToolValidator(const FString& ToolName);

	// Blueprint text tools and single-node graph tools.
	static FValidationResult ValidateReadBlueprint(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateWriteBlueprint(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateCompileBlueprint(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateLayoutGraph(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateInsertNode(const TSharedPtr<FJsonObject>& Args);

	// Graph edits.
	static FValidationResult ValidateEditBlueprint(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);

	// Blueprint structure, lookups and components.
	static FValidationResult ValidateManageBlueprint(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateManageOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);
	static FValidationResult ValidateSearchNodes(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateInspectClass(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateManageComponents(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateComponentOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);

	// Animation.
	static FValidationResult ValidateStateMachine(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateStateMachineOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);
	static FValidationResult ValidateAnimation(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateAnimationOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);

	// Assets, references, source and logs.
	static FValidationResult ValidateSearchAssets(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateManageAsset(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateCreateAsset(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateGetReferences(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateReadSource(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateReadLogs(const TSharedPtr<FJsonObject>& Args);

	// Materials.
	static FValidationResult ValidateReadMaterial(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateCompileMaterial(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateCreateMaterialExpression(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateEditMaterial(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateMaterialEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);
	static FValidationResult ValidateCreateMaterialInstance(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateSetMaterialInstanceParameter(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateManageMaterial(const TSharedPtr<FJsonObject>& Args);

	// UMG widgets.
	static FValidationResult ValidateReadWidget(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateEditWidget(const TSharedPtr<FJsonObject>& Args);
	static FValidationResult ValidateWidgetEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index);

private:
	FOrvaneAIValidation() = delete;
};
