// The HTTP server module: one listener and router per port.
//
// Listeners accept connections on 127.0.0.1 only. GetHttpRouter binds the port at once: with
// bFailOnBindFailure it returns null when the port cannot be bound (taken by another socket); the
// same port gives the same router. Listeners serve after StartAllListeners (a router asked for later
// serves at once). StopAllListeners closes the listening sockets, so the port is free when it returns,
// answers requests still waiting for their handler with 503 and joins the server threads; a later
// GetHttpRouter or StartAllListeners binds again.
//
// Every request (HTTP/1.1) is handed to the game thread's task queue; handlers run there one at a
// time, and the network thread waits until the request's completion callback delivers the response.
// The module's functions are called on the game thread.
//
// Limits (stand-in choices): a request line and headers of at most 64 KiB and 100 lines; every
// request must arrive whole within 10 s of its first byte; bodies carry Content-Length (chunked
// bodies get 411) and are at most 2 MiB (more gets 413). A request's headers are checked before its
// body is read, and before "100 Continue" is sent: the router's preprocessors, then the route table
// (no route for the verb and path gets 404). A request refused there is never read further and its
// connection closes after the answer. An accepted body is handed over as it came, whatever its type.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "IHttpRouter.h"

class FHttpListener;

class HTTPSERVER_API FHttpServerModule : public IModuleInterface
{
public:
	static FHttpServerModule& Get();
	static bool IsAvailable();

	void StartupModule() override;
	void ShutdownModule() override;

	TSharedPtr<IHttpRouter> GetHttpRouter(uint32 Port, bool bFailOnBindFailure = false);
	void StartAllListeners();
	void StopAllListeners();
	/** True when a listener is bound but not yet serving. */
	bool HasPendingListeners() const;

private:
	TMap<uint32, TSharedPtr<FHttpListener>> Listeners;
	bool bListenersStarted = false;
};
