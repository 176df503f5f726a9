// UAnimGraphNode_ComponentToLocalSpace: "Component To Local", component pose in (ComponentPose), local pose out.
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_ConvertSpace.h"

// IsComponentSpaceOutput is not overridden, so the base's false stands and marks the output as
// local space. The base finds the pins through the struct property called Node, so that name must
// stay.
class ANIMGRAPH_API UAnimGraphNode_ComponentToLocalSpace : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_ComponentToLocalSpace, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_ComponentToLocalSpace() = default;

	FAnimNode_ConvertComponentToLocalSpace Node;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
