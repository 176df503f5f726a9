// Helpers that several material tools share: the request frame (the body, a required text field, a base
// material), the inputs of a material's result node, the record of one expression, enumeration and shading-model
// text, compile errors and the colour and vector readers of the edits. Game thread only; no state.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpResultCallback.h"
#include "SceneTypes.h"
#include "UObject/Class.h"

#include <initializer_list>

struct FHttpServerRequest;
struct FMaterialShadingModelField;
class UMaterial;
class UMaterialExpression;

namespace MaterialToolHelpers
{
	const TCHAR* const MaterialFieldMessage = TEXT("'material' field is required and must be a non-empty string");
	const TCHAR* const MaterialRequiredMessage = TEXT("'material' is required");

	// ------------------------------------------------------------------------------------------------------
	// Root inputs of a material's result node, in the order the describe mode reports them

	struct FMaterialRootProperty
	{
		EMaterialProperty Property;
		const TCHAR* Name;
	};

	const FMaterialRootProperty GMaterialRootProperties[] = {
		{ MP_BaseColor, TEXT("BaseColor") },
		{ MP_Metallic, TEXT("Metallic") },
		{ MP_Specular, TEXT("Specular") },
		{ MP_Roughness, TEXT("Roughness") },
		{ MP_Anisotropy, TEXT("Anisotropy") },
		{ MP_EmissiveColor, TEXT("EmissiveColor") },
		{ MP_Opacity, TEXT("Opacity") },
		{ MP_OpacityMask, TEXT("OpacityMask") },
		{ MP_Normal, TEXT("Normal") },
		{ MP_Tangent, TEXT("Tangent") },
		{ MP_WorldPositionOffset, TEXT("WorldPositionOffset") },
		{ MP_SubsurfaceColor, TEXT("SubsurfaceColor") },
		{ MP_AmbientOcclusion, TEXT("AmbientOcclusion") },
		{ MP_Refraction, TEXT("Refraction") },
		{ MP_PixelDepthOffset, TEXT("PixelDepthOffset") },
		{ MP_Displacement, TEXT("Displacement") },
		{ MP_FrontMaterial, TEXT("FrontMaterial") },
		{ MP_MaterialAttributes, TEXT("MaterialAttributes") },
	};

	template <typename EnumType>
	FString EnumValueName(int64 Value)
	{
		if (const UEnum* Enum = StaticEnum<EnumType>()) { return Enum->GetNameStringByValue(Value); }
		return FString::Printf(TEXT("%lld"), (long long)Value);
	}

	const TCHAR* const InvalidValue = TEXT("INVALID_VALUE");

	// ------------------------------------------------------------------------------------------------------
	// Shared by several tools; defined in OrvaneAIMaterialTools.cpp

	/** An unnamed pin (NAME_None) reads as empty text. */
	FString NameText(FName Name);

	/** The lowest-numbered shading model of the set, or "None". */
	FString ShadingModelText(const FMaterialShadingModelField& Models);

	TSharedPtr<FJsonValue> StringArrayValue(const TArray<FString>& Texts);

	/** The text field, or empty when it is missing or not text. */
	FString OptionalString(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field);

	/** The request's JSON body; answers INVALID_JSON itself and returns null when it is not valid JSON. */
	TSharedPtr<FJsonObject> ParseBodyOrAnswer(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);

	/** A present, non-empty text field; else answers MISSING_FIELD with the message. */
	bool ReadRequiredText(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, const TCHAR* Message, const FHttpResultCallback& OnComplete, FString& OutText);

	/** A base material by the request's text; else answers MATERIAL_NOT_FOUND with the message. */
	UMaterial* FindBaseMaterialOrAnswer(const FString& Text, const TCHAR* MessageFormat, const FHttpResultCallback& OnComplete);

	TArray<FString> CompileErrorsOf(const UMaterial* Material);

	/** The JSON record of one expression: id, class, title, position, parameter or function, inputs and outputs. */
	TSharedPtr<FJsonObject> SerializeMaterialExpression(UMaterialExpression* Expression);

	/** Whether every component read fits a float field. */
	bool AreFloats(std::initializer_list<double> Components);

	/** Three or four components from [a, b, c(, d)] or {"r", "g", "b"(, "a")}; D keeps its value when not given. */
	bool ReadComponents(const TSharedPtr<FJsonValue>& Value, double& A, double& B, double& C, double& D);
}
