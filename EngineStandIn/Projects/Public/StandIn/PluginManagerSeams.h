// Test seam for the plugin manager.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	/** While set, IPluginManager::FindPlugin returns null for every name (the plugin-less fallback paths). */
	PROJECTS_API void SetFindPluginReturnsNull(bool bReturnsNull);
}
