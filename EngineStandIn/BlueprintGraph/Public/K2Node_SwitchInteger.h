// Title: `Switch on Int`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Switch.h"

class BLUEPRINTGRAPH_API UK2Node_SwitchInteger : public UK2Node_Switch
{
	DECLARE_CLASS(UK2Node_SwitchInteger, UK2Node_Switch, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_SwitchInteger() = default;

	int32 StartIndex = 0;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void AddInputPin();

protected:
	FEdGraphPinType GetSelectionType() const override;
	void CreateCasePins() override;
};
