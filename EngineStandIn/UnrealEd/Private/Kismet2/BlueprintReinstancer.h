// After a compile, what used the previous generated classes uses the new ones: instances of the previous class
// are remade from the new class (same name, outer and flags; values of same-named, same-typed properties kept),
// and every reference to a previous class, default object or instance (properties, pin types, the records of the
// undo buffer) is pointed at its replacement. Nothing keeps naming a retired class, so no package is saved
// referring to the transient package, and no undo brings one back.
#pragma once

#include "CoreMinimal.h"

class UBlueprint;
class UClass;

namespace UE::StandIn
{
	/** Returns the Blueprints whose classes were made from the retired class: its children and, for an interface,
	 *  the Blueprints that implement it (their classes must be made again). */
	TArray<UBlueprint*> ReinstanceAfterCompile(UClass* OldClass, UClass* NewClass, UClass* OldSkeleton, UClass* NewSkeleton);
}
