// Title: `Switch on <Enum>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Switch.h"

class BLUEPRINTGRAPH_API UK2Node_SwitchEnum : public UK2Node_Switch
{
	DECLARE_CLASS(UK2Node_SwitchEnum, UK2Node_Switch, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_SwitchEnum() = default;

	TObjectPtr<UEnum> Enum;
	TArray<FName> EnumEntries;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void SetEnum(UEnum* InEnum);

protected:
	FEdGraphPinType GetSelectionType() const override;
	void CreateCasePins() override;
};
