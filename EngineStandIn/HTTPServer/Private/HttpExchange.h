// The meeting point of one request's network thread and the game thread: the network thread waits
// here until the handler's completion callback (or the router) delivers the response, or until the
// listener stops and abandons the request.
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"
#include "HttpServerResponse.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>

class FHttpRouter;
struct FHttpServerRequest;

class FHttpExchange final : public std::enable_shared_from_this<FHttpExchange>
{
public:
	/** Game thread: routes the request and runs its handler, unless the listener has stopped. */
	void RunHandler(const FHttpRouter& Router, FHttpServerRequest& Request);
	/** Game thread: runs the router's preprocessors on a request whose body is not read yet. When
	 *  none takes it, the waiting network thread is released without a response. */
	void RunPreprocessors(const FHttpRouter& Router, const FHttpServerRequest& Request);
	/** Network thread: blocks until answered; null when abandoned. */
	TUniquePtr<FHttpServerResponse> WaitForResponse();
	/** Network thread: as WaitForResponse, calling Poll about every PollInterval while it waits. */
	TUniquePtr<FHttpServerResponse> WaitForResponse(std::chrono::milliseconds PollInterval, const std::function<void()>& Poll);
	/** Releases the waiting network thread without an answer; a later answer is dropped. */
	void Abandon();
	/** After WaitForResponse gave null: true when the listener stopped (rather than no preprocessor
	 *  taking the request). */
	bool WasAbandoned();

private:
	enum class EState { Waiting, Answered, Declined, Passed, Abandoned };

	FHttpResultCallback MakeCompletionCallback();
	void Deliver(TUniquePtr<FHttpServerResponse>&& InResponse);
	void Decline();
	void Pass();
	bool IsAbandoned();

	std::mutex Mutex;
	std::condition_variable Changed;
	EState State = EState::Waiting;
	TUniquePtr<FHttpServerResponse> Response;
	std::atomic<bool> bCallbackUsed{ false };
};
