// UAnimMontage: slot tracks of segments, named sections and a sync group.
//
// AddSlot appends an empty slot track (names are not checked). AddAnimCompositeSection appends a section at the
// start time and returns its index, or INDEX_NONE for the empty name or a name already used (names compare
// without case); it links no other section to it.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimCompositeBase.h"

struct ENGINE_API FSlotAnimationTrack
{
	FName SlotName;
	FAnimTrack AnimTrack;

	static UScriptStruct* StaticStruct();
};

struct ENGINE_API FCompositeSection : public FAnimLinkableElement
{
	FName SectionName;
	FName NextSectionName;

	static UScriptStruct* StaticStruct();
};

class ENGINE_API UAnimMontage : public UAnimCompositeBase
{
	DECLARE_CLASS(UAnimMontage, UAnimCompositeBase, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimMontage() = default;

	TArray<FCompositeSection> CompositeSections;
	TArray<FSlotAnimationTrack> SlotAnimTracks;
	FName SyncGroup;
	int32 SyncSlotIndex = 0;

	FSlotAnimationTrack& AddSlot(FName SlotName);
	int32 AddAnimCompositeSection(FName InSectionName, float StartPos);
	int32 GetSectionIndex(FName InSectionName) const;
	int32 GetNumSections() const { return CompositeSections.Num(); }
};
