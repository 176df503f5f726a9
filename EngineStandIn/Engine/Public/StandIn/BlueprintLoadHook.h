// Stand-in seam (not engine API): what a Blueprint does after it is loaded. Generated classes are not saved (they
// are remade by each compile), so a loaded Blueprint compiles itself; the compiler lives above Engine and
// registers itself here when its library loads.
#pragma once

#include "CoreMinimal.h"

class UBlueprint;

namespace UE::StandIn
{
	ENGINE_API void SetBlueprintPostLoadHook(void (*Hook)(UBlueprint* Blueprint));
}
