/*
 * Supplies the built-in collision preset names, in a fixed order, together with the name that
 * stands for a custom profile.
 */
#include "Engine/CollisionProfile.h"

const FName UCollisionProfile::CustomCollisionProfileName(TEXT("Custom"));

void UCollisionProfile::GetProfileNames(TArray<TSharedPtr<FName>>& OutNameList)
{
	static const TCHAR* const DefaultPresets[] = {
		TEXT("NoCollision"), TEXT("BlockAll"), TEXT("OverlapAll"), TEXT("BlockAllDynamic"), TEXT("OverlapAllDynamic"),
		TEXT("IgnoreOnlyPawn"), TEXT("OverlapOnlyPawn"), TEXT("Pawn"), TEXT("Spectator"), TEXT("CharacterMesh"),
		TEXT("PhysicsActor"), TEXT("Destructible"), TEXT("InvisibleWall"), TEXT("InvisibleWallDynamic"), TEXT("Trigger"),
		TEXT("Ragdoll"), TEXT("Vehicle"), TEXT("UI"),
	};
	// Names are appended: entries already in OutNameList stay, and a second call adds the whole
	// set again.
	for (const TCHAR* Preset : DefaultPresets) { OutNameList.Add(MakeShared<FName>(Preset)); }
}
