// The compiled form of a material (FMaterialResource) and the shader platform it is compiled for.
//
// Stand-in compile (no shaders): UMaterial::StandInCompile translates the graph as the engine's translator
// checks it (Engine/Private/Materials/MaterialTranslator.h: types of the values, required inputs, textures) and
// counts what the compiled graph does (samplers, texture samples per shader, instructions per shader); its error
// list holds the translator's errors, then any the seam (StandIn/MaterialSeams.h) adds.
#pragma once

#include "CoreMinimal.h"
#include "SceneTypes.h"

enum EShaderPlatform : uint16
{
	SP_PCD3D_SM5 = 0,
	SP_VULKAN_SM5 = 20,
	SP_NumPlatforms = 64,
};

/** The platform the editor compiles for. */
extern ENGINE_API EShaderPlatform GMaxRHIShaderPlatform;

class UMaterial;

class ENGINE_API FMaterial
{
public:
	virtual ~FMaterial() = default;
	/** The errors of the last compile, in the order the compiler reported them. */
	const TArray<FString>& GetCompileErrors() const { return CompileErrors; }
	void SetCompileErrors(const TArray<FString>& InCompileErrors) { CompileErrors = InCompileErrors; }
	bool IsCompilationFinished() const { return true; }
	EMaterialQualityLevel::Type GetQualityLevel() const { return QualityLevel; }

	// Stand-in statistics of the last compile (read through UMaterialEditingLibrary::GetStatistics).
	int32 StandInNumPixelShaderInstructions = 0;
	int32 StandInNumVertexShaderInstructions = 0;
	int32 StandInNumSamplers = 0;
	int32 StandInNumPixelTextureSamples = 0;
	int32 StandInNumVertexTextureSamples = 0;
	int32 StandInNumVirtualTextureSamples = 0;
	/** Compiles run on this resource. */
	int32 StandInCompileCount = 0;

protected:
	TArray<FString> CompileErrors;
	EMaterialQualityLevel::Type QualityLevel = EMaterialQualityLevel::High;
};

class ENGINE_API FMaterialResource : public FMaterial
{
public:
	explicit FMaterialResource(UMaterial* InMaterial = nullptr) : Material(InMaterial) {}
	UMaterial* GetMaterial() const { return Material; }

private:
	UMaterial* Material = nullptr;
};
