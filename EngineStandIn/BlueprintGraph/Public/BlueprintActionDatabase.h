// FBlueprintActionDatabase: every action of the Blueprint menu, as node spawners.
//
// GetAllActions() groups the spawners by owner (an insertion-ordered map of lists); walking the groups in order
// and each list in order gives this fixed order:
//   1. one UBlueprintFunctionNodeSpawner per function a Blueprint may call (BlueprintCallable or BlueprintPure,
//      not BlueprintInternalUseOnly, not deprecated) of the reflected /Script/ classes, in registration order
//      (the catalogue's order), each class's functions in declaration order; grouped by owning class;
//   2. node-class spawners: Branch, Sequence, Cast (one per class with its own BlueprintType or Blueprintable
//      metadata, in registration order: "Cast To <Class>"), Reroute knot, Comment, then the animation nodes
//      (two-way blend, sequence player, space conversions) and the state machine ("State Machine"), each only
//      when its class is registered (looked up by path, so the animation graph module may be absent); grouped
//      by node class;
//   3. one UBlueprintAssetNodeSpawner per animation asset in the asset registry (sequences, montages,
//      composites, blend spaces, aim offsets, found by class path), in the registry's order, menu name
//      "Play '<AssetName>'", node class the sequence player (null while that class is absent); one group each;
//   4. the actions that node classes add themselves (UK2Node::GetMenuActions on the default object of every node
//      class that is not abstract, asked once per class), grouped by node class.
// The list is gathered again on every call, so types registered and assets added since appear without a
// refresh; a spawner is made once per function, class and asset record and kept (rooted), so the same action
// is the same spawner across calls; the map itself is rebuilt by the next call. No asset registry loaded: no
// asset spawners. RefreshAll forgets the kept spawners (the next call makes new ones).
#pragma once

#include "CoreMinimal.h"

class UObject;
class UBlueprintNodeSpawner;

class BLUEPRINTGRAPH_API FBlueprintActionDatabase
{
public:
	typedef TArray<UBlueprintNodeSpawner*> FActionList;
	typedef TMap<const UObject*, FActionList> FActionRegistry;

	static FBlueprintActionDatabase& Get();
	/** The database when it exists already (it is made on first Get). */
	static FBlueprintActionDatabase* TryGet();

	const FActionRegistry& GetAllActions();
	void RefreshAll();

	~FBlueprintActionDatabase();

private:
	FBlueprintActionDatabase();
	struct FImpl;
	FImpl* Impl;
};
