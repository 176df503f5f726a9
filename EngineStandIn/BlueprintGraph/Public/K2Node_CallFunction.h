// A call of a reflected function. Pins: `execute` and `then` unless pure, `self` (hidden for static functions, whose
// default object is the library's), the parameters in order (inputs, then outputs for out parameters) and
// `ReturnValue`. Parameter defaults come from `CPP_Default_<Param>` metadata; `WorldContext` and latent-info
// parameters are hidden; `AdvancedDisplay` parameters are advanced. Title: the function's display name, with a
// second line `Target is <Owner>` for member functions.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"
#include "Engine/MemberReference.h"

class BLUEPRINTGRAPH_API UK2Node_CallFunction : public UK2Node
{
	DECLARE_CLASS(UK2Node_CallFunction, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_CallFunction() = default;

	bool bIsPureFunc = false;
	bool bIsConstFunc = false;
	bool bIsInterfaceCall = false;
	bool bIsFinalFunction = false;
	bool bDefaultsToPureFunc = false;
	FMemberReference FunctionReference;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsNodePure() const override { return bIsPureFunc; }
	/** The function the reference names, or null when it does not resolve. */
	UFunction* GetTargetFunction() const;
	void SetFromFunction(const UFunction* Function);
	FName GetFunctionName() const { return FunctionReference.GetMemberName(); }
	/** Makes the pins of a function call; false when the function is null. */
	bool CreatePinsForFunctionCall(const UFunction* Function);
	UEdGraphPin* GetReturnValuePin() const { return FindPin(UEdGraphSchema_K2::PN_ReturnValue, EGPD_Output); }
	static FText GetUserFacingFunctionName(const UFunction* Function);
};
