// One request between the router and its answer: runs the preprocessors or the route's handler on the game thread
// and hands the answer on, holding the completion callback to its contract (one call; none after declining).
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"
#include "HttpServerResponse.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class FHttpRouter;
struct FHttpServerRequest;

class FHttpExchange final : public std::enable_shared_from_this<FHttpExchange>
{
public:
	using FDeliver = std::function<void(TUniquePtr<FHttpServerResponse>&&)>;

	explicit FHttpExchange(FDeliver InDeliver) : DeliverResponse(MoveTemp(InDeliver)) {}

	/** Game thread: routes the request and runs its handler; a handler that declines gets 500. */
	void RunHandler(const FHttpRouter& Router, FHttpServerRequest& Request);
	/** Game thread: runs the router's preprocessors on a request whose body is not read yet; true when one took
	 *  it (its answer is delivered, now or later). */
	bool RunPreprocessors(const FHttpRouter& Router, const FHttpServerRequest& Request);

private:
	FHttpResultCallback MakeCompletionCallback();
	void Deliver(TUniquePtr<FHttpServerResponse>&& InResponse);
	void Decline();

	const FDeliver DeliverResponse;
	std::mutex Mutex;
	bool bAnswered = false;
	bool bDeclined = false;
	std::atomic<bool> bCallbackUsed{ false };
};
