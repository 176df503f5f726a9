// UAnimGraphNode_TwoWayBlend: "Blend" (pose inputs A and B, optional Alpha and bAlwaysUpdateChildren).
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_TwoWayBlend.h"

class ANIMGRAPH_API UAnimGraphNode_TwoWayBlend : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_TwoWayBlend, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_TwoWayBlend() = default;

	FAnimNode_TwoWayBlend Node;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
