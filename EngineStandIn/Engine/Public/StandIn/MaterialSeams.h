// Test seams of the material compile (not engine API; plugin code never includes this). Keyed by the material's
// object path, so a test can aim at an asset or at an editor's working copy.
#pragma once

#include "CoreMinimal.h"

class UObject;

namespace UE::StandIn
{
	/** Every compile of that material reports these errors (an empty list clears the entry). */
	ENGINE_API void SetMaterialCompileErrors(const FString& MaterialPath, const TArray<FString>& Errors);
	/** GetMaterialResource of that material answers null while set. */
	ENGINE_API void SetMaterialResourceMissing(const FString& MaterialPath, bool bMissing);
	ENGINE_API void ClearMaterialSeams();
	/** Called after undo or redo restored a material or material function; the editor module rebuilds its graph. */
	ENGINE_API void SetMaterialPostUndoHook(void (*Hook)(UObject* MaterialOrFunction));
	ENGINE_API void RunMaterialPostUndoHook(UObject* MaterialOrFunction);
	/** Compiles run since start (all materials). */
	ENGINE_API int32 GetMaterialCompileCount();
}
