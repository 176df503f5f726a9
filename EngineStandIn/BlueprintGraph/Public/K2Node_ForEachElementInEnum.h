// Runs once per entry of an enum: `execute`, `LoopBody`, `Completed`, `EnumValue`. Title: `ForEach <Enum>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_ForEachElementInEnum : public UK2Node
{
	DECLARE_CLASS(UK2Node_ForEachElementInEnum, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_ForEachElementInEnum() = default;

	TObjectPtr<UEnum> Enum;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
