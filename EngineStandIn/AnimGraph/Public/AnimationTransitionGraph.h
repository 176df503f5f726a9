// UAnimationTransitionGraph: the rule graph of a transition (or conduit); its result node takes the
// bCanEnterTransition flag.
#pragma once

#include "CoreMinimal.h"
#include "AnimationGraph.h"

class UAnimGraphNode_TransitionResult;

class ANIMGRAPH_API UAnimationTransitionGraph : public UAnimationGraph
{
	DECLARE_CLASS(UAnimationTransitionGraph, UAnimationGraph, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimationTransitionGraph() = default;

	TObjectPtr<UAnimGraphNode_TransitionResult> MyResultNode;
	UAnimGraphNode_TransitionResult* GetResultNode() const { return MyResultNode; }
};
