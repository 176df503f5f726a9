// UMaterialFunctionInterface: a reusable piece of expression graph with function-input and function-output nodes.
#pragma once

#include "CoreMinimal.h"
#include "CoreUObject.h"
#include "Materials/MaterialExpressionMaterialFunctionCall.h"

class UMaterialExpression;

class ENGINE_API UMaterialFunctionInterface : public UObject
{
	DECLARE_CLASS(UMaterialFunctionInterface, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialFunctionInterface() = default;

	/** The function's input and output nodes, each list ordered by SortPriority, then by expression order. */
	virtual void GetInputsAndOutputs(TArray<FFunctionExpressionInput>& OutInputs, TArray<FFunctionExpressionOutput>& OutOutputs) const {}
	virtual const TArray<TObjectPtr<UMaterialExpression>>& GetExpressions() const;
	virtual FString GetDescription() const { return FString(); }
};
