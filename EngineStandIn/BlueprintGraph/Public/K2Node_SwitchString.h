// Title: `Switch on String`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Switch.h"

class BLUEPRINTGRAPH_API UK2Node_SwitchString : public UK2Node_Switch
{
	DECLARE_CLASS(UK2Node_SwitchString, UK2Node_Switch, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_SwitchString() = default;

	TArray<FName> PinNames;
	bool bIsCaseSensitive = false;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	FEdGraphPinType GetSelectionType() const override;
	void CreateCasePins() override;
};
