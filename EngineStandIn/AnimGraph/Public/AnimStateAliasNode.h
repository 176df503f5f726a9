// UAnimStateAliasNode: stands for a set of states (or every state when global) as the source of transitions. It
// has no bound graph; its name is StateAliasName ("Alias" when placed, made unique).
#pragma once

#include "CoreMinimal.h"
#include "AnimStateNodeBase.h"
#include "Containers/Set.h"
#include "UObject/WeakObjectPtrTemplates.h"

class ANIMGRAPH_API UAnimStateAliasNode : public UAnimStateNodeBase
{
	DECLARE_CLASS(UAnimStateAliasNode, UAnimStateNodeBase, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimStateAliasNode() { bCanRenameNode = true; }

	bool bGlobalAlias = false;
	FString StateAliasName;

	FString GetStateName() const override { return StateAliasName; }
	void PostPlacedNewNode() override;
	void OnRenameNode(const FString& NewName) override;
	TSet<TWeakObjectPtr<UAnimStateNodeBase>>& GetAliasedStates() { return AliasedStateNodes; }
	const TSet<TWeakObjectPtr<UAnimStateNodeBase>>& GetAliasedStates() const { return AliasedStateNodes; }
	/** The aliased states are saved (and recorded for undo) as "CustomProperties AliasedState <node name>" lines. */
	void StandInExportCustomBlock(UE::StandIn::FT3DBlock& Block) const override;
	void StandInImportCustomBlock(const UE::StandIn::FT3DBlock& Block) override;

private:
	TSet<TWeakObjectPtr<UAnimStateNodeBase>> AliasedStateNodes;
};
