// compile_material: recompiles a base material (the open editor's working copy when there is one) and answers its
// compile errors and shader statistics.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"
#include "MaterialEditingLibrary.h"
#include "MaterialShared.h"
#include "Materials/Material.h"
#include "Module/OrvaneAIModule.h"

using namespace MaterialToolHelpers;

// ----------------------------------------------------------------------------------------------------------
// compile_material

bool FOrvaneAIModule::HandleCompileMaterial(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	// The parse and the field read are given OnComplete to answer a bad request with, so this path
	// only returns. Each path returns true, errors included, because the outcome travels through
	// OnComplete and not through the return value.
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	if (!Body.IsValid() || !ReadRequiredText(Body, TEXT("material"), MaterialFieldMessage, OnComplete, MaterialText)) { return true; }

	UMaterialInterface* Found = OrvaneAIUtils::FindMaterialInterface(MaterialText);
	if (!Found)
	{
		SendError(OnComplete, TEXT("MATERIAL_NOT_FOUND"), FString::Printf(TEXT("Material not found: %s"), *MaterialText));
		return true;
	}
	// The lookup accepts any material interface, and the cast then separates instances from base
	// materials, so an instance gets its own error code instead of "not found".
	UMaterial* Material = Cast<UMaterial>(Found);
	if (!Material)
	{
		SendError(OnComplete, TEXT("NOT_A_BASE_MATERIAL"), FString::Printf(TEXT("'%s' is a Material Instance; it has no shaders of its own to compile"), *MaterialText),
			{ TEXT("Instances inherit their parent's shaders \u2014 edit parameters instead") });
		return true;
	}

	IMaterialEditor* Editor = nullptr;
	// Target is what gets compiled and measured; Material stays the asset the caller named, and
	// its path is the one reported. Keep the two apart when adding fields to the answer.
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	UMaterialEditingLibrary::RecompileMaterial(Target);
	// The sync comes after the recompile, and errors and statistics are read from the same Target
	// afterwards, so they describe this compile.
	SyncOpenMaterialEditor(Editor, Target);
	const TArray<FString> Errors = CompileErrorsOf(Target);
	const FMaterialStatistics Statistics = UMaterialEditingLibrary::GetStatistics(Target);

	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("material"), Material->GetPathName());
	// This says only that the error list is empty. With no shader resource and no errors it is
	// true while "status" is "unknown", so a client that needs certainty reads "status".
	Result->SetBoolField(TEXT("success"), Errors.Num() == 0);
	// Without a shader resource nothing was compiled for this platform, so no outcome is known.
	const bool bHasResource = Target->GetMaterialResource(GMaxRHIShaderPlatform) != nullptr;
	// The resource is tested first, or an empty error list without a resource would read as
	// "compiled".
	Result->SetStringField(TEXT("status"), !bHasResource ? TEXT("unknown") : Errors.Num() == 0 ? TEXT("compiled") : TEXT("error"));
	Result->SetNumberField(TEXT("errors"), Errors.Num());
	Result->SetField(TEXT("messages"), StringArrayValue(Errors));
	const TSharedPtr<FJsonObject> Stats = MakeShared<FJsonObject>();
	// Availability is inferred from the counts: 0 pixel instructions and 0 samplers give false,
	// while 0 and 3 give true. The numbers are sent either way.
	Stats->SetBoolField(TEXT("available"), Statistics.NumPixelShaderInstructions > 0 || Statistics.NumSamplers > 0);
	Stats->SetNumberField(TEXT("vertex_shader_instructions"), Statistics.NumVertexShaderInstructions);
	Stats->SetNumberField(TEXT("pixel_shader_instructions"), Statistics.NumPixelShaderInstructions);
	Stats->SetNumberField(TEXT("samplers"), Statistics.NumSamplers);
	Stats->SetNumberField(TEXT("texture_samples_pixel"), Statistics.NumPixelTextureSamples);
	Stats->SetNumberField(TEXT("texture_samples_vertex"), Statistics.NumVertexTextureSamples);
	Stats->SetNumberField(TEXT("virtual_texture_samples"), Statistics.NumVirtualTextureSamples);
	Result->SetObjectField(TEXT("statistics"), Stats);
	// Exactly 16 samplers pass without a word and 17 add the warning. It leaves "success" and
	// "status" as they are.
	if (Statistics.NumSamplers > 16)
	{
		Result->SetStringField(TEXT("warning"), FString::Printf(TEXT("Uses %d samplers (limit is 16) \u2014 share samplers (Shared:Wrap) or pack textures"), Statistics.NumSamplers));
	}
	SendSuccess(OnComplete, Result);
	return true;
}
