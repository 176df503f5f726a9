// FTSTicker: delegates called with the frame's delta time by the game-thread pump until they return false.
#pragma once

#include "CoreMinimal.h"

DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

class CORE_API FTSTicker
{
public:
	using FDelegateHandle = ::FDelegateHandle;
	static FTSTicker& GetCoreTicker();

	::FDelegateHandle AddTicker(const FTickerDelegate& Delegate, float DelaySeconds = 0.0f);
	::FDelegateHandle AddTicker(const TCHAR* Name, float DelaySeconds, TFunction<bool(float)> Function);
	static void RemoveTicker(::FDelegateHandle Handle);
	/** Game thread: runs every ticker whose delay has passed. */
	void Tick(float DeltaTime);
	int32 NumTickers() const;
};

typedef FTSTicker FTicker;
