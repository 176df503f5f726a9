// The entry and result nodes of function graphs.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_EditablePinBase.h"
#include "Engine/MemberReference.h"

class BLUEPRINTGRAPH_API UK2Node_FunctionTerminator : public UK2Node_EditablePinBase
{
	DECLARE_CLASS(UK2Node_FunctionTerminator, UK2Node_EditablePinBase, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_FunctionTerminator() = default;

	FMemberReference FunctionReference;

	bool CanUserDeleteNode() const override { return false; }
	bool CanDuplicateNode() const override { return false; }
};
