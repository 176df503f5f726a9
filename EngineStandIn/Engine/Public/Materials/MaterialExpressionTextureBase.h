#pragma once

#include "Materials/MaterialExpression.h"

class UTexture;

class ENGINE_API UMaterialExpressionTextureBase : public UMaterialExpression
{
	DECLARE_CLASS(UMaterialExpressionTextureBase, UMaterialExpression, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionTextureBase() = default;

	TObjectPtr<UTexture> Texture;
};
