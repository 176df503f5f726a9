// The asset, reference, source and log tools: the project-asset query shared by search_assets and the page's
// asset picker, and the references block that the user's @-mentions put before a run's task.
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"

namespace OrvaneAIAssetTools
{
	/** Class-filter names (any case) to the engine class each stands for; built once. */
	const TMap<FString, FTopLevelAssetPath>& GetAssetClassMap();

	/**
	 * The "/Game" assets whose name contains Query (any case) and whose class is ClassFilter's class or a
	 * subclass, sorted by asset name, at most Cap. An unknown class-filter name gives no assets.
	 */
	void QueryAssets(const FString& Query, const FString& ClassFilter, int32 Cap, TArray<FAssetData>& OutAssets);

	/** One @-mentioned asset, resolved against the asset registry. */
	struct FAssetRef
	{
		FString Path;
		FString Name;
		FString Class;
		FString Summary;
		bool bFocused = false;
		bool bMissing = false;
	};

	/** The mentions of RefsJson (a JSON array of {"path", "name", "class", "focused"}) in order, duplicates kept. */
	void ResolveRefs(const FString& RefsJson, TArray<FAssetRef>& OutRefs);
	/** "<references>\n...</references>\n\n", one line per distinct path (any case); "" for no references. */
	FString FormatReferencesBlock(const TArray<FAssetRef>& Refs);
	/** The block for RefsJson; OutBlueprintPaths gets the found Blueprint-like mentions (each path once). */
	FString BuildReferencesBlock(const FString& RefsJson, TArray<FString>& OutBlueprintPaths);
}
