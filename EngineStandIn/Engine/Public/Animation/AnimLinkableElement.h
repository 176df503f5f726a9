// FAnimLinkableElement: a time inside an animation asset (notify trigger, montage section start). The stand-in
// keeps the absolute time only: every link method reads and writes the same value.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"

class UAnimMontage;
class UAnimSequenceBase;
class UScriptStruct;

namespace EAnimLinkMethod
{
	enum Type
	{
		Absolute,
		Relative,
		Proportional,
	};
}

struct ENGINE_API FAnimLinkableElement
{
	virtual ~FAnimLinkableElement() = default;

	/** Ties the element to an asset at an absolute time. */
	void Link(UAnimSequenceBase* AnimObject, float AbsTime, int32 InSlotIndex = 0);
	float GetTime(EAnimLinkMethod::Type ReferenceFrame = EAnimLinkMethod::Absolute) const { return LinkValue; }
	virtual void SetTime(float NewTime, EAnimLinkMethod::Type ReferenceFrame = EAnimLinkMethod::Absolute) { LinkValue = NewTime; }
	UAnimSequenceBase* GetLinkedSequence() const { return LinkedSequence; }

	TObjectPtr<UAnimMontage> LinkedMontage;
	int32 SlotIndex = 0;
	int32 SegmentIndex = INDEX_NONE;
	TEnumAsByte<EAnimLinkMethod::Type> LinkMethod = EAnimLinkMethod::Absolute;
	float SegmentBeginTime = 0.0f;
	float SegmentLength = 0.0f;
	float LinkValue = 0.0f;
	TObjectPtr<UAnimSequenceBase> LinkedSequence;

	static UScriptStruct* StaticStruct();
};
