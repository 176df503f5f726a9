// Asset tools: create, duplicate, rename and move (referencers fixed, redirectors left), delete, unique names; the registry follows.
#include "AssetToolsModule.h"
#include "ObjectTools.h"
#include "UObject/ObjectRedirector.h"
#include "Factories/Factory.h"
#include "UObject/GeneratedCppIncludes.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "StandIn/LogCapture.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

/** A factory that sets a value on what it makes, or makes nothing when told to fail. */
class UToolsTestFactory : public UFactory
{
	// Registers the factory under the same script package that the catalogue below uses for its
	// types.
	DECLARE_CLASS(UToolsTestFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/AssetToolsTests"), NO_API)
public:
	// Marks the factory as one that makes new assets, as opposed to one that imports files.
	UToolsTestFactory() { bCreateNew = true; }
	bool bFail = false;
	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override
	{
		// Gives up before anything is made, so a test can check what CreateAsset does with the
		// package it prepared.
		if (bFail) { return nullptr; }
		UObject* Made = UFactory::FactoryCreateNew(InClass, InParent, InName, Flags, Context, Warn);
		// Written through reflection as text, because the asset class exists as catalogue data and
		// has no C++ member to assign. InClass must have a Count property.
		InClass->FindPropertyByName(FName(TEXT("Count")))->ImportText_InContainer(TEXT("99"), Made, Made, PPF_None);
		return Made;
	}
};
IMPLEMENT_CLASS(UToolsTestFactory)

namespace
{
	// Describes two classes as data. ToolsTestAsset has a plain value to follow through copies,
	// and a hard pointer, a soft pointer and a list of soft pointers, each of which a rename has
	// to correct. ToolsTestAbstract exists to be refused by CreateAsset.
	const TCHAR* const Catalogue = TEXT(R"({ "package": "/Script/AssetToolsTests", "types": [
		{ "kind": "class", "name": "ToolsTestAsset", "super": "Object", "properties": [
			{ "name": "Count", "type": "int32" },
			{ "name": "Hard", "type": "TObjectPtr<UObject>" },
			{ "name": "Soft", "type": "TSoftObjectPtr<UObject>" },
			{ "name": "SoftList", "type": "TArray<TSoftObjectPtr<UObject>>" } ] },
		{ "kind": "class", "name": "ToolsTestAbstract", "super": "Object", "flags": ["CLASS_Abstract"] } ] })");

	// Sets up a temporary project and the catalogue classes, then hands the tests the asset tools
	// and the registry. Set and Get reach properties through their text form. Many tests drop all
	// objects halfway through and go on with what is on disk; Tools, Registry and AssetClass are
	// used after that, so they must not depend on the objects dropped.
	class FAssetToolsTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			UE::StandIn::InitializeObjectSystem();
			// A static, so the catalogue is loaded once for the whole run, while its result is
			// checked again for each test. The classes must therefore survive the reset in
			// TearDown.
			static bool bCatalogue = UE::StandIn::LoadCatalogueText(Catalogue);
			// A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with
			// AssetClass unset because of a bad catalogue.
			ASSERT_TRUE(bCatalogue);
			FFileHelper::SaveStringToFile(TEXT("{}"), *(Temp.Path() / TEXT("Test.uproject")));
			IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
			UE::StandIn::SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
			UE::StandIn::RescanAssetRegistry();
			Tools = &FAssetToolsModule::GetModule().Get();
			Registry = &IAssetRegistry::GetChecked();
			// Looked up after the catalogue is loaded, as the class does not exist before.
			AssetClass = FindObject<UClass>(nullptr, TEXT("/Script/AssetToolsTests.ToolsTestAsset"));
		}
		void TearDown() override
		{
			UE::StandIn::ResetObjectsForTest();
			UE::StandIn::SetProjectFile(FString());
		}

		// Saves to the file that the package name maps to and returns the result, so each caller
		// asserts on it.
		static bool Save(UObject* Asset)
		{
			return UPackage::SavePackage(Asset->GetOutermost(), Asset, *FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), TEXT(".uasset")), FSavePackageArgs());
		}
		// Asks about the package file and not about memory: an asset that was created but not
		// saved gives false.
		static bool FileOf(const TCHAR* PackageName) { return FPackageName::DoesPackageExist(PackageName); }
		// Import returns null when the text cannot be read, which the assertion catches. A failed
		// assertion leaves this helper but not the test that called it.
		void Set(UObject* Object, const TCHAR* Property, const TCHAR* Value) const
		{
			ASSERT_NE(AssetClass->FindPropertyByName(FName(Property))->ImportText_InContainer(Value, Object, Object, PPF_None), nullptr);
		}
		// Gives the property as export text. A hard pointer comes out as class and quoted path, a
		// soft one as the bare path, so the expected strings differ between the two.
		FString Get(UObject* Object, const TCHAR* Property) const
		{
			FString Text;
			AssetClass->FindPropertyByName(FName(Property))->ExportTextItem_InContainer(Text, Object, nullptr, Object, PPF_None);
			return Text;
		}

		UE::StandIn::Test::FTempDir Temp;
		IAssetTools* Tools = nullptr;
		IAssetRegistry* Registry = nullptr;
		UClass* AssetClass = nullptr;
	};
}

