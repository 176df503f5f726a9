// UBlendSpaceFactory1D: makes an empty 1D blend space for TargetSkeleton; nothing without a skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Factories/BlendSpaceFactoryNew.h"

class ANIMGRAPH_API UBlendSpaceFactory1D : public UBlendSpaceFactoryNew
{
	DECLARE_CLASS(UBlendSpaceFactory1D, UBlendSpaceFactoryNew, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UBlendSpaceFactory1D();
};
