#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "StandIn/GameThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
	struct FGameThreadQueue
	{
		std::mutex Mutex;
		std::condition_variable Arrived;
		std::deque<TUniqueFunction<void()>> Tasks;
	};

	FGameThreadQueue& GameQueue()
	{
		static FGameThreadQueue* Instance = new FGameThreadQueue();
		return *Instance;
	}

	// A fixed pool of workers; dedicated-thread requests get their own detached thread.
	class FWorkerPool
	{
	public:
		FWorkerPool()
		{
			const unsigned Count = std::max(4u, std::thread::hardware_concurrency());
			for (unsigned i = 0; i < Count; ++i) { std::thread([this] { Run(); }).detach(); }
		}
		void Enqueue(TUniqueFunction<void()>&& Task)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Tasks.push_back(MoveTemp(Task));
			}
			Arrived.notify_one();
		}
	private:
		std::mutex Mutex;
		std::condition_variable Arrived;
		std::deque<TUniqueFunction<void()>> Tasks;

		void Run()
		{
			for (;;)
			{
				TUniqueFunction<void()> Task;
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					Arrived.wait(Lock, [this] { return !Tasks.empty(); });
					Task = MoveTemp(Tasks.front());
					Tasks.pop_front();
				}
				Task();
			}
		}
	};

	FWorkerPool& Pool()
	{
		static FWorkerPool* Instance = new FWorkerPool(); // workers outlive static destruction
		return *Instance;
	}

	std::atomic<bool> GNoMultithreading{ false };

	struct FTickerEntry
	{
		FDelegateHandle Handle;
		FTickerDelegate Delegate;
		float Delay;
		double FireAt;
		bool bRemoved = false;
	};

	struct FTickerState
	{
		std::recursive_mutex Mutex;
		std::vector<std::shared_ptr<FTickerEntry>> Entries;
		double Now = 0.0;
	};

	FTickerState& Tickers()
	{
		static FTickerState* Instance = new FTickerState();
		return *Instance;
	}
}

namespace UE::Core::Private
{
	void EnqueueGameThreadTask(TUniqueFunction<void()>&& Task)
	{
		FGameThreadQueue& Q = GameQueue();
		{
			std::lock_guard<std::mutex> Lock(Q.Mutex);
			Q.Tasks.push_back(MoveTemp(Task));
		}
		Q.Arrived.notify_all();
	}

	void EnqueueWorkerTask(TUniqueFunction<void()>&& Task, bool bDedicatedThread)
	{
		if (bDedicatedThread)
		{
			std::thread([Work = std::make_shared<TUniqueFunction<void()>>(MoveTemp(Task))] { (*Work)(); }).detach();
			return;
		}
		Pool().Enqueue(MoveTemp(Task));
	}

	bool IsMultithreadingDisabled() { return GNoMultithreading.load(); }
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
	if (Thread == ENamedThreads::GameThread || Thread == ENamedThreads::GameThread_Local)
	{
		UE::Core::Private::EnqueueGameThreadTask(MoveTemp(Function));
	}
	else if (UE::Core::Private::IsMultithreadingDisabled())
	{
		Function();
	}
	else
	{
		UE::Core::Private::EnqueueWorkerTask(MoveTemp(Function), false);
	}
}

namespace UE::StandIn
{
	int32 PumpGameThread(float DeltaSeconds)
	{
		check(IsInGameThread());
		std::deque<TUniqueFunction<void()>> Batch;
		{
			FGameThreadQueue& Q = GameQueue();
			std::lock_guard<std::mutex> Lock(Q.Mutex);
			Batch.swap(Q.Tasks);
		}
		const int32 Count = (int32)Batch.size();
		for (TUniqueFunction<void()>& Task : Batch) { Task(); }
		FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
		GLog->FlushThreadedLogs();
		return Count;
	}

	void PumpGameThreadUntilIdle(int32 MaxRounds)
	{
		for (int32 Round = 0; Round < MaxRounds; ++Round)
		{
			if (PumpGameThread() == 0 && NumQueuedGameThreadTasks() == 0) { return; }
		}
	}

	bool PumpUntil(TFunctionRef<bool()> Predicate, double TimeoutSeconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		auto Last = std::chrono::steady_clock::now();
		for (;;)
		{
			const auto Now = std::chrono::steady_clock::now();
			PumpGameThread((float)std::chrono::duration<double>(Now - Last).count());
			Last = Now;
			if (Predicate()) { return true; }
			if (Now >= Deadline) { return false; }
			WaitForGameThreadTask(0.005);
		}
	}

	void WaitForGameThreadTask(double Seconds)
	{
		FGameThreadQueue& Q = GameQueue();
		std::unique_lock<std::mutex> Lock(Q.Mutex);
		Q.Arrived.wait_for(Lock, std::chrono::duration<double>(Seconds), [&Q] { return !Q.Tasks.empty(); });
	}

	int32 NumQueuedGameThreadTasks()
	{
		FGameThreadQueue& Q = GameQueue();
		std::lock_guard<std::mutex> Lock(Q.Mutex);
		return (int32)Q.Tasks.size();
	}

	void DiscardGameThreadTasks()
	{
		std::deque<TUniqueFunction<void()>> Dropped;
		FGameThreadQueue& Q = GameQueue();
		{
			std::lock_guard<std::mutex> Lock(Q.Mutex);
			Dropped.swap(Q.Tasks);
		}
		// Destroyed outside the lock: a task's captures may queue or log while being released.
	}

	void SetNoMultithreading(bool bDisabled) { GNoMultithreading = bDisabled; }
}

// ---------------------------------------------------------------------------------------------
// FTSTicker

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker Instance;
	return Instance;
}

FDelegateHandle FTSTicker::AddTicker(const FTickerDelegate& Delegate, float DelaySeconds)
{
	FTickerState& S = Tickers();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	auto Entry = std::make_shared<FTickerEntry>();
	Entry->Handle = FDelegateHandle(FDelegateHandle::GenerateNewHandle);
	Entry->Delegate = Delegate;
	Entry->Delay = DelaySeconds;
	Entry->FireAt = S.Now + DelaySeconds;
	S.Entries.push_back(Entry);
	return Entry->Handle;
}

FDelegateHandle FTSTicker::AddTicker(const TCHAR*, float DelaySeconds, TFunction<bool(float)> Function)
{
	return AddTicker(FTickerDelegate::CreateLambda([Function](float Delta) { return Function(Delta); }), DelaySeconds);
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	FTickerState& S = Tickers();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	for (auto It = S.Entries.begin(); It != S.Entries.end(); ++It)
	{
		if ((*It)->Handle == Handle) { (*It)->bRemoved = true; S.Entries.erase(It); return; }
	}
}

void FTSTicker::Tick(float DeltaTime)
{
	FTickerState& S = Tickers();
	std::vector<std::shared_ptr<FTickerEntry>> Due;
	{
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		S.Now += DeltaTime;
		for (const auto& Entry : S.Entries) { if (Entry->FireAt <= S.Now) { Due.push_back(Entry); } }
	}
	for (const auto& Entry : Due)
	{
		if (Entry->bRemoved) { continue; }
		const bool bKeep = Entry->Delegate.IsBound() && Entry->Delegate.Execute(DeltaTime);
		std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
		if (!bKeep) { if (!Entry->bRemoved) { RemoveTicker(Entry->Handle); } }
		else { Entry->FireAt = S.Now + Entry->Delay; }
	}
}

int32 FTSTicker::NumTickers() const
{
	FTickerState& S = Tickers();
	std::lock_guard<std::recursive_mutex> Lock(S.Mutex);
	return (int32)S.Entries.size();
}