TEST_F(FAssetToolsTest, CreateAssetMakesAnUnsavedDirtyAssetOnce)
{
	// The folder is given with a trailing slash here and without one below; both lead to the same
	// package.
	UObject* Asset = Tools->CreateAsset(TEXT("Crate"), TEXT("/Game/Props/"), AssetClass, nullptr);
	ASSERT_NE(Asset, nullptr);
	EXPECT_EQ(Asset->GetPathName(), TEXT("/Game/Props/Crate.Crate"));
	EXPECT_TRUE(Asset->HasAllFlags(RF_Public | RF_Standalone | RF_Transactional));
	EXPECT_TRUE(Asset->GetOutermost()->IsDirty());
	EXPECT_FALSE(FileOf(TEXT("/Game/Props/Crate"))) << "never saved";
	EXPECT_TRUE(Registry->GetAssetByObjectPath(FSoftObjectPath(Asset)).IsValid());
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(Asset), true).IsValid()) << "in memory only";

	// Five creations are refused from here on: taken in memory, taken on disk, a space in the
	// name, an unknown root and an abstract class. Each is expected to log a warning, hence the 5
	// at the end.
	UE::StandIn::FLogCapture Log;
	EXPECT_EQ(Tools->CreateAsset(TEXT("Crate"), TEXT("/Game/Props"), AssetClass, nullptr), nullptr) << "taken in memory";
	ASSERT_TRUE(Save(Asset));
	// With the objects gone, the saved file is all that still holds the name, so the next refusal
	// must come from a look at the disk.
	UE::StandIn::ResetObjectsForTest();
	EXPECT_EQ(Tools->CreateAsset(TEXT("Crate"), TEXT("/Game/Props"), AssetClass, nullptr), nullptr) << "taken on disk";
	EXPECT_EQ(Tools->CreateAsset(TEXT("Bad Name"), TEXT("/Game/Props"), AssetClass, nullptr), nullptr);
	EXPECT_EQ(Tools->CreateAsset(TEXT("Thing"), TEXT("/Nowhere"), AssetClass, nullptr), nullptr);
	EXPECT_EQ(Tools->CreateAsset(TEXT("Abstract"), TEXT("/Game/Props"), FindObject<UClass>(nullptr, TEXT("/Script/AssetToolsTests.ToolsTestAbstract")), nullptr), nullptr);
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Props/Abstract")), nullptr) << "a failed creation leaves no package";
	EXPECT_GE(Log.CountIn(TEXT("LogAssetTools"), ELogVerbosity::Warning), 5);
}

