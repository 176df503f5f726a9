// EAlphaBlendOption: the easing curves of a blend (transition blend modes of state machines use it).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

enum class EAlphaBlendOption : uint8
{
	Linear = 0,
	Cubic,
	HermiteCubic,
	Sinusoidal,
	QuadraticInOut,
	CubicInOut,
	QuarticInOut,
	QuinticInOut,
	CircularIn,
	CircularOut,
	CircularInOut,
	ExpIn,
	ExpOut,
	ExpInOut,
	Custom,
};

template <> ENGINE_API UEnum* StaticEnum<EAlphaBlendOption>();
