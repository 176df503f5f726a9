// FARFilter: what GetAssets returns. Entries of one kind OR together, kinds AND together; bRecursiveClasses adds
// every registered subclass of the class paths; bRecursivePaths adds sub-folders on '/' boundaries ("/Game/UI"
// does not match "/Game/UIExtras"). An empty filter matches every asset.
#pragma once

#include "AssetRegistry/AssetData.h"
#include "Misc/Optional.h"

struct FARFilter
{
	TArray<FName> PackageNames;
	TArray<FName> PackagePaths;
	TArray<FSoftObjectPath> SoftObjectPaths;
	TArray<FTopLevelAssetPath> ClassPaths;
	TMultiMap<FName, TOptional<FString>> TagsAndValues;
	TSet<FTopLevelAssetPath> RecursiveClassPathsExclusionSet;
	bool bRecursivePaths = false;
	bool bRecursiveClasses = false;
	bool bIncludeOnlyOnDiskAssets = false;
	uint32 WithoutPackageFlags = 0;
	uint32 WithPackageFlags = 0;

	bool IsEmpty() const
	{
		return PackageNames.Num() == 0 && PackagePaths.Num() == 0 && SoftObjectPaths.Num() == 0 && ClassPaths.Num() == 0 && TagsAndValues.Num() == 0;
	}
	void Clear() { *this = FARFilter(); }
	void Append(const FARFilter& Other)
	{
		PackageNames.Append(Other.PackageNames);
		PackagePaths.Append(Other.PackagePaths);
		SoftObjectPaths.Append(Other.SoftObjectPaths);
		ClassPaths.Append(Other.ClassPaths);
		for (const auto& Pair : Other.TagsAndValues) { TagsAndValues.Add(Pair.Key, Pair.Value); }
		bRecursivePaths |= Other.bRecursivePaths;
		bRecursiveClasses |= Other.bRecursiveClasses;
		bIncludeOnlyOnDiskAssets |= Other.bIncludeOnlyOnDiskAssets;
	}
};
