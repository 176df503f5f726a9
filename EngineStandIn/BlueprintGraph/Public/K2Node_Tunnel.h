// The entry and exit of macro and collapsed graphs: the input tunnel has outputs only (title `Inputs`), the output
// tunnel inputs only (title `Outputs`).
#pragma once

#include "CoreMinimal.h"
#include "K2Node_EditablePinBase.h"

class BLUEPRINTGRAPH_API UK2Node_Tunnel : public UK2Node_EditablePinBase
{
	DECLARE_CLASS(UK2Node_Tunnel, UK2Node_EditablePinBase, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Tunnel() = default;

	bool bCanHaveInputs = false;
	bool bCanHaveOutputs = false;
	TObjectPtr<UK2Node_Tunnel> InputSinkNode;
	TObjectPtr<UK2Node_Tunnel> OutputSourceNode;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool CanUserDeleteNode() const override { return false; }

protected:
	EEdGraphPinDirection GetUserPinDirection() const override { return bCanHaveOutputs ? EGPD_Output : EGPD_Input; }
};
