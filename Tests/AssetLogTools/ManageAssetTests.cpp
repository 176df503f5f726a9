// manage_asset: scope checks, finding the asset, duplicate, rename and move, delete guarded by referencers, save.
#include "AssetLogToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "CoreUObject.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/PackageName.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"
#include "UObject/Package.h"

using namespace AssetLogToolsTest;

namespace
{
	// Fixture for the manage_asset tests. A test puts its assets in place with SavedBlueprint,
	// sends a JSON body through Manage, and then checks the answer together with what it left in
	// memory, in the asset registry or on disk.
	class FManageAssetTest : public FToolTest
	{
	protected:
		// The object system starts before the base SetUp. ProjectDir is used only after that SetUp
		// has run, and the registry rescan comes last, when the Content folder already exists for
		// it to look at.
		void SetUp() override
		{
			UE::StandIn::InitializeObjectSystem();
			FToolTest::SetUp();
			IFileManager::Get().MakeDirectory(*(ProjectDir + TEXT("Content")), true);
			UE::StandIn::RescanAssetRegistry();
		}
		void TearDown() override
		{
			// The objects are reset after the base has finished, so a Blueprint made in one test
			// cannot be found by a FindObject check in the next.
			FToolTest::TearDown();
			UE::StandIn::ResetObjectsForTest();
		}

		// Expects a package name such as /Game/Core/BP_Base, not the object path
		// /Game/Core/BP_Base.BP_Base.
		static FString FileOf(const FString& PackageName) { return FPackageName::LongPackageNameToFilename(PackageName, TEXT(".uasset")); }

