// UMaterialInstanceConstant: a material instance asset whose values are set in the editor.
#pragma once

#include "Materials/MaterialInstance.h"

class ENGINE_API UMaterialInstanceConstant : public UMaterialInstance
{
	DECLARE_CLASS(UMaterialInstanceConstant, UMaterialInstance, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialInstanceConstant() = default;

	/** Editor-only setters: they add or change the instance's own entry (no check that the parent has it). */
	void SetParentEditorOnly(UMaterialInterface* NewParent);
	void SetScalarParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, float Value);
	void SetVectorParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, FLinearColor Value);
	void SetTextureParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, UTexture* Value);
	void SetStaticSwitchParameterValueEditorOnly(const FMaterialParameterInfo& ParameterInfo, bool Value, bool bOverride = true);
	void ClearParameterValuesEditorOnly();
};
