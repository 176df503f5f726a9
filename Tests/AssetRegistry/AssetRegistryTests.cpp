// The asset registry: scanning, filters, order, in-memory assets, saving, renames, deletes, dependencies.
#include "AssetRegistry/AssetRegistryModule.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "StandIn/PackageFile.h"
#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace
{
	// Finds engine classes already in memory by short name: "Texture2D" becomes
	// /Script/Engine.Texture2D. An unknown name gives null.
	UClass* EngineClass(const TCHAR* Name) { return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/Engine.")) + Name)); }

	// Gives each test a project in a temporary folder. MakeAsset announces an object to the
	// registry and normally saves it; Query and Paths turn results into plain object paths that
	// can be compared as lists. Tests that want to see what a scan reads from disk drop the
	// objects and rescan. They go on using the same Registry pointer, so the registry object has
	// to outlive a rescan.
	class FAssetRegistryTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			UE::StandIn::InitializeObjectSystem();
			FFileHelper::SaveStringToFile(TEXT("{}"), *(Temp.Path() / TEXT("Test.uproject")));
			IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
			// The project has to be set before the scan, since it decides which Content folder
			// /Game stands for.
			UE::StandIn::SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
			UE::StandIn::RescanAssetRegistry();
			Registry = &IAssetRegistry::GetChecked();
		}
		void TearDown() override
		{
			// Objects are dropped while the project is still set, and the project is cleared after
			// them.
			UE::StandIn::ResetObjectsForTest();
			UE::StandIn::SetProjectFile(FString());
		}

		/** A public top-level object in its own package; saved unless asked not to. */
		UObject* MakeAsset(const TCHAR* PackageName, UClass* Class, bool bSave = true)
		{
			UPackage* Package = CreatePackage(PackageName);
			UObject* Asset = NewObject<UObject>(Package, Class, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone | RF_Transactional);
			// The record begins as an in-memory one. Saving afterwards turns it into an on-disk
			// record, which is why callers can pass false to look at the stage between.
			Registry->AssetCreated(Asset);
			if (bSave) { EXPECT_TRUE(Save(Asset)); }
			return Asset;
		}

		// The file follows from the package name: /Game/Props/Zeta is written to Props/Zeta.uasset
		// under Content. The result is returned, so a caller decides how serious a failure is.
		static bool Save(UObject* Asset)
		{
			return UPackage::SavePackage(Asset->GetOutermost(), Asset, *FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), TEXT(".uasset")), FSavePackageArgs());
		}

		// Keeps the order of the input, so a test that compares the lists also checks the order of
		// the results.
		static TArray<FString> Paths(const TArray<FAssetData>& Assets)
		{
			TArray<FString> Result;
			for (const FAssetData& Asset : Assets) { Result.Add(Asset.GetObjectPathString()); }
			return Result;
		}

		// Starts from an empty array on each call, so results of an earlier query cannot slip into
		// a later one.
		TArray<FString> Query(const FARFilter& Filter) const
		{
			TArray<FAssetData> Found;
			Registry->GetAssets(Filter, Found);
			return Paths(Found);
		}

		UE::StandIn::Test::FTempDir Temp;
		// Borrowed from the registry module in SetUp; the fixture does not own it.
		IAssetRegistry* Registry = nullptr;
	};
}

TEST_F(FAssetRegistryTest, ScanFindsSavedAssetsInPathOrder)
{
	// The assets are made out of path order on purpose of the comparison below: a scan must list
	// them sorted, whatever order they were created in.
	MakeAsset(TEXT("/Game/Props/Zeta"), EngineClass(TEXT("StaticMesh")));
	MakeAsset(TEXT("/Game/Props/Alpha"), EngineClass(TEXT("Texture2D")));
	MakeAsset(TEXT("/Game/Alpha"), EngineClass(TEXT("SkeletalMesh")));
	// Without this the objects would still be in memory, and neither the unloaded state nor the
	// load count below would mean anything.
	UE::StandIn::ResetObjectsForTest();
	UE::StandIn::RescanAssetRegistry();

	EXPECT_FALSE(Registry->IsLoadingAssets());
	EXPECT_EQ(UE::StandIn::GetLastScanFileCount(), 3);
	TArray<FAssetData> All;
	Registry->GetAllAssets(All);
	EXPECT_EQ(Paths(All), (TArray<FString>{ TEXT("/Game/Alpha.Alpha"), TEXT("/Game/Props/Alpha.Alpha"), TEXT("/Game/Props/Zeta.Zeta") }));
	// A reference into the array, so All must stay unchanged while Mesh is in use.
	const FAssetData& Mesh = All[2];
	EXPECT_EQ(Mesh.PackageName, FName(TEXT("/Game/Props/Zeta")));
	EXPECT_EQ(Mesh.PackagePath, FName(TEXT("/Game/Props")));
	EXPECT_EQ(Mesh.AssetName, FName(TEXT("Zeta")));
	EXPECT_EQ(Mesh.AssetClassPath.ToString(), TEXT("/Script/Engine.StaticMesh"));
	EXPECT_FALSE(Mesh.IsAssetLoaded());
	// The counter is cleared here so that the one load counted below is the one GetAsset causes.
	UE::StandIn::ResetPackageLoadCount();
	UObject* Loaded = Mesh.GetAsset();
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->GetClass(), EngineClass(TEXT("StaticMesh")));
	EXPECT_EQ(UE::StandIn::GetPackageLoadCount(), 1);
	EXPECT_TRUE(Mesh.IsAssetLoaded());
	EXPECT_EQ(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/Zeta.Zeta"))).AssetName, FName(TEXT("Zeta")));
	// An unknown path gives an invalid record, not a failure, so callers have to test IsValid.
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Props/Nope.Nope"))).IsValid());
}

