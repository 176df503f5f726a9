// UAnimGraphNode_SequencePlayer: plays one sequence (Node.Sequence). Titles: "Sequence Player" in lists,
// "Play <Asset>" in full (plain "Sequence Player" without an asset).
#pragma once

#include "CoreMinimal.h"
#include "AnimGraphNode_Base.h"
#include "AnimNodes/AnimNode_Graph.h"

class UAnimSequenceBase;

class ANIMGRAPH_API UAnimGraphNode_SequencePlayer : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UAnimGraphNode_SequencePlayer, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_SequencePlayer() = default;

	FAnimNode_SequencePlayer Node;

	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	UAnimationAsset* GetAnimationAsset() const override;
	void SetAnimationAsset(UAnimSequenceBase* Asset);
};
