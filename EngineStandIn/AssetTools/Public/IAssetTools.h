// IAssetTools: making, copying, renaming and moving assets.
//
// - CreateAsset(Name, PackagePath, Class, Factory) makes package "<PackagePath>/<Name>" and its object "<Name>"
//   (RF_Public | RF_Standalone | RF_Transactional) through the factory (a null factory makes a plain object of
//   the class), records it in the asset registry as in-memory, dirties it and never saves. An object already
//   there (in memory or on disk), an invalid name or a factory that makes nothing gives null and a Warning.
// - DuplicateAsset deep-copies the object's tree into a new package (not saved); a taken target gives null. What
//   the copy refers to in the source's package (a Blueprint's own classes, in its variables and pin types) is
//   pointed at the copy's counterpart, and a Blueprint copy compiles again on it.
// - RenameAssets moves or renames as the editor's asset tools do: the packages whose files name the asset (the
//   registry's referencers) are loaded first, so that their references point at the asset wherever it goes; after
//   the move their soft references (paths) are rewritten and they are marked dirty (the caller saves them). An asset
//   that was on disk is saved under its new name first; when that save fails, the asset goes back to its old name
//   and file (a Warning) and the call returns false. When files named it, a redirector (UObjectRedirector) under
//   the old name, and one for each class the asset generated, is saved at the old path, so that a file not saved
//   again still loads the asset; otherwise the old file and record go. Any invalid or taken target makes the whole
//   call fail with nothing changed; the redirectors an asset left at a place do not take that place from it.
// - CreateUniqueAssetName appends "_<N>" (N from 1) until neither memory nor disk holds the name.
#pragma once

#include "CoreUObject.h"
#include "AssetRegistry/AssetData.h"

#ifndef ASSETTOOLS_API
#define ASSETTOOLS_API
#endif

class UFactory;

struct FAssetRenameData
{
	FAssetRenameData() = default;
	FAssetRenameData(UObject* InAsset, const FString& InNewPackagePath, const FString& InNewName)
		: Asset(InAsset), NewPackagePath(InNewPackagePath), NewName(InNewName) {}
	FAssetRenameData(const FSoftObjectPath& InOldObjectPath, const FSoftObjectPath& InNewObjectPath, bool bInOnlyFixSoftReferences = false)
		: OldObjectPath(InOldObjectPath), NewObjectPath(InNewObjectPath), bOnlyFixSoftReferences(bInOnlyFixSoftReferences) {}

	TWeakObjectPtr<UObject> Asset;
	FString NewPackagePath;
	FString NewName;
	FSoftObjectPath OldObjectPath;
	FSoftObjectPath NewObjectPath;
	bool bOnlyFixSoftReferences = false;
	bool bAlsoRenameLocalizedVariants = false;
};

enum class EAssetRenameResult : uint8 { Failure, Success, Pending };

class ASSETTOOLS_API IAssetTools
{
public:
	virtual ~IAssetTools() = default;
	static IAssetTools& Get();

	virtual UObject* CreateAsset(const FString& AssetName, const FString& PackagePath, UClass* AssetClass, UFactory* Factory, FName CallingContext = NAME_None) = 0;
	virtual UObject* DuplicateAsset(const FString& AssetName, const FString& PackagePath, UObject* OriginalObject) = 0;
	virtual bool RenameAssets(const TArray<FAssetRenameData>& AssetsAndNames) = 0;
	virtual EAssetRenameResult RenameAssetsWithDialog(const TArray<FAssetRenameData>& AssetsAndNames, bool bAutoCheckout = false) = 0;
	virtual void CreateUniqueAssetName(const FString& InBasePackageName, const FString& InSuffix, FString& OutPackageName, FString& OutAssetName) = 0;
	virtual void FindSoftReferencesToObject(FSoftObjectPath TargetObject, TArray<UObject*>& ReferencingObjects) = 0;
};
