// Deleting assets and objects (the engine keeps these in UnrealEd; the stand-in keeps them beside the asset
// tools). Deleting removes the objects (marked as garbage), their registry records, and the package files left
// without assets; it does not check referencers (callers do) and never asks for confirmation headless.
#pragma once

#include "CoreUObject.h"
#include "AssetRegistry/AssetData.h"

#ifndef ASSETTOOLS_API
#define ASSETTOOLS_API
#endif

namespace ObjectTools
{
	/** Returns the number of assets deleted. */
	ASSETTOOLS_API int32 DeleteAssets(const TArray<FAssetData>& AssetsToDelete, bool bShowConfirmation = true);
	ASSETTOOLS_API int32 DeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool bShowConfirmation = true, bool bAllowCancelDuringDelete = true);
	ASSETTOOLS_API int32 ForceDeleteObjects(const TArray<UObject*>& ObjectsToDelete, bool bShowConfirmation = true);
}
