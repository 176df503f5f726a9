// The route table of one port and the dispatch of a request to its route (game thread).
#pragma once

#include "CoreMinimal.h"
#include "IHttpRouter.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"

#include <mutex>

class FHttpRouter final : public IHttpRouter
{
public:
	FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) override;
	FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler, const FHttpRouteOptions& Options) override;
	void UnbindRoute(const FHttpRouteHandle& RouteHandle) override;
	FDelegateHandle RegisterRequestPreprocessor(FHttpRequestHandler RequestPreprocessor) override;
	void UnregisterRequestPreprocessor(const FDelegateHandle& RequestPreprocessorHandle) override;

	/** Any thread. */
	bool HasRequestPreprocessors() const;
	/** Any thread: whether a route takes this verb at this (full) path. */
	bool HasRoute(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const;
	/** Any thread: whether the route that takes this verb and path asked to hear of clients that leave. */
	bool DetectsClientDisconnect(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const;
	/** The router's own answer for a verb and path no route takes. */
	static TUniquePtr<FHttpServerResponse> MakeRouteNotFound(const FHttpServerRequest& Request);
	/** Runs the preprocessors in order until one takes the request; true when one did. */
	bool Preprocess(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) const;

	/** Finds the route, makes the request's path relative to it and runs its handler. With no route
	 *  the router answers 404 itself. Returns the handler's answer: false when it will not answer. */
	bool Dispatch(FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) const;

private:
	FHttpRouteHandle FindRoute(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const;

	mutable std::mutex Mutex;
	TArray<FHttpRouteHandle> Routes;
	TArray<FHttpRequestHandler> Preprocessors;
};