TEST_F(FAssetToolsTest, DuplicateCopiesIntoANewPackage)
{
	UObject* Source = Tools->CreateAsset(TEXT("Source"), TEXT("/Game/Dup"), AssetClass, nullptr);
	Set(Source, TEXT("Count"), TEXT("12"));
	// The target folder does not exist yet, and the source was never saved: the copy is made from
	// the object in memory.
	UObject* Copy = Tools->DuplicateAsset(TEXT("Copy"), TEXT("/Game/Dup/Copies"), Source);
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy->GetPathName(), TEXT("/Game/Dup/Copies/Copy.Copy"));
	EXPECT_EQ(Get(Copy, TEXT("Count")), TEXT("12"));
	EXPECT_TRUE(Copy->GetOutermost()->IsDirty());
	EXPECT_TRUE(Registry->GetAssetByObjectPath(FSoftObjectPath(Copy)).IsValid());
	// A taken target gives null; the existing copy is not replaced and no other name is chosen.
	EXPECT_EQ(Tools->DuplicateAsset(TEXT("Copy"), TEXT("/Game/Dup/Copies"), Source), nullptr) << "a taken target";
}

TEST_F(FAssetToolsTest, RenameLoadsTheReferencersOnDiskFixesThemAndLeavesARedirector)
{
	UObject* Target = Tools->CreateAsset(TEXT("Door"), TEXT("/Game/Props"), AssetClass, nullptr);
	// Saved before anything refers to it. House is saved after its properties are set, so its file
	// names the door in three ways.
	ASSERT_TRUE(Save(Target));
	UObject* User = Tools->CreateAsset(TEXT("House"), TEXT("/Game/Maps"), AssetClass, nullptr);
	Set(User, TEXT("Hard"), TEXT("/Game/Props/Door.Door"));
	Set(User, TEXT("Soft"), TEXT("/Game/Props/Door.Door"));
	// The second element names something else and has to come through the rename unchanged.
	Set(User, TEXT("SoftList"), TEXT("(/Game/Props/Door.Door,/Game/Other.Other)"));
	ASSERT_TRUE(Save(User));
	// Everything is dropped and the door alone is loaded again. The rename then has to learn from
	// the registry that House refers to it, and load House itself.
	UE::StandIn::ResetObjectsForTest();
	Target = LoadObject<UObject>(nullptr, TEXT("/Game/Props/Door.Door"));
	ASSERT_NE(Target, nullptr);
	ASSERT_EQ(FindPackage(nullptr, TEXT("/Game/Maps/House")), nullptr) << "the referencer is on disk only";

	ASSERT_TRUE(Tools->RenameAssets({ FAssetRenameData(Target, TEXT("/Game/Archive/"), TEXT("Gate")) }));
	EXPECT_EQ(Target->GetPathName(), TEXT("/Game/Archive/Gate.Gate"));
	EXPECT_TRUE(FileOf(TEXT("/Game/Archive/Gate"))) << "a saved asset is written under its new name";
	EXPECT_FALSE(Target->GetOutermost()->IsDirty());
	// FindObject does not load, so a result here means the rename brought House into memory.
	User = FindObject<UObject>(nullptr, TEXT("/Game/Maps/House.House"));
	ASSERT_NE(User, nullptr) << "the referencer was loaded";
	// All three kinds of reference now name the new path, while the unrelated list element is as
	// it was.
	EXPECT_EQ(Get(User, TEXT("Hard")), TEXT("/Script/AssetToolsTests.ToolsTestAsset'/Game/Archive/Gate.Gate'"));
	EXPECT_EQ(Get(User, TEXT("Soft")), TEXT("/Game/Archive/Gate.Gate"));
	EXPECT_EQ(Get(User, TEXT("SoftList")), TEXT("(/Game/Archive/Gate.Gate,/Game/Other.Other)"));
	// The rename corrects House in memory and leaves saving to the caller. Until then its file
	// depends on the redirector at the old path.
	EXPECT_TRUE(User->GetOutermost()->IsDirty()) << "its file still names the old path";

	// The old path holds a redirector, saved, and listed by the registry as what it is.
	EXPECT_TRUE(FileOf(TEXT("/Game/Props/Door")));
	const UObjectRedirector* Redirector = FindObject<UObjectRedirector>(nullptr, TEXT("/Game/Props/Door.Door"));
	ASSERT_NE(Redirector, nullptr);
	EXPECT_EQ(Redirector->DestinationObject, Target);
	// Passing true asks for saved records alone, so the redirector must have been written to disk
	// and not just made in memory.
	const FAssetData Record = Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/Door.Door")), true);
	ASSERT_TRUE(Record.IsValid());
	EXPECT_EQ(Record.AssetClassPath.ToString(), TEXT("/Script/CoreUObject.ObjectRedirector"));
	EXPECT_TRUE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Archive/Gate.Gate"))).IsValid());

	// The referencer's file still names the old path: loaded again, every kind of reference leads to the asset.
	UE::StandIn::ResetObjectsForTest();
	// Loads House from a file that was written before the rename, with the old path in it.
	User = LoadObject<UObject>(nullptr, TEXT("/Game/Maps/House.House"));
	ASSERT_NE(User, nullptr);
	// Nothing has asked for Gate by name since the reset. It is in memory because loading House
	// followed its hard reference through the redirector.
	UObject* Gate = FindObject<UObject>(nullptr, TEXT("/Game/Archive/Gate.Gate"));
	ASSERT_NE(Gate, nullptr);
	EXPECT_EQ(Get(User, TEXT("Hard")), TEXT("/Script/AssetToolsTests.ToolsTestAsset'/Game/Archive/Gate.Gate'"));
	// A soft path that still holds the old name arrives at the asset as well, with the redirector
	// as its first stop.
	EXPECT_EQ(FSoftObjectPath(TEXT("/Game/Props/Door.Door")).TryLoad(), Gate);
	EXPECT_EQ(LoadObject<UObject>(nullptr, TEXT("/Game/Props/Door.Door"))->GetClass(), UObjectRedirector::StaticClass()) << "asked for any object, the redirector itself";
	// The requested class decides: a redirector is itself a UObject and satisfies the call above,
	// but it is no ToolsTestAsset, so this load goes on to its destination.
	EXPECT_EQ(StaticLoadObject(AssetClass, nullptr, TEXT("/Game/Props/Door.Door")), Gate);

	// Saved, the referencer names the new path; the asset may move back over its own redirector.
	ASSERT_TRUE(Save(User));
	TArray<FName> Referencers;
	Registry->GetReferencers(FName(TEXT("/Game/Archive/Gate")), Referencers);
	EXPECT_TRUE(Referencers.Contains(FName(TEXT("/Game/Maps/House"))));
	// The old path is occupied, but by a redirector that leads to the very asset being moved, so
	// it does not count as taken.
	ASSERT_TRUE(Tools->RenameAssets({ FAssetRenameData(Gate, TEXT("/Game/Props"), TEXT("Door")) }));
	EXPECT_EQ(Gate->GetPathName(), TEXT("/Game/Props/Door.Door"));
	// The path's record must have changed from a redirector back to the asset's own class.
	EXPECT_EQ(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/Door.Door")), true).AssetClassPath.ToString(), TEXT("/Script/AssetToolsTests.ToolsTestAsset"));
}

TEST_F(FAssetToolsTest, RenameLeavesNoRedirectorWhereNoFileNamesTheAsset)
{
	UObject* Target = Tools->CreateAsset(TEXT("Lone"), TEXT("/Game/Props"), AssetClass, nullptr);
	ASSERT_TRUE(Save(Target));
	ASSERT_TRUE(Tools->RenameAssets({ FAssetRenameData(Target, TEXT("/Game/Props"), TEXT("Single")) }));
	// Nothing refers to Lone, so a redirector would serve nobody. The old file, the old package
	// and the old record must all be gone.
	EXPECT_FALSE(FileOf(TEXT("/Game/Props/Lone")));
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Props/Lone")), nullptr);
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/Lone.Lone"))).IsValid());
}

TEST_F(FAssetToolsTest, RenameToATakenPlaceChangesNothing)
{
	UObject* A = Tools->CreateAsset(TEXT("A"), TEXT("/Game/R"), AssetClass, nullptr);
	UObject* B = Tools->CreateAsset(TEXT("B"), TEXT("/Game/R"), AssetClass, nullptr);
	UE::StandIn::FLogCapture Log;
	// B wants the name that A would give up in the same call. A still holds it when the list is
	// checked, so the whole list is refused before the first object moves.
	EXPECT_FALSE(Tools->RenameAssets({ FAssetRenameData(A, TEXT("/Game/R"), TEXT("C")), FAssetRenameData(B, TEXT("/Game/R"), TEXT("A")) }));
	EXPECT_EQ(A->GetPathName(), TEXT("/Game/R/A.A")) << "the first entry did not move either";
	EXPECT_EQ(B->GetPathName(), TEXT("/Game/R/B.B"));
	EXPECT_FALSE(Tools->RenameAssets({ FAssetRenameData(A, TEXT("/Game/Bad Folder"), TEXT("X")) }));
	// An empty folder and an empty name stand for the current ones, which makes this a rename to
	// the same place and a success.
	EXPECT_TRUE(Tools->RenameAssets({ FAssetRenameData(A, TEXT(""), TEXT("")) })) << "same place: nothing to do";
	// Object names are compared without regard to case, so a lookup of the new name finds A
	// itself. That must not be mistaken for a taken target.
	EXPECT_TRUE(Tools->RenameAssets({ FAssetRenameData(A, TEXT("/Game/R"), TEXT("a")) })) << "a change of case only";
	EXPECT_EQ(A->GetName(), TEXT("a"));
}

TEST_F(FAssetToolsTest, DeleteRemovesObjectsFilesAndRecords)
{
	UObject* Doomed = Tools->CreateAsset(TEXT("Doomed"), TEXT("/Game/Del"), AssetClass, nullptr);
	ASSERT_TRUE(Save(Doomed));
	// Left unsaved, so the second deletion below deals with an asset that has no file.
	UObject* Kept = Tools->CreateAsset(TEXT("Kept"), TEXT("/Game/Del"), AssetClass, nullptr);
	// A copy of the record, taken while the asset exists. It is what DeleteAssets works from.
	const FAssetData Record = Registry->GetAssetByObjectPath(FSoftObjectPath(Doomed));
	ASSERT_TRUE(Record.IsValid());
	// The false turns off the confirmation prompt, which has no one to answer it in a test. The
	// result is the number of assets deleted.
	EXPECT_EQ(ObjectTools::DeleteAssets({ Record }, false), 1);
	// Deleting does not clear this pointer, so the check is IsValid and not a comparison with
	// null.
	EXPECT_FALSE(IsValid(Doomed));
	EXPECT_FALSE(FileOf(TEXT("/Game/Del/Doomed")));
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Del/Doomed.Doomed"))).IsValid());
	EXPECT_TRUE(IsValid(Kept));
	// Takes live objects in place of records, and counts an asset that was never saved like any
	// other.
	EXPECT_EQ(ObjectTools::DeleteObjects({ Kept }, false), 1);
	EXPECT_EQ(ObjectTools::DeleteAssets({}, false), 0);
	// Succeeds only if the object, the file and the record have all let go of the name.
	EXPECT_EQ(Tools->CreateAsset(TEXT("Doomed"), TEXT("/Game/Del"), AssetClass, nullptr)->GetPathName(), TEXT("/Game/Del/Doomed.Doomed")) << "the name is free again";
}

TEST_F(FAssetToolsTest, UniqueNamesAvoidMemoryAndDisk)
{
	FString Package, Name;
	// A free name comes back as it is, with no number added.
	Tools->CreateUniqueAssetName(TEXT("/Game/U/Item"), TEXT(""), Package, Name);
	EXPECT_EQ(Package, TEXT("/Game/U/Item"));
	EXPECT_EQ(Name, TEXT("Item"));
	ASSERT_TRUE(Save(Tools->CreateAsset(TEXT("Item"), TEXT("/Game/U"), AssetClass, nullptr)));
	Tools->CreateAsset(TEXT("Item_1"), TEXT("/Game/U"), AssetClass, nullptr);
	// Clears both items from memory. Item stays taken through its file, while Item_1 was never
	// saved and has to be made again below.
	UE::StandIn::ResetObjectsForTest();
	Tools->CreateAsset(TEXT("Item_1"), TEXT("/Game/U"), AssetClass, nullptr);
	// Item is taken on disk and Item_1 in memory, so the first free candidate is Item_2. Checking
	// just one of the two places would give another answer.
	Tools->CreateUniqueAssetName(TEXT("/Game/U/Item"), TEXT(""), Package, Name);
	EXPECT_EQ(Package, TEXT("/Game/U/Item_2"));
	// With a suffix the candidate is Item_Copy, which is free and so gets no number.
	Tools->CreateUniqueAssetName(TEXT("/Game/U/Item"), TEXT("_Copy"), Package, Name);
	EXPECT_EQ(Name, TEXT("Item_Copy"));
}

TEST_F(FAssetToolsTest, FactoriesMakeTheAsset)
{
	UToolsTestFactory* Factory = NewObject<UToolsTestFactory>();
	Factory->SupportedClass = AssetClass;
	// No class is passed, so it has to come from the factory's SupportedClass.
	UObject* Made = Tools->CreateAsset(TEXT("Made"), TEXT("/Game/F"), nullptr, Factory);
	ASSERT_NE(Made, nullptr);
	// The value 99 is set inside the test factory and nowhere else, so it shows that the factory
	// made the object.
	EXPECT_EQ(Get(Made, TEXT("Count")), TEXT("99"));
	Factory->bFail = true;
	EXPECT_EQ(Tools->CreateAsset(TEXT("Failed"), TEXT("/Game/F"), nullptr, Factory), nullptr);
	// The factory returned nothing, so the package prepared for the asset must be gone too and not
	// stay behind empty.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/F/Failed")), nullptr);
}

#include "Editor.h"
#include "StandIn/EditorSeams.h"
#include "Subsystems/EditorAssetSubsystem.h"

TEST_F(FAssetToolsTest, EditorAssetSubsystemSavesAndLoadsByPath)
{
	// The subsystem belongs to an editor engine, which this test creates and has to destroy
	// itself, as the fixture's TearDown does not.
	UEditorEngine* Editor = UE::StandIn::CreateEditorEngine();
	UEditorAssetSubsystem* Assets = Editor->GetEditorSubsystem<UEditorAssetSubsystem>();
	ASSERT_NE(Assets, nullptr);
	UObject* Asset = Tools->CreateAsset(TEXT("Saved"), TEXT("/Game/Sub"), AssetClass, nullptr);
	// The asset has not been saved yet, so existing in memory is enough for this check.
	EXPECT_TRUE(Assets->DoesAssetExist(TEXT("/Game/Sub/Saved")));
	EXPECT_TRUE(Assets->SaveLoadedAsset(Asset));
	EXPECT_FALSE(Asset->GetOutermost()->IsDirty());
	EXPECT_TRUE(FileOf(TEXT("/Game/Sub/Saved")));
	// This path includes the object name while the checks around it use the bare package path; the
	// subsystem accepts both.
	EXPECT_TRUE(Assets->FindAssetData(TEXT("/Game/Sub/Saved.Saved")).IsValid());
	// Drops the asset so that LoadAsset has to read the file. The subsystem pointer is used again
	// afterwards, so the editor must survive this reset.
	UE::StandIn::ResetObjectsForTest();
	UObject* Loaded = Assets->LoadAsset(TEXT("/Game/Sub/Saved"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->GetPathName(), TEXT("/Game/Sub/Saved.Saved"));
	// A path with no asset gives null from LoadAsset and false from DoesAssetExist.
	EXPECT_EQ(Assets->LoadAsset(TEXT("/Game/Sub/Missing")), nullptr);
	EXPECT_FALSE(Assets->DoesAssetExist(TEXT("/Game/Sub/Missing")));
	UE::StandIn::DestroyEditorEngine();
}
