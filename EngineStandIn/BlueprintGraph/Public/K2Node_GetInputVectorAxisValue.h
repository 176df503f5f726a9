// The vector value of an axis key (a 2D or 3D axis): a pure call of AActor::GetInputVectorAxisValue.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_GetInputAxisKeyValue.h"

class BLUEPRINTGRAPH_API UK2Node_GetInputVectorAxisValue : public UK2Node_GetInputAxisKeyValue
{
	DECLARE_CLASS(UK2Node_GetInputVectorAxisValue, UK2Node_GetInputAxisKeyValue, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_GetInputVectorAxisValue() = default;
};
