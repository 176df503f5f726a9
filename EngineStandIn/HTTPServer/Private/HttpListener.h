// One listening port: the loopback server's connection loop, whose requests are checked on their headers and then
// handed to the game thread; the answer goes back when the handler's completion callback delivers it, and no
// thread waits for it meanwhile.
#pragma once

#include "CoreMinimal.h"
#include "HttpRouter.h"
#include "StandIn/LoopbackHttpServer.h"

#include <memory>
#include <string>

class FHttpListener final
{
public:
	explicit FHttpListener(uint32 InPort);
	~FHttpListener();
	FHttpListener(const FHttpListener&) = delete;
	FHttpListener& operator=(const FHttpListener&) = delete;

	TSharedRef<FHttpRouter> GetRouter() const { return Router; }
	bool IsBound() const { return Server != nullptr; }
	bool IsServing() const { return bServing; }

	/** Binds 127.0.0.1:Port; false when the port cannot be bound. */
	bool Bind();
	/** Starts accepting connections on the bound socket. */
	void Start();
	/** Closes the listening socket (the port is free on return), answers requests still waiting for
	 *  their handler with 503 and ends the connection loop. */
	void Stop();

private:
	/** Loop thread, once a request's headers are in: the router's preprocessors (on the game thread), then the
	 *  route table, decide before the body is read. */
	void CheckHead(const UE::StandIn::FHttpRequestHead& Head, const UE::StandIn::FHttpHeadVerdict& Verdict) const;
	void Serve(UE::StandIn::FHttpRequestHead&& Head, std::string&& Body, const UE::StandIn::FHttpResponder& Responder) const;

	const uint32 Port;
	const TSharedRef<FHttpRouter> Router;
	std::unique_ptr<UE::StandIn::FLoopbackHttpServer> Server;
	bool bServing = false;
};
