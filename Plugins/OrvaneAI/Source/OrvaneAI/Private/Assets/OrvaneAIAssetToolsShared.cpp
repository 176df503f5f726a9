// The request readers that the tools of this folder share.
#include "Assets/OrvaneAIAssetToolsShared.h"

namespace OrvaneAIAssetToolsShared
{
	/** A "limit"-style argument: truncated to an integer and clamped; absent (or 0 when ZeroIsDefault) gives Default. */
	int32 ReadClampedCount(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, int32 Default, int32 Min, int32 Max, bool bZeroIsDefault)
	{
		double Value = 0.0;
		if (!Body->TryGetNumberField(Field, Value)) { return Default; }
		// Bound before converting: a huge or non-finite number must not reach the integer cast.
		if (!(Value == Value)) { return Default; }
		const double Truncated = static_cast<double>(static_cast<int64>(FMath::Clamp(Value, -1e9, 1e9)));
		if (Truncated == 0.0 && bZeroIsDefault) { return Default; }
		return static_cast<int32>(FMath::Clamp(Truncated, static_cast<double>(Min), static_cast<double>(Max)));
	}

	FString ReadString(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, const FString& Default)
	{
		FString Value;
		return Body->TryGetStringField(Field, Value) ? Value : Default;
	}
}
