// Test seam: the calls of FPlatformProcess::LaunchURL, LaunchFileInDefaultExternalApplication and
// ExploreFolder, which start nothing in the stand-in.
#pragma once

#include "Containers/UnrealString.h"
#include "Containers/Array.h"

namespace UE::StandIn
{
	struct FRecordedLaunch
	{
		/** "URL", "File" or "Folder". */
		FString Kind;
		FString Target;
		FString Params;
	};

	CORE_API TArray<FRecordedLaunch> GetRecordedLaunches();
	CORE_API void ClearRecordedLaunches();
}
