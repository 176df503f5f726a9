// An enum value: `Enum` in, `ReturnValue` out. Title: `Literal enum <Enum>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_EnumLiteral : public UK2Node
{
	DECLARE_CLASS(UK2Node_EnumLiteral, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_EnumLiteral() = default;

	TObjectPtr<UEnum> Enum;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsNodePure() const override { return true; }
};
