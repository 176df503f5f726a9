// A collapsed graph: its pins mirror the tunnels inside BoundGraph. Title: the graph name.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Tunnel.h"

class BLUEPRINTGRAPH_API UK2Node_Composite : public UK2Node_Tunnel
{
	DECLARE_CLASS(UK2Node_Composite, UK2Node_Tunnel, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_Composite() = default;

	TObjectPtr<UEdGraph> BoundGraph;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool CanUserDeleteNode() const override { return true; }
};
