// UAimOffsetBlendSpaceFactoryNew: makes an empty aim offset for TargetSkeleton; nothing without a skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Factories/BlendSpaceFactoryNew.h"

class ANIMGRAPH_API UAimOffsetBlendSpaceFactoryNew : public UBlendSpaceFactoryNew
{
	DECLARE_CLASS(UAimOffsetBlendSpaceFactoryNew, UBlendSpaceFactoryNew, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UAimOffsetBlendSpaceFactoryNew();
};
