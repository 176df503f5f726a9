// The structure in, one output per member. Title: `Break <Struct>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_StructOperation.h"

class BLUEPRINTGRAPH_API UK2Node_BreakStruct : public UK2Node_StructOperation
{
	DECLARE_CLASS(UK2Node_BreakStruct, UK2Node_StructOperation, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_BreakStruct() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
