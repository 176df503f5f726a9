// A delegate bound to a function of the target: `self` in, `OutputDelegate` out. Title: `Create Event`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_CreateDelegate : public UK2Node
{
	DECLARE_CLASS(UK2Node_CreateDelegate, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CreateDelegate() = default;

	FName SelectedFunctionName;
	FGuid SelectedFunctionGuid;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
