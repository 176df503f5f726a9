// What a class's default values are told apart from when its class is remade: the values its parent had when they
// were last in step, so that a child keeps the values it set itself and follows its parent in the others, as the
// engine's reinstancing does.
//
// A Blueprint class's default object (and its default sub-objects) is edited in place, before its Blueprint
// compiles; its children were made from the values it had before that edit. So the first edit of such an object
// since its class was made keeps a copy of its values, and the baseline of a property is that copy's value while
// it exists, the object's own value otherwise.
#pragma once

#include "CoreMinimal.h"

class FProperty;
class UObject;

namespace UE::StandIn
{
	/** Starts keeping the values of Blueprint class defaults as they were before their first edit (once). */
	void WatchClassDefaultEdits();
	/** Whether Value (of Property, all its elements) differs from the baseline of the same property in Parent. */
	bool DiffersFromBaseline(const FProperty* Property, const void* Value, const UObject* Parent);
	/** Drops the kept values of Defaults and its default sub-objects: their class was replaced. */
	void ForgetValuesBeforeEdit(const UObject* Defaults);
}
