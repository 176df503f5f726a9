// The handle BindRoute returns; pass it to UnbindRoute to remove the route.
#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpServerConstants.h"
#include "HttpRequestHandler.h"

struct FHttpRouteHandleInternal
{
	FHttpRouteHandleInternal(const FHttpPath& InPath, EHttpServerRequestVerbs InVerbs, const FHttpRequestHandler& InHandler)
		: Path(InPath), Verbs(InVerbs), Handler(InHandler) {}

	const FHttpPath Path;
	const EHttpServerRequestVerbs Verbs;
	const FHttpRequestHandler Handler;
};

typedef TSharedPtr<FHttpRouteHandleInternal> FHttpRouteHandle;
