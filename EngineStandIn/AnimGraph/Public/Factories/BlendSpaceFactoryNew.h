// UBlendSpaceFactoryNew: makes an empty blend space for TargetSkeleton; nothing without a skeleton. The 1D and
// aim-offset factories derive from it and differ only in the class they make.
#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"

class USkeleton;

class ANIMGRAPH_API UBlendSpaceFactoryNew : public UFactory
{
	DECLARE_CLASS(UBlendSpaceFactoryNew, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UBlendSpaceFactoryNew();

	TObjectPtr<USkeleton> TargetSkeleton;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
