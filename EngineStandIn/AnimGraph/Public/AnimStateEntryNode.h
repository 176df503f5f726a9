// UAnimStateEntryNode: where a state machine starts. Its only pin is the output "Entry", linked to the first state.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphNode.h"

class ANIMGRAPH_API UAnimStateEntryNode : public UEdGraphNode
{
	DECLARE_CLASS(UAnimStateEntryNode, UEdGraphNode, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimStateEntryNode() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override { return FText::FromString(TEXT("Entry")); }
	bool CanUserDeleteNode() const override { return false; }
	bool CanDuplicateNode() const override { return false; }
	bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const override;
	/** The node the entry leads to, or null. */
	UEdGraphNode* GetOutputNode() const;
};
