// The base of the nodes of a material graph: they may be placed only under the material graph schema, and a change
// of their links is written back into the material's expressions.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphNode.h"

class UMaterialGraph;

class UNREALED_API UMaterialGraphNode_Base : public UEdGraphNode
{
	DECLARE_CLASS(UMaterialGraphNode_Base, UEdGraphNode, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialGraphNode_Base() = default;

	bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const override;
	void NodeConnectionListChanged() override;
	UMaterialGraph* GetMaterialGraph() const;
	/** The input pin of an input index (expression input or result input), or null. */
	virtual UEdGraphPin* GetInputPin(int32 InputIndex) const;
	/** The pins of one direction, in pin order. */
	TArray<UEdGraphPin*> GetPinsOfDirection(EEdGraphPinDirection Direction) const;
};
