// UAnimStateConduitNode: a conduit, a state without a pose whose bound graph is a rule graph.
#pragma once

#include "CoreMinimal.h"
#include "AnimStateNodeBase.h"

class ANIMGRAPH_API UAnimStateConduitNode : public UAnimStateNodeBase
{
	DECLARE_CLASS(UAnimStateConduitNode, UAnimStateNodeBase, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimStateConduitNode() { bCanRenameNode = true; }

	TObjectPtr<UEdGraph> BoundGraph;

	FString GetStateName() const override;
	UEdGraph* GetBoundGraph() const override { return BoundGraph; }
	void PostPlacedNewNode() override;
	void OnRenameNode(const FString& NewName) override;
	void DestroyNode() override;
};
