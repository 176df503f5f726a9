// The route table of one port and the dispatch of a request to its route (game thread).
#pragma once

#include "CoreMinimal.h"
#include "IHttpRouter.h"
#include "HttpServerRequest.h"

#include <mutex>

class FHttpRouter final : public IHttpRouter
{
public:
	FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) override;
	void UnbindRoute(const FHttpRouteHandle& RouteHandle) override;

	/** Finds the route, makes the request's path relative to it and runs its handler. With no route
	 *  the router answers 404 itself. Returns the handler's answer: false when it will not answer. */
	bool Dispatch(FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) const;

private:
	FHttpRouteHandle FindRoute(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const;

	mutable std::mutex Mutex;
	TArray<FHttpRouteHandle> Routes;
};
