// FAnimNode_TwoWayBlend: blends pose A into pose B by Alpha. Alpha (shown by default) and bAlwaysUpdateChildren
// (hidden by default) can be shown or hidden as pins of the graph node.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimNodeBase.h"

struct ANIMGRAPHRUNTIME_API FAnimNode_TwoWayBlend : public FAnimNode_Base
{
	FPoseLink A;
	FPoseLink B;
	float Alpha = 0.0f;
	bool bAlwaysUpdateChildren = false;

	static UScriptStruct* StaticStruct();
};
