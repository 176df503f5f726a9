// UAnimationStateGraph: the pose graph bound to a state; its result node is the state's output pose.
#pragma once

#include "CoreMinimal.h"
#include "AnimationGraph.h"

class UAnimGraphNode_StateResult;

class ANIMGRAPH_API UAnimationStateGraph : public UAnimationGraph
{
	DECLARE_CLASS(UAnimationStateGraph, UAnimationGraph, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimationStateGraph() = default;

	TObjectPtr<UAnimGraphNode_StateResult> MyResultNode;
	UAnimGraphNode_StateResult* GetResultNode() const { return MyResultNode; }
};
