// Nodes on an event dispatcher (a multicast delegate property).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"
#include "Engine/MemberReference.h"

class BLUEPRINTGRAPH_API UK2Node_BaseMCDelegate : public UK2Node
{
	DECLARE_CLASS(UK2Node_BaseMCDelegate, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_BaseMCDelegate() = default;

	FMemberReference DelegateReference;

	void AllocateDefaultPins() override;
	FName GetPropertyName() const { return DelegateReference.GetMemberName(); }
	FMulticastDelegateProperty* GetProperty() const;
	UFunction* GetDelegateSignature() const;
};
