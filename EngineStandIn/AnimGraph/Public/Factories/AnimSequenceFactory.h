// UAnimSequenceFactory: makes an empty one-frame sequence for TargetSkeleton; nothing without a skeleton.
#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"

class USkeleton;

class ANIMGRAPH_API UAnimSequenceFactory : public UFactory
{
	DECLARE_CLASS(UAnimSequenceFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UAnimSequenceFactory();

	TObjectPtr<USkeleton> TargetSkeleton;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
