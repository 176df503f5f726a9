// Nodes on a structure's members.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_StructOperation : public UK2Node
{
	DECLARE_CLASS(UK2Node_StructOperation, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_StructOperation() = default;

	TObjectPtr<UScriptStruct> StructType;

	bool IsNodePure() const override { return true; }
};
