// UAnimCompositeFactory: makes a composite for TargetSkeleton (or the source animation's skeleton); with a
// SourceAnimation its track starts with that animation. Nothing is made without a skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"

class USkeleton;
class UAnimSequence;

class ANIMGRAPH_API UAnimCompositeFactory : public UFactory
{
	DECLARE_CLASS(UAnimCompositeFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UAnimCompositeFactory();

	TObjectPtr<USkeleton> TargetSkeleton;
	TObjectPtr<UAnimSequence> SourceAnimation;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
