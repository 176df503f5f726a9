// Runtime data of the structural animation nodes: the graph result, state machines, cached poses, sequence
// players and transition rules.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimNodeBase.h"
#include "UObject/ObjectPtr.h"

class UAnimSequenceBase;

struct ANIMGRAPHRUNTIME_API FAnimNode_Root : public FAnimNode_Base
{
	FPoseLink Result;
	static UScriptStruct* StaticStruct();
};

struct ANIMGRAPHRUNTIME_API FAnimNode_StateMachine : public FAnimNode_Base
{
	int32 StateMachineIndexInClass = 0;
	int32 MaxTransitionsPerFrame = 3;
	bool bSkipFirstUpdateTransition = true;
	bool bReinitializeOnBecomingRelevant = true;
	static UScriptStruct* StaticStruct();
};

struct ANIMGRAPHRUNTIME_API FAnimNode_SaveCachedPose : public FAnimNode_Base
{
	FPoseLink Pose;
	static UScriptStruct* StaticStruct();
};

struct ANIMGRAPHRUNTIME_API FAnimNode_UseCachedPose : public FAnimNode_Base
{
	FName CachePoseName;
	static UScriptStruct* StaticStruct();
};

struct ANIMGRAPHRUNTIME_API FAnimNode_SequencePlayer : public FAnimNode_Base
{
	TObjectPtr<UAnimSequenceBase> Sequence;
	float PlayRate = 1.0f;
	float StartPosition = 0.0f;
	bool bLoopAnimation = true;
	static UScriptStruct* StaticStruct();
};

struct ANIMGRAPHRUNTIME_API FAnimNode_TransitionResult : public FAnimNode_Base
{
	bool bCanEnterTransition = false;
	static UScriptStruct* StaticStruct();
};
