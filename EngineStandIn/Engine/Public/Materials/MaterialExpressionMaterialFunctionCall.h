// A call of a material function: its inputs and outputs are the function's input and output expressions.
#pragma once

#include "Materials/MaterialExpression.h"

class UMaterialFunctionInterface;

struct ENGINE_API FFunctionExpressionInput
{
	static UScriptStruct* StaticStruct();

	TObjectPtr<class UMaterialExpressionFunctionInput> ExpressionInput;
	FGuid ExpressionInputId;
	FExpressionInput Input;
};

struct ENGINE_API FFunctionExpressionOutput
{
	static UScriptStruct* StaticStruct();

	TObjectPtr<class UMaterialExpressionFunctionOutput> ExpressionOutput;
	FGuid ExpressionOutputId;
	FExpressionOutput Output;
};

class ENGINE_API UMaterialExpressionMaterialFunctionCall : public UMaterialExpression
{
	DECLARE_CLASS(UMaterialExpressionMaterialFunctionCall, UMaterialExpression, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionMaterialFunctionCall() = default;

	TObjectPtr<UMaterialFunctionInterface> MaterialFunction;
	TArray<FFunctionExpressionInput> FunctionInputs;
	TArray<FFunctionExpressionOutput> FunctionOutputs;

	/** Points the call at a function (null clears it) and takes the function's inputs and outputs. */
	bool SetMaterialFunction(UMaterialFunctionInterface* NewMaterialFunction);
	/** Re-reads the function's inputs and outputs, keeping links of inputs that still exist. */
	void UpdateFromFunctionResource();

	FExpressionInput* GetInput(int32 InputIndex) override;
	int32 CountInputs() const override { return FunctionInputs.Num(); }
	FName GetInputName(int32 InputIndex) const override;
	void GetCaption(TArray<FString>& OutCaptions) const override;
	void StandInBuildOutputs() override;
};
