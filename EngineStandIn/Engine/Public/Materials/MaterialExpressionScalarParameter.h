#pragma once

#include "Materials/MaterialExpressionParameter.h"

class ENGINE_API UMaterialExpressionScalarParameter : public UMaterialExpressionParameter
{
	DECLARE_CLASS(UMaterialExpressionScalarParameter, UMaterialExpressionParameter, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionScalarParameter() = default;

	float DefaultValue = 0.0f;
	float SliderMin = 0.0f;
	float SliderMax = 0.0f;
};
