// One input per member, the structure out. Title: `Make <Struct>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_StructOperation.h"

class BLUEPRINTGRAPH_API UK2Node_MakeStruct : public UK2Node_StructOperation
{
	DECLARE_CLASS(UK2Node_MakeStruct, UK2Node_StructOperation, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_MakeStruct() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
