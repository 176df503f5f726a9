// UAnimSequenceBase: an asset that plays over time (sequences, montages, composites) and carries notifies.
//
// SortNotifies orders the notifies by trigger time, then by track (stable for equal keys). RefreshCacheData is
// what the editor runs after the notify list changed; the stand-in only counts the calls
// (StandInGetRefreshCount). GetDataModel returns null when the fixture switch
// UE::StandIn::SetAnimationDataModelAvailable(false) is set, as for assets without key data.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimationAsset.h"
#include "Animation/AnimTypes.h"
#include "Animation/AnimData/IAnimationDataModel.h"

struct ENGINE_API FAnimNotifyTrack
{
	FName TrackName;
	FLinearColor TrackColor = FLinearColor(1.0f, 1.0f, 1.0f);

	FAnimNotifyTrack() = default;
	FAnimNotifyTrack(FName InTrackName, FLinearColor InTrackColor) : TrackName(InTrackName), TrackColor(InTrackColor) {}
	static UScriptStruct* StaticStruct();
};

class ENGINE_API UAnimSequenceBase : public UAnimationAsset
{
	DECLARE_CLASS(UAnimSequenceBase, UAnimationAsset, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UAnimSequenceBase() = default;

	TArray<FAnimNotifyEvent> Notifies;
	TArray<FAnimNotifyTrack> AnimNotifyTracks;
	float RateScale = 1.0f;
	bool bLoop = false;

	float GetPlayLength() const override { return SequenceLength; }
	/** Stand-in: the length the factories and fixtures give a new asset. */
	void SetPlayLength(float NewLength) { SequenceLength = NewLength; }
	void SortNotifies();
	/** Adds the first notify track ("1") when there is none. */
	void InitializeNotifyTrack();
	virtual void RefreshCacheData();
	IAnimationDataModel* GetDataModel() const;

	/** Stand-in: how many times RefreshCacheData ran on this asset. */
	int32 StandInGetRefreshCount() const { return RefreshCount; }

	float SequenceLength = 0.0f;

private:
	/** Counts derived from the play length at 30 frames per second (at least one frame). */
	class FStandInDataModel : public IAnimationDataModel
	{
	public:
		explicit FStandInDataModel(const UAnimSequenceBase* InOwner) : Owner(InOwner) {}
		int32 GetNumberOfFrames() const override;
		int32 GetNumberOfKeys() const override { return GetNumberOfFrames(); }
		int32 GetNumBoneTracks() const override { return 0; }
		int32 GetNumberOfFloatCurves() const override { return 0; }
		double GetPlayLength() const override;
	private:
		const UAnimSequenceBase* Owner;
	};

	int32 RefreshCount = 0;
	FStandInDataModel DataModel{ this };
};
