// Reflection of the animation types of Engine: what the engine's generated code would register.
#include "AlphaBlend.h"
#include "Animation/AimOffsetBlendSpace.h"
#include "Animation/AimOffsetBlendSpace1D.h"
#include "Animation/AnimBlueprintGeneratedClass.h"
#include "Animation/AnimComposite.h"
#include "Animation/AnimInstance.h"
#include "Animation/AnimMontage.h"
#include "Animation/AnimNodeBase.h"
#include "Animation/AnimNotifies/AnimNotify.h"
#include "Animation/AnimNotifies/AnimNotifyState.h"
#include "Animation/AnimSequence.h"
#include "Animation/BlendSpace1D.h"
#include "Animation/Skeleton.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

DEFINE_STANDIN_STATIC_ENUM(EAlphaBlendOption, "/Script/Engine.EAlphaBlendOption")

#define IMPLEMENT_ANIMATION_STRUCT(TStruct, PathText) \
	static FNativeStructRegistration GStructRegistration_##TStruct(TEXT(PathText), []() -> ICppStructOps* { return new TCppStructOps<TStruct>(); }, &Describe##TStruct); \
	UScriptStruct* TStruct::StaticStruct() { return GStructRegistration_##TStruct.GetStruct(); }

namespace
{
	void DescribeLinkable(FNativeClassDescription& D)
	{
		D.Property(TEXT("LinkedMontage"), &FAnimLinkableElement::LinkedMontage, TEXT("TObjectPtr<UAnimMontage>"))
		 .Property(TEXT("SlotIndex"), &FAnimLinkableElement::SlotIndex, TEXT("int32"))
		 .Property(TEXT("SegmentIndex"), &FAnimLinkableElement::SegmentIndex, TEXT("int32"))
		 .Property(TEXT("SegmentBeginTime"), &FAnimLinkableElement::SegmentBeginTime, TEXT("float"))
		 .Property(TEXT("SegmentLength"), &FAnimLinkableElement::SegmentLength, TEXT("float"))
		 .Property(TEXT("LinkValue"), &FAnimLinkableElement::LinkValue, TEXT("float"))
		 .Property(TEXT("LinkedSequence"), &FAnimLinkableElement::LinkedSequence, TEXT("TObjectPtr<UAnimSequenceBase>"));
	}

	void DescribeFPoseLinkBase(FNativeClassDescription& D) { D.Property(TEXT("LinkID"), &FPoseLinkBase::LinkID, TEXT("int32")); }
	void DescribeFPoseLink(FNativeClassDescription& D) { D.Property(TEXT("LinkID"), &FPoseLink::LinkID, TEXT("int32")); }
	void DescribeFComponentSpacePoseLink(FNativeClassDescription& D) { D.Property(TEXT("LinkID"), &FComponentSpacePoseLink::LinkID, TEXT("int32")); }
	void DescribeFAnimNode_Base(FNativeClassDescription&) {}

	void DescribeFAnimLinkableElement(FNativeClassDescription& D)
	{
		UAnimMontage::StaticClass();
		DescribeLinkable(D);
	}

	void DescribeFAnimNotifyEvent(FNativeClassDescription& D)
	{
		UAnimNotify::StaticClass();
		UAnimNotifyState::StaticClass();
		FAnimLinkableElement::StaticStruct();
		DescribeLinkable(D);
		D.Property(TEXT("TriggerTimeOffset"), &FAnimNotifyEvent::TriggerTimeOffset, TEXT("float"))
		 .Property(TEXT("EndTriggerTimeOffset"), &FAnimNotifyEvent::EndTriggerTimeOffset, TEXT("float"))
		 .Property(TEXT("TriggerWeightThreshold"), &FAnimNotifyEvent::TriggerWeightThreshold, TEXT("float"))
		 .Property(TEXT("NotifyName"), &FAnimNotifyEvent::NotifyName, TEXT("FName"))
		 .Property(TEXT("Notify"), &FAnimNotifyEvent::Notify, TEXT("TObjectPtr<UAnimNotify>"))
		 .Property(TEXT("NotifyStateClass"), &FAnimNotifyEvent::NotifyStateClass, TEXT("TObjectPtr<UAnimNotifyState>"))
		 .Property(TEXT("Duration"), &FAnimNotifyEvent::Duration, TEXT("float"))
		 .Property(TEXT("EndLink"), &FAnimNotifyEvent::EndLink, TEXT("FAnimLinkableElement"))
		 .Property(TEXT("bConvertedFromBranchingPoint"), &FAnimNotifyEvent::bConvertedFromBranchingPoint, TEXT("bool"))
		 .Property(TEXT("NotifyTriggerChance"), &FAnimNotifyEvent::NotifyTriggerChance, TEXT("float"))
		 .Property(TEXT("TrackIndex"), &FAnimNotifyEvent::TrackIndex, TEXT("int32"))
		 .Property(TEXT("Guid"), &FAnimNotifyEvent::Guid, TEXT("FGuid"));
	}

	void DescribeFAnimNotifyTrack(FNativeClassDescription& D)
	{
		D.Property(TEXT("TrackName"), &FAnimNotifyTrack::TrackName, TEXT("FName"))
		 .Property(TEXT("TrackColor"), &FAnimNotifyTrack::TrackColor, TEXT("FLinearColor"));
	}

	void DescribeFAnimSegment(FNativeClassDescription& D)
	{
		UAnimSequenceBase::StaticClass();
		D.Property(TEXT("AnimReference"), &FAnimSegment::AnimReference, TEXT("TObjectPtr<UAnimSequenceBase>"))
		 .Property(TEXT("StartPos"), &FAnimSegment::StartPos, TEXT("float"))
		 .Property(TEXT("AnimStartTime"), &FAnimSegment::AnimStartTime, TEXT("float"))
		 .Property(TEXT("AnimEndTime"), &FAnimSegment::AnimEndTime, TEXT("float"))
		 .Property(TEXT("AnimPlayRate"), &FAnimSegment::AnimPlayRate, TEXT("float"))
		 .Property(TEXT("LoopingCount"), &FAnimSegment::LoopingCount, TEXT("int32"));
	}

	void DescribeFAnimTrack(FNativeClassDescription& D)
	{
		FAnimSegment::StaticStruct();
		D.Property(TEXT("AnimSegments"), &FAnimTrack::AnimSegments, TEXT("TArray<FAnimSegment>"));
	}

	void DescribeFSlotAnimationTrack(FNativeClassDescription& D)
	{
		FAnimTrack::StaticStruct();
		D.Property(TEXT("SlotName"), &FSlotAnimationTrack::SlotName, TEXT("FName"))
		 .Property(TEXT("AnimTrack"), &FSlotAnimationTrack::AnimTrack, TEXT("FAnimTrack"));
	}

	void DescribeFCompositeSection(FNativeClassDescription& D)
	{
		UAnimMontage::StaticClass();
		DescribeLinkable(D);
		D.Property(TEXT("SectionName"), &FCompositeSection::SectionName, TEXT("FName"))
		 .Property(TEXT("NextSectionName"), &FCompositeSection::NextSectionName, TEXT("FName"));
	}

	void DescribeFBlendParameter(FNativeClassDescription& D)
	{
		D.Property(TEXT("DisplayName"), &FBlendParameter::DisplayName, TEXT("FString"))
		 .Property(TEXT("Min"), &FBlendParameter::Min, TEXT("float"))
		 .Property(TEXT("Max"), &FBlendParameter::Max, TEXT("float"))
		 .Property(TEXT("GridNum"), &FBlendParameter::GridNum, TEXT("int32"))
		 .Property(TEXT("bSnapToGrid"), &FBlendParameter::bSnapToGrid, TEXT("bool"))
		 .Property(TEXT("bWrapInput"), &FBlendParameter::bWrapInput, TEXT("bool"));
	}

	void DescribeFBlendSample(FNativeClassDescription& D)
	{
		UAnimSequence::StaticClass();
		D.Property(TEXT("Animation"), &FBlendSample::Animation, TEXT("TObjectPtr<UAnimSequence>"))
		 .Property(TEXT("SampleValue"), &FBlendSample::SampleValue, TEXT("FVector"))
		 .Property(TEXT("RateScale"), &FBlendSample::RateScale, TEXT("float"))
		 .Property(TEXT("bIsValid"), &FBlendSample::bIsValid, TEXT("bool"));
	}

	void DescribeFAnimSlotGroup(FNativeClassDescription& D)
	{
		D.Property(TEXT("GroupName"), &FAnimSlotGroup::GroupName, TEXT("FName"))
		 .Property(TEXT("SlotNames"), &FAnimSlotGroup::SlotNames, TEXT("TArray<FName>"));
	}
}

IMPLEMENT_ANIMATION_STRUCT(FPoseLinkBase, "/Script/Engine.PoseLinkBase")
IMPLEMENT_ANIMATION_STRUCT(FPoseLink, "/Script/Engine.PoseLink")
IMPLEMENT_ANIMATION_STRUCT(FComponentSpacePoseLink, "/Script/Engine.ComponentSpacePoseLink")
IMPLEMENT_ANIMATION_STRUCT(FAnimNode_Base, "/Script/Engine.AnimNode_Base")
IMPLEMENT_ANIMATION_STRUCT(FAnimLinkableElement, "/Script/Engine.AnimLinkableElement")
IMPLEMENT_ANIMATION_STRUCT(FAnimNotifyEvent, "/Script/Engine.AnimNotifyEvent")
IMPLEMENT_ANIMATION_STRUCT(FAnimNotifyTrack, "/Script/Engine.AnimNotifyTrack")
IMPLEMENT_ANIMATION_STRUCT(FAnimSegment, "/Script/Engine.AnimSegment")
IMPLEMENT_ANIMATION_STRUCT(FAnimTrack, "/Script/Engine.AnimTrack")
IMPLEMENT_ANIMATION_STRUCT(FSlotAnimationTrack, "/Script/Engine.SlotAnimationTrack")
IMPLEMENT_ANIMATION_STRUCT(FCompositeSection, "/Script/Engine.CompositeSection")
IMPLEMENT_ANIMATION_STRUCT(FBlendParameter, "/Script/Engine.BlendParameter")
IMPLEMENT_ANIMATION_STRUCT(FBlendSample, "/Script/Engine.BlendSample")
IMPLEMENT_ANIMATION_STRUCT(FAnimSlotGroup, "/Script/Engine.AnimSlotGroup")

IMPLEMENT_CLASS_DESCRIBED(UAnimationAsset)
void UAnimationAsset::StandInDescribeNative(FNativeClassDescription& D)
{
	USkeleton::StaticClass();
	D.Property(TEXT("Skeleton"), &UAnimationAsset::Skeleton, TEXT("TObjectPtr<USkeleton>"), CPF_AssetRegistrySearchable);
}

IMPLEMENT_CLASS_DESCRIBED(UAnimSequenceBase)
void UAnimSequenceBase::StandInDescribeNative(FNativeClassDescription& D)
{
	FAnimNotifyEvent::StaticStruct();
	FAnimNotifyTrack::StaticStruct();
	D.Property(TEXT("Notifies"), &UAnimSequenceBase::Notifies, TEXT("TArray<FAnimNotifyEvent>"))
	 .Property(TEXT("AnimNotifyTracks"), &UAnimSequenceBase::AnimNotifyTracks, TEXT("TArray<FAnimNotifyTrack>"))
	 .Property(TEXT("RateScale"), &UAnimSequenceBase::RateScale, TEXT("float"), CPF_Edit)
	 .Property(TEXT("bLoop"), &UAnimSequenceBase::bLoop, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("SequenceLength"), &UAnimSequenceBase::SequenceLength, TEXT("float"));
}

IMPLEMENT_CLASS(UAnimSequence)
IMPLEMENT_CLASS(UAnimCompositeBase)

IMPLEMENT_CLASS_DESCRIBED(UAnimComposite)
void UAnimComposite::StandInDescribeNative(FNativeClassDescription& D)
{
	FAnimTrack::StaticStruct();
	D.Property(TEXT("AnimationTrack"), &UAnimComposite::AnimationTrack, TEXT("FAnimTrack"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimMontage)
void UAnimMontage::StandInDescribeNative(FNativeClassDescription& D)
{
	FCompositeSection::StaticStruct();
	FSlotAnimationTrack::StaticStruct();
	D.Property(TEXT("CompositeSections"), &UAnimMontage::CompositeSections, TEXT("TArray<FCompositeSection>"))
	 .Property(TEXT("SlotAnimTracks"), &UAnimMontage::SlotAnimTracks, TEXT("TArray<FSlotAnimationTrack>"))
	 .Property(TEXT("SyncGroup"), &UAnimMontage::SyncGroup, TEXT("FName"), CPF_Edit)
	 .Property(TEXT("SyncSlotIndex"), &UAnimMontage::SyncSlotIndex, TEXT("int32"), CPF_Edit);
}

IMPLEMENT_CLASS(UAnimNotify)
IMPLEMENT_CLASS(UAnimNotifyState)

IMPLEMENT_CLASS_DESCRIBED(UBlendSpace)
void UBlendSpace::StandInDescribeNative(FNativeClassDescription& D)
{
	FBlendParameter::StaticStruct();
	FBlendSample::StaticStruct();
	D.Member(TEXT("BlendParameters"), &UBlendSpace::BlendParameters)
	 .Property(TEXT("SampleData"), &UBlendSpace::SampleData, TEXT("TArray<FBlendSample>"));
}

IMPLEMENT_CLASS(UBlendSpace1D)
IMPLEMENT_CLASS(UAimOffsetBlendSpace)
IMPLEMENT_CLASS(UAimOffsetBlendSpace1D)

IMPLEMENT_CLASS_DESCRIBED(USkeleton)
void USkeleton::StandInDescribeNative(FNativeClassDescription& D)
{
	FAnimSlotGroup::StaticStruct();
	D.Property(TEXT("SlotGroups"), &USkeleton::SlotGroups, TEXT("TArray<FAnimSlotGroup>"))
	 .Property(TEXT("AnimationNotifies"), &USkeleton::AnimationNotifies, TEXT("TArray<FName>"));
}

IMPLEMENT_CLASS(UAnimInstance)

IMPLEMENT_CLASS_DESCRIBED(UAnimBlueprintGeneratedClass)
void UAnimBlueprintGeneratedClass::StandInDescribeNative(FNativeClassDescription& D)
{
	USkeleton::StaticClass();
	D.Property(TEXT("TargetSkeleton"), &UAnimBlueprintGeneratedClass::TargetSkeleton, TEXT("TObjectPtr<USkeleton>"));
}
