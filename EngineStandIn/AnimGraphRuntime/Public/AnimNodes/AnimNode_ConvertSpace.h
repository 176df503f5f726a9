// Conversion nodes between local-space and component-space poses (the animation graph schema inserts them when
// a pose of one space is wired to an input of the other).
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimNodeBase.h"

struct ANIMGRAPHRUNTIME_API FAnimNode_ConvertLocalToComponentSpace : public FAnimNode_Base
{
	FPoseLink LocalPose;
	static UScriptStruct* StaticStruct();
};

struct ANIMGRAPHRUNTIME_API FAnimNode_ConvertComponentToLocalSpace : public FAnimNode_Base
{
	FComponentSpacePoseLink ComponentPose;
	static UScriptStruct* StaticStruct();
};
