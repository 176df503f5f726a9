// IAssetRegistry: what assets exist, without loading them.
//
// - Contents: one record per public top-level object of every package file under /Game/ and /Engine/, read by a
//   synchronous scan when the module starts (IsLoadingAssets() is false afterwards), plus in-memory assets
//   announced by AssetCreated (not on disk until saved). Saving a package, AssetRenamed and AssetDeleted update it.
// - Order: scanned records in byte-wise order of object path, then in-memory additions in the order they came.
//   The engine's order is unspecified; callers that show results sort them.
// - Filters (FARFilter): entries of one kind OR together, kinds AND together; bRecursiveClasses adds every
//   registered subclass; bRecursivePaths includes sub-folders on '/' boundaries; an empty filter gives every asset.
// - GetAssetsByPackageName leaves out unsaved in-memory assets unless asked not to.
// - Dependencies: the packages a package file references, in order of first appearance (script and /Engine/
//   packages included); referencers are the reverse. Package names only. A rename moves its package's name in
//   every list (the asset tools fix the references in memory).
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/ARFilter.h"

namespace UE::AssetRegistry
{
	enum class EDependencyCategory : uint8 { None = 0, Package = 1, Manage = 2, SearchableName = 4, All = Package | Manage | SearchableName };
	ENUM_CLASS_FLAGS(EDependencyCategory)
	enum class EDependencyQuery : uint32 { NoRequirements = 0, Hard = 1, Soft = 2, Game = 4, EditorOnly = 8 };
	ENUM_CLASS_FLAGS(EDependencyQuery)
	struct FDependencyQuery
	{
		FDependencyQuery() = default;
		FDependencyQuery(EDependencyQuery InFlags) : Flags(InFlags) {}
		EDependencyQuery Flags = EDependencyQuery::NoRequirements;
	};
}

class ASSETREGISTRY_API IAssetRegistry
{
public:
	virtual ~IAssetRegistry() = default;

	/** The registry of the loaded AssetRegistry module, or null. */
	static IAssetRegistry* Get();
	static IAssetRegistry& GetChecked();

	virtual bool GetAssets(const FARFilter& Filter, TArray<FAssetData>& OutAssetData, bool bSkipARFilteredAssets = true) const = 0;
	virtual bool GetAssetsByClass(FTopLevelAssetPath ClassPathName, TArray<FAssetData>& OutAssetData, bool bSearchSubClasses = false) const = 0;
	virtual bool GetAssetsByPackageName(FName PackageName, TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets = true, bool bSkipARFilteredAssets = true) const = 0;
	virtual bool GetAssetsByPath(FName PackagePath, TArray<FAssetData>& OutAssetData, bool bRecursive = false, bool bIncludeOnlyOnDiskAssets = false) const = 0;
	virtual bool GetAllAssets(TArray<FAssetData>& OutAssetData, bool bIncludeOnlyOnDiskAssets = false) const = 0;
	virtual FAssetData GetAssetByObjectPath(const FSoftObjectPath& ObjectPath, bool bIncludeOnlyOnDiskAssets = false, bool bSkipARFilteredAssets = true) const = 0;
	virtual bool HasAssets(const FName PackagePath, const bool bRecursive = false) const = 0;
	virtual void GetSubPaths(const FString& InBasePath, TArray<FString>& OutPathList, bool bInRecurse) const = 0;

	virtual bool GetDependencies(FName PackageName, TArray<FName>& OutDependencies, UE::AssetRegistry::EDependencyCategory Category = UE::AssetRegistry::EDependencyCategory::Package,
		const UE::AssetRegistry::FDependencyQuery& Flags = UE::AssetRegistry::FDependencyQuery()) const = 0;
	virtual bool GetReferencers(FName PackageName, TArray<FName>& OutReferencers, UE::AssetRegistry::EDependencyCategory Category = UE::AssetRegistry::EDependencyCategory::Package,
		const UE::AssetRegistry::FDependencyQuery& Flags = UE::AssetRegistry::FDependencyQuery()) const = 0;

	virtual void GetDerivedClassNames(const TArray<FTopLevelAssetPath>& ClassNames, const TSet<FTopLevelAssetPath>& ExcludedClassNames, TSet<FTopLevelAssetPath>& OutDerivedClassNames) const = 0;
	virtual void GetAncestorClassNames(FTopLevelAssetPath ClassName, TArray<FTopLevelAssetPath>& OutAncestorClassNames) const = 0;

	virtual bool IsLoadingAssets() const = 0;
	virtual void WaitForCompletion() = 0;
	virtual void SearchAllAssets(bool bSynchronousSearch) = 0;
	virtual void ScanPathsSynchronous(const TArray<FString>& InPaths, bool bForceRescan = false, bool bIgnoreDenyListScanFilters = false) = 0;
	virtual void ScanFilesSynchronous(const TArray<FString>& InFilePaths, bool bForceRescan = false) = 0;

	virtual void AssetCreated(UObject* NewAsset) = 0;
	virtual void AssetDeleted(UObject* DeletedAsset) = 0;
	virtual void AssetRenamed(const UObject* RenamedAsset, const FString& OldObjectPath) = 0;
	/** Forgets the records of a package whose file is gone (asset tools, after deleting the file). */
	virtual void PackageDeleted(UPackage* DeletedPackage) = 0;

	DECLARE_MULTICAST_DELEGATE_OneParam(FAssetAddedEvent, const FAssetData&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FAssetRemovedEvent, const FAssetData&);
	DECLARE_MULTICAST_DELEGATE_TwoParams(FAssetRenamedEvent, const FAssetData&, const FString&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FAssetUpdatedEvent, const FAssetData&);
	DECLARE_MULTICAST_DELEGATE(FFilesLoadedEvent);
	DECLARE_MULTICAST_DELEGATE_OneParam(FInMemoryAssetCreatedEvent, UObject*);
	DECLARE_MULTICAST_DELEGATE_OneParam(FInMemoryAssetDeletedEvent, UObject*);
	virtual FAssetAddedEvent& OnAssetAdded() = 0;
	virtual FAssetRemovedEvent& OnAssetRemoved() = 0;
	virtual FAssetRenamedEvent& OnAssetRenamed() = 0;
	virtual FAssetUpdatedEvent& OnAssetUpdated() = 0;
	virtual FFilesLoadedEvent& OnFilesLoaded() = 0;
	virtual FInMemoryAssetCreatedEvent& OnInMemoryAssetCreated() = 0;
	virtual FInMemoryAssetDeletedEvent& OnInMemoryAssetDeleted() = 0;
};
