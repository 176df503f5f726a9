// The output of a material function (shown as an output pin of every call of the function).
#pragma once

#include "Materials/MaterialExpression.h"

class ENGINE_API UMaterialExpressionFunctionOutput : public UMaterialExpression
{
	DECLARE_CLASS(UMaterialExpressionFunctionOutput, UMaterialExpression, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionFunctionOutput() = default;

	FName OutputName = FName(TEXT("Result"));
	FString Description;
	int32 SortPriority = 0;
	FExpressionInput A;
	FGuid Id;

	void GetCaption(TArray<FString>& OutCaptions) const override;
	void StandInBuildOutputs() override { Outputs.Reset(); }
};
