// UAnimGraphNode_SaveCachedPose: stores its input pose under CacheName for use-cached-pose nodes to read.
// Title: "Save cached pose '<CacheName>'".
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_Graph.h"

class ANIMGRAPH_API UAnimGraphNode_SaveCachedPose : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_SaveCachedPose, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_SaveCachedPose() = default;

	FAnimNode_SaveCachedPose Node;
	FString CacheName;

	void AllocateDefaultPins() override;
	void PostPlacedNewNode() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void OnRenameNode(const FString& NewName) override { CacheName = NewName; }
};
