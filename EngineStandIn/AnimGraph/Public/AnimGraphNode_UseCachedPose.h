// UAnimGraphNode_UseCachedPose: reads the pose a save-cached-pose node stored. Title: "Use cached pose '<Name>'".
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimGraphNode_SaveCachedPose.h"
#include "UObject/WeakObjectPtrTemplates.h"

class ANIMGRAPH_API UAnimGraphNode_UseCachedPose : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_UseCachedPose, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_UseCachedPose() = default;

	FAnimNode_UseCachedPose Node;
	TWeakObjectPtr<UAnimGraphNode_SaveCachedPose> SaveCachedPoseNode;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
};
