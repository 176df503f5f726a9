// UAimOffsetBlendSpace1D: a one-axis blend space of additive aim poses.
#pragma once

#include "CoreMinimal.h"
#include "Animation/BlendSpace1D.h"

class ENGINE_API UAimOffsetBlendSpace1D : public UBlendSpace1D
{
	DECLARE_CLASS(UAimOffsetBlendSpace1D, UBlendSpace1D, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAimOffsetBlendSpace1D() = default;
};
