// UAnimStateNode: a state. Placing it makes its bound AnimationStateGraph (with a state result node), named after
// the state; the state's name is its bound graph's name, and renaming the node renames the graph.
#pragma once

#include "CoreMinimal.h"
#include "AnimStateNodeBase.h"

class ANIMGRAPH_API UAnimStateNode : public UAnimStateNodeBase
{
	DECLARE_CLASS(UAnimStateNode, UAnimStateNodeBase, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimStateNode() { bCanRenameNode = true; }

	TObjectPtr<UEdGraph> BoundGraph;
	bool bAlwaysResetOnEntry = false;

	FString GetStateName() const override;
	UEdGraph* GetBoundGraph() const override { return BoundGraph; }
	void PostPlacedNewNode() override;
	void OnRenameNode(const FString& NewName) override;
	void DestroyNode() override;
};
