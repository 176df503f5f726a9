#include "Animation/BlendSpace.h"
#include "Animation/AnimSequence.h"

namespace
{
	constexpr double SampleTolerance = 1e-4;
}

bool UBlendSpace::IsSampleValueAllowed(const FVector& Value, int32 IgnoredIndex) const
{
	const double Coordinates[2] = { Value.X, Value.Y };
	const int32 NumAxes = GetNumAxes();
	for (int32 Axis = 0; Axis < NumAxes; ++Axis)
	{
		if (Coordinates[Axis] < BlendParameters[Axis].Min - SampleTolerance || Coordinates[Axis] > BlendParameters[Axis].Max + SampleTolerance)
		{
			return false;
		}
	}
	for (int32 Index = 0; Index < SampleData.Num(); ++Index)
	{
		if (Index == IgnoredIndex) { continue; }
		const FVector& Other = SampleData[Index].SampleValue;
		const bool bSameX = FMath::Abs(Other.X - Value.X) <= SampleTolerance;
		const bool bSameY = NumAxes < 2 || FMath::Abs(Other.Y - Value.Y) <= SampleTolerance;
		if (bSameX && bSameY) { return false; }
	}
	return true;
}

int32 UBlendSpace::AddSample(UAnimSequence* AnimationSequence, const FVector& SampleValue)
{
	if (!IsSampleValueAllowed(SampleValue, INDEX_NONE))
	{
		return INDEX_NONE;
	}
	FBlendSample Sample;
	Sample.Animation = AnimationSequence;
	Sample.SampleValue = SampleValue;
	return SampleData.Add(Sample);
}

bool UBlendSpace::EditSampleValue(int32 BlendSampleIndex, const FVector& NewValue)
{
	if (!IsValidBlendSampleIndex(BlendSampleIndex) || !IsSampleValueAllowed(NewValue, BlendSampleIndex))
	{
		return false;
	}
	SampleData[BlendSampleIndex].SampleValue = NewValue;
	return true;
}

bool UBlendSpace::DeleteSample(int32 BlendSampleIndex)
{
	if (!IsValidBlendSampleIndex(BlendSampleIndex))
	{
		return false;
	}
	SampleData.RemoveAt(BlendSampleIndex);
	return true;
}

void UBlendSpace::ValidateSampleData()
{
	const int32 NumAxes = GetNumAxes();
	for (FBlendSample& Sample : SampleData)
	{
		const double Coordinates[2] = { Sample.SampleValue.X, Sample.SampleValue.Y };
		Sample.bIsValid = true;
		for (int32 Axis = 0; Axis < NumAxes; ++Axis)
		{
			Sample.bIsValid &= Coordinates[Axis] >= BlendParameters[Axis].Min - SampleTolerance && Coordinates[Axis] <= BlendParameters[Axis].Max + SampleTolerance;
		}
	}
}
