// UAnimInstance: the object an Animation Blueprint's class makes at run time; Animation Blueprints derive from it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

class ENGINE_API UAnimInstance : public UObject
{
	DECLARE_CLASS(UAnimInstance, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimInstance() = default;
};
