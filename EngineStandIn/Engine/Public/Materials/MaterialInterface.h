// UMaterialInterface: what a mesh or a post-process volume points at, a base material or an instance of one.
// Also the parameter identity types shared by materials and instances.
#pragma once

#include "CoreMinimal.h"
#include "CoreUObject.h"
#include "Engine/EngineTypes.h"
#include "MaterialDomain.h"
#include "SceneTypes.h"

class UMaterial;
class UTexture;

/** Whose parameter a value belongs to: the material itself (global) or one of its layers or blends. */
enum EMaterialParameterAssociation : int
{
	LayerParameter,
	BlendParameter,
	GlobalParameter,
};

struct ENGINE_API FMaterialParameterInfo
{
	static UScriptStruct* StaticStruct();

	FName Name;
	TEnumAsByte<EMaterialParameterAssociation> Association = GlobalParameter;
	int32 Index = INDEX_NONE;

	FMaterialParameterInfo() = default;
	FMaterialParameterInfo(FName InName, EMaterialParameterAssociation InAssociation = GlobalParameter, int32 InIndex = INDEX_NONE)
		: Name(InName), Association(InAssociation), Index(InIndex) {}
	FMaterialParameterInfo(const TCHAR* InName) : Name(InName) {}
	bool operator==(const FMaterialParameterInfo& Other) const { return Name == Other.Name && Association == Other.Association && Index == Other.Index; }
	bool operator!=(const FMaterialParameterInfo& Other) const { return !(*this == Other); }
	FString ToString() const { return Name.ToString(); }
};

class ENGINE_API UMaterialInterface : public UObject
{
	DECLARE_CLASS(UMaterialInterface, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialInterface() = default;

	/** The base material at the end of the parent chain (itself for a material); null for a parentless instance. */
	virtual UMaterial* GetMaterial() { return nullptr; }
	virtual const UMaterial* GetMaterial() const { return const_cast<UMaterialInterface*>(this)->GetMaterial(); }
	UMaterial* GetBaseMaterial() { return GetMaterial(); }
	virtual EBlendMode GetBlendMode() const;
	virtual FMaterialShadingModelField GetShadingModels() const;
	virtual bool IsTwoSided() const;
	virtual EMaterialDomain GetMaterialDomain() const;

	/** Parameter lookups through the chain: the instance's own values first, then its parents', then the base
	 *  material's default. False when no material of the chain has the parameter. */
	virtual bool GetScalarParameterValue(const FMaterialParameterInfo& ParameterInfo, float& OutValue) const { return false; }
	virtual bool GetVectorParameterValue(const FMaterialParameterInfo& ParameterInfo, FLinearColor& OutValue) const { return false; }
	virtual bool GetTextureParameterValue(const FMaterialParameterInfo& ParameterInfo, UTexture*& OutValue) const { return false; }
	virtual bool GetStaticSwitchParameterValue(const FMaterialParameterInfo& ParameterInfo, bool& OutValue) const { return false; }
};
