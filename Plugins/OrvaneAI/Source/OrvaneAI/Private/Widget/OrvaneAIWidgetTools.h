// Lookups of the widget tools that other tool families share (asset creation resolves root widget classes with
// them). They sit in the OrvaneAIUtils namespace beside the Blueprint lookups, keep no state, log nothing and
// signal failure only by returning null. Game thread only.
#pragma once

#include "CoreMinimal.h"

class UClass;
class UWidgetBlueprint;

namespace OrvaneAIUtils
{
	/** The Widget Blueprint that FindBlueprint finds for the text; null for ordinary Blueprints and missing assets. */
	UWidgetBlueprint* FindWidgetBlueprint(const FString& PathOrName);

	/**
	 * A concrete, visible widget class by name (case, spaces and underscores ignored; an exact name beats a unique
	 * prefix, which beats a unique substring), or the generated widget class of the Widget Blueprint at an object
	 * path ("/Game/..."). On an ambiguous or partial name it returns null and appends the class names that matched
	 * to OutCandidates (may be null; never cleared).
	 */
	UClass* ResolveWidgetClass(const FString& NameOrPath, TArray<FString>* OutCandidates = nullptr);
}
