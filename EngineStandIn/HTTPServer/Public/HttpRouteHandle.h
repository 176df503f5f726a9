// The handle BindRoute returns; pass it to UnbindRoute to remove the route.
#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpServerConstants.h"
#include "HttpRequestHandler.h"

/** Per-route behaviour a handler opts into at BindRoute. */
struct FHttpRouteOptions
{
	/** Opt in for prompt ConnectionLiveness expiry while awaiting a response; half-closing clients lose their
	 *  awaiting response too. */
	bool bDetectClientDisconnect = false;
};

struct FHttpRouteHandleInternal
{
	FHttpRouteHandleInternal(const FHttpPath& InPath, EHttpServerRequestVerbs InVerbs, const FHttpRequestHandler& InHandler, const FHttpRouteOptions& InOptions = FHttpRouteOptions())
		: Path(InPath), Verbs(InVerbs), Handler(InHandler), Options(InOptions) {}

	const FHttpPath Path;
	const EHttpServerRequestVerbs Verbs;
	const FHttpRequestHandler Handler;
	const FHttpRouteOptions Options;
};

typedef TSharedPtr<FHttpRouteHandleInternal> FHttpRouteHandle;
