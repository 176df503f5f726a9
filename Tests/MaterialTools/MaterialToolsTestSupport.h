// Fixtures of the material tool tests: real materials, functions and instances of the stand-in, and the module's
// handlers called the way the HTTP route calls them (a request whose body is the given text).
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "IMaterialEditor.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Module/OrvaneAIModule.h"
#include "ToolCallSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class UTexture2D;

namespace MaterialToolsTest
{
	std::string Utf8(const FString& Text);

	using FToolAnswer = OrvaneAITest::FToolAnswer;


	class FMaterialToolsTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		/** The handler with a request whose body is exactly this text (UTF-8, as the route hands it over). */
		FToolAnswer Call(FOrvaneAIModule::FToolHandler Handler, const FString& BodyText);
		FToolAnswer Call(FOrvaneAIModule::FToolHandler Handler, const char* BodyText) { return Call(Handler, FString(UTF8_TO_TCHAR(BodyText))); }
		static FToolAnswer ParseEnvelope(const FString& Text);

		/** A material in its own package under /Game/Tests, known to the asset registry. */
		UMaterial* MakeMaterial(const TCHAR* Name = TEXT("M_Test"), const TCHAR* Folder = TEXT("/Game/Tests/"));
		/** An expression of "MaterialExpression<ShortName>" added to the material. */
		UMaterialExpression* Add(UMaterial* Material, const TCHAR* ShortName, int32 X = 0, int32 Y = 0);
		UMaterialInstanceConstant* MakeInstance(UMaterialInterface* Parent, const TCHAR* Name = TEXT("MI_Test"));
		UTexture2D* MakeTexture(const TCHAR* Name = TEXT("T_Test"));
		/** Opens the Material Editor on the asset and returns it (its working copy is GetMaterialInterface()). */
		IMaterialEditor* OpenEditor(UObject* Asset);
		UMaterial* WorkingCopy(IMaterialEditor* Editor) const { return Cast<UMaterial>(Editor->GetMaterialInterface()); }

		std::unique_ptr<FOrvaneAIModule> Module;
	};
}
