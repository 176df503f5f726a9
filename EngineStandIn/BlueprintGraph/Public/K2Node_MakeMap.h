// Make Map: `Map` (output), then `Key 0`, `Value 0`, `Key 1`, `Value 1` ... Title: `Make Map`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_MakeContainer.h"

class BLUEPRINTGRAPH_API UK2Node_MakeMap : public UK2Node_MakeContainer
{
	DECLARE_CLASS(UK2Node_MakeMap, UK2Node_MakeContainer, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_MakeMap() = default;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;

protected:
	FName GetOutputPinName() const override { return FName(TEXT("Map")); }
	EPinContainerType GetContainerType() const override { return EPinContainerType::Map; }
	void CreateElementPins(int32 Index) override;
};
