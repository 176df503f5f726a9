// Branch: `execute`, `Condition`, `then` (true), `else` (false).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_IfThenElse : public UK2Node
{
	DECLARE_CLASS(UK2Node_IfThenElse, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_IfThenElse() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	UEdGraphPin* GetConditionPin() const { return FindPin(UEdGraphSchema_K2::PN_Condition); }
	UEdGraphPin* GetElsePin() const { return FindPin(UEdGraphSchema_K2::PN_Else); }
};
