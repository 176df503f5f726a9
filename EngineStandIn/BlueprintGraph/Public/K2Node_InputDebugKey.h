// A debug key press (works in development builds only).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_InputDebugKey : public UK2Node
{
	DECLARE_CLASS(UK2Node_InputDebugKey, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/InputBlueprintNodes"), BLUEPRINTGRAPH_API)
public:
	UK2Node_InputDebugKey() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
