// MultiGate: one output per run, in order or at random.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_ExecutionSequence.h"

class BLUEPRINTGRAPH_API UK2Node_MultiGate : public UK2Node_ExecutionSequence
{
	DECLARE_CLASS(UK2Node_MultiGate, UK2Node_ExecutionSequence, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_MultiGate() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
