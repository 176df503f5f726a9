// Vector axis value of a key, every frame.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_InputAxisKeyEvent.h"

class BLUEPRINTGRAPH_API UK2Node_InputVectorAxisEvent : public UK2Node_InputAxisKeyEvent
{
	DECLARE_CLASS(UK2Node_InputVectorAxisEvent, UK2Node_InputAxisKeyEvent, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_InputVectorAxisEvent() = default;

protected:
	void CreateFixedPins() override;
};
