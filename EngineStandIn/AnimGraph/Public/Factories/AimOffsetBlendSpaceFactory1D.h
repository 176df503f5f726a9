// UAimOffsetBlendSpaceFactory1D: makes an empty 1D aim offset for TargetSkeleton; nothing without a skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Factories/BlendSpaceFactoryNew.h"

class ANIMGRAPH_API UAimOffsetBlendSpaceFactory1D : public UBlendSpaceFactoryNew
{
	DECLARE_CLASS(UAimOffsetBlendSpaceFactory1D, UBlendSpaceFactoryNew, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UAimOffsetBlendSpaceFactory1D();
};
