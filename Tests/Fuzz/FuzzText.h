// Input bytes as the text a target reads: UTF-8 decoded, as files and request bodies are.
#pragma once

#include "CoreMinimal.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace OrvaneFuzz
{
	inline FString TextOf(const uint8_t* Data, size_t Size)
	{
		const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Data), (int32)Size);
		return FString(Converted.Length(), Converted.Get());
	}

	inline void Require(bool bCondition)
	{
		if (!bCondition) { abort(); }
	}
}
