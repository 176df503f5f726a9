/*
 * Tells redirectors from other assets in two forms: registry records by their class path, loaded
 * objects by following them pointer by pointer to their end.
 */
#include "Common/OrvaneAIRedirectors.h"

#include "AssetRegistry/IAssetRegistry.h"
#include "UObject/ObjectRedirector.h"

namespace OrvaneAIRedirectors
{
	const FTopLevelAssetPath& RedirectorClassPath()
	{
		static const FTopLevelAssetPath Path(TEXT("/Script/CoreUObject.ObjectRedirector"));
		return Path;
	}

	bool IsRedirector(const FAssetData& Asset) { return Asset.AssetClassPath == RedirectorClassPath(); }

	UObject* Resolve(UObject* Object)
	{
		// Each redirector is noted before its destination is followed, so A to B to A ends at the
		// second sight of A.
		TSet<const UObject*> Passed;
		while (const UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object))
		{
			if (Passed.Contains(Redirector)) { return nullptr; } // a loop leads nowhere
			Passed.Add(Redirector);
			Object = Redirector->DestinationObject;
		}
		return Object;
	}

	TArray<FAssetData> RedirectorsIn(const IAssetRegistry& Registry, FName Package)
	{
		TArray<FAssetData> Assets;
		Registry.GetAssetsByPackageName(Package, Assets, /*bIncludeOnlyOnDiskAssets=*/false);
		// One record of another class empties the answer, so a package that mixes a redirector
		// with a real asset does not count as an old path.
		for (const FAssetData& Asset : Assets)
		{
			if (!IsRedirector(Asset)) { return TArray<FAssetData>(); }
		}
		return Assets;
	}
}
