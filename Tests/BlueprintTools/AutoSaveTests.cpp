// Auto-save after a write: dirty packages are saved, clean, temporary and switched-off ones are not, and a failed
// save is only logged.
#include "BlueprintToolsTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "OrvaneAIUtils.h"
#include "StandIn/Environment.h"
#include "StandIn/LogCapture.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Package.h"

#include <cstdlib>

using namespace BlueprintToolsTest;

namespace
{
	class FAutoSaveTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			UE::StandIn::SetProjectFile(FPaths::Combine(Project.Path(), TEXT("Demo.uproject")));
		}

		void TearDown() override
		{
			FBlueprintToolsTest::TearDown();
			UE::StandIn::SetProjectFile(FString());
		}

		static FString FileOf(const UObject* Asset)
		{
			return FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
		}

		UE::StandIn::Test::FTempDir Project;
	};
}

TEST_F(FAutoSaveTest, DirtyPackagesAreSavedOnceAndCleanOnesNotAgain)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	AutoSaveBlueprint(nullptr);
	Blueprint->GetOutermost()->SetDirtyFlag(true);
	AutoSaveBlueprint(Blueprint);
	ASSERT_TRUE(FPaths::FileExists(FileOf(Blueprint)));
	EXPECT_FALSE(Blueprint->GetOutermost()->IsDirty());

	IFileManager::Get().Delete(*FileOf(Blueprint));
	AutoSaveBlueprint(Blueprint);
	EXPECT_FALSE(FPaths::FileExists(FileOf(Blueprint))) << "a clean package is not saved again";

	// The switch was read at the first call: setting it now changes nothing for this function.
	UE::StandIn::FScopedEnvironmentOverlay Environment;
	Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), TEXT("1"));
	Blueprint->GetOutermost()->SetDirtyFlag(true);
	AutoSaveBlueprint(Blueprint);
	EXPECT_TRUE(FPaths::FileExists(FileOf(Blueprint)));
}

TEST_F(FAutoSaveTest, TemporaryPackagesAreNeverWritten)
{
	UPackage* Package = CreatePackage(TEXT("/Temp/Scratch/BP_Temp"));
	UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindClass(TEXT("/Script/Engine.Actor")), Package, TEXT("BP_Temp"), BPTYPE_Normal,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	ASSERT_NE(Blueprint, nullptr);
	Package->SetDirtyFlag(true);
	UE::StandIn::FLogCapture Log;
	AutoSaveAsset(Blueprint);
	EXPECT_TRUE(Package->IsDirty());
	EXPECT_FALSE(Log.ContainsText(TEXT("AutoSave")));
}

TEST_F(FAutoSaveTest, AFailedSaveIsLoggedAndTheAssetStaysDirty)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Locked"));
	// A folder where the package file belongs makes the save fail even for a privileged user.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FileOf(Blueprint), /*Tree=*/true));
	Blueprint->GetOutermost()->SetDirtyFlag(true);
	UE::StandIn::FLogCapture Log;
	AutoSaveAsset(Blueprint);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, TEXT("AutoSave: failed to save /Game/Tests/BP_Locked (read-only or locked by source control?)")));
	EXPECT_TRUE(Blueprint->GetOutermost()->IsDirty());
}

// The switch is read once per process, so each setting runs in a fresh copy of this test program.
TEST_F(FAutoSaveTest, EvalAllowSwitchesSavingOff)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (const TCHAR* Value : { TEXT("1"), TEXT("TRUE"), TEXT("true") })
	{
		EXPECT_EXIT(
			{
				UE::StandIn::FScopedEnvironmentOverlay Environment;
				Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), Value);
				UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Eval"));
				Blueprint->GetOutermost()->SetDirtyFlag(true);
				AutoSaveBlueprint(Blueprint);
				std::exit(FPaths::FileExists(FileOf(Blueprint)) ? 1 : 0);
			},
			::testing::ExitedWithCode(0), "") << Utf8(Value);
	}
	for (const TCHAR* Value : { TEXT(" 1"), TEXT("0"), TEXT("yes"), TEXT("") })
	{
		EXPECT_EXIT(
			{
				UE::StandIn::FScopedEnvironmentOverlay Environment;
				Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), Value);
				UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Eval"));
				Blueprint->GetOutermost()->SetDirtyFlag(true);
				AutoSaveAsset(Blueprint);
				std::exit(FPaths::FileExists(FileOf(Blueprint)) ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "") << Utf8(Value);
	}
}
