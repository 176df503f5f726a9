#include "HttpExchange.h"
#include "HttpRouter.h"
#include "HttpServerLog.h"

void FHttpExchange::RunHandler(const FHttpRouter& Router, FHttpServerRequest& Request)
{
	if (IsAbandoned())
	{
		return;
	}
	const FHttpResultCallback OnComplete = MakeCompletionCallback();
	if (!Router.Dispatch(Request, OnComplete))
	{
		Decline();
	}
}

void FHttpExchange::RunPreprocessors(const FHttpRouter& Router, const FHttpServerRequest& Request)
{
	if (IsAbandoned())
	{
		return;
	}
	const FHttpResultCallback OnComplete = MakeCompletionCallback();
	if (!Router.Preprocess(Request, OnComplete))
	{
		Pass();
	}
}

FHttpResultCallback FHttpExchange::MakeCompletionCallback()
{
	// The callback keeps the exchange alive: a handler may hold on to it and answer from a later task.
	return [Self = shared_from_this()](TUniquePtr<FHttpServerResponse>&& InResponse)
	{
		Self->Deliver(MoveTemp(InResponse));
	};
}

TUniquePtr<FHttpServerResponse> FHttpExchange::WaitForResponse()
{
	std::unique_lock<std::mutex> Lock(Mutex);
	Changed.wait(Lock, [this] { return State != EState::Waiting; });
	return State == EState::Abandoned || State == EState::Passed ? nullptr : MoveTemp(Response);
}

TUniquePtr<FHttpServerResponse> FHttpExchange::WaitForResponse(std::chrono::milliseconds PollInterval, const std::function<void()>& Poll)
{
	std::unique_lock<std::mutex> Lock(Mutex);
	while (!Changed.wait_for(Lock, PollInterval, [this] { return State != EState::Waiting; }))
	{
		Lock.unlock();
		Poll();
		Lock.lock();
	}
	return State == EState::Abandoned || State == EState::Passed ? nullptr : MoveTemp(Response);
}

void FHttpExchange::Abandon()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (State != EState::Waiting) { return; }
		State = EState::Abandoned;
	}
	Changed.notify_all();
}

bool FHttpExchange::WasAbandoned()
{
	return IsAbandoned();
}

bool FHttpExchange::IsAbandoned()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return State == EState::Abandoned;
}

void FHttpExchange::Deliver(TUniquePtr<FHttpServerResponse>&& InResponse)
{
	checkf(!bCallbackUsed.exchange(true), TEXT("The completion callback of an HTTP request was called a second time"));
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (State == EState::Declined)
		{
			UE_LOG(LogHttpServerModule, Warning, TEXT("A handler answered a request after declining it; the answer is dropped"));
			return;
		}
		if (State != EState::Waiting) { return; } // the listener stopped meanwhile
		Response = InResponse ? MoveTemp(InResponse)
			: FHttpServerResponse::Error(EHttpServerResponseCodes::ServerError, TEXT("empty_response"), TEXT("The request's handler answered without a response"));
		State = EState::Answered;
	}
	Changed.notify_all();
}

void FHttpExchange::Decline()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (State != EState::Waiting) { return; }
		Response = FHttpServerResponse::Error(EHttpServerResponseCodes::ServerError, TEXT("request_not_handled"), TEXT("The request's handler did not take the request"));
		State = EState::Declined;
	}
	Changed.notify_all();
}

void FHttpExchange::Pass()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (State != EState::Waiting) { return; }
		State = EState::Passed;
	}
	Changed.notify_all();
}
