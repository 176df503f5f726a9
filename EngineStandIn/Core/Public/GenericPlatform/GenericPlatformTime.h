// Platform clock. Seconds() and the cycle counters are monotonic and share one source, which tests can
// freeze and advance together with FDateTime::UtcNow (StandIn/Clock.h).
#pragma once

#include "CoreTypes.h"

struct CORE_API FGenericPlatformTime
{
	/** Starts the clock; returns Seconds(). Calling it is optional. */
	static double InitTiming();
	/** Seconds since an arbitrary start, monotonic. */
	static double Seconds();
	/** Microseconds; wraps around every 71 minutes. */
	static uint32 Cycles();
	/** 100 ns units. */
	static uint64 Cycles64();
	static double GetSecondsPerCycle() { return 1.0e-6; }
	static double GetSecondsPerCycle64() { return 1.0e-7; }
	static double ToMilliseconds(uint32 Cycles) { return (double)Cycles * GetSecondsPerCycle() * 1000.0; }
	static double ToSeconds(uint32 Cycles) { return (double)Cycles * GetSecondsPerCycle(); }
	static double ToMilliseconds64(uint64 Cycles) { return (double)Cycles * GetSecondsPerCycle64() * 1000.0; }
	static double ToSeconds64(uint64 Cycles) { return (double)Cycles * GetSecondsPerCycle64(); }
	/** Local wall-clock time of the stand-in clock, split into fields (DayOfWeek 0 = Sunday). */
	static void SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
	/** UTC wall-clock time of the stand-in clock, split into fields (DayOfWeek 0 = Sunday). */
	static void UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec);
};
