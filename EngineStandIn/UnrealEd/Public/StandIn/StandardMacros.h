// Stand-in seam (not engine API): the engine's standard macro libraries.
//
// The Blueprints /Engine/EditorBlueprintResources/StandardMacros, ActorMacros and ActorComponentMacros (macro
// libraries, parent Actor) are made in memory when the editor modules start and again whenever they are gone (tests
// reset objects between cases), so finding or loading them by path works as in the editor. StandardMacros holds
// ForEachLoop, ForEachLoopWithBreak, ReverseForEachLoop, ForLoop, ForLoopWithBreak, WhileLoop, DoOnce, DoN,
// FlipFlop, Gate and IsValid: each an input tunnel and an output tunnel with the macro's pins (the bodies are not
// modelled). Graph GUIDs are fixed values (those of the real samples where they show them).
#pragma once

#include "CoreMinimal.h"

class UBlueprint;

namespace UE::StandIn
{
	/** Makes the libraries when they are not in memory; returns StandardMacros. */
	UNREALED_API UBlueprint* EnsureStandardMacroLibraries();
}
