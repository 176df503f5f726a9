// Cast: `execute`, `then`, `CastFailed`, `Object` in, `As<Class>` out. Title: `Cast To <Class>`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_DynamicCast : public UK2Node
{
	DECLARE_CLASS(UK2Node_DynamicCast, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_DynamicCast() = default;

	TSubclassOf<UObject> TargetType;
	bool bIsPureCast = false;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsNodePure() const override { return bIsPureCast; }
	UEdGraphPin* GetCastSourcePin() const { return FindPin(UEdGraphSchema_K2::PN_ObjectToCast, EGPD_Input); }
	UEdGraphPin* GetCastResultPin() const;
};
