// Entry of a function graph: `then` and the inputs as output pins. Title: the function (graph) name.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_FunctionTerminator.h"
#include "Engine/Blueprint.h"

class BLUEPRINTGRAPH_API UK2Node_FunctionEntry : public UK2Node_FunctionTerminator
{
	DECLARE_CLASS(UK2Node_FunctionEntry, UK2Node_FunctionTerminator, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_FunctionEntry() = default;

	int32 ExtraFlags;
	TArray<FBPVariableDescription> LocalVariables;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void AddExtraFlags(int32 InFlags) { ExtraFlags |= InFlags; }
	void ClearExtraFlags(int32 InFlags) { ExtraFlags &= ~InFlags; }
	int32 GetExtraFlags() const { return ExtraFlags; }
	int32 GetFunctionFlags() const { return ExtraFlags; }

protected:
	void CreateFixedPins() override;
	EEdGraphPinDirection GetUserPinDirection() const override { return EGPD_Output; }
};
