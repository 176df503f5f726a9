#pragma once

#include "Materials/MaterialExpressionParameter.h"

class ENGINE_API UMaterialExpressionVectorParameter : public UMaterialExpressionParameter
{
	DECLARE_CLASS(UMaterialExpressionVectorParameter, UMaterialExpressionParameter, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionVectorParameter() = default;

	FLinearColor DefaultValue = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
};
