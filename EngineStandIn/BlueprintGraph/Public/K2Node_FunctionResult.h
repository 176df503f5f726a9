// Result of a function graph: `execute` and the outputs as input pins. Title: `Return Node`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_FunctionTerminator.h"

class BLUEPRINTGRAPH_API UK2Node_FunctionResult : public UK2Node_FunctionTerminator
{
	DECLARE_CLASS(UK2Node_FunctionResult, UK2Node_FunctionTerminator, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_FunctionResult() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool CanUserDeleteNode() const override { return true; }

protected:
	void CreateFixedPins() override;
	EEdGraphPinDirection GetUserPinDirection() const override { return EGPD_Input; }
};
