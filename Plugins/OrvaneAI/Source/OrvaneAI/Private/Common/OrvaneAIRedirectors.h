// Redirectors as the asset tools treat them: what a rename or move leaves at an asset's old path so that files
// that still name that path load the asset. The registry lists a redirector as an asset of class ObjectRedirector;
// searches leave it out, reference walks pass through it, and it goes with the asset it leads to.
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"

class IAssetRegistry;
class UObject;

namespace OrvaneAIRedirectors
{
	/** The registry's class path of redirectors. */
	const FTopLevelAssetPath& RedirectorClassPath();

	/** Whether the record is a redirector's. */
	bool IsRedirector(const FAssetData& Asset);

	/** The object at the end of Object's chain of redirectors (Object itself when it is none); null when the chain
	 *  leads nowhere. */
	UObject* Resolve(UObject* Object);

	/** The registry's records of the package when it holds redirectors only (an old path of moved assets); empty
	 *  otherwise. */
	TArray<FAssetData> RedirectorsIn(const IAssetRegistry& Registry, FName Package);
}
