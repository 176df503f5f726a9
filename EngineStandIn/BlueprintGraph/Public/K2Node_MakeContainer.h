// The make-container nodes (Make Array, Make Set, Make Map): one output of the container type and NumInputs element
// inputs, all wildcards until wires give them a type. Pure.
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_MakeContainer : public UK2Node
{
	DECLARE_CLASS(UK2Node_MakeContainer, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_MakeContainer() = default;

	/** How many elements (entries of a map) the node makes the container from. */
	int32 NumInputs = 1;

	void AllocateDefaultPins() override;
	/** The pins keep the types their wires gave them. */
	void ReconstructNode() override;
	bool IsNodePure() const override { return true; }

	UEdGraphPin* GetOutputPin() const;
	/** Adds one element (one key and value of a map). */
	void AddInputPin();

protected:
	virtual FName GetOutputPinName() const { return NAME_None; }
	virtual EPinContainerType GetContainerType() const { return EPinContainerType::None; }
	/** The input pins of element Index. */
	virtual void CreateElementPins(int32 Index);
	/** `[0]`, `[1]` ...: the element input of an array or set. */
	static FName ElementPinName(int32 Index);
};
