// Make Array: `Array` (output), `[0]`, `[1]` ... Title: `Make Array`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_MakeContainer.h"

class BLUEPRINTGRAPH_API UK2Node_MakeArray : public UK2Node_MakeContainer
{
	DECLARE_CLASS(UK2Node_MakeArray, UK2Node_MakeContainer, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_MakeArray() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	FName GetOutputPinName() const override { return FName(TEXT("Array")); }
	EPinContainerType GetContainerType() const override { return EPinContainerType::Array; }
};
