#include "AssetRegistry/AssetRegistryModule.h"
#include "StandIn/AssetRegistrySeams.h"
#include "StandIn/PackageFile.h"
#include "StandIn/ObjectSystem.h"
#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"

DEFINE_LOG_CATEGORY_STATIC(LogAssetRegistry, Log, All);

namespace
{
	struct FAssetRecord
	{
		FAssetData Data;
		FString ObjectPath;
		bool bOnDisk = false;
	};

	/** "/Game/UI" holds "/Game/UI/X" but not "/Game/UIExtras/X". */
	bool IsInFolder(const FString& PackagePath, const FString& Folder, bool bRecursive)
	{
		if (PackagePath.Equals(Folder, ESearchCase::IgnoreCase)) { return true; }
		if (!bRecursive) { return false; }
		const FString Prefix = Folder.EndsWith(TEXT("/")) ? Folder : Folder + TEXT("/");
		return PackagePath.StartsWith(Prefix, ESearchCase::IgnoreCase);
	}

	class FAssetRegistryImpl final : public IAssetRegistry
	{
	public:
		FAssetRegistryImpl()
		{
			SavedHandle = UPackage::PackageSavedWithContextEvent.AddRaw(this, &FAssetRegistryImpl::OnPackageSaved);
		}
		~FAssetRegistryImpl() override { UPackage::PackageSavedWithContextEvent.Remove(SavedHandle); }

		int32 LastScanFileCount = 0;

		// Queries ---------------------------------------------------------------------------

		bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool bSkipARFilteredAssets) const override
		{
			check(IsInGameThread());
			TSet<FTopLevelAssetPath> Classes;
			for (const FTopLevelAssetPath& Path : Filter.ClassPaths) { Classes.Add(Path); }
			if (Filter.bRecursiveClasses && Filter.ClassPaths.Num() > 0)
			{
				TSet<FTopLevelAssetPath> Derived;
				GetDerivedClassNames(Filter.ClassPaths, Filter.RecursiveClassPathsExclusionSet, Derived);
				Classes.Append(Derived);
				for (const FTopLevelAssetPath& Excluded : Filter.RecursiveClassPathsExclusionSet) { Classes.Remove(Excluded); }
			}
			TArray<FString> Folders;
			for (const FName& Path : Filter.PackagePaths)
			{
				FString Folder = Path.ToString();
				if (Folder.Len() > 1) { Folder.RemoveFromEnd(TEXT("/")); }
				Folders.Add(Folder);
			}
			for (const FAssetRecord& Record : Records)
			{
				if (Filter.bIncludeOnlyOnDiskAssets && !Record.bOnDisk) { continue; }
				const FAssetData& Data = Record.Data;
				if (Filter.PackageNames.Num() > 0 && !Filter.PackageNames.Contains(Data.PackageName)) { continue; }
				if (Folders.Num() > 0)
				{
					const FString PackagePath = Data.PackagePath.ToString();
					if (!Folders.ContainsByPredicate([&](const FString& Folder) { return IsInFolder(PackagePath, Folder, Filter.bRecursivePaths); })) { continue; }
				}
				if (Filter.SoftObjectPaths.Num() > 0 && !Filter.SoftObjectPaths.Contains(Data.GetSoftObjectPath())) { continue; }
				if (Filter.ClassPaths.Num() > 0 && !Classes.Contains(Data.AssetClassPath)) { continue; }
				if (Filter.TagsAndValues.Num() > 0)
				{
					bool bTagMatch = false;
					for (const auto& Tag : Filter.TagsAndValues)
					{
						const FAssetDataTagMapSharedView::FFindTagResult Found = Data.TagsAndValues.FindTag(Tag.Key);
						if (Found.IsSet() && (!Tag.Value.IsSet() || Found.GetValue() == Tag.Value.GetValue())) { bTagMatch = true; break; }
					}
					if (!bTagMatch) { continue; }
				}
				OutAssetData.Add(Data);
			}
			return true;
		}

		bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses) const override
		{
			FARFilter Filter;
			Filter.ClassPaths.Add(ClassPathName);
			Filter.bRecursiveClasses = bSearchSubClasses;
			return GetAssets(Filter, OutAssetData, true);
		}

		bool GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets) const override
		{
			FARFilter Filter;
			Filter.PackageNames.Add(PackageName);
			Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
			return GetAssets(Filter, OutAssetData, true);
		}

		bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive, bool bIncludeOnlyOnDiskAssets) const override
		{
			FARFilter Filter;
			Filter.PackagePaths.Add(PackagePath);
			Filter.bRecursivePaths = bRecursive;
			Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
			return GetAssets(Filter, OutAssetData, true);
		}

		bool GetAllAssets(TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets) const override
		{
			FARFilter Filter;
			Filter.bIncludeOnlyOnDiskAssets = bIncludeOnlyOnDiskAssets;
			return GetAssets(Filter, OutAssetData, true);
		}

		FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets, bool bSkipARFilteredAssets) const override
		{
			check(IsInGameThread());
			const int32* Index = ByObjectPath.Find(ObjectPath.GetAssetPathString());
			if (!Index || (bIncludeOnlyOnDiskAssets && !Records[*Index].bOnDisk)) { return FAssetData(); }
			return Records[*Index].Data;
		}

		bool HasAssets(const FName PackagePath, const bool bRecursive) const override
		{
			TArray<FAssetData> Found;
			GetAssetsByPath(PackagePath, Found, bRecursive, false);
			return Found.Num() > 0;
		}

		void GetSubPaths(const FString& InBasePath, TArray<FString>& OutPathList, bool bInRecurse) const override
		{
			FString Base = InBasePath;
			Base.RemoveFromEnd(TEXT("/"));
			for (const FAssetRecord& Record : Records)
			{
				FString Path = Record.Data.PackagePath.ToString();
				while (Path.Len() > Base.Len() && IsInFolder(Path, Base, true))
				{
					const FString Parent = FPaths::GetPath(Path);
					if (bInRecurse || Parent.Equals(Base, ESearchCase::IgnoreCase)) { OutPathList.AddUnique(Path); }
					Path = Parent;
				}
			}
		}

		bool GetDependencies(FName PackageName, TArray<FName>& OutDependencies, UE::AssetRegistry::EDependencyCategory Category, const UE::AssetRegistry::FDependencyQuery& Flags) const override
		{
			check(IsInGameThread());
			const TArray<FName>* Found = Dependencies.Find(PackageName);
			if (!Found) { return false; }
			for (const FName& Dependency : *Found) { OutDependencies.AddUnique(Dependency); }
			return true;
		}

		bool GetReferencers(FName PackageName, TArray<FName>& OutReferencers, UE::AssetRegistry::EDependencyCategory Category, const UE::AssetRegistry::FDependencyQuery& Flags) const override
		{
			check(IsInGameThread());
			const TSet<FName>* Found = Referencers.Find(PackageName);
			if (!Found) { return false; }
			const bool bFresh = OutReferencers.Num() == 0;
			for (const FName& Referencer : *Found)
			{
				if (bFresh) { OutReferencers.Add(Referencer); } else { OutReferencers.AddUnique(Referencer); }
			}
			return true;
		}

		void GetDerivedClassNames(const TArray<FTopLevelAssetPath>& ClassNames, const TSet<FTopLevelAssetPath>& ExcludedClassNames, TSet<FTopLevelAssetPath>& OutDerivedClassNames) const override
		{
			for (const FTopLevelAssetPath& ClassName : ClassNames)
			{
				if (ExcludedClassNames.Contains(ClassName)) { continue; }
				OutDerivedClassNames.Add(ClassName);
				UClass* Class = FindObject<UClass>(ClassName);
				if (!Class) { continue; }
				TArray<UClass*> Derived;
				GetDerivedClasses(Class, Derived, true);
				for (UClass* Subclass : Derived)
				{
					const FTopLevelAssetPath Path(Subclass);
					bool bExcluded = false;
					for (UClass* Ancestor = Subclass; Ancestor && Ancestor != Class; Ancestor = Ancestor->GetSuperClass())
					{
						bExcluded |= ExcludedClassNames.Contains(FTopLevelAssetPath(Ancestor));
					}
					if (!bExcluded) { OutDerivedClassNames.Add(Path); }
				}
			}
		}

		void GetAncestorClassNames(FTopLevelAssetPath ClassName, TArray<FTopLevelAssetPath>& OutAncestorClassNames) const override
		{
			UClass* Class = FindObject<UClass>(ClassName);
			for (UClass* Super = Class ? Class->GetSuperClass() : nullptr; Super; Super = Super->GetSuperClass()) { OutAncestorClassNames.Add(FTopLevelAssetPath(Super)); }
		}

		// Scanning --------------------------------------------------------------------------

		bool IsLoadingAssets() const override { return false; }
		void WaitForCompletion() override {}
		void SearchAllAssets(bool bSynchronousSearch) override { if (Records.Num() == 0) { ScanAll(); } }

		void ScanAll()
		{
			check(IsInGameThread());
			Records.Reset();
			ByObjectPath.Reset();
			Dependencies.Reset();
			Referencers.Reset();
			TArray<FAssetRecord> Scanned;
			LastScanFileCount = 0;
			for (const TCHAR* Root : { TEXT("/Game/"), TEXT("/Engine/") })
			{
				const FString Folder = FPackageName::GetContentPathForRoot(Root);
				TArray<FString> Files;
				if (Folder.IsEmpty() || !IFileManager::Get().DirectoryExists(*Folder)) { continue; }
				// What a save killed halfway left beside a package is neither a package nor ever finished: it goes.
				if (FCString::Strcmp(Root, TEXT("/Game/")) == 0) { UE::StandIn::RemoveTemporarySaveFiles(Folder); }
				FPackageName::FindPackagesInDirectory(Files, Folder);
				LastScanFileCount += Files.Num();
				const FString Extension = FPackageName::GetAssetPackageExtension();
				for (const FString& File : Files)
				{
					// Package names follow from the folder the scan started in (no per-file mount lookup).
					const FString Relative = File.StartsWith(Folder) ? File.Mid(Folder.Len(), File.Len() - Folder.Len() - Extension.Len()) : FString();
					ReadFile(File, Relative.IsEmpty() ? FString() : FString(Root) + Relative, Scanned);
				}
			}
			Scanned.Sort([](const FAssetRecord& A, const FAssetRecord& B) { return A.ObjectPath.Compare(B.ObjectPath, ESearchCase::CaseSensitive) < 0; });
			for (FAssetRecord& Record : Scanned) { AddRecord(MoveTemp(Record)); }
			OnFilesLoadedEvent.Broadcast();
			UE_LOG(LogAssetRegistry, Log, TEXT("Scanned %d package files, %d assets"), LastScanFileCount, Records.Num());
		}

		void ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan, bool bIgnoreDenyListScanFilters) override
		{
			TArray<FString> Files;
			for (const FString& Path : InPaths)
			{
				FString Folder;
				if (Path.StartsWith(TEXT("/")) && FPackageName::TryConvertLongPackageNameToFilename(Path.EndsWith(TEXT("/")) ? Path : Path + TEXT("/"), Folder))
				{
					if (IFileManager::Get().DirectoryExists(*Folder)) { FPackageName::FindPackagesInDirectory(Files, Folder); }
				}
				else if (IFileManager::Get().DirectoryExists(*Path)) { FPackageName::FindPackagesInDirectory(Files, Path); }
			}
			ScanFilesSynchronous(Files, bForceRescan);
		}

		void ScanFilesSynchronous(const TArray<FString>& InFilePaths, bool bForceRescan) override
		{
			for (const FString& File : InFilePaths)
			{
				FString PackageName;
				if (!FPackageName::TryConvertFilenameToLongPackageName(File, PackageName)) { continue; }
				const FName Package(*PackageName);
				if (!bForceRescan && PackageHasRecords(Package)) { continue; }
				TArray<FAssetRecord> Scanned;
				if (IFileManager::Get().FileExists(*File)) { ReadFile(File, Scanned); }
				else { SetDependencies(Package, TArray<FName>()); Dependencies.Remove(Package); }
				UpdatePackage(Package, Scanned, true);
			}
		}

		// Updates ---------------------------------------------------------------------------

		void AssetCreated(UObject* NewAsset) override
		{
			check(IsInGameThread());
			if (!NewAsset || !NewAsset->IsAsset()) { return; }
			FAssetRecord Record = MakeRecord(NewAsset);
			if (ByObjectPath.Contains(Record.ObjectPath)) { return; }
			const FAssetData Data = Record.Data;
			AddRecord(MoveTemp(Record));
			OnInMemoryAssetCreatedEvent.Broadcast(NewAsset);
			OnAssetAddedEvent.Broadcast(Data);
		}

		void AssetDeleted(UObject* DeletedAsset) override
		{
			check(IsInGameThread());
			if (!DeletedAsset) { return; }
			const FString ObjectPath = DeletedAsset->GetPathName();
			const int32* Index = ByObjectPath.Find(ObjectPath);
			if (!Index) { return; }
			const FAssetData Data = Records[*Index].Data;
			RemoveRecordAt(*Index);
			OnInMemoryAssetDeletedEvent.Broadcast(DeletedAsset);
			OnAssetRemovedEvent.Broadcast(Data);
		}

		void AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath) override
		{
			check(IsInGameThread());
			if (!RenamedAsset) { return; }
			const FName OldPackage(*FPackageName::ObjectPathToPackageName(OldObjectPath));
			const FName NewPackage = RenamedAsset->GetOutermost()->GetFName();
			FAssetRecord Record = MakeRecord(RenamedAsset);
			if (const int32* Index = ByObjectPath.Find(OldObjectPath))
			{
				const int32 Slot = *Index;
				ByObjectPath.Remove(OldObjectPath);
				Records[Slot] = MoveTemp(Record);
				ByObjectPath.Add(Records[Slot].ObjectPath, Slot);
			}
			else { AddRecord(MoveTemp(Record)); }
			if (OldPackage != NewPackage && !PackageHasRecords(OldPackage)) { MovePackageInGraph(OldPackage, NewPackage); }
			OnAssetRenamedEvent.Broadcast(Records[ByObjectPath.FindChecked(RenamedAsset->GetPathName())].Data, OldObjectPath);
		}

		void PackageDeleted(UPackage* DeletedPackage) override
		{
			if (!DeletedPackage) { return; }
			const FName Package = DeletedPackage->GetFName();
			TArray<FAssetRecord> None;
			UpdatePackage(Package, None, false);
			SetDependencies(Package, TArray<FName>());
			Dependencies.Remove(Package);
		}

		void OnPackageSaved(const FString& Filename, UPackage* Package, FObjectPostSaveContext Context)
		{
			if (!IsInGameThread()) { return; }
			TArray<FAssetRecord> Saved;
			ReadFile(Filename, Saved);
			UpdatePackage(Package->GetFName(), Saved, true);
		}

		// Events ----------------------------------------------------------------------------

		FAssetAddedEvent& OnAssetAdded() override { return OnAssetAddedEvent; }
		FAssetRemovedEvent& OnAssetRemoved() override { return OnAssetRemovedEvent; }
		FAssetRenamedEvent& OnAssetRenamed() override { return OnAssetRenamedEvent; }
		FAssetUpdatedEvent& OnAssetUpdated() override { return OnAssetUpdatedEvent; }
		FFilesLoadedEvent& OnFilesLoaded() override { return OnFilesLoadedEvent; }
		FInMemoryAssetCreatedEvent& OnInMemoryAssetCreated() override { return OnInMemoryAssetCreatedEvent; }
		FInMemoryAssetDeletedEvent& OnInMemoryAssetDeleted() override { return OnInMemoryAssetDeletedEvent; }

	private:
		TArray<FAssetRecord> Records;
		TMap<FString, int32> ByObjectPath;
		TMap<FName, TArray<FName>> Dependencies;
		TMap<FName, TSet<FName>> Referencers; // a set: the script packages have every package as referencer
		FDelegateHandle SavedHandle;

		FAssetAddedEvent OnAssetAddedEvent;
		FAssetRemovedEvent OnAssetRemovedEvent;
		FAssetRenamedEvent OnAssetRenamedEvent;
		FAssetUpdatedEvent OnAssetUpdatedEvent;
		FFilesLoadedEvent OnFilesLoadedEvent;
		FInMemoryAssetCreatedEvent OnInMemoryAssetCreatedEvent;
		FInMemoryAssetDeletedEvent OnInMemoryAssetDeletedEvent;

		static FAssetRecord MakeRecord(const UObject* Asset)
		{
			FAssetRecord Record;
			Record.Data = FAssetData(Asset);
			Record.ObjectPath = Record.Data.GetObjectPathString();
			return Record;
		}

		void ReadFile(const FString& File, TArray<FAssetRecord>& OutRecords) { ReadFile(File, FString(), OutRecords); }

		void ReadFile(const FString& File, FString PackageName, TArray<FAssetRecord>& OutRecords)
		{
			UE::StandIn::FPackageFileHeader Header;
			if ((PackageName.IsEmpty() && !FPackageName::TryConvertFilenameToLongPackageName(File, PackageName)) || !UE::StandIn::ReadPackageFileHeader(File, Header))
			{
				UE_LOG(LogAssetRegistry, Warning, TEXT("Not a package file: %s"), *File);
				return;
			}
			const FName Package(*PackageName);
			const FName PackagePath(*FPackageName::GetLongPackagePath(PackageName));
			for (const UE::StandIn::FPackageFileAsset& Asset : Header.Assets)
			{
				FAssetDataTagMap Tags;
				for (const TPair<FName, FString>& Tag : Asset.Tags) { Tags.Add(Tag.Key, Tag.Value); }
				FAssetRecord& Record = OutRecords.AddDefaulted_GetRef();
				Record.Data = FAssetData(Package, PackagePath, Asset.Name, FTopLevelAssetPath(Asset.ClassPath), MoveTemp(Tags));
				Record.ObjectPath = Record.Data.GetObjectPathString();
				Record.bOnDisk = true;
			}
			SetDependencies(Package, Header.Dependencies);
		}

		bool PackageHasRecords(FName Package) const
		{
			return Records.ContainsByPredicate([Package](const FAssetRecord& Record) { return Record.Data.PackageName == Package; });
		}

		void AddRecord(FAssetRecord&& Record)
		{
			const int32 Index = Records.Add(MoveTemp(Record));
			ByObjectPath.Add(Records[Index].ObjectPath, Index);
		}

		void RemoveRecordAt(int32 Index)
		{
			Records.RemoveAt(Index);
			ByObjectPath.Reset();
			for (int32 Slot = 0; Slot < Records.Num(); ++Slot) { ByObjectPath.Add(Records[Slot].ObjectPath, Slot); }
		}

		/** Replaces a package's records, keeping the places of assets that stay. */
		void UpdatePackage(FName Package, TArray<FAssetRecord>& NewRecords, bool bAnnounce)
		{
			for (int32 Index = Records.Num() - 1; Index >= 0; --Index)
			{
				if (Records[Index].Data.PackageName != Package) { continue; }
				const FString& Path = Records[Index].ObjectPath;
				if (!NewRecords.ContainsByPredicate([&Path](const FAssetRecord& New) { return New.ObjectPath == Path; }))
				{
					const FAssetData Removed = Records[Index].Data;
					RemoveRecordAt(Index);
					if (bAnnounce) { OnAssetRemovedEvent.Broadcast(Removed); }
				}
			}
			for (FAssetRecord& New : NewRecords)
			{
				if (const int32* Existing = ByObjectPath.Find(New.ObjectPath))
				{
					Records[*Existing] = MoveTemp(New);
					if (bAnnounce) { OnAssetUpdatedEvent.Broadcast(Records[*Existing].Data); }
				}
				else
				{
					const FAssetData Added = New.Data;
					AddRecord(MoveTemp(New));
					if (bAnnounce) { OnAssetAddedEvent.Broadcast(Added); }
				}
			}
		}

		void SetDependencies(FName Package, const TArray<FName>& NewDependencies)
		{
			if (TArray<FName>* Old = Dependencies.Find(Package))
			{
				for (const FName& Dependency : *Old)
				{
					if (TSet<FName>* Back = Referencers.Find(Dependency)) { Back->Remove(Package); }
				}
			}
			Dependencies.Add(Package, NewDependencies);
			for (const FName& Dependency : NewDependencies) { Referencers.FindOrAdd(Dependency).Add(Package); }
		}

		void MovePackageInGraph(FName OldPackage, FName NewPackage)
		{
			TArray<FName> OldDependencies;
			Dependencies.RemoveAndCopyValue(OldPackage, OldDependencies);
			for (const FName& Dependency : OldDependencies) { if (TSet<FName>* Back = Referencers.Find(Dependency)) { Back->Remove(OldPackage); } }
			if (OldDependencies.Num() > 0) { SetDependencies(NewPackage, OldDependencies); }
			TSet<FName> Users;
			Referencers.RemoveAndCopyValue(OldPackage, Users);
			for (const FName& User : Users)
			{
				if (TArray<FName>* List = Dependencies.Find(User))
				{
					for (FName& Entry : *List) { if (Entry == OldPackage) { Entry = NewPackage; } }
				}
				Referencers.FindOrAdd(NewPackage).Add(User);
			}
		}
	};

	FAssetRegistryImpl* GRegistry = nullptr;
}

IAssetRegistry* IAssetRegistry::Get()
{
	return FModuleManager::GetModulePtr<FAssetRegistryModule>(TEXT("AssetRegistry")) ? GRegistry : nullptr;
}

IAssetRegistry& IAssetRegistry::GetChecked()
{
	IAssetRegistry* Registry = Get();
	check(Registry);
	return *Registry;
}

void FAssetRegistryModule::StartupModule()
{
	check(IsInGameThread());
	UE::StandIn::InitializeObjectSystem();
	if (!GRegistry) { GRegistry = new FAssetRegistryImpl(); }
	GRegistry->ScanAll();
}

void FAssetRegistryModule::ShutdownModule()
{
	delete GRegistry;
	GRegistry = nullptr;
}

IAssetRegistry& FAssetRegistryModule::Get() const
{
	check(GRegistry);
	return *GRegistry;
}

namespace UE::StandIn
{
	void RescanAssetRegistry()
	{
		FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry"));
		GRegistry->ScanAll();
	}

	int32 GetLastScanFileCount() { return GRegistry ? GRegistry->LastScanFileCount : 0; }
}

IMPLEMENT_MODULE(FAssetRegistryModule, AssetRegistry)
