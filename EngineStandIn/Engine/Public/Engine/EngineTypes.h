// Engine-wide enumerations and small types (materials, collision, animation modes). The C++ values match the
// catalogue's enums of the same name (/Script/Engine), which carry the display names.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

enum EBlendMode : int
{
	BLEND_Opaque,
	BLEND_Masked,
	BLEND_Translucent,
	BLEND_Additive,
	BLEND_Modulate,
	BLEND_AlphaComposite,
	BLEND_AlphaHoldout,
	BLEND_MAX,
};

enum EMaterialShadingModel : int
{
	MSM_Unlit,
	MSM_DefaultLit,
	MSM_Subsurface,
	MSM_PreintegratedSkin,
	MSM_ClearCoat,
	MSM_SubsurfaceProfile,
	MSM_TwoSidedFoliage,
	MSM_Hair,
	MSM_Cloth,
	MSM_Eye,
	MSM_SingleLayerWater,
	MSM_ThinTranslucent,
	MSM_Strata,
	/** Not a shading model: the material's shading model comes from its expressions. */
	MSM_FromMaterialExpression,
	MSM_NUM,
	MSM_MAX,
};

/** The set of shading models a material uses, one bit per EMaterialShadingModel value below MSM_NUM. */
struct ENGINE_API FMaterialShadingModelField
{
	static UScriptStruct* StaticStruct();

	FMaterialShadingModelField() = default;
	FMaterialShadingModelField(EMaterialShadingModel InShadingModel) { AddShadingModel(InShadingModel); }

	void AddShadingModel(EMaterialShadingModel InShadingModel) { if (InShadingModel < MSM_NUM) { ShadingModelField |= (uint16)(1u << InShadingModel); } }
	void RemoveShadingModel(EMaterialShadingModel InShadingModel) { if (InShadingModel < MSM_NUM) { ShadingModelField &= (uint16)~(1u << InShadingModel); } }
	void SetShadingModelField(uint16 InField) { ShadingModelField = InField; }
	uint16 GetShadingModelField() const { return ShadingModelField; }
	bool HasAnyShadingModel() const { return ShadingModelField != 0; }
	bool HasShadingModel(EMaterialShadingModel InShadingModel) const { return InShadingModel < MSM_NUM && (ShadingModelField & (1u << InShadingModel)) != 0; }
	bool IsUnlit() const { return HasShadingModel(MSM_Unlit); }
	int32 CountShadingModels() const { int32 Count = 0; for (uint32 Bits = ShadingModelField; Bits; Bits &= Bits - 1) { ++Count; } return Count; }
	/** The lowest-numbered model, or MSM_NUM when the set is empty. */
	EMaterialShadingModel GetFirstShadingModel() const
	{
		for (int32 Model = 0; Model < MSM_NUM; ++Model)
		{
			if (ShadingModelField & (1u << Model)) { return (EMaterialShadingModel)Model; }
		}
		return MSM_NUM;
	}
	bool operator==(const FMaterialShadingModelField& Other) const { return ShadingModelField == Other.ShadingModelField; }
	bool operator!=(const FMaterialShadingModelField& Other) const { return ShadingModelField != Other.ShadingModelField; }

	/** Public so reflection can reach it (the engine's is private). */
	uint16 ShadingModelField = 0;
};

enum ECollisionChannel : int
{
	ECC_WorldStatic,
	ECC_WorldDynamic,
	ECC_Pawn,
	ECC_Visibility,
	ECC_Camera,
	ECC_PhysicsBody,
	ECC_Vehicle,
	ECC_Destructible,
	ECC_EngineTraceChannel1, ECC_EngineTraceChannel2, ECC_EngineTraceChannel3, ECC_EngineTraceChannel4, ECC_EngineTraceChannel5, ECC_EngineTraceChannel6,
	ECC_GameTraceChannel1, ECC_GameTraceChannel2, ECC_GameTraceChannel3, ECC_GameTraceChannel4, ECC_GameTraceChannel5, ECC_GameTraceChannel6,
	ECC_GameTraceChannel7, ECC_GameTraceChannel8, ECC_GameTraceChannel9, ECC_GameTraceChannel10, ECC_GameTraceChannel11, ECC_GameTraceChannel12,
	ECC_GameTraceChannel13, ECC_GameTraceChannel14, ECC_GameTraceChannel15, ECC_GameTraceChannel16, ECC_GameTraceChannel17, ECC_GameTraceChannel18,
	ECC_OverlapAll_Deprecated,
	ECC_MAX,
};

namespace ECollisionEnabled
{
	enum Type : int
	{
		NoCollision,
		QueryOnly,
		PhysicsOnly,
		QueryAndPhysics,
		ProbeOnly,
		QueryAndProbe,
	};
}

enum ECollisionResponse : int
{
	ECR_Ignore,
	ECR_Overlap,
	ECR_Block,
	ECR_MAX,
};

namespace EAnimationMode
{
	enum Type : int
	{
		AnimationBlueprint,
		AnimationSingleNode,
		AnimationCustomMode,
	};
}

template <> ENGINE_API UEnum* StaticEnum<EBlendMode>();
template <> ENGINE_API UEnum* StaticEnum<ECollisionChannel>();
template <> ENGINE_API UEnum* StaticEnum<ECollisionEnabled::Type>();
template <> ENGINE_API UEnum* StaticEnum<ECollisionResponse>();
template <> ENGINE_API UEnum* StaticEnum<EAnimationMode::Type>();
template <> ENGINE_API UEnum* StaticEnum<EMaterialShadingModel>();
