// A reroute knot: `InputPin` and `OutputPin`, wildcards. Title: `Reroute Node`.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_Knot : public UK2Node
{
	DECLARE_CLASS(UK2Node_Knot, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Knot() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsNodeSafeToIgnore() const override { return true; }
	bool ShouldDrawCompact() const override { return true; }
	bool IsNodePure() const override { return true; }
	UEdGraphPin* GetInputPin() const { return Pins.Num() > 0 ? Pins[0] : nullptr; }
	UEdGraphPin* GetOutputPin() const { return Pins.Num() > 1 ? Pins[1] : nullptr; }
};
