// UAnimBlueprintFactory: makes an Animation Blueprint for TargetSkeleton, with ParentClass (UAnimInstance when
// unset). Without a skeleton it makes nothing, unless bTemplate asks for a skeleton-agnostic template; a parent
// that is not an anim instance class makes nothing either.
#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"
#include "Engine/Blueprint.h"

class USkeleton;

class ANIMGRAPH_API UAnimBlueprintFactory : public UFactory
{
	DECLARE_CLASS(UAnimBlueprintFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), ANIMGRAPH_API)
public:
	UAnimBlueprintFactory();

	TEnumAsByte<EBlueprintType> BlueprintType = BPTYPE_Normal;
	TSubclassOf<UObject> ParentClass;
	TObjectPtr<USkeleton> TargetSkeleton;
	bool bTemplate = false;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
