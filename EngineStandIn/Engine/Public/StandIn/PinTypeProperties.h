// The property a value of a pin type lives in (stand-in seam shared by the Blueprint compiler and the struct editor;
// plugin code never includes it).
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphPin.h"
#include "UObject/Field.h"

class FProperty;

namespace UE::StandIn
{
	/** A new property named Name under Owner for values of Type (containers included); null for types a property
	 *  cannot hold (exec, wildcard, a struct pin without its struct). */
	ENGINE_API FProperty* MakePropertyForPinType(FFieldVariant Owner, FName Name, const FEdGraphPinType& Type);
}
