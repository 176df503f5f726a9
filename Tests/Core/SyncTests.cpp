/*
 * Exercises events, locks, atomic counters and runnable threads with real threads racing each
 * other. The event tests trigger, wait and reset to tell auto-reset from manual-reset behaviour,
 * and the lock tests probe a held section from a second thread. The runnable tests record
 * lifecycle calls on the worker and compare the list once that worker has finished. Threads are
 * joined or waited for before plain shared data is read, so the results don't depend on
 * scheduling.
 */
#include "CoreMinimal.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/CriticalSection.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSafeBool.h"
#include "HAL/ThreadSafeCounter.h"
#include "Misc/ScopeLock.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>


namespace
{
	using FClock = std::chrono::steady_clock;

	double MillisecondsSince(FClock::time_point Start) { return std::chrono::duration<double, std::milli>(FClock::now() - Start).count(); }

	/** Polls until Predicate holds or 60 s pass. */
	template <typename F>
	bool Eventually(F Predicate)
	{
		const auto Deadline = FClock::now() + std::chrono::seconds(60);
		while (!Predicate())
		{
			// The predicate is tested before the deadline, so a condition that came true during
			// the last sleep still counts.
			if (FClock::now() > Deadline) { return false; }
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return true;
	}
}

TEST(EventTest, TimedWaitReturnsFalseAfterTheTimeoutWhenNotTriggered)
{
	for (bool bManual : { false, true })
	{
		FEvent* Event = FPlatformProcess::GetSynchEventFromPool(bManual);
		const auto Start = FClock::now();
		EXPECT_FALSE(Event->Wait(60)) << "manual=" << bManual;
		// The bound sits 5 ms under the requested 60 to tolerate small differences between the
		// wait timer and this clock.
		EXPECT_GE(MillisecondsSince(Start), 55.0) << "a timed wait does not return early";
		FPlatformProcess::ReturnSynchEventToPool(Event);
	}
}

TEST(EventTest, AutoResetIsConsumedByTheOneWaitItReleases)
{
	FEventRef Event(EEventMode::AutoReset);
	Event->Trigger();
	EXPECT_TRUE(Event->Wait(0)) << "a trigger with nobody waiting is kept for the next wait";
	EXPECT_FALSE(Event->Wait(10)) << "and then it is reset";

	std::atomic<int32> Released{ 0 };
	std::vector<std::thread> Waiters;
	// The 60 s limit keeps a lost trigger from blocking join forever; a waiter that times out gets
	// false and isn't counted.
	for (int32 i = 0; i < 2; ++i) { Waiters.emplace_back([&] { if (Event->Wait(60000)) { ++Released; } }); }
	// It doesn't matter if neither thread is waiting yet, because the event holds the trigger for
	// the first one that arrives.
	Event->Trigger();
	ASSERT_TRUE(Eventually([&] { return Released == 1; }));
	// Gives the second waiter time to slip through, which would raise the count to 2.
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(Released, 1) << "one trigger releases exactly one waiter";
	// The remaining waiter needs its own trigger, or join would sit until that wait times out.
	Event->Trigger();
	for (std::thread& T : Waiters) { T.join(); }
	EXPECT_EQ(Released, 2);
}

TEST(EventTest, ManualResetReleasesEveryWaiterAndStaysSetUntilReset)
{
	FEventRef Event(EEventMode::ManualReset);
	std::atomic<int32> Released{ 0 };
	std::vector<std::thread> Waiters;
	// These waits have no timeout. A thread that starts after the trigger still passes, since the
	// event stays set.
	for (int32 i = 0; i < 3; ++i) { Waiters.emplace_back([&] { if (Event->Wait()) { ++Released; } }); }
	Event->Trigger();
	for (std::thread& T : Waiters) { T.join(); }
	EXPECT_EQ(Released, 3);
	EXPECT_TRUE(Event->Wait(0));
	EXPECT_TRUE(Event->Wait(0)) << "still set";
	Event->Reset();
	EXPECT_FALSE(Event->Wait(10));
}

TEST(EventTest, PooledEventComesBackUnsignalledWithItsMode)
{
	FEvent* Manual = FPlatformProcess::GetSynchEventFromPool(true);
	// Goes back to the pool while still signalled, so the next wait shows whether that state leaks
	// to the next user.
	Manual->Trigger();
	FPlatformProcess::ReturnSynchEventToPool(Manual);
	FEvent* Again = FPlatformProcess::GetSynchEventFromPool(true);
	EXPECT_TRUE(Again->IsManualReset());
	EXPECT_FALSE(Again->Wait(0));
	FEvent* Auto = FPlatformProcess::GetSynchEventFromPool(false);
	EXPECT_FALSE(Auto->IsManualReset());
	FPlatformProcess::ReturnSynchEventToPool(Again);
	FPlatformProcess::ReturnSynchEventToPool(Auto);
	FPlatformProcess::ReturnSynchEventToPool(nullptr);
}

TEST(LockTest, ScopeLockIsRecursiveAndExcludesOtherThreads)
{
	FCriticalSection Section;
	// Starts as true so that the first false must come from a failed TryLock.
	bool bOtherGotIt = true;
	{
		FScopeLock Outer(&Section);
		{
			FScopeLock Inner(&Section); // the same thread locks again without deadlock
			// The attempt needs another thread because the owner would simply lock again. Joining
			// at once makes the plain bool readable here.
			std::thread([&] { bOtherGotIt = Section.TryLock(); }).join();
		}
		EXPECT_FALSE(bOtherGotIt) << "inner unlock leaves the outer lock held";
		std::thread([&] { bOtherGotIt = Section.TryLock(); }).join();
		EXPECT_FALSE(bOtherGotIt);
	}
	// The thread that obtained the lock must release it itself before it ends.
	std::thread([&] { bOtherGotIt = Section.TryLock(); if (bOtherGotIt) { Section.Unlock(); } }).join();
	EXPECT_TRUE(bOtherGotIt);
}

TEST(LockTest, CounterIsExactUnderContention)
{
	FCriticalSection Section;
	int64 Plain = 0;
	FThreadSafeCounter Atomic;
	std::vector<std::thread> Threads;
	for (int32 t = 0; t < 4; ++t)
	{
		Threads.emplace_back([&] {
			// Plain is an ordinary integer, so its increments would be lost without the lock; four
			// threads times 10000 gives 40000.
			for (int32 i = 0; i < 10000; ++i) { FScopeLock Lock(&Section); ++Plain; Atomic.Increment(); }
		});
	}
	for (std::thread& T : Threads) { T.join(); }
	EXPECT_EQ(Plain, 40000);
	EXPECT_EQ(Atomic.GetValue(), 40000);
	EXPECT_EQ(Atomic.Add(5), 40000) << "Add returns the old value";
	EXPECT_EQ(Atomic.Decrement(), 40004) << "Decrement returns the new value";
	FThreadSafeBool Flag;
	// AtomicSet returns the previous value, so this also shows that a new flag is false.
	EXPECT_FALSE(Flag.AtomicSet(true));
	EXPECT_TRUE(Flag);
}

namespace
{
	// Logs Init, Run and Exit in call order, with a constructor argument deciding whether Init
	// succeeds.
	class FRecordingRunnable : public FRunnable
	{
	public:
		explicit FRecordingRunnable(bool bInInitResult) : bInitResult(bInInitResult) {}
		bool Init() override { Calls.push_back("Init"); return bInitResult; }
		uint32 Run() override
		{
			// Recorded before bStop is looked at, so an early Stop still leaves Run in the list.
			Calls.push_back("Run");
			while (!bStop) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
			return 0;
		}
		// Called from the controlling thread, so it touches only the atomic flag and adds nothing
		// to Calls.
		void Stop() override { bStop = true; }
		void Exit() override { Calls.push_back("Exit"); }

