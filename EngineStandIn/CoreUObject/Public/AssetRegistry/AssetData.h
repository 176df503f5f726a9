// FAssetData: what the asset registry knows of one asset without loading it.
#pragma once

#include "UObject/Object.h"
#include "UObject/TopLevelAssetPath.h"
#include "UObject/SoftObjectPath.h"

/** Tag names and values of an asset, in the order they were written. */
class COREUOBJECT_API FAssetDataTagMapSharedView
{
public:
	struct FFindTagResult
	{
		explicit FFindTagResult(const FString* InValue) : Value(InValue) {}
		bool IsSet() const { return Value != nullptr; }
		FString GetValue() const { return Value ? *Value : FString(); }
		FString AsString() const { return GetValue(); }
		bool Equals(const FString& Other) const { return Value && Value->Equals(Other); }
	private:
		const FString* Value;
	};

	FAssetDataTagMapSharedView() = default;
	explicit FAssetDataTagMapSharedView(TMap<FName, FString> InMap) : Map(MoveTemp(InMap)) {}

	FFindTagResult FindTag(FName Key) const { return FFindTagResult(Map.Find(Key)); }
	bool Contains(FName Key) const { return Map.Contains(Key); }
	int32 Num() const { return Map.Num(); }
	void Add(FName Key, const FString& Value) { Map.Add(Key, Value); }
	const TMap<FName, FString>& CopyMap() const { return Map; }
	template <typename Func> void ForEach(Func Fn) const { for (const TPair<FName, FString>& Pair : Map) { Fn(Pair); } }
	auto begin() const { return Map.begin(); }
	auto end() const { return Map.end(); }
	bool operator==(const FAssetDataTagMapSharedView& Other) const { return Map.OrderIndependentCompareEqual(Other.Map); }

private:
	TMap<FName, FString> Map;
};
typedef TMap<FName, FString> FAssetDataTagMap;

struct COREUOBJECT_API FAssetData
{
	/** "/Game/Dir/A" */
	FName PackageName;
	/** "/Game/Dir" */
	FName PackagePath;
	/** "A" */
	FName AssetName;
	/** "/Script/Engine.Blueprint" */
	FTopLevelAssetPath AssetClassPath;
	uint32 PackageFlags = 0;
	FAssetDataTagMapSharedView TagsAndValues;

	FAssetData() = default;
	FAssetData(FName InPackageName, FName InPackagePath, FName InAssetName, FTopLevelAssetPath InAssetClassPath, FAssetDataTagMap InTags = FAssetDataTagMap(), uint32 InPackageFlags = 0);
	/** From an object in memory (a top-level object of a package). */
	explicit FAssetData(const UObject* InAsset, bool bAllowBlueprintClass = false);

	bool IsValid() const { return !PackageName.IsNone() && !AssetName.IsNone(); }
	bool IsUAsset() const { return IsValid() && PackageName.ToString().EndsWith(FString(TEXT("/")) + AssetName.ToString(), ESearchCase::IgnoreCase); }
	bool IsTopLevelAsset() const { return true; }
	/** "/Game/Dir/A.A" */
	FString GetObjectPathString() const;
	FSoftObjectPath GetSoftObjectPath() const { return FSoftObjectPath(FTopLevelAssetPath(PackageName, AssetName)); }
	/** "Blueprint /Game/Dir/A.A" */
	FString GetFullName() const;
	/** "/Script/Engine.Blueprint'/Game/Dir/A.A'" */
	FString GetExportTextName() const;
	UClass* GetClass() const;
	/** The asset, loading its package when it is not in memory. */
	UObject* GetAsset() const;
	UObject* FastGetAsset(bool bLoad = false) const;
	bool IsAssetLoaded() const;
	bool IsInstanceOf(const UClass* BaseClass) const;
	bool GetTagValue(FName Tag, FString& OutValue) const;
	FString GetTagValueRef(FName Tag) const { FString Value; GetTagValue(Tag, Value); return Value; }
	FAssetDataTagMapSharedView::FFindTagResult FindTag(FName Tag) const { return TagsAndValues.FindTag(Tag); }

	bool operator==(const FAssetData& Other) const { return PackageName == Other.PackageName && AssetName == Other.AssetName; }
	bool operator!=(const FAssetData& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FAssetData& A) { return GetTypeHash(A.PackageName) * 31u + GetTypeHash(A.AssetName); }
};
