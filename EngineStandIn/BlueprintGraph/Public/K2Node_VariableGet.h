// Reads a variable: one output named after it. Title: the variable name (list: `Get <Var>`).
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Variable.h"

class BLUEPRINTGRAPH_API UK2Node_VariableGet : public UK2Node_Variable
{
	DECLARE_CLASS(UK2Node_VariableGet, UK2Node_Variable, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_VariableGet() = default;

	bool bIsPureGet = true;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsNodePure() const override { return bIsPureGet; }
	bool DrawNodeAsVariable() const override { return true; }
};