		// Has no lock of its own; read it only after the worker has finished.
		std::vector<std::string> Calls;
		std::atomic<bool> bStop{ false };
		bool bInitResult;
	};
}

TEST(RunnableThreadTest, KillStopsTheRunAndWaitsForExit)
{
	FRecordingRunnable Work(true);
	FRunnableThread* Thread = FRunnableThread::Create(&Work, TEXT("OrvaneTestWorker"));
	ASSERT_NE(Thread, nullptr);
	EXPECT_EQ(Thread->GetThreadName(), FString(TEXT("OrvaneTestWorker")));
	EXPECT_NE(Thread->GetThreadID(), 0u);
	EXPECT_NE(Thread->GetThreadID(), GGameThreadId);
	// Passing true makes Kill wait for the worker after asking it to stop, which is what allows
	// Calls to be read next.
	EXPECT_TRUE(Thread->Kill(true));
	EXPECT_EQ(Work.Calls, (std::vector<std::string>{ "Init", "Run", "Exit" }));
	delete Thread;
}

TEST(RunnableThreadTest, FailedInitSkipsRunButStillExits)
{
	FRecordingRunnable Work(false);
	FRunnableThread* Thread = FRunnableThread::Create(&Work, TEXT("OrvaneTestNoInit"));
	ASSERT_NE(Thread, nullptr);
	// No Stop is needed, because a false Init means the polling loop is never entered.
	Thread->WaitForCompletion();
	EXPECT_EQ(Work.Calls, (std::vector<std::string>{ "Init", "Exit" }));
	delete Thread;
	EXPECT_EQ(FRunnableThread::Create(nullptr, TEXT("None")), nullptr);
}
