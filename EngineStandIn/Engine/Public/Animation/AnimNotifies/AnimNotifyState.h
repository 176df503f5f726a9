// UAnimNotifyState: an event with a duration (begin, tick, end). Notify-state classes derive from it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "UObject/Object.h"

class ENGINE_API UAnimNotifyState : public UObject
{
	DECLARE_CLASS(UAnimNotifyState, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimNotifyState() = default;
	virtual FString GetNotifyName() const;
};
