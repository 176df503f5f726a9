#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"
#include "Containers/StringConv.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
	class FEventStandIn final : public FEvent
	{
	public:
		bool Create(bool bIsManualReset) override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bManualReset = bIsManualReset;
			bTriggered = false;
			return true;
		}
		bool IsManualReset() override { return bManualReset; }

		void Trigger() override
		{
			// Notified under the lock: a released waiter may hand the event back to the pool at once.
			std::lock_guard<std::mutex> Lock(Mutex);
			bTriggered = true;
			if (bManualReset) { Signal.notify_all(); } else { Signal.notify_one(); }
		}

		void Reset() override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bTriggered = false;
		}

		bool Wait(uint32 WaitTime, const bool) override
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			auto IsSet = [this] { return bTriggered; };
			if (WaitTime == MAX_uint32) { Signal.wait(Lock, IsSet); }
			else if (!Signal.wait_for(Lock, std::chrono::milliseconds(WaitTime), IsSet)) { return false; }
			// An auto-reset event is consumed by the one wait it releases.
			if (!bManualReset) { bTriggered = false; }
			return true;
		}

	private:
		std::mutex Mutex;
		std::condition_variable Signal;
		bool bManualReset = false;
		bool bTriggered = false;
	};

	struct FEventPool
	{
		std::mutex Mutex;
		std::vector<FEvent*> Free[2]; // [0] auto-reset, [1] manual-reset
	};

	FEventPool& EventPool()
	{
		static FEventPool* Instance = new FEventPool(); // events may be returned during static destruction
		return *Instance;
	}

	uint32 CurrentThreadId() { return (uint32)::syscall(SYS_gettid); }

	thread_local FRunnableThread* GCurrentRunnableThread = nullptr;
}

FEvent* UE::Core::Private::GetSynchEventFromPool(bool bIsManualReset)
{
	FEventPool& Pool = EventPool();
	FEvent* Event = nullptr;
	{
		std::lock_guard<std::mutex> Lock(Pool.Mutex);
		std::vector<FEvent*>& Free = Pool.Free[bIsManualReset ? 1 : 0];
		if (!Free.empty()) { Event = Free.back(); Free.pop_back(); }
	}
	if (!Event)
	{
		Event = new FEventStandIn();
		Event->Create(bIsManualReset);
	}
	return Event;
}

void UE::Core::Private::ReturnSynchEventToPool(FEvent* Event)
{
	if (!Event) { return; }
	// A recycled event must start unsignalled, whatever its last owner left it in.
	Event->Reset();
	FEventPool& Pool = EventPool();
	std::lock_guard<std::mutex> Lock(Pool.Mutex);
	Pool.Free[Event->IsManualReset() ? 1 : 0].push_back(Event);
}

FEventRef::FEventRef(EEventMode Mode) : Event(UE::Core::Private::GetSynchEventFromPool(Mode == EEventMode::ManualReset)) {}
FEventRef::~FEventRef() { UE::Core::Private::ReturnSynchEventToPool(Event); }

// ---------------------------------------------------------------------------------------------
// FRunnableThread

struct FRunnableThread::FImpl
{
	std::thread Thread;
	std::mutex JoinMutex;

	static void Main(FRunnableThread* Self, FEvent* InitDone)
	{
		GCurrentRunnableThread = Self;
		Self->ThreadID = CurrentThreadId();
		// Linux limits thread names to 15 bytes.
		std::string Name = TCHAR_TO_UTF8(*Self->ThreadName);
		pthread_setname_np(pthread_self(), Name.substr(0, 15).c_str());

		FRunnable* Work = Self->Runnable;
		const bool bInitialized = Work->Init();
		InitDone->Trigger(); // Self->ThreadID is set before Create returns
		if (bInitialized) { Work->Run(); }
		Work->Exit();
		GCurrentRunnableThread = nullptr;
	}

	void Join()
	{
		std::lock_guard<std::mutex> Lock(JoinMutex);
		if (Thread.joinable() && Thread.get_id() != std::this_thread::get_id()) { Thread.join(); }
	}
};

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize,
	EThreadPriority InThreadPri, uint64, EThreadCreateFlags)
{
	if (!InRunnable) { return nullptr; }
	FRunnableThread* NewThread = new FRunnableThread();
	NewThread->Runnable = InRunnable;
	NewThread->ThreadName = InThreadName ? FString(InThreadName) : FString(TEXT("Unnamed"));
	NewThread->ThreadPriority = InThreadPri;
	NewThread->Impl = new FImpl();

	FEventRef InitDone;
	NewThread->Impl->Thread = std::thread(&FImpl::Main, NewThread, InitDone.Get());
	InitDone->Wait();
	return NewThread;
}

FRunnableThread* FRunnableThread::GetRunnableThread() { return GCurrentRunnableThread; }

FRunnableThread::~FRunnableThread()
{
	if (!Impl) { return; }
	Kill(true);
	// Deleted from its own thread: the thread can't join itself, so it is left to finish on its own.
	if (Impl->Thread.joinable()) { Impl->Thread.detach(); }
	delete Impl;
}

bool FRunnableThread::Kill(bool bShouldWait)
{
	if (Runnable) { Runnable->Stop(); }
	if (bShouldWait) { WaitForCompletion(); }
	return true;
}

void FRunnableThread::WaitForCompletion()
{
	if (Impl) { Impl->Join(); }
}

// ---------------------------------------------------------------------------------------------
// FPlatformProcess's event pool entry points

FEvent* FGenericPlatformProcess::GetSynchEventFromPool(bool bIsManualReset) { return UE::Core::Private::GetSynchEventFromPool(bIsManualReset); }
void FGenericPlatformProcess::ReturnSynchEventToPool(FEvent* Event) { UE::Core::Private::ReturnSynchEventToPool(Event); }
