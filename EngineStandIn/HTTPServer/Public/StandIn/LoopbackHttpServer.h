// The connection handling under the stand-in's HTTP servers (the tool server's listeners and the real-browser
// mode's page server): one event loop on its own thread serves every connection of a port, so clients that trickle
// their requests, streams that stay open and idle connections hold no thread and cannot crowd out the others.
//
// A request goes through these steps:
//   head    its request line and headers arrive (bounded in bytes and lines); the head is parsed and its framing
//           checked (Content-Length only: a Transfer-Encoding gets 411, no body on GET, HEAD or OPTIONS, a body
//           over the cap gets 413 before any of it is read);
//   check   CheckHead decides on the head alone, on any thread and at any later time: accept, or refuse with an
//           answer that is sent at once while the body stays unread ("100 Continue" is sent only once accepted);
//   body    the body is read up to its declared length;
//   serve   Serve gets head and body; the answer comes through the responder, from any thread, whenever it is
//           ready: a whole response, or the head of an event stream whose pieces follow.
// Every request must be whole (head and body) within RequestDeadline of its first byte; the time its check takes
// is the server's, not the client's, and does not count. A refused request's connection closes after its answer;
// others stay open for the next request (HTTP/1.1 keep-alive) until IdleTimeout. At MaxConnections the connection
// that has waited longest for a request is dropped for a new one. Stop answers requests still waiting for their
// check or answer with 503, lets answers already made go out and closes every connection.
#pragma once

#include "CoreMinimal.h"
#include "HttpServerRequest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace UE::StandIn
{
	struct FHttpServerLimits
	{
		size_t MaxHeaderBytes = 64 * 1024;
		/** Line breaks in a request's head, request line and closing empty line included. */
		size_t MaxHeaderLines = 100;
		uint64_t MaxBodyBytes = 2 * 1024 * 1024;
		std::chrono::milliseconds RequestDeadline{ 10000 };
		std::chrono::milliseconds IdleTimeout{ 5000 };
		/** An answer that the client does not take in: its connection closes when nothing went out for this long. */
		std::chrono::milliseconds WriteTimeout{ 5000 };
		/** Unsent bytes of an event stream before the stream is closed (a page that stopped reading). */
		size_t MaxStreamBacklogBytes = 1024 * 1024;
		size_t MaxConnections = 4096;
	};

	using FHttpHeaderList = std::vector<std::pair<std::string, std::string>>;

	struct FHttpRequestHead
	{
		std::string Method;
		/** The request target as sent: path and query. */
		std::string Target;
		/** The percent-decoded path, without the query. */
		std::string Path;
		/** The undecoded text after the first '?' ("" without one). */
		std::string Query;
		bool bHttp10 = false;
		FHttpHeaderList Headers;
		uint64_t ContentLength = 0;

		/** The first value of the header, its name matched without regard to case; null when it is absent. */
		HTTPSERVER_API const std::string* FindHeader(std::string_view Name) const;
	};

	struct FHttpReply
	{
		int Status = 200;
		/** Content-Length, Transfer-Encoding and Connection are the server's own; values with line breaks are dropped. */
		FHttpHeaderList Headers;
		std::string Body;
	};

	class FHttpServerCore;

	/** Where a request's check or answer goes: its connection and the request's number on it. */
	struct FHttpRequestAddress
	{
		std::weak_ptr<FHttpServerCore> Core;
		uint64_t Connection = 0;
		uint64_t Request = 0;
	};

	/** The decision on a request's head, made once, on any thread. */
	class HTTPSERVER_API FHttpHeadVerdict
	{
	public:
		explicit FHttpHeadVerdict(FHttpRequestAddress InAddress) : Address(MoveTemp(InAddress)) {}
		/** Reads the body, then serves the request. */
		void Accept() const;
		/** Answers at once; the body is never read and the connection closes after the answer. */
		void Refuse(FHttpReply&& Reply) const;
	private:
		FHttpRequestAddress Address;
	};

	/** A response sent in pieces while both sides keep it open (server-sent events). Any thread. */
	class HTTPSERVER_API FHttpEventStream
	{
	public:
		FHttpEventStream(FHttpRequestAddress InAddress, std::shared_ptr<std::atomic<bool>> InOpen) : Address(MoveTemp(InAddress)), Open(MoveTemp(InOpen)) {}
		/** Queues a piece; false once the stream is closed (by Close, by the client, or because the server stopped). */
		bool Send(std::string Bytes) const;
		void Close() const;
		bool IsOpen() const { return Open->load(); }
	private:
		FHttpRequestAddress Address;
		std::shared_ptr<std::atomic<bool>> Open;
	};

	/** Answers one request, from any thread; only the first answer counts, and none after the server stopped. */
	class HTTPSERVER_API FHttpResponder
	{
	public:
		explicit FHttpResponder(FHttpRequestAddress InAddress, TWeakPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe> InLiveness = nullptr)
			: Address(MoveTemp(InAddress)), Liveness(MoveTemp(InLiveness)) {}
		void Reply(FHttpReply&& Reply) const;
		/** Sends the head of an event stream; Heartbeat goes out whenever nothing else did for HeartbeatInterval. */
		std::shared_ptr<FHttpEventStream> ReplyWithStream(FHttpReply&& Head, std::string Heartbeat, std::chrono::milliseconds HeartbeatInterval) const;
		/** True once no answer can reach the client any more (the server stopped). */
		bool IsAbandoned() const;
		/** Expires when the request's connection closes. */
		const TWeakPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe>& GetConnectionLiveness() const { return Liveness; }
		/** While the request waits for its answer, a client that closes (or half-closes) its side closes the
		 *  connection at once: the liveness expires and no answer is sent. */
		void WatchForClientLeaving() const;
	private:
		FHttpRequestAddress Address;
		TWeakPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe> Liveness;
	};

	class HTTPSERVER_API FLoopbackHttpServer
	{
	public:
		struct FHandlers
		{
			/** Loop thread: a request's head is in and its framing is sound; its body is not read yet. */
			std::function<void(const FHttpRequestHead&, const FHttpHeadVerdict&)> CheckHead;
			/** Loop thread: the whole request is in. */
			std::function<void(FHttpRequestHead&&, std::string&& Body, const FHttpResponder&)> Serve;
			/** The server's own refusals (broken limits, bad framing, stopping). */
			std::function<FHttpReply(int Status, const char* ErrorCode, const char* Message)> MakeError;
		};

		FLoopbackHttpServer(const FHttpServerLimits& Limits, FHandlers Handlers);
		~FLoopbackHttpServer();
		FLoopbackHttpServer(const FLoopbackHttpServer&) = delete;
		FLoopbackHttpServer& operator=(const FLoopbackHttpServer&) = delete;

		/** Binds and listens on 127.0.0.1:Port (0: a free port); false when the port cannot be had. */
		bool Bind(uint16_t Port);
		uint16_t GetPort() const;
		/** Starts serving the bound port. */
		void Start();
		/** Closes the listening socket (the port is free on return), answers what still waits with 503 and
		 *  closes every connection once the answers went out (within a second). */
		void Stop();

	private:
		std::shared_ptr<FHttpServerCore> Core;
	};
}
