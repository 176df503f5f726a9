// Graph editing tools: layout_graph, search_nodes and insert_node (handlers are FOrvaneAIModule members), with
// the animation-graph rules they share. Game thread only.
#pragma once

#include "CoreMinimal.h"

class UBlueprint;
class UBlueprintNodeSpawner;
class UEdGraph;
class UEdGraphNode;
class UEdGraphPin;
struct FAssetData;

namespace AnimSpawnerHelpers
{
	/** The graph's schema is the animation graph schema or derives from it. */
	bool IsAnimNodeGraph(const UEdGraph* Graph);
	/** Pure function calls and variable getters: the only K2 actions an animation graph accepts. */
	bool IsPureK2Spawner(const UBlueprintNodeSpawner* Spawner);
	/** The animation asset an asset spawner plays (empty data and a cleared flag for any other spawner). */
	FAssetData GetAnimAssetDataFromSpawner(const UBlueprintNodeSpawner* Spawner, bool& bOutIsAnimAsset);
	/** The first pose pin of that direction in pin order; null when none (or no node). */
	UEdGraphPin* GetFirstPoseOutputPin(const UEdGraphNode* Node);
	UEdGraphPin* GetFirstPoseInputPin(const UEdGraphNode* Node);
	/** Whether the Animation Blueprint's target skeleton accepts the asset; OutReason says why not. */
	bool CheckSkeletonCompatible(const UBlueprint* AnimBlueprint, const FAssetData& Asset, FString& OutReason);
}

/** Getter fallback of insert_node ("Get <name>"): the exact name of the matching component property, or empty. */
FString ResolveComponentGetterVariable(const UBlueprint* Blueprint, const FString& Name);
/** The same over the Blueprint's other (non-component) properties. */
FString ResolveMemberVariableGetter(const UBlueprint* Blueprint, const FString& Name);
