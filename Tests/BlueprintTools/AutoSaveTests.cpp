// Auto-save after a write: dirty packages are saved, clean, temporary and switched-off ones are not, and a failed
// save is logged and reported as a warning of the tool's answer.
#include "BlueprintToolsTestSupport.h"

#include "Animation/AnimBlueprint.h"
#include "Animation/AnimMontage.h"
#include "Animation/Skeleton.h"
#include "Factories/AnimBlueprintFactory.h"
#include "HAL/FileManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Misc/FileHelper.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Common/OrvaneAIUtils.h"
#include "StandIn/Environment.h"
#include "StandIn/LogCapture.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Package.h"

#include <cstdlib>
#include <filesystem>

using namespace BlueprintToolsTest;

namespace
{
	// Fixture that adds a project folder of its own to the base one, so a test can look for saved
	// package files there and block them. The death tests also use it to leave a child process
	// with a verdict.
	class FAutoSaveTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			// The base SetUp has just pointed the project at its scratch folder. This call must
			// come second, or packages would be saved under that folder instead of Project.
			UE::StandIn::SetProjectFile(FPaths::Combine(Project.Path(), TEXT("Demo.uproject")));
		}

		void TearDown() override
		{
			FBlueprintToolsTest::TearDown();
			// Project deletes its folder in its destructor, which runs after TearDown, so the
			// global project path is emptied before the folder it named disappears.
			UE::StandIn::SetProjectFile(FString());
		}

		static FString FileOf(const UObject* Asset)
		{
			// Starts from the outermost package, not the asset's own name, because the file on
			// disk belongs to the package. Nothing is created here: the result is just the path,
			// whether or not a file exists there.
			return FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
		}

		UE::StandIn::Test::FTempDir Project;

		/** A death-test child leaves by exit, past this fixture's destructor: its folders are removed first. */
		[[noreturn]] void ExitChild(bool bPassed)
		{
			// The error_code overload of remove_all does not throw for file system errors, so a
			// folder that cannot be removed leaves the verdict of the child unchanged.
			std::error_code Ignored;
			std::filesystem::remove_all(Project.PathUtf8(), Ignored);
			// The pointer is empty before SetUp has run and after TearDown, hence the test before
			// using it.
			if (ScratchProject) { std::filesystem::remove_all(ScratchProject->PathUtf8(), Ignored); }
			// The parent accepts exit code 0 alone, so a false condition in the child becomes code
			// 1 and fails the EXPECT_EXIT.
			std::exit(bPassed ? 0 : 1);
		}
	};
}

TEST_F(FAutoSaveTest, DirtyPackagesAreSavedOnceAndCleanOnesNotAgain)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	// A null Blueprint must be accepted without a crash; no result is checked for it.
	AutoSaveBlueprint(nullptr);
	Blueprint->GetOutermost()->SetDirtyFlag(true);
	AutoSaveBlueprint(Blueprint);
	ASSERT_TRUE(FPaths::FileExists(FileOf(Blueprint)));
	// A successful save clears the dirty flag, and this is what makes the next AutoSaveBlueprint
	// call skip the package.
	EXPECT_FALSE(Blueprint->GetOutermost()->IsDirty());

	// With the file gone, a second save would show up as a new file. Leaving it in place would
	// hide whether the package had been written again.
	IFileManager::Get().Delete(*FileOf(Blueprint));
	AutoSaveBlueprint(Blueprint);
	EXPECT_FALSE(FPaths::FileExists(FileOf(Blueprint))) << "a clean package is not saved again";

	// The switch was read at the first call: setting it now changes nothing for this function.
	UE::StandIn::FScopedEnvironmentOverlay Environment;
	Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), TEXT("1"));
	Blueprint->GetOutermost()->SetDirtyFlag(true);
	AutoSaveBlueprint(Blueprint);
	// In a fresh process the value 1 switches saving off, as EvalAllowSwitchesSavingOff shows. A
	// file here therefore proves that the earlier reading still applies.
	EXPECT_TRUE(FPaths::FileExists(FileOf(Blueprint)));
}

TEST_F(FAutoSaveTest, TemporaryPackagesAreNeverWritten)
{
	UPackage* Package = CreatePackage(TEXT("/Temp/Scratch/BP_Temp"));
	UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindClass(TEXT("/Script/Engine.Actor")), Package, TEXT("BP_Temp"), BPTYPE_Normal,
		UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
	ASSERT_NE(Blueprint, nullptr);
	// Marked dirty so that the package's place under /Temp, and not a clean state, is the reason
	// it is skipped.
	Package->SetDirtyFlag(true);
	UE::StandIn::FLogCapture Log;
	AutoSaveAsset(Blueprint);
	// The flag survives because no save took place. The log check below adds that the skip is
	// silent: a temporary package is not reported as a failed save.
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
	// The message names the package, /Game/Tests/BP_Locked, and not the full object path with the
	// asset name after a dot.
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, TEXT("AutoSave: failed to save /Game/Tests/BP_Locked (read-only or locked by source control?)")));
	// Keeping the flag means the unsaved change is still known, so a later save can pick the
	// package up.
	EXPECT_TRUE(Blueprint->GetOutermost()->IsDirty());
	// Taking the list also empties it: the first call returns one package name and the second
	// returns none. A plain getter would make the second check fail and would repeat the warning
	// in later answers.
	EXPECT_EQ(OrvaneAIUtils::TakeFailedAutoSaves(), TArray<FString>({ TEXT("/Game/Tests/BP_Locked") })) << "kept for the answer";
	EXPECT_EQ(OrvaneAIUtils::TakeFailedAutoSaves().Num(), 0) << "and reported once";
}

