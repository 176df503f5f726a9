// UAnimGraphNode_StateResult: the result of a state's graph ("Output Animation Pose", pose input "Result").
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Root.h"

class ANIMGRAPH_API UAnimGraphNode_StateResult : public UAnimGraphNode_Root
{
	DECLARE_CLASS(UAnimGraphNode_StateResult, UAnimGraphNode_Root, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_StateResult() = default;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
