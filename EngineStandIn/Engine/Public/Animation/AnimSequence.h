// UAnimSequence: a sequence of key frames for one skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimSequenceBase.h"

class ENGINE_API UAnimSequence : public UAnimSequenceBase
{
	DECLARE_CLASS(UAnimSequence, UAnimSequenceBase, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimSequence() = default;
};
