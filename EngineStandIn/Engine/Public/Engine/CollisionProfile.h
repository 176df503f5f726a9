// UCollisionProfile: the project's named collision presets. Headless, the list is the engine's default presets
// (a project's own presets from its config are not read); only the name list is offered. Not a UObject here:
// nothing in the stand-in needs the settings object itself.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class ENGINE_API UCollisionProfile
{
public:
	/** The name of the state a component is in after its responses were set one by one. */
	static const FName CustomCollisionProfileName;

	/** Appends the names of every preset, in the order of the project settings. */
	static void GetProfileNames(TArray<TSharedPtr<FName>>& OutNameList);
};
