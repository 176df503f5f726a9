// FPaintArgs: per-paint context handed down the widget tree. Headless: only the time.
#pragma once

#include "CoreMinimal.h"

class FPaintArgs
{
public:
	FPaintArgs() = default;
	explicit FPaintArgs(double InCurrentTime, float InDeltaTime = 0.0f) : CurrentTime(InCurrentTime), DeltaTime(InDeltaTime) {}
	double GetCurrentTime() const { return CurrentTime; }
	float GetDeltaTime() const { return DeltaTime; }

private:
	double CurrentTime = 0.0;
	float DeltaTime = 0.0f;
};
