// The route table of one listening port.
//
// Routing (stand-in choice, the engine's as understood): a route answers its own path and every
// longer path below it on a '/' boundary; among the routes bound for the request's verb the longest
// path wins and the request's RelativePath holds the rest of the path. A path with no route, or no
// route for its verb, is answered by the router itself with 404.
#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpRouteHandle.h"
#include "HttpRequestHandler.h"
#include "HttpServerConstants.h"

class IHttpRouter
{
public:
	virtual ~IHttpRouter() = default;

	/** Null when the path is not valid, no verb or no handler is given, or a route with the same path
	 *  already takes one of the verbs. */
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler) = 0;
	/** The default implementation preserves compatibility for routers that do not support route options. */
	virtual FHttpRouteHandle BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler, const FHttpRouteOptions& Options)
	{
		return BindRoute(HttpPath, HttpVerbs, Handler);
	}
	virtual void UnbindRoute(const FHttpRouteHandle& RouteHandle) = 0;

	/** Adds a handler that sees every request before it is routed; when it returns true it has taken
	 *  the request (and answers it through the callback) and no route sees it.
	 *  Stand-in choice: preprocessors run as soon as a request's headers are in, before its body is
	 *  read, so they see the request without its body; a request one of them takes is never read
	 *  further and its connection closes after the answer. */
	virtual FDelegateHandle RegisterRequestPreprocessor(FHttpRequestHandler RequestPreprocessor) = 0;
	virtual void UnregisterRequestPreprocessor(const FDelegateHandle& RequestPreprocessorHandle) = 0;
};
