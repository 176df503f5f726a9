/*
 * Prepares and clears the shared state around each Blueprint test, and supplies sample texts and
 * ready-made Actor Blueprints. The base set-up brings up the object system, which the helpers need
 * to find classes and create packages. The editor variant nests its engine inside that: created
 * after the base set-up and destroyed before the base tear-down resets the objects.
 */
#include "BlueprintTestSupport.h"
#include "StandIn/EditorSeams.h"

#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/FileHelper.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/GraphImportSeams.h"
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
		// A failed read marks the test as failed and prints the path, but does not stop it.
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
		// Directory iteration has no specified order, so sorting keeps the list the same between
		// runs and platforms.
		std::sort(Files.begin(), Files.end());
		return Files;
	}

	void FBlueprintTest::SetUp()
	{
		InitializeObjectSystem();
	}

	void FBlueprintTest::TearDown()
	{
		// These settings outlive a single test, so they return to their defaults here.
		SetT3DExistingLinkMode(ET3DExistingLinkMode::OneSided);
		SetT3DOutsideLinkTargetForTest(nullptr);
		ClearForcedCompileResults();
		ResetObjectsForTest();
	}

	void FBlueprintEditorTest::SetUp()
	{
		FBlueprintTest::SetUp();
		CreateEditorEngine();
	}

	void FBlueprintEditorTest::TearDown()
	{
		DestroyEditorEngine();
		FBlueprintTest::TearDown();
	}

	UBlueprint* FBlueprintTest::MakeActorBlueprint(const TCHAR* Name)
	{
		// The package takes the Blueprint's name: BP_Test lives in /Game/Tests/BP_Test.
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindClass(TEXT("/Script/Engine.Actor")), Package, FName(Name), BPTYPE_Normal,
			UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		EXPECT_NE(Blueprint, nullptr);
		return Blueprint;
	}

	UEdGraph* FBlueprintTest::EventGraph(UBlueprint* Blueprint) const
	{
		return FBlueprintEditorUtils::FindEventGraph(Blueprint);
	}

	UClass* FBlueprintTest::FindClass(const TCHAR* Path) const
	{
		return FindObject<UClass>(nullptr, Path);
	}
}
