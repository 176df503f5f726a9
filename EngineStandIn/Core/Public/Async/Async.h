// AsyncTask(GameThread, F) queues F for the game thread (FIFO; it runs when the game thread pumps, never
// inline). Other targets and Async(...) run on a pool of worker threads.
#pragma once

#include <memory>
#include "CoreTypes.h"
#include "Templates/Function.h"
#include "Async/TaskGraphInterfaces.h"
#include "Async/Future.h"

enum class EAsyncExecution
{
	TaskGraph,
	TaskGraphMainThread,
	Thread,
	ThreadIfForkSafe,
	ThreadPool,
	LargeThreadPool,
};

namespace UE::Core::Private
{
	CORE_API void EnqueueGameThreadTask(TUniqueFunction<void()>&& Task);
	CORE_API void EnqueueWorkerTask(TUniqueFunction<void()>&& Task, bool bDedicatedThread);
	CORE_API bool IsMultithreadingDisabled();
}

CORE_API void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function);

template <typename CallableType>
auto Async(EAsyncExecution Execution, CallableType&& Callable, TUniqueFunction<void()> CompletionCallback = nullptr) -> TFuture<decltype(Callable())>
{
	using ResultType = decltype(Callable());
	auto Promise = std::make_shared<std::promise<ResultType>>();
	TFuture<ResultType> Future(Promise->get_future().share());
	auto Completion = std::make_shared<TUniqueFunction<void()>>(MoveTemp(CompletionCallback));
	TUniqueFunction<void()> Work = [Promise, Completion, Function = std::decay_t<CallableType>(Forward<CallableType>(Callable))]() mutable
	{
		if constexpr (std::is_void_v<ResultType>) { Function(); Promise->set_value(); }
		else { Promise->set_value(Function()); }
		if (*Completion) { (*Completion)(); }
	};
	if (Execution == EAsyncExecution::TaskGraphMainThread) { UE::Core::Private::EnqueueGameThreadTask(MoveTemp(Work)); }
	else if (UE::Core::Private::IsMultithreadingDisabled()) { Work(); }
	else { UE::Core::Private::EnqueueWorkerTask(MoveTemp(Work), Execution == EAsyncExecution::Thread || Execution == EAsyncExecution::ThreadIfForkSafe); }
	return Future;
}

template <typename CallableType>
auto AsyncThread(CallableType&& Callable, uint32 StackSize = 0, int32 Priority = 0, TUniqueFunction<void()> CompletionCallback = nullptr)
{
	return Async(EAsyncExecution::Thread, Forward<CallableType>(Callable), MoveTemp(CompletionCallback));
}

template <typename CallableType>
auto AsyncPool(class FQueuedThreadPool& ThreadPool, CallableType&& Callable, TUniqueFunction<void()> CompletionCallback = nullptr)
{
	return Async(EAsyncExecution::ThreadPool, Forward<CallableType>(Callable), MoveTemp(CompletionCallback));
}
