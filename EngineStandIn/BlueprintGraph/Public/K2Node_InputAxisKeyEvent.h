// Axis value of a key, every frame.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Event.h"

class BLUEPRINTGRAPH_API UK2Node_InputAxisKeyEvent : public UK2Node_Event
{
	DECLARE_CLASS(UK2Node_InputAxisKeyEvent, UK2Node_Event, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_InputAxisKeyEvent() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	void CreateFixedPins() override;
};
