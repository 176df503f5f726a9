// UBlendSpace: animations placed as samples on a grid of up to three axes (BlendParameters).
//
// AddSample returns the new sample's index, or -1 when the value is outside an axis range of the space's
// dimensions or lies on an existing sample (equal within 1e-4 on those axes). EditSampleValue moves a sample
// under the same rules (false when refused or the index is invalid); DeleteSample removes one (false for an
// invalid index). A 1D blend space looks at the x axis only.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Class.h"
#include "Animation/AnimationAsset.h"

class UAnimSequence;

struct ENGINE_API FBlendParameter
{
	FString DisplayName = TEXT("None");
	float Min = 0.0f;
	float Max = 100.0f;
	int32 GridNum = 4;
	bool bSnapToGrid = false;
	bool bWrapInput = false;

	static UScriptStruct* StaticStruct();
};

struct ENGINE_API FBlendSample
{
	TObjectPtr<UAnimSequence> Animation;
	FVector SampleValue = FVector(0.0, 0.0, 0.0);
	float RateScale = 1.0f;
	bool bIsValid = true;

	static UScriptStruct* StaticStruct();
};

class ENGINE_API UBlendSpace : public UAnimationAsset
{
	DECLARE_CLASS(UBlendSpace, UAnimationAsset, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UBlendSpace() = default;

	FBlendParameter BlendParameters[3];
	TArray<FBlendSample> SampleData;

	int32 AddSample(const FVector& SampleValue) { return AddSample(nullptr, SampleValue); }
	int32 AddSample(UAnimSequence* AnimationSequence, const FVector& SampleValue);
	bool EditSampleValue(int32 BlendSampleIndex, const FVector& NewValue);
	bool DeleteSample(int32 BlendSampleIndex);
	bool IsValidBlendSampleIndex(int32 SampleIndex) const { return SampleData.IsValidIndex(SampleIndex); }
	const FBlendSample& GetBlendSample(int32 SampleIndex) const { return SampleData[SampleIndex]; }
	const TArray<FBlendSample>& GetBlendSamples() const { return SampleData; }
	int32 GetNumberOfBlendSamples() const { return SampleData.Num(); }
	const FBlendParameter& GetBlendParameter(int32 Index) const { return BlendParameters[Index]; }
	/** Marks samples outside the axis ranges as invalid. */
	void ValidateSampleData();
	/** How many axes the space uses (2; 1 for 1D spaces). */
	virtual int32 GetNumAxes() const { return 2; }

private:
	bool IsSampleValueAllowed(const FVector& Value, int32 IgnoredIndex) const;
};
