// The value of one axis key (mouse, touchpad, gamepad): a pure call of AActor::GetInputAxisKeyValue whose pins
// come from that function; the key (InputAxisKey) travels in the text.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CallFunction.h"

class BLUEPRINTGRAPH_API UK2Node_GetInputAxisKeyValue : public UK2Node_CallFunction
{
	DECLARE_CLASS(UK2Node_GetInputAxisKeyValue, UK2Node_CallFunction, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_GetInputAxisKeyValue() = default;
};