		// Leaves the Blueprint in memory, known to the registry and written to its .uasset file.
		// The object takes the package's short name, so /Game/Props/BP_Door holds
		// /Game/Props/BP_Door.BP_Door, the object path that the lookups below use.
		UBlueprint* SavedBlueprint(const FString& PackageName, UClass* Parent)
		{
			UPackage* Package = CreatePackage(*PackageName);
			UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(Parent, Package, FName(*FPackageName::GetShortName(PackageName)), BPTYPE_Normal,
				UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
			IAssetRegistry::GetChecked().AssetCreated(Blueprint);
			// EXPECT and not ASSERT, because a fatal gtest assertion can only stand in a function
			// that returns void.
			EXPECT_TRUE(UPackage::SavePackage(Package, Blueprint, *FileOf(PackageName), FSavePackageArgs()));
			return Blueprint;
		}
		// FindObject sees only what is already in memory, so this depends on the object system
		// having been started in SetUp.
		UClass* Actor() const { return FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")); }
		FToolAnswer Manage(const FString& Body) { return Call(&FOrvaneAIModule::HandleManageAsset, Body); }
	};
}

TEST_F(FManageAssetTest, ScopeAndLookup)
{
	SavedBlueprint(TEXT("/Game/Props/BP_Door"), Actor());
	// The answer has to be the scope error and not ASSET_NOT_FOUND, so the path is judged by its
	// root before any lookup matters.
	FToolAnswer Answer = Manage(TEXT("{\"action\":\"delete\",\"asset_path\":\"/Engine/BasicShapes/Cube\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("OUT_OF_SCOPE"));
	EXPECT_EQ(Answer.Message, TEXT("Only /Game/ assets can be managed (got '/Engine/BasicShapes/Cube')"));
	// new_path is checked even for a delete, which needs no target. "/Game" without anything below
	// it counts as outside, just like an engine path.
	for (const TCHAR* NewPath : { TEXT("/Engine/X"), TEXT("/Game") })
	{
		Answer = Manage(FString::Printf(TEXT("{\"action\":\"delete\",\"asset_path\":\"/Game/Props/BP_Door\",\"new_path\":\"%s\"}"), NewPath));
		EXPECT_EQ(Answer.Message, FString::Printf(TEXT("new_path must stay inside /Game/ (got '%s')"), NewPath));
	}
	// ".." segments would move the package (and its saved file) outside the project's content.
	EXPECT_EQ(Manage(TEXT("{\"action\":\"move\",\"asset_path\":\"/Game/Props/BP_Door\",\"new_path\":\"/Game/../../Out\"}")).ErrorCode, TEXT("OUT_OF_SCOPE"));
	// The separators and dots make this an invalid name, so the error is about the name and not
	// about the scope.
	EXPECT_EQ(Manage(TEXT("{\"action\":\"rename\",\"asset_path\":\"/Game/Props/BP_Door\",\"new_name\":\"../../../BP_Out\"}")).ErrorCode, TEXT("INVALID_ASSET_NAME"));
	// This path does begin with /Game/, so a plain prefix check would accept it. Once the ".." is
	// resolved it means /Props/BP_Door, which is outside.
	EXPECT_EQ(Manage(TEXT("{\"action\":\"save\",\"asset_path\":\"/Game/../Props/BP_Door\"}")).ErrorCode, TEXT("OUT_OF_SCOPE"));
	// The requests above included deletes, a move and a rename of this Blueprint. Finding it under
	// its old path shows that each refusal came before any change.
	EXPECT_NE(FindObject<UBlueprint>(nullptr, TEXT("/Game/Props/BP_Door.BP_Door")), nullptr);
	Answer = Manage(TEXT("{\"action\":\"save\",\"asset_path\":\"/Game/Props/BP_Gone\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("ASSET_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Asset not found: '/Game/Props/BP_Gone'"));
	// An unknown action is not answered with an error: the call succeeds with an empty data
	// object.
	Answer = Manage(TEXT("{\"action\":\"spin\",\"asset_path\":\"/Game/Props/BP_Door\"}"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Answer.Data->Values.Num(), 0);
}

TEST_F(FManageAssetTest, DuplicateRenameAndMove)
{
	SavedBlueprint(TEXT("/Game/Props/BP_Door"), Actor());
	FToolAnswer Answer = Manage(TEXT("{\"action\":\"duplicate\",\"asset_path\":\"/Game/Props/BP_Door\",\"new_name\":\"BP_Door2\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// A duplicate reports the full object path, with ".BP_Door2" at the end, while rename and move
	// below report only the package path.
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("result_path")), TEXT("/Game/Props/BP_Door2.BP_Door2"));
	EXPECT_NE(FindObject<UBlueprint>(nullptr, TEXT("/Game/Props/BP_Door2.BP_Door2")), nullptr);
	// The same request again must fail, since the first duplicate now occupies
	// /Game/Props/BP_Door2.
	EXPECT_EQ(Manage(TEXT("{\"action\":\"duplicate\",\"asset_path\":\"/Game/Props/BP_Door\",\"new_name\":\"BP_Door2\"}")).ErrorCode, TEXT("DUPLICATE_FAILED"));

	// The action is matched without regard to case and echoed as it was sent. The asset may be
	// named by its object path here, or by its package path as in the duplicate above.
	Answer = Manage(TEXT("{\"action\":\"Rename\",\"asset_path\":\"/Game/Props/BP_Door.BP_Door\",\"new_name\":\"BP_Gate\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("action")), TEXT("Rename"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("result_path")), TEXT("/Game/Props/BP_Gate"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("message")), TEXT("Renamed '/Game/Props/BP_Door.BP_Door' to '/Game/Props/BP_Gate'"));
	EXPECT_NE(FindObject<UBlueprint>(nullptr, TEXT("/Game/Props/BP_Gate.BP_Gate")), nullptr);

	// With only new_path given the asset keeps its name, and the trailing slash does not lead to a
	// doubled one: /Game/Archive/ plus BP_Gate gives /Game/Archive/BP_Gate.
	Answer = Manage(TEXT("{\"action\":\"move\",\"asset_path\":\"/Game/Props/BP_Gate.BP_Gate\",\"new_path\":\"/Game/Archive/\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("result_path")), TEXT("/Game/Archive/BP_Gate"));
	EXPECT_NE(FindObject<UBlueprint>(nullptr, TEXT("/Game/Archive/BP_Gate.BP_Gate")), nullptr);

	// Name and folder together give the target /Game/Props/BP_Door2, which is still taken by the
	// duplicate made at the start. The failure therefore depends on that earlier step.
	Answer = Manage(TEXT("{\"action\":\"rename\",\"asset_path\":\"/Game/Archive/BP_Gate.BP_Gate\",\"new_name\":\"BP_Door2\",\"new_path\":\"/Game/Props\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("RENAME_FAILED"));
	EXPECT_EQ(Answer.Message, TEXT("Failed to rename asset"));
}

TEST_F(FManageAssetTest, DeleteIsRefusedWhileReferencedAndSaveWritesTheFile)
{
	UBlueprint* Base = SavedBlueprint(TEXT("/Game/Core/BP_Base"), Actor());
	// Using the base's generated class as parent is what makes the child's package reference the
	// base's package.
	SavedBlueprint(TEXT("/Game/Core/BP_Child"), Base->GeneratedClass);
	FToolAnswer Answer = Manage(TEXT("{\"action\":\"delete\",\"asset_path\":\"/Game/Core/BP_Base.BP_Base\"}"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("HAS_REFERENCERS"));
	EXPECT_EQ(Answer.Message, TEXT("Cannot delete '/Game/Core/BP_Base.BP_Base': 1 asset(s) reference it. Referencers: /Game/Core/BP_Child"));
	EXPECT_TRUE(IFileManager::Get().FileExists(*FileOf(TEXT("/Game/Core/BP_Base"))));

	// The child has no referencers, so it can go. Its removal also has to reach the registry,
	// where the lookup by object path must then return invalid data.
	Answer = Manage(TEXT("{\"action\":\"delete\",\"asset_path\":\"/Game/Core/BP_Child\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("deleted_count")), 1);
	EXPECT_FALSE(IAssetRegistry::GetChecked().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Core/BP_Child.BP_Child"))).IsValid());

	Base->MarkPackageDirty();
	// SavedBlueprint already wrote this file. Without deleting it first, the existence check at
	// the end would pass even if the save action wrote nothing.
	IFileManager::Get().Delete(*FileOf(TEXT("/Game/Core/BP_Base")));
	Answer = Manage(TEXT("{\"action\":\"save\",\"asset_path\":\"/Game/Core/BP_Base.BP_Base\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("file_path")), FileOf(TEXT("/Game/Core/BP_Base")));
	EXPECT_TRUE(IFileManager::Get().FileExists(*FileOf(TEXT("/Game/Core/BP_Base"))));
}

TEST_F(FManageAssetTest, TargetsAreWholeAssetsWithValidNamesAndFolders)
{
	// The widget blueprint contains a WidgetTree object, which gives the first three cases a path
	// to a part of an asset instead of a whole one.
	ASSERT_TRUE(Call(&FOrvaneAIModule::HandleCreateAsset, TEXT("{\"asset_type\":\"WidgetBlueprint\",\"name\":\"WBP_Menu\",\"path\":\"/Game/UI\"}")).bSuccess);
	// Field is how the message must begin. It tells apart the two arguments that share
	// INVALID_ASSET_PATH. Format errors put the argument in quotes, while the scope error starts
	// with a bare new_path. A missing new_name is reported in the same way as a malformed one.
	const struct { const TCHAR* Body; const TCHAR* Code; const TCHAR* Field; } Cases[] = {
		{ TEXT(R"({"action":"duplicate","asset_path":"/Game/UI/WBP_Menu.WBP_Menu:WidgetTree","new_name":"WBP_Copy"})"), TEXT("INVALID_ASSET_PATH"), TEXT("'asset_path'") },
		{ TEXT(R"({"action":"save","asset_path":"/Game/UI/WBP_Menu.WBP_Menu:WidgetTree"})"), TEXT("INVALID_ASSET_PATH"), TEXT("'asset_path'") },
		{ TEXT(R"({"action":"save","asset_path":"/Game/UI/WBP_Menu.WBP_Menu.WidgetTree"})"), TEXT("INVALID_ASSET_PATH"), TEXT("'asset_path'") },
		{ TEXT(R"({"action":"rename","asset_path":"/Game/UI/WBP_Menu","new_name":"Sub/S_Moved"})"), TEXT("INVALID_ASSET_NAME"), TEXT("'new_name'") },
		{ TEXT(R"({"action":"duplicate","asset_path":"/Game/UI/WBP_Menu","new_name":"A.B"})"), TEXT("INVALID_ASSET_NAME"), TEXT("'new_name'") },
		{ TEXT(R"({"action":"duplicate","asset_path":"/Game/UI/WBP_Menu"})"), TEXT("INVALID_ASSET_NAME"), TEXT("'new_name'") },
		{ TEXT(R"({"action":"move","asset_path":"/Game/UI/WBP_Menu","new_path":"/Game/Bad Dir"})"), TEXT("INVALID_ASSET_PATH"), TEXT("'new_path'") },
		{ TEXT(R"({"action":"move","asset_path":"/Game/UI/WBP_Menu","new_path":"/Game/Archive/../../Out"})"), TEXT("OUT_OF_SCOPE"), TEXT("new_path") },
	};
	for (const auto& Case : Cases)
	{
		const FToolAnswer Answer = Manage(Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_TRUE(Answer.Message.StartsWith(Case.Field)) << Utf8(Answer.Message);
	}
	// Nothing was copied, moved or renamed, and no part of the asset became an asset of its own.
	EXPECT_NE(FindObject<UObject>(nullptr, TEXT("/Game/UI/WBP_Menu.WBP_Menu")), nullptr);
	// WBP_Copy is the name that the first case asked for when it tried to duplicate only the
	// widget tree.
	EXPECT_EQ(FindObject<UObject>(nullptr, TEXT("/Game/UI/WBP_Copy.WBP_Copy")), nullptr);
	// The asset has existed only in memory so far, so a file here would mean that one of the
	// refused save requests had gone through.
	EXPECT_FALSE(IFileManager::Get().FileExists(*FileOf(TEXT("/Game/UI/WBP_Menu"))));

	// Empty and "." segments are dropped, not refused: /Game//Archive/./ becomes /Game/Archive.
	// Only ".." is treated as leaving the scope.
	const FToolAnswer Moved = Manage(TEXT(R"({"action":"move","asset_path":"/Game/UI/WBP_Menu","new_path":"/Game//Archive/./"})"));
	ASSERT_TRUE(Moved.bSuccess) << Utf8(Moved.Raw);
	EXPECT_EQ(Moved.Data->GetStringField(TEXT("result_path")), TEXT("/Game/Archive/WBP_Menu"));
	EXPECT_NE(FindObject<UObject>(nullptr, TEXT("/Game/Archive/WBP_Menu.WBP_Menu")), nullptr);
}

TEST_F(FManageAssetTest, RenameSavesTheReferencersItUpdatedAndItsRedirectorGoesWithTheAsset)
{
	UBlueprint* Base = SavedBlueprint(TEXT("/Game/Core/BP_Base"), Actor());
	SavedBlueprint(TEXT("/Game/Core/BP_Child"), Base->GeneratedClass);
	// From here on the test works from package names and files, and the Base pointer is no longer
	// used.
	UE::StandIn::ResetObjectsForTest();

	FToolAnswer Answer = Manage(TEXT(R"({"action":"move","asset_path":"/Game/Core/BP_Base","new_path":"/Game/Lib"})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	TArray<FString> Updated;
	// If the field is absent, Updated stays empty and the comparison below fails with a readable
	// difference.
	Answer.Data->TryGetStringArrayField(TEXT("updated"), Updated);
	EXPECT_EQ(Updated, TArray<FString>{ TEXT("/Game/Core/BP_Child") });
	FString ChildFile;
	FFileHelper::LoadFileToString(ChildFile, *FileOf(TEXT("/Game/Core/BP_Child")));
	// The child's parent is the generated class, whose name carries the _C suffix, so that is the
	// path which must have changed in the file on disk.
	EXPECT_TRUE(ChildFile.Contains(TEXT("/Game/Lib/BP_Base.BP_Base_C"))) << "saved naming the new path";
	// A package that had been repointed only in memory would still be dirty.
	EXPECT_FALSE(FindPackage(nullptr, TEXT("/Game/Core/BP_Child"))->IsDirty());

	// The old path: a redirector, which searches leave out and reference walks pass through.
	const FAssetData Redirector = IAssetRegistry::GetChecked().GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Core/BP_Base.BP_Base")), true);
	EXPECT_EQ(Redirector.AssetClassPath.ToString(), TEXT("/Script/CoreUObject.ObjectRedirector"));
	// The redirector left at the old path is also named BP_Base, so a total of 1 shows that it was
	// not counted.
	Answer = Call(&FOrvaneAIModule::HandleSearchAssets, TEXT(R"({"query":"BP_Base"})"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total")), 1);
	EXPECT_TRUE(Utf8(Answer.Raw).find("/Game/Lib/BP_Base.BP_Base") != std::string::npos) << Utf8(Answer.Raw);

	// A file that still names the old path (as another copy of the project would) keeps the asset through it.
	FFileHelper::SaveStringToFile(ChildFile.Replace(TEXT("/Game/Lib/BP_Base"), TEXT("/Game/Core/BP_Base")), *FileOf(TEXT("/Game/Core/BP_Old")));
	// The file was written directly to disk, so the registry learns of it only through this scan.
	// The second argument forces the file to be read.
	IAssetRegistry::GetChecked().ScanFilesSynchronous({ FileOf(TEXT("/Game/Core/BP_Old")) }, true);
	Answer = Call(&FOrvaneAIModule::HandleGetReferences, TEXT(R"({"asset_path":"/Game/Lib/BP_Base","direction":"referencers"})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Utf8(Answer.Raw).find("/Game/Core/BP_Old") != std::string::npos) << Utf8(Answer.Raw);
	Answer = Manage(TEXT(R"({"action":"delete","asset_path":"/Game/Lib/BP_Base"})"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("HAS_REFERENCERS"));
	// BP_Child references the new path directly and BP_Old reaches it through the redirector,
	// which makes 2. The redirector itself is not counted, and the separate checks leave the order
	// of the names open.
	EXPECT_TRUE(Answer.Message.Contains(TEXT("2 asset(s) reference it")) && Answer.Message.Contains(TEXT("/Game/Core/BP_Child")) && Answer.Message.Contains(TEXT("/Game/Core/BP_Old")))
		<< Utf8(Answer.Message);

	// Both referencers have to go first, otherwise the delete below would be refused again with
	// HAS_REFERENCERS.
	for (const TCHAR* Child : { TEXT("/Game/Core/BP_Child"), TEXT("/Game/Core/BP_Old") })
	{
		ASSERT_TRUE(Manage(FString::Printf(TEXT(R"({"action":"delete","asset_path":"%s"})"), Child)).bSuccess);
	}
	// The request names the old path, yet the asset that has to disappear is the one in /Game/Lib,
	// along with the redirector's own file.
	Answer = Manage(TEXT(R"({"action":"delete","asset_path":"/Game/Core/BP_Base"})"));
	ASSERT_TRUE(Answer.bSuccess) << "the old path names the asset, and only its own redirector refers to it: " << Utf8(Answer.Raw);
	EXPECT_FALSE(IFileManager::Get().FileExists(*FileOf(TEXT("/Game/Lib/BP_Base"))));
	EXPECT_FALSE(IFileManager::Get().FileExists(*FileOf(TEXT("/Game/Core/BP_Base")))) << "its redirector went with it";
}
