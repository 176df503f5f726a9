// The per-launch token of the local tool server and the check that every request passes before its handler.
//
// The token is made once per process (or taken from ORVANEAI_SERVER_TOKEN) and, once the server holds its port,
// written to "server_token" in the user configuration folder, readable only by the user, so that the user's own
// tools can pick it up: the file always names the server that is listening, never an editor that lost the port
// to another one. A request
// must carry it in "X-Orvane-Token" and must not come from a browser page (an "Origin" header).
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"

struct FHttpServerRequest;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIServerAuth, Log, All);

namespace OrvaneAIServerAuth
{
	/** Makes the token; later calls in the same process keep it. Game thread. */
	void Initialize();
	/** Writes a generated token to its file, once per process; called when the server has bound its port. */
	void PublishToken();
	/**
	 * True when the request may go on to its handler. False when it was refused and already answered through
	 * OnComplete (403 browser origin, 500 no token yet, 401 missing or wrong token).
	 */
	bool CheckRequest(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete);
}
