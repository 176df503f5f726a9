// UAnimGraphNode_StateMachine: the state machine node users place.
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_StateMachineBase.h"
#include "AnimNodes/AnimNode_Graph.h"

class ANIMGRAPH_API UAnimGraphNode_StateMachine : public UAnimGraphNode_StateMachineBase
{
	DECLARE_CLASS(UAnimGraphNode_StateMachine, UAnimGraphNode_StateMachineBase, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_StateMachine() = default;

	// Declared here rather than in the abstract base, which handles only the graph and its name; a
	// sibling class could therefore carry another runtime struct.
	FAnimNode_StateMachine Node;
};
