// A call of the parent class's version of a function. Title: `Parent: <Name>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CallFunction.h"

class BLUEPRINTGRAPH_API UK2Node_CallParentFunction : public UK2Node_CallFunction
{
	DECLARE_CLASS(UK2Node_CallParentFunction, UK2Node_CallFunction, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CallParentFunction() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
