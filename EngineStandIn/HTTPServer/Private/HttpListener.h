// One listening port: a cpp-httplib server bound to 127.0.0.1 whose single catch-all handler hands
// each request to the game thread and waits for its answer.
#pragma once

#include "CoreMinimal.h"
#include "HttpRouter.h"

#include <memory>
#include <mutex>
#include <set>
#include <thread>

class FHttpExchange;
class FLoopbackHttpServer;
namespace httplib { struct Request; struct Response; }

class FHttpListener final
{
public:
	explicit FHttpListener(uint32 InPort);
	~FHttpListener();
	FHttpListener(const FHttpListener&) = delete;
	FHttpListener& operator=(const FHttpListener&) = delete;

	TSharedRef<FHttpRouter> GetRouter() const { return Router; }
	bool IsBound() const { return Server != nullptr; }
	bool IsServing() const { return AcceptThread.joinable(); }

	/** Binds 127.0.0.1:Port; false when the port cannot be bound. */
	bool Bind();
	/** Starts accepting connections on the bound socket. */
	void Start();
	/** Closes the listening socket (the port is free on return), answers requests still waiting for
	 *  their handler with 503 and joins the server's threads. */
	void Stop();

private:
	/** Network thread, once a request's headers are in: the answer when the request is refused before
	 *  its body is read (a preprocessor took it, or no route takes its verb and path), else null. */
	TUniquePtr<FHttpServerResponse> CheckHeaders(const httplib::Request& In);
	void ReadBodyAndServe(const httplib::Request& In, httplib::Response& Out);
	void Serve(const httplib::Request& In, TArray<uint8>&& Body, httplib::Response& Out);
	static TUniquePtr<FHttpServerResponse> MakeStoppingResponse();
	bool TrackExchange(const std::shared_ptr<FHttpExchange>& Exchange);
	void UntrackExchange(const std::shared_ptr<FHttpExchange>& Exchange);
	void AbandonExchanges();

	const uint32 Port;
	const TSharedRef<FHttpRouter> Router;
	std::unique_ptr<FLoopbackHttpServer> Server;
	std::thread AcceptThread;

	std::mutex ExchangeMutex;
	std::set<std::shared_ptr<FHttpExchange>> InFlight;
	bool bStopping = false;
};
