// The input of a material function (shown as an input pin of every call of the function).
#pragma once

#include "Materials/MaterialExpression.h"

enum EFunctionInputType : int
{
	FunctionInput_Scalar,
	FunctionInput_Vector2,
	FunctionInput_Vector3,
	FunctionInput_Vector4,
	FunctionInput_Texture2D,
	FunctionInput_TextureCube,
	FunctionInput_Texture2DArray,
	FunctionInput_VolumeTexture,
	FunctionInput_StaticBool,
	FunctionInput_MaterialAttributes,
	FunctionInput_TextureExternal,
	FunctionInput_Bool,
	FunctionInput_Substrate,
	FunctionInput_MAX,
};

class ENGINE_API UMaterialExpressionFunctionInput : public UMaterialExpression
{
	DECLARE_CLASS(UMaterialExpressionFunctionInput, UMaterialExpression, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionFunctionInput() = default;

	FExpressionInput Preview;
	FName InputName = FName(TEXT("In"));
	FString Description;
	FGuid Id;
	TEnumAsByte<EFunctionInputType> InputType = FunctionInput_Vector3;
	bool bUsePreviewValueAsDefault = false;
	int32 SortPriority = 0;

	void GetCaption(TArray<FString>& OutCaptions) const override;
};

template <> ENGINE_API UEnum* StaticEnum<EFunctionInputType>();
