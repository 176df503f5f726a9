// A user event: title `<Name>` and a second line `Custom Event`; its parameters are user pins.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Event.h"

class BLUEPRINTGRAPH_API UK2Node_CustomEvent : public UK2Node_Event
{
	DECLARE_CLASS(UK2Node_CustomEvent, UK2Node_Event, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CustomEvent() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void OnRenameNode(const FString& NewName) override;
};
