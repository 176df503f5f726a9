// UAnimMontageFactory: makes a montage for TargetSkeleton (or the source animation's skeleton). With a
// SourceAnimation the montage starts with the slot "DefaultSlot" playing it once and a section "Default" at 0;
// without one it starts empty. Nothing is made without a skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"

class USkeleton;
class UAnimSequence;

class ANIMGRAPH_API UAnimMontageFactory : public UFactory
{
	DECLARE_CLASS(UAnimMontageFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UAnimMontageFactory();

	TObjectPtr<USkeleton> TargetSkeleton;
	TObjectPtr<UAnimSequence> SourceAnimation;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
