// UAnimGraphNode_Root: "Output Pose", the result of an animation graph (pose input "Result"); a sink node.
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_Graph.h"

class ANIMGRAPH_API UAnimGraphNode_Root : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_Root, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_Root() = default;

	FAnimNode_Root Node;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool IsSinkNode() const override { return true; }
	bool CanUserDeleteNode() const override { return false; }
	bool CanDuplicateNode() const override { return false; }
};
