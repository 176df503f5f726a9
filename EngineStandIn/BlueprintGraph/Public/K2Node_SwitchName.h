// Title: `Switch on Name`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Switch.h"

class BLUEPRINTGRAPH_API UK2Node_SwitchName : public UK2Node_Switch
{
	DECLARE_CLASS(UK2Node_SwitchName, UK2Node_Switch, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_SwitchName() = default;

	TArray<FName> PinNames;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	FEdGraphPinType GetSelectionType() const override;
	void CreateCasePins() override;
};
