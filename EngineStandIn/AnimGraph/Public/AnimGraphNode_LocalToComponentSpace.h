// UAnimGraphNode_LocalToComponentSpace: "Local To Component", local pose in (LocalPose), component pose out.
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_ConvertSpace.h"

class ANIMGRAPH_API UAnimGraphNode_LocalToComponentSpace : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_LocalToComponentSpace, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_LocalToComponentSpace() = default;

	FAnimNode_ConvertLocalToComponentSpace Node;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	// Overrides the base's false. Without it the pose output would be reported as local space, and
	// the schema, which compares the spaces of both pins, depends on that kind being right.
	bool IsComponentSpaceOutput() const override { return true; }
};