TEST_F(FAssetRegistryTest, FiltersCombineKindsAndFollowSubclassesAndFolders)
{
	MakeAsset(TEXT("/Game/UI/Icon"), EngineClass(TEXT("Texture2D")));
	MakeAsset(TEXT("/Game/UI/Deep/Panel"), EngineClass(TEXT("Texture2D")));
	MakeAsset(TEXT("/Game/UIExtras/Other"), EngineClass(TEXT("Texture2D")));
	MakeAsset(TEXT("/Game/UI/Mesh"), EngineClass(TEXT("StaticMesh")));

	FARFilter ByClass;
	// Three Texture2D assets exist and none is exactly a Texture. The exact filter therefore finds
	// 0, following subclasses finds 3, and excluding Texture2D brings it back to 0.
	ByClass.ClassPaths.Add(FTopLevelAssetPath(TEXT("/Script/Engine.Texture")));
	EXPECT_EQ(Query(ByClass).Num(), 0) << "no asset is exactly a Texture";
	ByClass.bRecursiveClasses = true;
	EXPECT_EQ(Query(ByClass).Num(), 3) << "Texture includes Texture2D";
	// An excluded class wins over the one that pulled it in through its parent.
	ByClass.RecursiveClassPathsExclusionSet.Add(FTopLevelAssetPath(TEXT("/Script/Engine.Texture2D")));
	EXPECT_EQ(Query(ByClass).Num(), 0);

	FARFilter ByPath;
	// Without recursion a folder covers its direct contents: Icon and Mesh, but not Panel one
	// level down.
	ByPath.PackagePaths.Add(FName(TEXT("/Game/UI")));
	EXPECT_EQ(Query(ByPath), (TArray<FString>{ TEXT("/Game/UI/Icon.Icon"), TEXT("/Game/UI/Mesh.Mesh") }));
	ByPath.bRecursivePaths = true;
	EXPECT_EQ(Query(ByPath), (TArray<FString>{ TEXT("/Game/UI/Icon.Icon"), TEXT("/Game/UI/Deep/Panel.Panel"), TEXT("/Game/UI/Mesh.Mesh") }))
		<< "sub-folders on '/' boundaries only; in-memory additions keep their creation order";

	// Copies the recursive folder filter, which matches Icon, Panel and Mesh. Adding StaticMesh
	// leaves Mesh, and adding Texture2D as a second class brings the other two back.
	FARFilter Both = ByPath;
	Both.ClassPaths.Add(FTopLevelAssetPath(TEXT("/Script/Engine.StaticMesh")));
	EXPECT_EQ(Query(Both), (TArray<FString>{ TEXT("/Game/UI/Mesh.Mesh") })) << "kinds AND together";
	Both.ClassPaths.Add(FTopLevelAssetPath(TEXT("/Script/Engine.Texture2D")));
	EXPECT_EQ(Query(Both).Num(), 3) << "entries of one kind OR together";

	FARFilter ByName;
	// The package name and the object path are different kinds of filter, so an asset must satisfy
	// both. Here they point to the same one.
	ByName.PackageNames.Add(FName(TEXT("/Game/UIExtras/Other")));
	ByName.SoftObjectPaths.Add(FSoftObjectPath(TEXT("/Game/UIExtras/Other.Other")));
	EXPECT_EQ(Query(ByName), (TArray<FString>{ TEXT("/Game/UIExtras/Other.Other") }));
	EXPECT_EQ(Query(FARFilter()).Num(), 4) << "an empty filter gives every asset";
	TArray<FAssetData> ByClassCall;
	// The last argument turns on subclasses; without it a query for Texture would find nothing
	// here.
	Registry->GetAssetsByClass(FTopLevelAssetPath(TEXT("/Script/Engine.Texture")), ByClassCall, true);
	EXPECT_EQ(ByClassCall.Num(), 3);
}

