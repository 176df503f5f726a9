// A texture sample: inputs UVs, Tex, and (hidden unless their mip mode asks) the mip and derivative inputs.
#pragma once

#include "Materials/MaterialExpressionTextureBase.h"

class ENGINE_API UMaterialExpressionTextureSample : public UMaterialExpressionTextureBase
{
	DECLARE_CLASS(UMaterialExpressionTextureSample, UMaterialExpressionTextureBase, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionTextureSample() = default;

	FExpressionInput Coordinates;
	FExpressionInput TextureObject;
	FExpressionInput MipValue;
	FExpressionInput CoordinatesDX;
	FExpressionInput CoordinatesDY;
	FExpressionInput AutomaticViewMipBiasValue;
	int32 ConstCoordinate = 0;
	int32 ConstMipValue = -1;
};
