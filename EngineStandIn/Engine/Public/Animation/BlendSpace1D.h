// UBlendSpace1D: a blend space along the x axis only.
#pragma once

#include "CoreMinimal.h"
#include "Animation/BlendSpace.h"

class ENGINE_API UBlendSpace1D : public UBlendSpace
{
	DECLARE_CLASS(UBlendSpace1D, UBlendSpace, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UBlendSpace1D() = default;
	int32 GetNumAxes() const override { return 1; }
};
