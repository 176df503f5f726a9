#pragma once

#include "Materials/MaterialExpressionParameter.h"

class ENGINE_API UMaterialExpressionStaticBoolParameter : public UMaterialExpressionParameter
{
	DECLARE_CLASS(UMaterialExpressionStaticBoolParameter, UMaterialExpressionParameter, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionStaticBoolParameter() = default;

	bool DefaultValue = false;
};
