// UMaterialExpressionParameter: the base of named parameter expressions (scalar, vector, static bool/switch).
// Texture parameters derive from the texture-sample expression instead.
#pragma once

#include "Materials/MaterialExpression.h"

class ENGINE_API UMaterialExpressionParameter : public UMaterialExpression
{
	DECLARE_CLASS(UMaterialExpressionParameter, UMaterialExpression, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionParameter() = default;

	FName ParameterName = FName(TEXT("Param"));
	FGuid ExpressionGUID;
	FName Group;
	int32 SortPriority = 32;

	bool HasAParameterName() const override { return true; }
	FName GetParameterName() const override { return ParameterName; }
	void SetParameterName(const FName& Name) override { ParameterName = Name; }
	void GetCaption(TArray<FString>& OutCaptions) const override;
};
