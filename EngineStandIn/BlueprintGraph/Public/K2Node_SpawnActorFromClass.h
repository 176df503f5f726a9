// Spawns an actor: `execute`, `then`, `Class`, `SpawnTransform`, `CollisionHandlingOverride`, `Owner`, `ReturnValue`.
// Title: `SpawnActor <Class>` (`SpawnActor NONE` without a class).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class BLUEPRINTGRAPH_API UK2Node_SpawnActorFromClass : public UK2Node
{
	DECLARE_CLASS(UK2Node_SpawnActorFromClass, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_SpawnActorFromClass() = default;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	UClass* GetClassToSpawn() const;
};
