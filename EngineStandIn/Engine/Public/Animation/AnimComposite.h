// UAnimComposite: animations played one after another on a single track.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimCompositeBase.h"

class ENGINE_API UAnimComposite : public UAnimCompositeBase
{
	DECLARE_CLASS(UAnimComposite, UAnimCompositeBase, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimComposite() = default;

	FAnimTrack AnimationTrack;
};
