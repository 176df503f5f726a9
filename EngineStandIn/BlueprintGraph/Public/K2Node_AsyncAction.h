// An async action node: a proxy derived from UBlueprintAsyncActionBase, activated after its factory returns.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_BaseAsyncTask.h"

class BLUEPRINTGRAPH_API UK2Node_AsyncAction : public UK2Node_BaseAsyncTask
{
	DECLARE_CLASS(UK2Node_AsyncAction, UK2Node_BaseAsyncTask, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_AsyncAction() = default;
};
