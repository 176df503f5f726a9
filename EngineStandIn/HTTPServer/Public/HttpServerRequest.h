// A request as the router hands it to a route handler.
//
// Headers and query parameters are keyed by FString, so they are looked up without regard to case.
// Each header line adds one value to its name's array (values are not split at commas). Query values
// are percent-decoded with '+' read as a space; a name given twice keeps its last value. Only the
// request target's query fills QueryParams (a form-encoded body stays in Body).
#pragma once

#include "CoreMinimal.h"
#include "HttpPath.h"
#include "HttpServerConstants.h"
#include "HttpServerHttpVersion.h"

/**
 * Empty by design: the connection a request arrived on holds the only strong reference and lets it go when the
 * connection is torn down, so a weak reference that has expired means the client is gone. While a request of
 * a route bound with bDetectClientDisconnect waits for its answer, the server also watches the socket and lets
 * go as soon as the client closes (or half-closes) it; that client gets no answer.
 */
struct FHttpConnectionLiveness
{
};

struct FHttpServerRequest
{
	EHttpServerRequestVerbs Verb = EHttpServerRequestVerbs::VERB_NONE;
	/** The full path until the router picks a route; then the part of the path below the route
	 *  ("" when the path is the route's own). */
	FHttpPath RelativePath;
	HttpVersion::EHttpServerHttpVersion HttpVersion = HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_1;
	TMap<FString, TArray<FString>> Headers;
	/** Always empty: routes take no ":name" segments in this server. */
	TMap<FString, FString> PathParams;
	TMap<FString, FString> QueryParams;
	TArray<uint8> Body;
	/** Expires when the request's connection is gone; unset for a request that came over no connection. */
	TWeakPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe> ConnectionLiveness;
};
