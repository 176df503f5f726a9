// UBlueprintAssetNodeSpawner: a node bound to one asset, named by its asset-registry record (the asset need not
// be loaded). The action database makes one per animation asset, with the animation asset-player node class.
// Invoke loads the asset and stores it in the node's first object property that takes animation assets (a
// property of the node, or a member of one of its struct properties); an asset that does not load leaves the
// node without one.
#pragma once

#include "CoreMinimal.h"
#include "AssetRegistry/AssetData.h"
#include "BlueprintNodeSpawner.h"

class BLUEPRINTGRAPH_API UBlueprintAssetNodeSpawner : public UBlueprintNodeSpawner
{
	DECLARE_CLASS(UBlueprintAssetNodeSpawner, UBlueprintNodeSpawner, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UBlueprintAssetNodeSpawner() = default;

	static UBlueprintAssetNodeSpawner* Create(TSubclassOf<UEdGraphNode> InNodeClass, const FAssetData& InAssetData, UObject* InOuter = nullptr,
		FCustomizeNodeDelegate InPostSpawnDelegate = FCustomizeNodeDelegate());

	const FAssetData& GetAssetData() const { return AssetData; }

protected:
	void CustomizeSpawnedNode(UEdGraphNode* Node, bool bIsTemplateNode) const override;

private:
	FAssetData AssetData;
};