TEST_F(FAssetRegistryTest, InMemoryAssetsBecomeOnDiskWhenSaved)
{
	// Passing false leaves the asset registered but without a file.
	UObject* Fresh = MakeAsset(TEXT("/Game/New/Fresh"), EngineClass(TEXT("StaticMesh")), false);
	TArray<FAssetData> Found;
	Registry->GetAssetsByPackageName(FName(TEXT("/Game/New/Fresh")), Found);
	EXPECT_EQ(Found.Num(), 0) << "unsaved assets are left out by default";
	// The last argument is what lets unsaved assets in. This call leaves them out by default,
	// while GetAssetByObjectPath below includes them unless told otherwise.
	Registry->GetAssetsByPackageName(FName(TEXT("/Game/New/Fresh")), Found, false);
	EXPECT_EQ(Found.Num(), 1);
	FARFilter OnDisk;
	OnDisk.bIncludeOnlyOnDiskAssets = true;
	EXPECT_EQ(Query(OnDisk).Num(), 0);
	EXPECT_TRUE(Registry->GetAssetByObjectPath(FSoftObjectPath(Fresh)).IsValid());
	// Here true restricts the lookup to saved assets, the reverse of what the flag's default gives
	// in the line above.
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(Fresh), true).IsValid());

	ASSERT_TRUE(Save(Fresh));
	EXPECT_EQ(Query(OnDisk), (TArray<FString>{ TEXT("/Game/New/Fresh.Fresh") }));
	// If saving added a second record beside the in-memory one, this would be 2.
	EXPECT_EQ(Query(FARFilter()).Num(), 1) << "saving updates the record in place";
}

TEST_F(FAssetRegistryTest, DependenciesAndReferencersFollowSavedReferences)
{
	UObject* Mesh = MakeAsset(TEXT("/Game/Deps/Mesh"), EngineClass(TEXT("StaticMesh")));
	// The holder stays unsaved until its property is set, so that the one save below writes the
	// reference into the file.
	UObject* Holder = MakeAsset(TEXT("/Game/Deps/Holder"), EngineClass(TEXT("StaticMeshComponent")), false);
	// Sets the StaticMesh pointer through reflection. The class must have an object property of
	// that name, as neither the lookup nor the cast is checked.
	CastField<FObjectProperty>(Holder->GetClass()->FindPropertyByName(FName(TEXT("StaticMesh"))))->SetObjectPropertyValue_InContainer(Holder, Mesh);
	ASSERT_TRUE(Save(Holder));

	TArray<FName> Dependencies;
	ASSERT_TRUE(Registry->GetDependencies(FName(TEXT("/Game/Deps/Holder")), Dependencies));
	// The holder's own class accounts for /Script/Engine, and the pointer set above for the mesh.
	EXPECT_EQ(Dependencies, (TArray<FName>{ FName(TEXT("/Script/Engine")), FName(TEXT("/Game/Deps/Mesh")) })) << "class packages included, in order of appearance";
	TArray<FName> Referencers;
	// The reverse direction is up to date straight after the save, with no scan in between.
	ASSERT_TRUE(Registry->GetReferencers(FName(TEXT("/Game/Deps/Mesh")), Referencers));
	EXPECT_EQ(Referencers, (TArray<FName>{ FName(TEXT("/Game/Deps/Holder")) }));

	// A fresh scan reads the same graph from the files.
	UE::StandIn::ResetObjectsForTest();
	UE::StandIn::RescanAssetRegistry();
	// Emptied first, since the array still holds the expected answer from before and would hide a
	// scan that found nothing.
	Referencers.Reset();
	Registry->GetReferencers(FName(TEXT("/Game/Deps/Mesh")), Referencers);
	EXPECT_EQ(Referencers, (TArray<FName>{ FName(TEXT("/Game/Deps/Holder")) }));
}

