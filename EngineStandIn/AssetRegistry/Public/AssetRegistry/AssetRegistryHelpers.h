// Blueprint-facing helpers of the registry (only what tools use).
#pragma once

#include "AssetRegistry/IAssetRegistry.h"

class ASSETREGISTRY_API UAssetRegistryHelpers
{
public:
	static IAssetRegistry& GetAssetRegistry() { return IAssetRegistry::GetChecked(); }
	static FSoftObjectPath ToSoftObjectPath(const FAssetData& InAssetData) { return InAssetData.GetSoftObjectPath(); }
};
