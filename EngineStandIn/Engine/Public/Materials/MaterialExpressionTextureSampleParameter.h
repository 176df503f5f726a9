// Texture parameters: a texture sample whose texture a material instance can override.
#pragma once

#include "Materials/MaterialExpressionTextureSample.h"

class ENGINE_API UMaterialExpressionTextureSampleParameter : public UMaterialExpressionTextureSample
{
	DECLARE_CLASS(UMaterialExpressionTextureSampleParameter, UMaterialExpressionTextureSample, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionTextureSampleParameter() = default;

	FName ParameterName = FName(TEXT("Param"));
	FGuid ExpressionGUID;
	FName Group;
	int32 SortPriority = 32;

	bool HasAParameterName() const override { return true; }
	FName GetParameterName() const override { return ParameterName; }
	void SetParameterName(const FName& Name) override { ParameterName = Name; }
	void GetCaption(TArray<FString>& OutCaptions) const override;
};
