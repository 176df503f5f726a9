// UMaterialInstance: a material with some parameter values overridden; values it does not set come from its
// Parent (a material or another instance). Static switches live in the static parameter set with an override
// flag: a switch the instance lists without bOverride still takes the parent's value.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"

class UTexture;

struct ENGINE_API FScalarParameterValue
{
	static UScriptStruct* StaticStruct();
	FMaterialParameterInfo ParameterInfo;
	float ParameterValue = 0.0f;
	FGuid ExpressionGUID;
};

struct ENGINE_API FVectorParameterValue
{
	static UScriptStruct* StaticStruct();
	FMaterialParameterInfo ParameterInfo;
	FLinearColor ParameterValue = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	FGuid ExpressionGUID;
};

struct ENGINE_API FTextureParameterValue
{
	static UScriptStruct* StaticStruct();
	FMaterialParameterInfo ParameterInfo;
	TObjectPtr<UTexture> ParameterValue;
	FGuid ExpressionGUID;
};

struct ENGINE_API FStaticSwitchParameter
{
	static UScriptStruct* StaticStruct();
	FMaterialParameterInfo ParameterInfo;
	bool Value = false;
	bool bOverride = false;
	FGuid ExpressionGUID;

	FStaticSwitchParameter() = default;
	FStaticSwitchParameter(const FMaterialParameterInfo& InInfo, bool InValue, bool InOverride, const FGuid& InGuid)
		: ParameterInfo(InInfo), Value(InValue), bOverride(InOverride), ExpressionGUID(InGuid) {}
};

struct ENGINE_API FStaticParameterSet
{
	static UScriptStruct* StaticStruct();
	TArray<FStaticSwitchParameter> StaticSwitchParameters;
	bool IsEmpty() const { return StaticSwitchParameters.Num() == 0; }
};

class ENGINE_API UMaterialInstance : public UMaterialInterface
{
	DECLARE_CLASS(UMaterialInstance, UMaterialInterface, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialInstance() = default;

	TObjectPtr<UMaterialInterface> Parent;
	TArray<FScalarParameterValue> ScalarParameterValues;
	TArray<FVectorParameterValue> VectorParameterValues;
	TArray<FTextureParameterValue> TextureParameterValues;
	/** Counted by UpdateMaterialInstance and parent changes (the instance's resources would be rebuilt). */
	int32 StandInUpdateCount = 0;

	// UMaterialInterface
	UMaterial* GetMaterial() override;
	using UMaterialInterface::GetMaterial;
	EBlendMode GetBlendMode() const override;
	FMaterialShadingModelField GetShadingModels() const override;
	bool IsTwoSided() const override;
	EMaterialDomain GetMaterialDomain() const override;
	bool GetScalarParameterValue(const FMaterialParameterInfo& ParameterInfo, float& OutValue) const override;
	bool GetVectorParameterValue(const FMaterialParameterInfo& ParameterInfo, FLinearColor& OutValue) const override;
	bool GetTextureParameterValue(const FMaterialParameterInfo& ParameterInfo, UTexture*& OutValue) const override;
	bool GetStaticSwitchParameterValue(const FMaterialParameterInfo& ParameterInfo, bool& OutValue) const override;

	FStaticParameterSet GetStaticParameters() const { return StaticParameters; }
	/** The static switch entry of that name (overriding or not), or null. */
	FStaticSwitchParameter* FindStaticSwitch(FName ParameterName);

protected:
	/** Switches the instance lists (with their override flags). */
	FStaticParameterSet StaticParameters;
};
