// Test and host seam: the game thread's task queue. Tests pump it explicitly; the host pumps it each frame.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	/** Runs the tasks queued before the call (later ones wait), ticks the tickers, delivers queued log
	 *  lines. Returns the number of tasks run. Game thread only. */
	CORE_API int32 PumpGameThread(float DeltaSeconds = 0.0f);
	/** Pumps until no task is queued (at most MaxRounds rounds). */
	CORE_API void PumpGameThreadUntilIdle(int32 MaxRounds = 1000);
	/** Pumps until Predicate holds or TimeoutSeconds of real time pass; true when it held. */
	CORE_API bool PumpUntil(TFunctionRef<bool()> Predicate, double TimeoutSeconds);
	/** Blocks until a game-thread task is queued or Seconds pass. */
	CORE_API void WaitForGameThreadTask(double Seconds);
	CORE_API int32 NumQueuedGameThreadTasks();
	/** Drops every queued task without running it (engine shut-down). */
	CORE_API void DiscardGameThreadTasks();
	/** When set, Async(...) runs its work inline on the calling thread. */
	CORE_API void SetNoMultithreading(bool bDisabled);
}
