// Test and host seams of the asset registry (not engine API).
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	/** Forgets every record and scans /Game/ and /Engine/ again (a project change, or "a fresh scan"). */
	ASSETREGISTRY_API void RescanAssetRegistry();
	/** Number of package files the last full scan read. */
	ASSETREGISTRY_API int32 GetLastScanFileCount();
}
