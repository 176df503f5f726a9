// The fake transport's side the real transport consults: a scripted reply for a request, if any.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Optional.h"
#include "StandIn/HttpFakeTransport.h"
#include "HttpTransfer.h"

namespace UE::Http::Private
{
	/** The next scripted reply for the request, recording the request; unset when no route matches. */
	TOptional<UE::StandIn::FFakeHttpReply> TakeFakeReply(const FHttpTransferSpec& Spec);
}
