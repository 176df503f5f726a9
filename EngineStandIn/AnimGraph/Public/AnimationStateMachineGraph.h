// UAnimationStateMachineGraph: the states, conduits, aliases and transitions of one state machine, with its
// entry node. Its outer is the state machine node that owns it.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"

class UAnimStateEntryNode;
class UAnimGraphNode_StateMachineBase;

class ANIMGRAPH_API UAnimationStateMachineGraph : public UEdGraph
{
	DECLARE_CLASS(UAnimationStateMachineGraph, UEdGraph, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimationStateMachineGraph() = default;

	TObjectPtr<UAnimStateEntryNode> EntryNode;
	UAnimGraphNode_StateMachineBase* GetOwnerMachineNode() const;
};
