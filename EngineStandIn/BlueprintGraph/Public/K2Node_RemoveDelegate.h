// Title: `Unbind Event from %s`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_BaseMCDelegate.h"

class BLUEPRINTGRAPH_API UK2Node_RemoveDelegate : public UK2Node_BaseMCDelegate
{
	DECLARE_CLASS(UK2Node_RemoveDelegate, UK2Node_BaseMCDelegate, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_RemoveDelegate() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
