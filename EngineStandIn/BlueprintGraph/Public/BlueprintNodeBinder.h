// IBlueprintNodeBinder: the bindings a spawner may attach to the node it makes (objects the node is tied to,
// such as a component or a property owner). The stand-in's spawners take no bindings; the set is accepted and
// ignored, so callers pass an empty one.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UObject;

class IBlueprintNodeBinder
{
public:
	typedef TSet<TWeakObjectPtr<UObject>> FBindingSet;

	virtual ~IBlueprintNodeBinder() = default;
};
