// UAnimGraphNode_TransitionResult: the result of a transition rule graph ("Result", Boolean input
// "bCanEnterTransition"); a sink node.
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_Graph.h"

class ANIMGRAPH_API UAnimGraphNode_TransitionResult : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_TransitionResult, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_TransitionResult() = default;

	FAnimNode_TransitionResult Node;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsSinkNode() const override { return true; }
	bool CanUserDeleteNode() const override { return false; }
};
