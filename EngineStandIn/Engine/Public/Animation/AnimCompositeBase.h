// Segments and tracks shared by montages and composites. A segment plays part of an animation
// (AnimStartTime..AnimEndTime), LoopingCount times, at AnimPlayRate, from StartPos in its track.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimSequenceBase.h"

struct ENGINE_API FAnimSegment
{
	float StartPos = 0.0f;
	float AnimStartTime = 0.0f;
	float AnimEndTime = 0.0f;
	float AnimPlayRate = 1.0f;
	int32 LoopingCount = 1;

	UAnimSequenceBase* GetAnimReference() const { return AnimReference; }
	/** With bInitialize the times cover the whole animation, played once at rate 1. */
	void SetAnimReference(UAnimSequenceBase* InAnimReference, bool bInitialize = false);
	/** Time the segment takes in its track. */
	float GetLength() const;
	bool IsValid() const { return AnimReference != nullptr; }

	TObjectPtr<UAnimSequenceBase> AnimReference;

	static UScriptStruct* StaticStruct();
};

struct ENGINE_API FAnimTrack
{
	TArray<FAnimSegment> AnimSegments;

	float GetLength() const;
	static UScriptStruct* StaticStruct();
};

class ENGINE_API UAnimCompositeBase : public UAnimSequenceBase
{
	DECLARE_CLASS(UAnimCompositeBase, UAnimSequenceBase, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimCompositeBase() = default;
};
