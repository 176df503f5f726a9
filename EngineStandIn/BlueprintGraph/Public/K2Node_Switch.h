// Switch nodes: `execute`, `Selection`, one exec output per case, and `Default`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_Switch : public UK2Node
{
	DECLARE_CLASS(UK2Node_Switch, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Switch() = default;

	bool bHasDefaultPin = true;

	void AllocateDefaultPins() override;
	UEdGraphPin* GetSelectionPin() const { return FindPin(TEXT("Selection")); }
	UEdGraphPin* GetDefaultPin() const { return FindPin(TEXT("Default"), EGPD_Output); }

protected:
	virtual FEdGraphPinType GetSelectionType() const;
	virtual void CreateCasePins() {}
};
