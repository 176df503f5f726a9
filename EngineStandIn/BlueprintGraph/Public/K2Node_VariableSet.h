// Writes a variable: `execute`, `then`, the value in, `Output_Get` out. Title: `Set` (list: `Set <Var>`).
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Variable.h"

class BLUEPRINTGRAPH_API UK2Node_VariableSet : public UK2Node_Variable
{
	DECLARE_CLASS(UK2Node_VariableSet, UK2Node_Variable, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_VariableSet() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
