// Stand-in seams of the animation model (not engine API; plugin code never includes this).
#pragma once

#include "CoreMinimal.h"

class USkeleton;

namespace UE::StandIn
{
	/** Declares two skeletons compatible for the editor (both ways); by object path, so unloaded assets match too. */
	ENGINE_API void DeclareSkeletonsCompatible(const USkeleton* A, const USkeleton* B);
	/** Whether sequence-based assets have a data model (GetDataModel); true by default. */
	ENGINE_API void SetAnimationDataModelAvailable(bool bAvailable);
	/** Forgets declared compatibilities and turns data models back on. */
	ENGINE_API void ResetAnimationSeams();
}
