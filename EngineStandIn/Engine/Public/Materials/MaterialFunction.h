// UMaterialFunction: a material function asset; its expressions have Function set and no Material.
#pragma once

#include "Materials/MaterialFunctionInterface.h"

class UMaterialGraph;
class UMaterialExpressionComment;

class ENGINE_API UMaterialFunction : public UMaterialFunctionInterface
{
	DECLARE_CLASS(UMaterialFunction, UMaterialFunctionInterface, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialFunction() = default;

	FString Description;
	FString UserExposedCaption;
	bool bExposeToLibrary = false;
	/** The comment boxes of the function's graph (not expressions). */
	TArray<TObjectPtr<UMaterialExpressionComment>> FunctionEditorComments;
	/** The editor graph of the expressions (transient: made by the editor). */
	TObjectPtr<UMaterialGraph> MaterialGraph;

	void GetInputsAndOutputs(TArray<FFunctionExpressionInput>& OutInputs, TArray<FFunctionExpressionOutput>& OutOutputs) const override;
	const TArray<TObjectPtr<UMaterialExpression>>& GetExpressions() const override { return FunctionExpressions; }
	FString GetDescription() const override { return Description; }
	/** Appends to the list (callers Modify the function first); the expression's Function is set. */
	void AddExpression(UMaterialExpression* Expression);
	void RemoveExpression(UMaterialExpression* Expression);
	void PostEditUndo() override;

private:
	TArray<TObjectPtr<UMaterialExpression>> FunctionExpressions;
};
