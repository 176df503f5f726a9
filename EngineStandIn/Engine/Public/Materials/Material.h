// UMaterial: a base material, its settings, its expressions and the inputs of its result node.
//
// - GetExpressions() lists the expressions in creation order (a reflected list: undo restores it).
// - GetExpressionInputForProperty(MP_*) is the result-node input of a property, null for properties this
//   material has no input for (the diffuse/specular colours, the deprecated ones, customised UVs, custom output).
// - GetShadingModels() is a bit field over EMaterialShadingModel values; SetShadingModel replaces it with one model
//   (MSM_FromMaterialExpression sets the from-expression flag instead).
// - MaterialGraph is the editor graph of the expressions while an editor shows them (not saved, not copied).
// - GetMaterialResource gives the compiled form (MaterialShared.h); StandInCompile is the stand-in compile.
#pragma once

#include "CoreMinimal.h"
#include "Materials/MaterialInterface.h"
#include "Materials/MaterialExpression.h"
#include "MaterialShared.h"

class UMaterialGraph;
class UMaterialExpressionComment;

class ENGINE_API UMaterial : public UMaterialInterface
{
	DECLARE_CLASS(UMaterial, UMaterialInterface, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterial();
	~UMaterial() override;

	TEnumAsByte<EMaterialDomain> MaterialDomain = MD_Surface;
	TEnumAsByte<EBlendMode> BlendMode = BLEND_Opaque;
	bool TwoSided = false;
	float OpacityMaskClipValue = 0.3333f;
	/** The editor graph of the expressions (transient: made by the editor). */
	TObjectPtr<UMaterialGraph> MaterialGraph;

	// Result-node inputs
	FExpressionInput EmissiveColor;
	FExpressionInput Opacity;
	FExpressionInput OpacityMask;
	FExpressionInput BaseColor;
	FExpressionInput Metallic;
	FExpressionInput Specular;
	FExpressionInput Roughness;
	FExpressionInput Anisotropy;
	FExpressionInput Normal;
	FExpressionInput Tangent;
	FExpressionInput WorldPositionOffset;
	FExpressionInput SubsurfaceColor;
	FExpressionInput CustomData0;
	FExpressionInput CustomData1;
	FExpressionInput AmbientOcclusion;
	FExpressionInput Refraction;
	FExpressionInput PixelDepthOffset;
	FExpressionInput ShadingModelFromMaterialExpression;
	FExpressionInput FrontMaterial;
	FExpressionInput SurfaceThickness;
	FExpressionInput Displacement;
	FExpressionInput MaterialAttributes;

	// UMaterialInterface
	UMaterial* GetMaterial() override { return this; }
	using UMaterialInterface::GetMaterial;
	EBlendMode GetBlendMode() const override { return BlendMode; }
	FMaterialShadingModelField GetShadingModels() const override { return ShadingModels; }
	bool IsTwoSided() const override { return TwoSided; }
	EMaterialDomain GetMaterialDomain() const override { return MaterialDomain; }
	bool GetScalarParameterValue(const FMaterialParameterInfo& ParameterInfo, float& OutValue) const override;
	bool GetVectorParameterValue(const FMaterialParameterInfo& ParameterInfo, FLinearColor& OutValue) const override;
	bool GetTextureParameterValue(const FMaterialParameterInfo& ParameterInfo, UTexture*& OutValue) const override;
	bool GetStaticSwitchParameterValue(const FMaterialParameterInfo& ParameterInfo, bool& OutValue) const override;

	/** The comment boxes of the material's graph (not expressions). */
	TArray<TObjectPtr<UMaterialExpressionComment>> EditorComments;

	// Expressions
	const TArray<TObjectPtr<UMaterialExpression>>& GetExpressions() const { return Expressions; }
	/** Appends to the list (callers Modify the material first); the expression's Material is set. */
	void AddExpression(UMaterialExpression* Expression);
	/** Takes the expression out of the list and unlinks every input (and result input) that it feeds. */
	void RemoveExpression(UMaterialExpression* Expression);
	/** The first parameter expression of that name (and class, when given). */
	UMaterialExpression* FindParameterExpression(FName ParameterName, UClass* ExpressionClass = nullptr) const;

	// Result node
	FExpressionInput* GetExpressionInputForProperty(EMaterialProperty InProperty);
	static FName GetPropertyInputName(EMaterialProperty InProperty);

	// Settings
	void SetShadingModel(EMaterialShadingModel NewModel);
	bool IsShadingModelFromMaterialExpression() const { return ShadingModel == MSM_FromMaterialExpression; }
	void SetBlendMode(EBlendMode NewMode) { BlendMode = NewMode; }
	void SetTwoSided(bool bNewTwoSided) { TwoSided = bNewTwoSided; }

	// Compile
	FMaterialResource* GetMaterialResource(EShaderPlatform ShaderPlatform, EMaterialQualityLevel::Type QualityLevel = EMaterialQualityLevel::Num);
	const FMaterialResource* GetMaterialResource(EShaderPlatform ShaderPlatform, EMaterialQualityLevel::Type QualityLevel = EMaterialQualityLevel::Num) const;
	void PostEditChange() override;
	void PostEditUndo() override;
	void PostDuplicate(bool bDuplicateForPIE) override;
	/** Stand-in: compiles (see MaterialShared.h); returns the errors. */
	TArray<FString> StandInCompile();

	/** Stand-in: the reflected members that hold settings (used by the editor's apply step). */
	static const TArray<FName>& StandInSettingNames();

private:
	friend class UMaterialInstance;
	TArray<TObjectPtr<UMaterialExpression>> Expressions;
	TEnumAsByte<EMaterialShadingModel> ShadingModel = MSM_DefaultLit;
	FMaterialShadingModelField ShadingModels = FMaterialShadingModelField(MSM_DefaultLit);
	FMaterialResource* Resource = nullptr;
};