TEST_F(FAssetRegistryTest, RenamesAndDeletesUpdateRecordsAndReferencers)
{
	UObject* Mesh = MakeAsset(TEXT("/Game/Ren/Mesh"), EngineClass(TEXT("StaticMesh")));
	UObject* Holder = MakeAsset(TEXT("/Game/Ren/Holder"), EngineClass(TEXT("StaticMeshComponent")), false);
	CastField<FObjectProperty>(Holder->GetClass()->FindPropertyByName(FName(TEXT("StaticMesh"))))->SetObjectPropertyValue_InContainer(Holder, Mesh);
	ASSERT_TRUE(Save(Holder));

	TArray<FString> Renamed;
	// Joins the old and the new path into one string, so one comparison checks both paths and that
	// the event came once.
	Registry->OnAssetRenamed().AddLambda([&Renamed](const FAssetData& Data, const FString& Old) { Renamed.Add(Old + TEXT(" -> ") + Data.GetObjectPathString()); });
	// Taken before the rename, because GetPathName gives the new path afterwards.
	const FString OldPath = Mesh->GetPathName();
	UPackage* NewPackage = CreatePackage(TEXT("/Game/Moved/Gear"));
	ASSERT_TRUE(Mesh->Rename(TEXT("Gear"), NewPackage));
	// Rename moves the object itself. The registry learns of the move from this call, which needs
	// the old path to find the record.
	Registry->AssetRenamed(Mesh, OldPath);
	EXPECT_EQ(Renamed, (TArray<FString>{ TEXT("/Game/Ren/Mesh.Mesh -> /Game/Moved/Gear.Gear") }));
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Ren/Mesh.Mesh"))).IsValid());
	EXPECT_TRUE(Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Moved/Gear.Gear"))).IsValid());
	TArray<FName> Referencers;
	Registry->GetReferencers(FName(TEXT("/Game/Moved/Gear")), Referencers);
	// Holder has not been saved again since the move, yet it is listed under the new name: its
	// link moved along with the record.
	EXPECT_EQ(Referencers, (TArray<FName>{ FName(TEXT("/Game/Ren/Holder")) }));
	Referencers.Reset();
	// The old package is no longer known, which the call reports by returning false and not
	// through an empty list alone.
	EXPECT_FALSE(Registry->GetReferencers(FName(TEXT("/Game/Ren/Mesh")), Referencers));

	TArray<FString> Removed;
	Registry->OnAssetRemoved().AddLambda([&Removed](const FAssetData& Data) { Removed.Add(Data.GetObjectPathString()); });
	// This informs the registry and does not destroy the object: Holder is still used to build the
	// path two checks further on.
	Registry->AssetDeleted(Holder);
	EXPECT_EQ(Removed, (TArray<FString>{ TEXT("/Game/Ren/Holder.Holder") }));
	EXPECT_FALSE(Registry->GetAssetByObjectPath(FSoftObjectPath(Holder)).IsValid());
}

TEST_F(FAssetRegistryTest, TagsComeFromThePackageHeader)
{
	const FString File = FPackageName::LongPackageNameToFilename(TEXT("/Game/Tagged/Thing"), TEXT(".uasset"));
	// The package is written by hand and no such object was ever made in memory, so the tag found
	// below must have been read from the Tag line of the file.
	UE::StandIn::Test::WriteFileBytes(TCHAR_TO_UTF8(*File),
		"StandInPackage 1\n"
		"Asset Name=\"Thing\" Class=/Script/Engine.Texture2D\n"
		"Tag Asset=\"Thing\" Name=\"Dimensions\" Value=\"64x32\"\n"
		"Dependency /Script/Engine\n"
		"Begin Object Class=/Script/Engine.Texture2D Name=\"Thing\" Flags=Public|Standalone\n"
		"End Object\n");
	UE::StandIn::RescanAssetRegistry();
	// Held by value, so the record does not depend on what the registry keeps.
	const FAssetData Thing = Registry->GetAssetByObjectPath(FSoftObjectPath(TEXT("/Game/Tagged/Thing.Thing")));
	ASSERT_TRUE(Thing.IsValid());
	FString Value;
	EXPECT_TRUE(Thing.GetTagValue(FName(TEXT("Dimensions")), Value));
	EXPECT_EQ(Value, TEXT("64x32"));
	FARFilter ByTag;
	// A tag given with a value must match in both. The filter below has the same tag with another
	// value and finds nothing.
	ByTag.TagsAndValues.Add(FName(TEXT("Dimensions")), TOptional<FString>(FString(TEXT("64x32"))));
	EXPECT_EQ(Query(ByTag).Num(), 1);
	FARFilter WrongValue;
	WrongValue.TagsAndValues.Add(FName(TEXT("Dimensions")), TOptional<FString>(FString(TEXT("1x1"))));
	EXPECT_EQ(Query(WrongValue).Num(), 0);
	// Placed beside the valid package, so the scan meets both files in the same folder; one record
	// must still be the result.
	UE::StandIn::Test::WriteFileBytes(TCHAR_TO_UTF8(*(FPaths::GetPath(File) / TEXT("Broken.uasset"))), "garbage\n");
	UE::StandIn::RescanAssetRegistry();
	EXPECT_EQ(Query(FARFilter()).Num(), 1) << "a file that is not a package is skipped";
}

TEST_F(FAssetRegistryTest, AFreshScanAgreesWithTheLiveRegistry)
{
	// A and B are saved and C is not, so the on-disk queries below must give two assets.
	MakeAsset(TEXT("/Game/Live/A"), EngineClass(TEXT("StaticMesh")));
	UObject* B = MakeAsset(TEXT("/Game/Live/B"), EngineClass(TEXT("Texture2D")));
	MakeAsset(TEXT("/Game/Live/C"), EngineClass(TEXT("SkeletalMesh")), false);
	// B is saved a second time, so a registry that added a record for each save would give one
	// entry too many in the live list.
	B->MarkPackageDirty();
	ASSERT_TRUE(Save(B));
	FARFilter OnDisk;
	OnDisk.bIncludeOnlyOnDiskAssets = true;
	// Taken before the rescan, which rebuilds the records that this list is meant to describe.
	TArray<FString> Live = Query(OnDisk);
	UE::StandIn::RescanAssetRegistry();
	TArray<FString> Fresh = Query(OnDisk);
	// The live registry keeps creation order and a scan gives path order, so both lists are sorted
	// before they are compared.
	Live.Sort();
	Fresh.Sort();
	EXPECT_EQ(Live, Fresh);
	// Guards against two lists that agree because both are empty, or because both wrongly hold C.
	EXPECT_EQ(Fresh.Num(), 2);
}

TEST_F(FAssetRegistryTest, AnUnavailableModuleGivesNoRegistry)
{
	// While the module is switched off, the registry's own accessor and the module manager must
	// both answer null and not bring it up.
	UE::StandIn::SetModuleUnavailable(FName(TEXT("AssetRegistry")), true);
	EXPECT_EQ(IAssetRegistry::Get(), nullptr);
	EXPECT_EQ(FModuleManager::GetModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry")), nullptr);
	// Switched on again before the last check, which shows that the registry comes back.
	UE::StandIn::SetModuleUnavailable(FName(TEXT("AssetRegistry")), false);
	EXPECT_NE(IAssetRegistry::Get(), nullptr);
}

TEST_F(FAssetRegistryTest, TheScanAtStartRemovesWhatKilledSavesLeftAndNeverReadsIt)
{
	MakeAsset(TEXT("/Game/Props/Crate"), EngineClass(TEXT("StaticMesh")));
	const FString File = FPackageName::LongPackageNameToFilename(TEXT("/Game/Props/Crate"), TEXT(".uasset"));
	// One leftover belongs to an asset that has a good file, the other to a folder with no asset
	// at all, so the clean-up has to reach nested folders too.
	const FString Temporary = UE::StandIn::GetTemporarySaveFilename(File);
	const FString Deeper = UE::StandIn::GetTemporarySaveFilename(Temp.Path() / TEXT("Content/Deep/Er/Half.uasset"));
	// The nested folder is made by hand, as no asset was ever saved there.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Deeper), true);
	// The text opens like a real package and then breaks off. A scan that read it could come up
	// with an asset named Half.
	for (const FString& Left : { Temporary, Deeper }) { ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("StandInPackage 1\nAsset Name=\"Half\""), *Left)); }
	UE::StandIn::ResetObjectsForTest();
	UE::StandIn::RescanAssetRegistry();

	EXPECT_FALSE(IFileManager::Get().FileExists(*Temporary));
	EXPECT_FALSE(IFileManager::Get().FileExists(*Deeper));
	// The finished file must survive the clean-up of the leftover that was named after it.
	EXPECT_TRUE(IFileManager::Get().FileExists(*File));
	TArray<FAssetData> All;
	Registry->GetAllAssets(All);
	// Limited to /Game, so records from other roots would not affect the result. Crate alone shows
	// that neither leftover became an asset.
	EXPECT_EQ(Paths(All).FilterByPredicate([](const FString& Path) { return Path.StartsWith(TEXT("/Game/")); }), (TArray<FString>{ TEXT("/Game/Props/Crate.Crate") }));
}
