// Title: `Assign %s`: binds a new custom event to a multicast delegate (the pins of Bind Event).
#pragma once

#include "CoreMinimal.h"
#include "K2Node_AddDelegate.h"

class BLUEPRINTGRAPH_API UK2Node_AssignDelegate : public UK2Node_AddDelegate
{
	DECLARE_CLASS(UK2Node_AssignDelegate, UK2Node_AddDelegate, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_AssignDelegate() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
