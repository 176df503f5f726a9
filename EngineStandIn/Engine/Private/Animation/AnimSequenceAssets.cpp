// Sequence-based assets: notifies and their tracks, segments, montages and composites, notify classes.
#include "Animation/AnimComposite.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimSequence.h"
#include "Animation/AnimNotifies/AnimNotify.h"
#include "Animation/AnimNotifies/AnimNotifyState.h"
#include "Animation/Skeleton.h"
#include "AnimationSeamState.h"

namespace
{
	/** The class's short name without the prefix its family gives notify classes. */
	FString NotifyNameFromClass(const UObject* Notify, const TCHAR* Prefix)
	{
		return Notify->GetClass()->GetName().Replace(Prefix, TEXT(""), ESearchCase::IgnoreCase);
	}
}

void UAnimationAsset::GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const
{
	Super::GetAssetRegistryTags(OutTags);
	if (Skeleton)
	{
		const FString ExportText = FString::Printf(TEXT("%s'%s'"), *Skeleton->GetClass()->GetPathName(), *Skeleton->GetPathName());
		OutTags.Add(FAssetRegistryTag(FName(TEXT("Skeleton")), ExportText, FAssetRegistryTag::TT_Alphabetical));
	}
}

void FAnimLinkableElement::Link(UAnimSequenceBase* AnimObject, float AbsTime, int32 InSlotIndex)
{
	LinkedSequence = AnimObject;
	LinkedMontage = Cast<UAnimMontage>(AnimObject);
	SlotIndex = InSlotIndex;
	LinkMethod = EAnimLinkMethod::Absolute;
	LinkValue = AbsTime;
}

void FAnimNotifyEvent::SetTime(float NewTime, EAnimLinkMethod::Type ReferenceFrame)
{
	// A notify state keeps its duration when it moves: the end link follows.
	const float OldDuration = GetDuration();
	FAnimLinkableElement::SetTime(NewTime, ReferenceFrame);
	if (NotifyStateClass) { EndLink.SetTime(NewTime + OldDuration); }
}

void FAnimNotifyEvent::SetDuration(float NewDuration)
{
	Duration = FMath::Max(NewDuration, 0.0f);
	EndLink.LinkedSequence = LinkedSequence;
	EndLink.LinkedMontage = LinkedMontage;
	EndLink.SetTime(GetTime() + Duration);
}

void UAnimSequenceBase::SortNotifies()
{
	Notifies.StableSort([](const FAnimNotifyEvent& A, const FAnimNotifyEvent& B)
	{
		const float TimeA = A.GetTriggerTime();
		const float TimeB = B.GetTriggerTime();
		return TimeA != TimeB ? TimeA < TimeB : A.TrackIndex < B.TrackIndex;
	});
}

void UAnimSequenceBase::InitializeNotifyTrack()
{
	if (AnimNotifyTracks.Num() == 0)
	{
		AnimNotifyTracks.Add(FAnimNotifyTrack(FName(TEXT("1")), FLinearColor(1.0f, 1.0f, 1.0f)));
	}
}

void UAnimSequenceBase::RefreshCacheData()
{
	++RefreshCount;
}

IAnimationDataModel* UAnimSequenceBase::GetDataModel() const
{
	return UE::Animation::Private::IsDataModelAvailable() ? const_cast<FStandInDataModel*>(&DataModel) : nullptr;
}

int32 UAnimSequenceBase::FStandInDataModel::GetNumberOfFrames() const
{
	return FMath::Max(1, (int32)FMath::RoundToFloat(Owner->GetPlayLength() * 30.0f));
}

double UAnimSequenceBase::FStandInDataModel::GetPlayLength() const
{
	return Owner->GetPlayLength();
}

void FAnimSegment::SetAnimReference(UAnimSequenceBase* InAnimReference, bool bInitialize)
{
	AnimReference = InAnimReference;
	if (bInitialize)
	{
		AnimStartTime = 0.0f;
		AnimEndTime = InAnimReference ? InAnimReference->GetPlayLength() : 0.0f;
		AnimPlayRate = 1.0f;
		LoopingCount = 1;
	}
}

float FAnimSegment::GetLength() const
{
	const float RateScale = AnimReference ? AnimReference->RateScale : 1.0f;
	float Divisor = FMath::Abs(RateScale * AnimPlayRate);
	if (Divisor <= 1e-8f) { Divisor = 1.0f; }
	return (AnimEndTime - AnimStartTime) * (float)LoopingCount / Divisor;
}

float FAnimTrack::GetLength() const
{
	float Length = 0.0f;
	for (const FAnimSegment& Segment : AnimSegments) { Length = FMath::Max(Length, Segment.StartPos + Segment.GetLength()); }
	return Length;
}

FSlotAnimationTrack& UAnimMontage::AddSlot(FName SlotName)
{
	FSlotAnimationTrack& Track = SlotAnimTracks.AddDefaulted_GetRef();
	Track.SlotName = SlotName;
	return Track;
}

int32 UAnimMontage::GetSectionIndex(FName InSectionName) const
{
	for (int32 Index = 0; Index < CompositeSections.Num(); ++Index)
	{
		if (CompositeSections[Index].SectionName == InSectionName) { return Index; }
	}
	return INDEX_NONE;
}

int32 UAnimMontage::AddAnimCompositeSection(FName InSectionName, float StartPos)
{
	if (InSectionName.IsNone() || GetSectionIndex(InSectionName) != INDEX_NONE)
	{
		return INDEX_NONE;
	}
	FCompositeSection Section;
	Section.SectionName = InSectionName;
	Section.Link(this, StartPos);
	return CompositeSections.Add(Section);
}

FString UAnimNotify::GetNotifyName() const
{
	return NotifyNameFromClass(this, TEXT("AnimNotify_"));
}

FString UAnimNotifyState::GetNotifyName() const
{
	return NotifyNameFromClass(this, TEXT("AnimNotifyState_"));
}
