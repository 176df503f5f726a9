// UAimOffsetBlendSpace: a two-axis blend space of additive aim poses.
#pragma once

#include "CoreMinimal.h"
#include "Animation/BlendSpace.h"

class ENGINE_API UAimOffsetBlendSpace : public UBlendSpace
{
	DECLARE_CLASS(UAimOffsetBlendSpace, UBlendSpace, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAimOffsetBlendSpace() = default;
};
