// An interface message to any object. Title: the function name with `(Message)`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CallFunction.h"

class BLUEPRINTGRAPH_API UK2Node_Message : public UK2Node_CallFunction
{
	DECLARE_CLASS(UK2Node_Message, UK2Node_CallFunction, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Message() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
