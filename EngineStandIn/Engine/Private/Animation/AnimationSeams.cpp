#include "AnimationSeamState.h"
#include "Animation/Skeleton.h"
#include "StandIn/AnimationSeams.h"

namespace
{
	bool GDataModelAvailable = true;
}

namespace UE::Animation::Private
{
	TArray<TPair<FString, FString>>& CompatibleSkeletonPairs()
	{
		static TArray<TPair<FString, FString>> Pairs;
		return Pairs;
	}

	bool IsDataModelAvailable() { return GDataModelAvailable; }
}

namespace UE::StandIn
{
	void DeclareSkeletonsCompatible(const USkeleton* A, const USkeleton* B)
	{
		if (A && B) { UE::Animation::Private::CompatibleSkeletonPairs().Emplace(A->GetPathName(), B->GetPathName()); }
	}

	void SetAnimationDataModelAvailable(bool bAvailable)
	{
		GDataModelAvailable = bAvailable;
	}

	void ResetAnimationSeams()
	{
		UE::Animation::Private::CompatibleSkeletonPairs().Reset();
		GDataModelAvailable = true;
	}
}
