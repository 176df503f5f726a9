// A key press: `Pressed`, `Released` and the `Key`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_InputKey : public UK2Node
{
	DECLARE_CLASS(UK2Node_InputKey, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_InputKey() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
