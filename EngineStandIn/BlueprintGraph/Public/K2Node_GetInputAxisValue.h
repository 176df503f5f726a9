// The value of a named input axis: a pure call of AActor::GetInputAxisValue. Title: the axis name.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_CallFunction.h"

class BLUEPRINTGRAPH_API UK2Node_GetInputAxisValue : public UK2Node_CallFunction
{
	DECLARE_CLASS(UK2Node_GetInputAxisValue, UK2Node_CallFunction, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_GetInputAxisValue() = default;

	FName InputAxisName;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