// The switch is read once per process, so each setting runs in a fresh copy of this test program.
TEST_F(FAutoSaveTest, EvalAllowSwitchesSavingOff)
{
	// The threadsafe style starts the test program again for a death test instead of continuing
	// from a fork. The child therefore has not read the switch yet and sees the value set inside
	// the statement.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// Values that switch saving off: 1, and the word true in upper or lower case. The child exits
	// with 0 when no file was written.
	for (const TCHAR* Value : { TEXT("1"), TEXT("TRUE"), TEXT("true") })
	{
		EXPECT_EXIT(
			{
				UE::StandIn::FScopedEnvironmentOverlay Environment;
				Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), Value);
				UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Eval"));
				Blueprint->GetOutermost()->SetDirtyFlag(true);
				AutoSaveBlueprint(Blueprint);
				ExitChild(!FPaths::FileExists(FileOf(Blueprint)));
			},
			::testing::ExitedWithCode(0), "") << Utf8(Value);
	}
	// Values that leave saving on. The one with a leading space shows that the text is not trimmed
	// before it is compared, and an empty value counts as not set to true.
	for (const TCHAR* Value : { TEXT(" 1"), TEXT("0"), TEXT("yes"), TEXT("") })
	{
		// The condition is the reverse of the first loop, a file must exist, and the save goes
		// through AutoSaveAsset, so both entry points are tried against the switch.
		EXPECT_EXIT(
			{
				UE::StandIn::FScopedEnvironmentOverlay Environment;
				Environment.Set(TEXT("ORVANEAI_EVAL_ALLOW"), Value);
				UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Eval"));
				Blueprint->GetOutermost()->SetDirtyFlag(true);
				AutoSaveAsset(Blueprint);
				ExitChild(FPaths::FileExists(FileOf(Blueprint)));
			},
			::testing::ExitedWithCode(0), "") << Utf8(Value);
	}
}

namespace
{
	/** The "warnings" entries of an answer's envelope (not of its data). */
	TArray<TSharedPtr<FJsonValue>> EnvelopeWarnings(const FToolAnswer& Answer)
	{
		TSharedPtr<FJsonObject> Envelope;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Answer.Raw), Envelope);
		const TArray<TSharedPtr<FJsonValue>>* Warnings = nullptr;
		// Text that does not parse and an envelope without a warnings field both give an empty
		// array, so callers can compare counts without a null check.
		if (!Envelope.IsValid() || !Envelope->TryGetArrayField(TEXT("warnings"), Warnings)) { return {}; }
		// Warnings points into Envelope, which may be destroyed on return. The array is copied
		// out, and its shared pointers keep the entries alive.
		return *Warnings;
	}
}

