// FAnimNotifyEvent: one notify of a sequence-based asset. A notify carries a name, or a notify object
// (UAnimNotify), or a notify-state object (UAnimNotifyState, which has a duration and an end link).
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimLinkableElement.h"

class UAnimNotify;
class UAnimNotifyState;

struct ENGINE_API FAnimNotifyEvent : public FAnimLinkableElement
{
	float TriggerTimeOffset = 0.0f;
	float EndTriggerTimeOffset = 0.0f;
	float TriggerWeightThreshold = 0.00001f;
	FName NotifyName;
	TObjectPtr<UAnimNotify> Notify;
	TObjectPtr<UAnimNotifyState> NotifyStateClass;
	float Duration = 0.0f;
	FAnimLinkableElement EndLink;
	bool bConvertedFromBranchingPoint = false;
	float NotifyTriggerChance = 1.0f;
	int32 TrackIndex = 0;
	FGuid Guid;

	void SetTime(float NewTime, EAnimLinkMethod::Type ReferenceFrame = EAnimLinkMethod::Absolute) override;
	float GetTriggerTime() const { return GetTime() + TriggerTimeOffset; }
	float GetEndTriggerTime() const { return GetTriggerTime() + GetDuration() + EndTriggerTimeOffset; }
	float GetDuration() const { return NotifyStateClass ? EndLink.GetTime() - GetTime() : 0.0f; }
	void SetDuration(float NewDuration);
	bool IsBranchingPoint() const { return false; }

	static UScriptStruct* StaticStruct();
};
