#pragma once

#include <atomic>
#include "CoreTypes.h"
#include "Misc/OutputDeviceRedirector.h"

class ITransaction;
class FFeedbackContext;

CORE_API extern bool GIsEditor;
CORE_API extern bool GIsRunning;
CORE_API extern bool GIsAutomationTesting;
CORE_API extern std::atomic<uint64> GFrameCounterAtomic;
#define GFrameCounter (GFrameCounterAtomic.load(std::memory_order_relaxed))
CORE_API extern ITransaction* GUndo;
CORE_API extern FFeedbackContext* GWarn; // Misc/FeedbackContext.h
CORE_API extern uint32 GGameThreadId;

/** True on the thread that started the engine (the host's main thread, or a test's main thread). */
CORE_API bool IsInGameThread();
CORE_API bool IsEngineExitRequested();
CORE_API void RequestEngineExit(const TCHAR* ReasonString);
CORE_API void RequestEngineExit(const FString& ReasonString);

namespace UE::StandIn
{
	/** Makes the calling thread the game thread (the host and test fixtures call it at start-up). */
	CORE_API void SetGameThreadToCurrent();
	CORE_API void ResetEngineExitRequested();
	/** What the engine's own stop-signal handler does: asks for exit without logging (async-signal-safe). */
	CORE_API void RequestEngineExitFromSignal();
	CORE_API void AdvanceFrameCounter();
}
