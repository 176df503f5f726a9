// FEvent: a waitable signal. Get one with FPlatformProcess::GetSynchEventFromPool and give it back with
// ReturnSynchEventToPool (or hold it in an FEventRef).
// Auto-reset: Trigger releases exactly one waiter, or the next Wait when nobody waits, and the event is
// reset by that release. Manual-reset: stays set (releasing every waiter, present and future) until Reset.
#pragma once

#include "CoreTypes.h"
#include "Math/UnrealMathUtility.h"

class CORE_API FEvent
{
public:
	virtual ~FEvent() = default;

	virtual bool Create(bool bIsManualReset = false) = 0;
	virtual bool IsManualReset() = 0;
	virtual void Trigger() = 0;
	virtual void Reset() = 0;
	/** Waits at most WaitTime milliseconds (MAX_uint32 = forever); true when triggered, false on time-out. */
	virtual bool Wait(uint32 WaitTime, const bool bIgnoreThreadIdleStats = false) = 0;
	bool Wait() { return Wait(MAX_uint32); }
};

enum class EEventMode
{
	AutoReset,
	ManualReset,
};

/** Owns a pooled event for its lifetime. */
class CORE_API FEventRef final
{
public:
	explicit FEventRef(EEventMode Mode = EEventMode::AutoReset);
	~FEventRef();
	FEventRef(const FEventRef&) = delete;
	FEventRef& operator=(const FEventRef&) = delete;

	FEvent* operator->() const { return Event; }
	FEvent* Get() const { return Event; }

private:
	FEvent* Event;
};

namespace UE::Core::Private
{
	/** The pool behind FPlatformProcess::GetSynchEventFromPool / ReturnSynchEventToPool. */
	CORE_API FEvent* GetSynchEventFromPool(bool bIsManualReset);
	CORE_API void ReturnSynchEventToPool(FEvent* Event);
}
