// UAnimGraphNode_StateMachineBase: a state machine placed in an animation graph. Placing it (PostPlacedNewNode)
// makes its state machine graph, a sub-graph of the host graph named after the machine ("New State Machine",
// made unique within the Blueprint), with an entry node. Title: "<Name>" LF "State Machine". Renaming the node
// renames the graph; destroying it removes the graph.
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"

class UAnimationStateMachineGraph;

class ANIMGRAPH_API UAnimGraphNode_StateMachineBase : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_StateMachineBase, UAnimGraphNode_Base, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_StateMachineBase() = default;

	TObjectPtr<UAnimationStateMachineGraph> EditorStateMachineGraph;

	FString GetStateMachineName() const;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void PostPlacedNewNode() override;
	void OnRenameNode(const FString& NewName) override;
	void DestroyNode() override;
	/** A pasted machine's graph joins the host's sub-graphs, renamed when its name is taken in the Blueprint. */
	void PostPasteNode() override;
};
