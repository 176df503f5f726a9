// The compile's check of a Blueprint's overrides of inherited components: those whose component the parent removed
// or replaced by one of another class are dropped, each with a warning in the compile's results.
#pragma once

#include "CoreMinimal.h"

class FCompilerResultsLog;
class UBlueprint;

namespace UE::StandIn
{
	void DropStaleComponentOverrides(UBlueprint* Blueprint, FCompilerResultsLog& Log);
}
