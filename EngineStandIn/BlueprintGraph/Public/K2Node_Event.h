// An event: `OutputDelegate`, `then`, then the parameters of the event's function as outputs. Title: `Event <Name>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_EditablePinBase.h"
#include "Engine/MemberReference.h"

class BLUEPRINTGRAPH_API UK2Node_Event : public UK2Node_EditablePinBase
{
	DECLARE_CLASS(UK2Node_Event, UK2Node_EditablePinBase, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Event() = default;

	FMemberReference EventReference;
	bool bOverrideFunction = false;
	bool bInternalEvent = false;
	FName CustomFunctionName;
	uint32 FunctionFlags = 0;

	static const FName DelegateOutputName;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	/** The function the event implements (resolved in the Blueprint's class chain), or null. */
	UFunction* FindEventSignatureFunction() const;
	FName GetFunctionName() const;
	bool IsCosmeticTickEvent() const { return false; }

protected:
	void CreateFixedPins() override;
};
