// UAnimNotify: an event fired at one time of an animation. Notify classes derive from it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

class ENGINE_API UAnimNotify : public UObject
{
	DECLARE_CLASS(UAnimNotify, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimNotify() = default;
	virtual FString GetNotifyName() const;
};
