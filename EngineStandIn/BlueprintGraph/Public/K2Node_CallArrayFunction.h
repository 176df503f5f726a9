// A call of an array library function.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CallFunction.h"

class BLUEPRINTGRAPH_API UK2Node_CallArrayFunction : public UK2Node_CallFunction
{
	DECLARE_CLASS(UK2Node_CallArrayFunction, UK2Node_CallFunction, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CallArrayFunction() = default;
};
