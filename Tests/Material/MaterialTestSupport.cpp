/*
 * Implements the fixture and helpers the material tests build on. SetUp starts the object system
 * before the editor engine, and TearDown puts the seams back, destroys the engine and resets the
 * objects last. Between the two, tests make materials in their own packages, fill them with
 * expressions and read sample texts from the shared fixtures folder.
 */
#include "MaterialTestSupport.h"

#include "MaterialEditingLibrary.h"
#include "Misc/FileHelper.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/GraphImportSeams.h"
#include "StandIn/MaterialSeams.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

#include <algorithm>
#include <filesystem>

namespace UE::StandIn::Test
{
	std::string Utf8(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	FString LoadT3DFixture(const FString& RelativePath)
	{
		FString Text;
		const FString Path = FString(UTF8_TO_TCHAR(ORVANE_SHARED_DIR)) / TEXT("fixtures/t3d") / RelativePath;
		// Not fatal: a missing file marks the test as failed, and the caller goes on with empty
		// text.
		EXPECT_TRUE(FFileHelper::LoadFileToString(Text, *Path)) << Utf8(Path);
		return Text;
	}

	std::vector<std::string> T3DFixtureFiles(const char* Folder)
	{
		std::vector<std::string> Files;
		for (const auto& Entry : std::filesystem::directory_iterator(std::filesystem::path(ORVANE_SHARED_DIR) / "fixtures" / "t3d" / Folder))
		{
			if (Entry.path().extension() == ".t3d")
			{
				Files.push_back(std::string(Folder) + "/" + Entry.path().filename().string());
			}
		}
		// Directory iteration has no fixed order; sorting keeps runs and sample numbers
		// repeatable.
		std::sort(Files.begin(), Files.end());
		return Files;
	}

	void FMaterialTest::SetUp()
	{
		InitializeObjectSystem();
		CreateEditorEngine();
	}

	void FMaterialTest::TearDown()
	{
		SetT3DExistingLinkMode(ET3DExistingLinkMode::OneSided);
		ClearMaterialSeams();
		DestroyEditorEngine();
		ResetObjectsForTest();
	}

	UMaterial* FMaterialTest::MakeMaterial(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
		// RF_Transactional lets undo record changes to the material.
		UMaterial* Material = NewObject<UMaterial>(Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		EXPECT_NE(Material, nullptr);
		return Material;
	}

	UClass* FMaterialTest::ExpressionClass(const TCHAR* ShortName) const
	{
		// Null if no such class exists; Add reports that.
		return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/Engine.MaterialExpression")) + ShortName));
	}

	UMaterialExpression* FMaterialTest::Add(UMaterial* Material, const TCHAR* ShortName, int32 X, int32 Y)
	{
		UClass* Class = ExpressionClass(ShortName);
		EXPECT_NE(Class, nullptr) << Utf8(ShortName);
		UMaterialExpression* Expression = UMaterialEditingLibrary::CreateMaterialExpression(Material, Class, X, Y);
		EXPECT_NE(Expression, nullptr) << Utf8(ShortName);
		return Expression;
	}
}
