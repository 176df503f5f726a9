// Test seams of the widget model (not engine API; plugin code never includes this).
#pragma once

#include "CoreMinimal.h"

class UWidget;

namespace UE::StandIn
{
	/** UWidget::SynchronizeProperties calls since start or the last reset (all widgets). */
	UMG_API int32 GetSynchronizePropertiesCount();
	UMG_API void ResetSynchronizePropertiesCount();
}
