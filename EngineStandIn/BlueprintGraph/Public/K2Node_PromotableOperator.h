// An operator whose inputs take the type of what is linked to them.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CommutativeAssociativeBinaryOperator.h"

class BLUEPRINTGRAPH_API UK2Node_PromotableOperator : public UK2Node_CommutativeAssociativeBinaryOperator
{
	DECLARE_CLASS(UK2Node_PromotableOperator, UK2Node_CommutativeAssociativeBinaryOperator, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_PromotableOperator() = default;
};