// Every tool that auto-saves keeps its success when the save fails, and its answer names the package that is not on disk.
TEST_F(FAutoSaveTest, AFailedAutoSaveIsAWarningOfEveryWritingTool)
{
	UBlueprint* Actor = MakeActorBlueprint(TEXT("BP_Locked"));
	USkeleton* Skeleton = NewObject<USkeleton>(CreatePackage(TEXT("/Game/Tests/SK_Locked")), USkeleton::StaticClass(), TEXT("SK_Locked"), RF_Public | RF_Standalone);
	UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
	// The factory reads the target skeleton while creating the asset, so it has to be set before
	// FactoryCreateNew.
	Factory->TargetSkeleton = Skeleton;
	UObject* AnimBlueprint = Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), CreatePackage(TEXT("/Game/Tests/ABP_Locked")), TEXT("ABP_Locked"),
		RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr);
	UAnimMontage* Montage = NewObject<UAnimMontage>(CreatePackage(TEXT("/Game/Tests/AM_Locked")), UAnimMontage::StaticClass(), TEXT("AM_Locked"), RF_Public | RF_Standalone | RF_Transactional);
	ASSERT_NE(AnimBlueprint, nullptr);
	Montage->SetSkeleton(Skeleton);
	// A folder where a package file belongs makes its save fail even for a privileged user.
	for (const TCHAR* Package : { TEXT("/Game/Tests/BP_Locked"), TEXT("/Game/Tests/ABP_Locked"), TEXT("/Game/Tests/AM_Locked"), TEXT("/Game/Tests/BS_Created") })
	{
		// BS_Created does not exist as an asset yet. Its file path follows from the package name
		// alone, so it can be blocked before create_asset runs.
		ASSERT_TRUE(IFileManager::Get().MakeDirectory(*FPackageName::LongPackageNameToFilename(Package, FPackageName::GetAssetPackageExtension()), /*Tree=*/true));
	}

	// One request per tool: Tool labels the failure output, Body is sent as raw text, and Package
	// is the name expected in the warning.
	struct FRow { const char* Tool; FOrvaneAIModule::FToolHandler Handler; const TCHAR* Body; const TCHAR* Package; };
	// The rows run in order on shared assets, so the edits of one row are still there for the
	// next. A new row needs its package among the blocked folders above, or its save succeeds and
	// no warning appears.
	const FRow Rows[] = {
		{ "write_blueprint", &FOrvaneAIModule::HandleInjectT3D, TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\",\"t3d\":\"Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\\\"Knot\\\"\\nEnd Object\\n\"}"), TEXT("/Game/Tests/BP_Locked") },
		{ "edit_graph", &FOrvaneAIModule::HandleEditGraph, TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\",\"operations\":[]}"), TEXT("/Game/Tests/BP_Locked") },
		{ "insert_node", &FOrvaneAIModule::HandleInsertNode, TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\",\"node\":\"Print String\"}"), TEXT("/Game/Tests/BP_Locked") },
		{ "layout_graph", &FOrvaneAIModule::HandleLayoutGraph, TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\"}"), TEXT("/Game/Tests/BP_Locked") },
		{ "manage_blueprint", &FOrvaneAIModule::HandleManageBlueprint, TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"Speed\",\"type\":\"int\"}]}"), TEXT("/Game/Tests/BP_Locked") },
		{ "manage_components", &FOrvaneAIModule::HandleManageComponents, TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\",\"operations\":[{\"action\":\"add_component\",\"class\":\"SceneComponent\",\"name\":\"Pivot\"}]}"), TEXT("/Game/Tests/BP_Locked") },
		{ "manage_state_machine", &FOrvaneAIModule::HandleManageStateMachine, TEXT("{\"blueprint\":\"/Game/Tests/ABP_Locked\",\"operations\":[{\"action\":\"add_state_machine\",\"name\":\"Locomotion\"}]}"), TEXT("/Game/Tests/ABP_Locked") },
		{ "manage_animation", &FOrvaneAIModule::HandleManageAnimation, TEXT("{\"asset\":\"/Game/Tests/AM_Locked.AM_Locked\",\"operations\":[{\"action\":\"add_section\",\"name\":\"Intro\"}]}"), TEXT("/Game/Tests/AM_Locked") },
		{ "create_asset", &FOrvaneAIModule::HandleCreateAsset, TEXT("{\"asset_type\":\"BlendSpace\",\"name\":\"BS_Created\",\"path\":\"/Game/Tests\",\"skeleton\":\"/Game/Tests/SK_Locked.SK_Locked\"}"), TEXT("/Game/Tests/BS_Created") },
	};
	for (const FRow& Row : Rows)
	{
		// Flagged again for each row so that a request which changes nothing, such as edit_graph
		// with an empty operations list, still has a dirty package to save.
		Actor->GetOutermost()->SetDirtyFlag(true);
		const FToolAnswer Answer = CallWithText(Row.Handler, Row.Body);
		EXPECT_TRUE(Answer.bSuccess) << Row.Tool << "\n" << Utf8(Answer.Raw);
		const TArray<TSharedPtr<FJsonValue>> Warnings = EnvelopeWarnings(Answer);
		// Exactly one also rules out leftovers: a failure not taken by the previous answer would
		// make the count two. It is an ASSERT because the next line reads the first entry.
		ASSERT_EQ(Warnings.Num(), 1) << Row.Tool << "\n" << Utf8(Answer.Raw);
		const TSharedPtr<FJsonObject> Warning = Warnings[0]->AsObject();
		EXPECT_EQ(Utf8(Warning->GetStringField(TEXT("code"))), "AUTO_SAVE_FAILED") << Row.Tool;
		// The warning carries the package name even where the request used an object path:
		// /Game/Tests/AM_Locked.AM_Locked is reported as /Game/Tests/AM_Locked.
		EXPECT_EQ(Warning->GetStringField(TEXT("package")), Row.Package) << Row.Tool;
		EXPECT_NE(Warning->GetStringField(TEXT("message")).Find(Row.Package), INDEX_NONE) << Row.Tool;
	}

	// The warning belongs to the answer of the request whose save failed, never to a later one.
	const FToolAnswer Reading = CallWithText(&FOrvaneAIModule::HandleManageStateMachine,
		TEXT("{\"blueprint\":\"/Game/Tests/BP_Locked\",\"operations\":[{\"action\":\"get\"}]}"));
	// BP_Locked has failed to save several times by now, yet a request that just reads brings none
	// of those failures back.
	EXPECT_EQ(EnvelopeWarnings(Reading).Num(), 0) << Utf8(Reading.Raw);
}
