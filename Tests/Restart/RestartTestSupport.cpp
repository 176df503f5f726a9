/*
 * Gives the restart tests a session over a temporary copy of the sample project, and plays an
 * editor restart within one process. SetUp copies the sample, sets it as the project, rescans the
 * registry and only then creates the editor engine and the module; TearDown and Restart take these
 * down module first. The tool helpers build a JSON body and hand it through Tool to the current
 * Module, so the same call reaches a new module after a restart.
 */
#include "RestartTestSupport.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"

namespace RestartTest
{
	std::string Utf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text);
		return std::string(Converted.Get(), Converted.Length());
	}

	void FRestartTest::SetUp()
	{
		UE::StandIn::InitializeObjectSystem();
		ProjectDir = FPaths::Combine(Root.Path(), TEXT("DemoProject"));
		const FString Sample = FString(UTF8_TO_TCHAR(ORVANE_SOURCE_DIR)) / TEXT("Samples/DemoProject");
		// ASSERT leaves SetUp at once. The test body is then skipped but TearDown still runs, with
		// Module still null.
		ASSERT_TRUE(FPlatformFileManager::Get().GetPlatformFile().CopyDirectoryTree(*ProjectDir, *Sample, true));
		UE::StandIn::SetProjectFile(ProjectDir / TEXT("DemoProject.uproject"));
		UE::StandIn::RescanAssetRegistry();
		UE::StandIn::CreateEditorEngine();
		Module = std::make_unique<FOrvaneAIModule>();
	}

	void FRestartTest::TearDown()
	{
		Module.reset();
		UE::StandIn::DestroyEditorEngine();
		UE::StandIn::ResetObjectsForTest();
		UE::StandIn::SetProjectFile(FString());
		UE::StandIn::RescanAssetRegistry();
	}

	FToolAnswer FRestartTest::Tool(FOrvaneAIModule::FToolHandler Handler, const FString& Body)
	{
		return OrvaneAITest::CallHandlerWithText(*Module, Handler, Body);
	}

	FString FRestartTest::ReadBack(FOrvaneAIModule::FToolHandler Handler, const FString& Body)
	{
		const FToolAnswer Answer = Tool(Handler, Body);
		// A failed answer is recorded but does not stop the test; without data the result is empty
		// text.
		EXPECT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		FString Text;
		if (Answer.Data.IsValid()) { FJsonSerializer::Serialize(Answer.Data.ToSharedRef(), TJsonWriterFactory<>::Create(&Text)); }
		return Text;
	}

	void FRestartTest::Restart()
	{
		// Unlike TearDown this keeps the project file set, so the rescan finds what the test
		// saved. Unsaved changes are lost, and object pointers taken before the call must not be
		// used after it.
		Module.reset();
		UE::StandIn::DestroyEditorEngine();
		UE::StandIn::ResetObjectsForTest();
		UE::StandIn::RescanAssetRegistry();
		UE::StandIn::CreateEditorEngine();
		Module = std::make_unique<FOrvaneAIModule>();
	}

	FString FRestartTest::FileOf(const FString& PackageName)
	{
		return FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
	}

	TArray<FString> FRestartTest::FilesNamingTransientObjects() const
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *(ProjectDir / TEXT("Content")), TEXT("*.uasset"), true, false);
		TArray<FString> Naming;
		for (const FString& File : Files)
		{
			FString Text;
			if (FFileHelper::LoadFileToString(Text, *File) && Text.Contains(TEXT("/Engine/Transient"))) { Naming.Add(File); }
		}
		return Naming;
	}

	FToolAnswer FRestartTest::ManageAsset(const FString& Fields)
	{
		return Tool(&FOrvaneAIModule::HandleManageAsset, TEXT("{") + Fields + TEXT("}"));
	}

	FToolAnswer FRestartTest::ManageBlueprint(const FString& Blueprint, const FString& OperationsJson)
	{
		// Both values go in unescaped: OperationsJson has to be a complete JSON array, brackets
		// included.
		return Tool(&FOrvaneAIModule::HandleManageBlueprint, FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":%s}"), *Blueprint, *OperationsJson));
	}

	FToolAnswer FRestartTest::ManageComponents(const FString& Blueprint, const FString& OperationsJson)
	{
		return Tool(&FOrvaneAIModule::HandleManageComponents, FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":%s}"), *Blueprint, *OperationsJson));
	}
}
