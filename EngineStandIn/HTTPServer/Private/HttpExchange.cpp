#include "HttpExchange.h"
#include "HttpRouter.h"
#include "HttpServerLog.h"

void FHttpExchange::RunHandler(const FHttpRouter& Router, FHttpServerRequest& Request)
{
	if (!Router.Dispatch(Request, MakeCompletionCallback()))
	{
		Decline();
	}
}

bool FHttpExchange::RunPreprocessors(const FHttpRouter& Router, const FHttpServerRequest& Request)
{
	return Router.Preprocess(Request, MakeCompletionCallback());
}

FHttpResultCallback FHttpExchange::MakeCompletionCallback()
{
	// The callback keeps the exchange alive: a handler may hold on to it and answer from a later task.
	return [Self = shared_from_this()](TUniquePtr<FHttpServerResponse>&& InResponse)
	{
		Self->Deliver(MoveTemp(InResponse));
	};
}

void FHttpExchange::Deliver(TUniquePtr<FHttpServerResponse>&& InResponse)
{
	checkf(!bCallbackUsed.exchange(true), TEXT("The completion callback of an HTTP request was called a second time"));
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (bDeclined)
		{
			UE_LOG(LogHttpServerModule, Warning, TEXT("A handler answered a request after declining it; the answer is dropped"));
			return;
		}
		bAnswered = true;
	}
	DeliverResponse(InResponse ? MoveTemp(InResponse)
		: FHttpServerResponse::Error(EHttpServerResponseCodes::ServerError, TEXT("empty_response"), TEXT("The request's handler answered without a response")));
}

void FHttpExchange::Decline()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (bAnswered) { return; }
		bDeclined = true;
	}
	DeliverResponse(FHttpServerResponse::Error(EHttpServerResponseCodes::ServerError, TEXT("request_not_handled"), TEXT("The request's handler did not take the request")));
}
