// Fixtures of the material model tests: the object system, materials in their own packages, expressions.
#pragma once

#include "CoreMinimal.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace UE::StandIn::Test
{
	std::string Utf8(const FString& Text);
	/** The text of a file under shared/fixtures/t3d (e.g. "material/nodeSqrt-098eadea6e.t3d"). */
	FString LoadT3DFixture(const FString& RelativePath);
	/** The sample files of one folder of shared/fixtures/t3d, sorted. */
	std::vector<std::string> T3DFixtureFiles(const char* Folder);

	/** Every material test: object system and editor ready; objects and seams reset after each test. */
	class FMaterialTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		/** A new material in its own package under /Game/Tests. */
		UMaterial* MakeMaterial(const TCHAR* Name = TEXT("M_Test"));
		/** An expression of the catalogue class "MaterialExpression<ShortName>" added to the material at (X, Y). */
		UMaterialExpression* Add(UMaterial* Material, const TCHAR* ShortName, int32 X = 0, int32 Y = 0);
		UClass* ExpressionClass(const TCHAR* ShortName) const;
	};
}
