// What the animation seams (StandIn/AnimationSeams.h) switch, read by the animation model.
#pragma once

#include "CoreMinimal.h"

namespace UE::Animation::Private
{
	/** Pairs of skeleton object paths declared compatible. */
	TArray<TPair<FString, FString>>& CompatibleSkeletonPairs();
	bool IsDataModelAvailable();
}
