// A static switch parameter: picks input A (true) or B (false) when the material compiles.
#pragma once

#include "Materials/MaterialExpressionStaticBoolParameter.h"

class ENGINE_API UMaterialExpressionStaticSwitchParameter : public UMaterialExpressionStaticBoolParameter
{
	DECLARE_CLASS(UMaterialExpressionStaticSwitchParameter, UMaterialExpressionStaticBoolParameter, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionStaticSwitchParameter() = default;

	FExpressionInput A;
	FExpressionInput B;
};
