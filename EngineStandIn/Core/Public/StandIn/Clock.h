// Test seam: one clock behind FPlatformTime::Seconds/Cycles and FDateTime::UtcNow/Now. While frozen, time
// moves only through AdvanceClock and FPlatformProcess::Sleep (which advances it and returns at once).
// Seconds() stays monotonic across freezing, advancing and unfreezing.
#pragma once

#include "Misc/DateTime.h"

namespace UE::StandIn
{
	/** Stops both clocks at the current instant. */
	CORE_API void FreezeClock();
	/** Stops both clocks and sets the UTC time; Seconds() keeps counting from where it was. */
	CORE_API void FreezeClock(const FDateTime& UtcNow);
	/** Moves both clocks forward (frozen or not). Negative amounts are ignored. */
	CORE_API void AdvanceClock(const FTimespan& Amount);
	CORE_API void AdvanceClock(double Seconds);
	/** Lets both clocks run again from where they stand. */
	CORE_API void UnfreezeClock();
	/** Lets the clocks run and puts the UTC time back to the real time (Seconds() stays monotonic). */
	CORE_API void ResetClock();
	CORE_API bool IsClockFrozen();

	/** Freezes the clock for a scope, then resets it. */
	class FScopedFrozenClock
	{
	public:
		FScopedFrozenClock() { FreezeClock(); }
		explicit FScopedFrozenClock(const FDateTime& UtcNow) { FreezeClock(UtcNow); }
		~FScopedFrozenClock() { ResetClock(); }
		FScopedFrozenClock(const FScopedFrozenClock&) = delete;
		FScopedFrozenClock& operator=(const FScopedFrozenClock&) = delete;
	};
}
