// UAnimBlueprintGeneratedClass: the class an Animation Blueprint compiles into.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/SimpleConstructionScript.h"
#include "Engine/InheritableComponentHandler.h"

class USkeleton;

class ENGINE_API UAnimBlueprintGeneratedClass : public UBlueprintGeneratedClass
{
	DECLARE_CLASS(UAnimBlueprintGeneratedClass, UBlueprintGeneratedClass, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimBlueprintGeneratedClass() = default;
	TObjectPtr<USkeleton> TargetSkeleton;
};
