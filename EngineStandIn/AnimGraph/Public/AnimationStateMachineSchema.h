// UAnimationStateMachineSchema: the rules of state machine graphs. Links run from a state-like node's output to a
// transition's input and from a transition's output to a state-like node's input; the entry node's output leads
// to one state. State pins take any number of links; a transition's pins take one each.
//
// FEdGraphSchemaAction_NewStateNode places a node made by the caller (its template) into a state machine graph:
// new GUID, PostPlacedNewNode (states make their bound graph, transitions their rule graph), default pins.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphSchema.h"

class ANIMGRAPH_API UAnimationStateMachineSchema : public UEdGraphSchema
{
	DECLARE_CLASS(UAnimationStateMachineSchema, UEdGraphSchema, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimationStateMachineSchema() = default;

	/** The category of every pin of a state machine graph. */
	static const FName PC_Trans;

	const FPinConnectionResponse CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const override;
	void CreateDefaultNodesForGraph(UEdGraph& Graph) const override;
};

struct ANIMGRAPH_API FEdGraphSchemaAction_NewStateNode
{
	UEdGraphNode* NodeTemplate = nullptr;

	UEdGraphNode* PerformAction(UEdGraph* ParentGraph, UEdGraphPin* FromPin, const FVector2D Location, bool bSelectNewNode = true);

	template <typename NodeType>
	static NodeType* SpawnNodeFromTemplate(UEdGraph* ParentGraph, NodeType* InTemplateNode, const FVector2D Location = FVector2D(0.0, 0.0), bool bSelectNewNode = true)
	{
		FEdGraphSchemaAction_NewStateNode Action;
		Action.NodeTemplate = InTemplateNode;
		return Cast<NodeType>(Action.PerformAction(ParentGraph, nullptr, Location, bSelectNewNode));
	}
};
