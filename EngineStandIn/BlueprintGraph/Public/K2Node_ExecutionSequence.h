// Sequence: `execute`, `then_0`, `then_1`, ...
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_ExecutionSequence : public UK2Node
{
	DECLARE_CLASS(UK2Node_ExecutionSequence, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_ExecutionSequence() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void AddInputPin();
	UEdGraphPin* GetThenPinGivenIndex(int32 Index) const;
};
