// A binary operator that takes more inputs (`C`, `D`, ...) as the user adds them.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CallFunction.h"

class BLUEPRINTGRAPH_API UK2Node_CommutativeAssociativeBinaryOperator : public UK2Node_CallFunction
{
	DECLARE_CLASS(UK2Node_CommutativeAssociativeBinaryOperator, UK2Node_CallFunction, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CommutativeAssociativeBinaryOperator() = default;

	int32 NumAdditionalInputs = 0;

	void AllocateDefaultPins() override;
	void AddInputPin();
};
