// Title: `Bind Event to %s`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_BaseMCDelegate.h"

class BLUEPRINTGRAPH_API UK2Node_AddDelegate : public UK2Node_BaseMCDelegate
{
	DECLARE_CLASS(UK2Node_AddDelegate, UK2Node_BaseMCDelegate, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_AddDelegate() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
