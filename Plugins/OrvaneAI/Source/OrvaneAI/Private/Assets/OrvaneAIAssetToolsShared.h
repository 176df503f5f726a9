// The request readers that the tools of this folder share: one way to read a text argument and a "limit"-style count.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

namespace OrvaneAIAssetToolsShared
{
	int32 ReadClampedCount(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, int32 Default, int32 Min, int32 Max, bool bZeroIsDefault);
	/** The field's text; Default when it is absent or not text. */
	FString ReadString(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field, const FString& Default = FString());
}
