// The fake transport's side the real transport consults: a scripted reply for a request, if any.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Optional.h"
#include "StandIn/HttpFakeTransport.h"
#include "HttpTransfer.h"

namespace UE::Http::Private
{
	/**
	 * The next scripted reply for the request, recording the request; unset when no route matches. A scripted
	 * redirect (301, 302, 303, 307, 308 with a Location) is followed through the routes as the real transport
	 * follows it, up to 10 hops: a hop from https to http gives RedirectRefused, a target without a route
	 * NoConnection.
	 */
	TOptional<UE::StandIn::FFakeHttpReply> TakeFakeReply(const FHttpTransferSpec& Spec);

	bool IsHttpsUrl(const FString& Url);
}
