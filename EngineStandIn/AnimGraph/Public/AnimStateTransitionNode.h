// UAnimStateTransitionNode: a transition between two state-like nodes, with its rule graph (BoundGraph, an
// AnimationTransitionGraph named AnimationTransitionGraph_<N>, made when the node is placed) and, for custom
// blending only, a blend graph (CustomTransitionGraph). Title: "<From> to <To>".
//
// CreateConnections(From, To) replaces the node's links: From's output -> the transition's input, the transition's
// output -> To's input. GetPreviousState / GetNextState follow those links (null when missing).
// MinTimeBeforeReentry is the stand-in's own setting (no known engine member); it is reached by reflection only.
#pragma once

#include "CoreMinimal.h"
#include "AlphaBlend.h"
#include "AnimStateNodeBase.h"

class ANIMGRAPH_API UAnimStateTransitionNode : public UAnimStateNodeBase
{
	DECLARE_CLASS(UAnimStateTransitionNode, UAnimStateNodeBase, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimStateTransitionNode() = default;

	TObjectPtr<UEdGraph> BoundGraph;
	TObjectPtr<UEdGraph> CustomTransitionGraph;
	int32 PriorityOrder = 1;
	float CrossfadeDuration = 0.2f;
	EAlphaBlendOption BlendMode = EAlphaBlendOption::HermiteCubic;
	bool Bidirectional = false;
	bool bDisabled = false;
	bool bAutomaticRuleBasedOnSequencePlayerInState = false;
	float AutomaticRuleTriggerTime = -1.0f;
	float MinTimeBeforeReentry = 0.0f;

	UAnimStateNodeBase* GetPreviousState() const;
	UAnimStateNodeBase* GetNextState() const;
	void CreateConnections(UAnimStateNodeBase* PreviousState, UAnimStateNodeBase* NextState);

	FString GetStateName() const override;
	UEdGraph* GetBoundGraph() const override { return BoundGraph; }
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	void PostPlacedNewNode() override;
	void DestroyNode() override;
};
