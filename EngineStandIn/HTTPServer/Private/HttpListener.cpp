#include "HttpListener.h"
#include "HttpConnectionStream.h"
#include "HttpExchange.h"
#include "HttpServerLog.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Async/Async.h"

#include <httplib.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	const char* const LoopbackAddress = "127.0.0.1";
	// Requests wait on their network thread while the game thread runs their handler (possibly
	// answering later), so the pool is sized for many open requests, not for CPU work; clients that
	// dawdle are bounded by the request deadline, not by the pool.
	constexpr size_t NetworkThreads = 128;
	constexpr int ListenBacklog = 256;
	// An idle keep-alive connection holds a network thread; a short idle time bounds how long
	// stopping waits for such connections to let go.
	constexpr std::chrono::milliseconds KeepAliveIdle(1000);
	constexpr size_t KeepAliveMaxRequests = 10000;
	// Above every route's own body cap (the largest is 1 MiB), so a route's own refusal is what a
	// client sees for a body somewhat too large; beyond this the listener refuses before reading.
	constexpr uint64 MaxRequestBodyBytes = 2 * 1024 * 1024;
	const FHttpConnectionStream::FLimits ConnectionLimits{
		/*MaxHeaderBytes=*/64 * 1024,
		/*MaxHeaderLines=*/100,
		/*RequestDeadline=*/std::chrono::seconds(10),
		/*WriteTimeout=*/std::chrono::seconds(5),
	};

	// How often a request of a route that watches its client looks at the socket while it waits for its answer.
	constexpr std::chrono::milliseconds ClientWatchInterval(20);

	/** One accepted connection: its stream and what the checks on the current request's headers decided. */
	struct FHttpConnection
	{
		FHttpConnection(socket_t Socket) : Stream(Socket, ConnectionLimits) {}

		FHttpConnectionStream Stream;
		/** The only strong reference; released when the connection goes (or its client is seen to leave). */
		TSharedPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe> Liveness = MakeShared<FHttpConnectionLiveness, ESPMode::ThreadSafe>();
		/** The answer for a request refused on its headers; its body is never read. */
		TUniquePtr<FHttpServerResponse> Refusal;
		uint64 BodyLength = 0;
	};

	// cpp-httplib serves a connection's requests on one network thread, and its handlers see only the
	// request: they find the connection being served here.
	thread_local FHttpConnection* CurrentConnection = nullptr;

	std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Utf8(*Text, Text.Len());
		return std::string(Utf8.Get(), (size_t)Utf8.Length());
	}

	FString FromUtf8(const std::string& Text)
	{
		const FUTF8ToTCHAR Converted(Text.data(), (int32)Text.size());
		return FString(Converted.Length(), Converted.Get());
	}

	bool EqualsIgnoreCase(const std::string& A, const char* B)
	{
		return strcasecmp(A.c_str(), B) == 0;
	}

	// cpp-httplib reports the connection's addresses as extra request headers; they are not the client's.
	bool IsConnectionPseudoHeader(const std::string& Name)
	{
		return EqualsIgnoreCase(Name, "REMOTE_ADDR") || EqualsIgnoreCase(Name, "REMOTE_PORT")
			|| EqualsIgnoreCase(Name, "LOCAL_ADDR") || EqualsIgnoreCase(Name, "LOCAL_PORT");
	}

	TMap<FString, FString> ParseQuery(const std::string& Target)
	{
		TMap<FString, FString> Params;
		const size_t QueryStart = Target.find('?');
		if (QueryStart == std::string::npos)
		{
			return Params;
		}
		size_t Start = QueryStart + 1;
		while (Start <= Target.size())
		{
			size_t End = Target.find('&', Start);
			if (End == std::string::npos) { End = Target.size(); }
			const std::string Pair = Target.substr(Start, End - Start);
			const size_t Equals = Pair.find('=');
			const std::string Name = httplib::detail::decode_url(Pair.substr(0, Equals), true);
			const std::string Value = Equals == std::string::npos ? std::string() : httplib::detail::decode_url(Pair.substr(Equals + 1), true);
			if (!Name.empty())
			{
				Params.Add(FromUtf8(Name), FromUtf8(Value)); // a repeated name replaces its value
			}
			Start = End + 1;
		}
		return Params;
	}

	FHttpServerRequest ConvertRequest(const httplib::Request& In, TArray<uint8>&& Body)
	{
		FHttpServerRequest Request;
		Request.Verb = UE::HttpServer::VerbFromString(FromUtf8(In.method));
		Request.RelativePath = FHttpPath(FromUtf8(In.path));
		Request.HttpVersion = In.version == "HTTP/1.0" ? HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_0 : HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_1;
		for (const auto& [Name, Value] : In.headers)
		{
			if (!IsConnectionPseudoHeader(Name))
			{
				Request.Headers.FindOrAdd(FromUtf8(Name)).Add(FromUtf8(Value));
			}
		}
		Request.QueryParams = ParseQuery(In.target);
		Request.Body = MoveTemp(Body);
		if (const FHttpConnection* Connection = CurrentConnection) { Request.ConnectionLiveness = Connection->Liveness; }
		return Request;
	}

	void WriteResponse(const FHttpServerResponse& Response, httplib::Response& Out)
	{
		Out.status = Response.Code == EHttpServerResponseCodes::Unknown ? 500 : (int)Response.Code;
		std::string ContentType;
		for (const auto& Pair : Response.Headers)
		{
			const std::string Name = ToUtf8(Pair.Key);
			if (EqualsIgnoreCase(Name, "content-length"))
			{
				continue; // the server writes the body's own length
			}
			if (EqualsIgnoreCase(Name, "content-type"))
			{
				ContentType = Pair.Value.Num() > 0 ? ToUtf8(Pair.Value[0]) : std::string();
				continue;
			}
			for (const FString& Value : Pair.Value)
			{
				Out.set_header(Name.c_str(), ToUtf8(Value)); // refuses values with line breaks
			}
		}
		const char* Bytes = reinterpret_cast<const char*>(Response.Body.GetData());
		if (ContentType.empty())
		{
			Out.body.assign(Bytes, (size_t)Response.Body.Num());
		}
		else
		{
			Out.set_content(Bytes, (size_t)Response.Body.Num(), ContentType.c_str());
		}
	}

	// The connection closes after such an answer; the header tells the client so.
	void WriteErrorAndAskToClose(httplib::Response& Out, EHttpServerResponseCodes Code, const TCHAR* ErrorCode, const TCHAR* Message)
	{
		WriteResponse(*FHttpServerResponse::Error(Code, ErrorCode, Message), Out);
		Out.set_header("Connection", "close");
	}

	bool HasChunkedBody(const httplib::Request& In)
	{
		const std::string Encoding = In.get_header_value("Transfer-Encoding");
		return !Encoding.empty() && strcasestr(Encoding.c_str(), "chunked") != nullptr;
	}

	/** The declared body length: 0 without the header, false when it is no plain decimal number. */
	bool ParseContentLength(const httplib::Request& In, uint64& OutLength)
	{
		OutLength = 0;
		if (!In.has_header("Content-Length"))
		{
			return true;
		}
		const std::string Text = In.get_header_value("Content-Length");
		if (Text.empty() || Text.size() > 19)
		{
			return false;
		}
		for (const char Digit : Text)
		{
			if (Digit < '0' || Digit > '9') { return false; }
			OutLength = OutLength * 10 + (uint64)(Digit - '0');
		}
		return true;
	}

	/** The checks that need only the request line and headers (no game thread): a refusal or null. */
	TUniquePtr<FHttpServerResponse> CheckFraming(const httplib::Request& In, uint64& OutBodyLength)
	{
		if (HasChunkedBody(In))
		{
			return FHttpServerResponse::Error(EHttpServerResponseCodes::LengthRequired, TEXT("length_required"), TEXT("Request bodies must carry Content-Length"));
		}
		if (!ParseContentLength(In, OutBodyLength))
		{
			return FHttpServerResponse::Error(EHttpServerResponseCodes::BadRequest, TEXT("bad_content_length"), TEXT("Content-Length is not a number"));
		}
		// cpp-httplib reads no body for these verbs, so one sent anyway would be taken for the next request.
		const bool bVerbWithoutBody = In.method == "GET" || In.method == "HEAD" || In.method == "OPTIONS";
		if (bVerbWithoutBody && OutBodyLength > 0)
		{
			return FHttpServerResponse::Error(EHttpServerResponseCodes::BadRequest, TEXT("unexpected_body"), TEXT("This request verb takes no body"));
		}
		if (OutBodyLength > MaxRequestBodyBytes)
		{
			return FHttpServerResponse::Error(EHttpServerResponseCodes::RequestTooLarge, TEXT("payload_too_large"), TEXT("Request bodies are limited to 2 MiB"));
		}
		return nullptr;
	}

	// A refused request's body stays unread, so its connection closes after the answer.
	int WriteRefusal(const FHttpServerResponse& Refusal, httplib::Response& Out)
	{
		WriteResponse(Refusal, Out);
		Out.set_header("Connection", "close");
		return Out.status;
	}

	// Asked before the client sends its body: only a request that passed its header checks gets "100 Continue".
	int AnswerExpectContinue(const httplib::Request&, httplib::Response& Out)
	{
		const FHttpConnection* Connection = CurrentConnection;
		return Connection && Connection->Refusal ? WriteRefusal(*Connection->Refusal, Out) : 100;
	}

	httplib::Server::HandlerResponse AnswerRefusedRequest(const httplib::Request&, httplib::Response& Out)
	{
		const FHttpConnection* Connection = CurrentConnection;
		if (Connection && Connection->Refusal)
		{
			WriteRefusal(*Connection->Refusal, Out);
			return httplib::Server::HandlerResponse::Handled;
		}
		return httplib::Server::HandlerResponse::Unhandled;
	}

	// A port is bound by one socket only: SO_REUSEADDR lets a stopped port be bound again at once,
	// without the port sharing that cpp-httplib's default options allow.
	void SetListeningSocketOptions(socket_t Socket)
	{
		int Yes = 1;
		setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof(Yes));
	}
}

// cpp-httplib with the connection handling of this server: requests are read through a stream that
// bounds headers, time and body, and the headers of each request are checked before its body is read.
class FLoopbackHttpServer final : public httplib::Server
{
public:
	using FHeaderCheck = std::function<TUniquePtr<FHttpServerResponse>(const httplib::Request&, uint64 BodyLength)>;

	explicit FLoopbackHttpServer(FHeaderCheck InCheckHeaders) : CheckHeaders(MoveTemp(InCheckHeaders)) {}

	/** Gives the listening socket a backlog for bursts of connections (cpp-httplib's own is 5). */
	void WidenBacklog()
	{
		const socket_t Socket = svr_sock_;
		if (Socket != INVALID_SOCKET)
		{
			::listen(Socket, ListenBacklog);
		}
	}

	void CloseListeningSocket()
	{
		const socket_t Socket = svr_sock_.exchange(INVALID_SOCKET);
		if (Socket != INVALID_SOCKET)
		{
			::shutdown(Socket, SHUT_RDWR); // wakes an accept in progress
			::close(Socket);
		}
	}

private:
	bool process_and_close_socket(socket_t Socket) override
	{
		FHttpConnection Connection(Socket);
		CurrentConnection = &Connection;
		bool bServed = false;
		for (size_t RequestsLeft = keep_alive_max_count_; RequestsLeft > 0; --RequestsLeft)
		{
			if (svr_sock_ == INVALID_SOCKET || !Connection.Stream.WaitForNextRequest(KeepAliveIdle))
			{
				break;
			}
			Connection.Stream.BeginRequest();
			Connection.Refusal.Reset();
			bool bClientAskedToClose = false;
			bServed = process_request(Connection.Stream, RequestsLeft == 1, bClientAskedToClose,
				[this, &Connection](httplib::Request& In) { OnHeadersIn(In, Connection); });
			if (!bServed || bClientAskedToClose || Connection.Refusal || Connection.Stream.HasBrokenALimit())
			{
				break;
			}
		}
		CurrentConnection = nullptr;
		Connection.Liveness.Reset();
		Connection.Stream.Close(/*bInputMayBeUnread=*/Connection.Refusal.IsValid() || Connection.Stream.HasBrokenALimit());
		return bServed;
	}

	void OnHeadersIn(const httplib::Request& In, FHttpConnection& Connection)
	{
		Connection.BodyLength = 0;
		Connection.Refusal = CheckFraming(In, Connection.BodyLength);
		if (!Connection.Refusal)
		{
			Connection.Refusal = CheckHeaders(In, Connection.BodyLength);
		}
		Connection.Stream.BeginBody(Connection.Refusal ? 0 : Connection.BodyLength);
	}

	const FHeaderCheck CheckHeaders;
};

FHttpListener::FHttpListener(uint32 InPort)
	: Port(InPort)
	, Router(MakeShared<FHttpRouter>())
{
}

FHttpListener::~FHttpListener()
{
	Stop();
}

bool FHttpListener::Bind()
{
	if (Server)
	{
		return true;
	}
	if (Port == 0 || Port > 65535)
	{
		return false;
	}
	auto NewServer = std::make_unique<FLoopbackHttpServer>([this](const httplib::Request& In, uint64) { return CheckHeaders(In); });
	NewServer->set_socket_options(SetListeningSocketOptions);
	NewServer->set_tcp_nodelay(true);
	NewServer->set_keep_alive_max_count(KeepAliveMaxRequests);
	NewServer->set_payload_max_length(MaxRequestBodyBytes);
	NewServer->new_task_queue = [] { return new httplib::ThreadPool(NetworkThreads); };
	NewServer->set_expect_100_continue_handler(AnswerExpectContinue);
	NewServer->set_pre_routing_handler(AnswerRefusedRequest);

	const auto Handler = [this](const httplib::Request& In, httplib::Response& Out) { Serve(In, TArray<uint8>(), Out); };
	// Bodies are read here, straight into the request handed to the game thread, whatever their type.
	const auto BodyHandler = [this](const httplib::Request& In, httplib::Response& Out, const httplib::ContentReader&) { ReadBodyAndServe(In, Out); };
	const char* const AnyPath = ".*";
	NewServer->Get(AnyPath, Handler);
	NewServer->Options(AnyPath, Handler);
	NewServer->Post(AnyPath, BodyHandler);
	NewServer->Put(AnyPath, BodyHandler);
	NewServer->Patch(AnyPath, BodyHandler);
	NewServer->Delete(AnyPath, BodyHandler);

	if (!NewServer->bind_to_port(LoopbackAddress, (int)Port))
	{
		NewServer->CloseListeningSocket();
		return false;
	}
	NewServer->WidenBacklog();
	Server = MoveTemp(NewServer);
	return true;
}

void FHttpListener::Start()
{
	if (!Server || AcceptThread.joinable())
	{
		return;
	}
	AcceptThread = std::thread([Accepting = Server.get()] { Accepting->listen_after_bind(); });
}

void FHttpListener::Stop()
{
	if (!Server)
	{
		return;
	}
	AbandonExchanges();
	Server->stop();
	Server->CloseListeningSocket(); // also when never started, or stopped before its thread ran
	if (AcceptThread.joinable())
	{
		AcceptThread.join(); // returns after the network threads finished
	}
	Server.reset();
	std::lock_guard<std::mutex> Lock(ExchangeMutex);
	bStopping = false;
}

TUniquePtr<FHttpServerResponse> FHttpListener::CheckHeaders(const httplib::Request& In)
{
	FHttpServerRequest Request = ConvertRequest(In, TArray<uint8>());
	if (Router->HasRequestPreprocessors())
	{
		const auto Exchange = std::make_shared<FHttpExchange>();
		if (!TrackExchange(Exchange))
		{
			return MakeStoppingResponse();
		}
		AsyncTask(ENamedThreads::GameThread, [Router = Router, Exchange, Request]() { Exchange->RunPreprocessors(*Router, Request); });
		TUniquePtr<FHttpServerResponse> Taken = Exchange->WaitForResponse();
		UntrackExchange(Exchange);
		if (Taken || Exchange->WasAbandoned())
		{
			return Taken ? MoveTemp(Taken) : MakeStoppingResponse();
		}
	}
	if (!Router->HasRoute(Request.RelativePath, Request.Verb))
	{
		return FHttpRouter::MakeRouteNotFound(Request);
	}
	return nullptr;
}

void FHttpListener::ReadBodyAndServe(const httplib::Request& In, httplib::Response& Out)
{
	FHttpConnection* Connection = CurrentConnection;
	check(Connection);
	TArray<uint8> Body;
	Body.SetNumUninitialized((int32)Connection->BodyLength); // bounded by the listener's body cap
	if (!Connection->Stream.ReadExactly(Body.GetData(), (size_t)Connection->BodyLength))
	{
		WriteErrorAndAskToClose(Out, EHttpServerResponseCodes::RequestTimeout, TEXT("request_incomplete"), TEXT("The request did not arrive whole in time"));
		return;
	}
	Serve(In, MoveTemp(Body), Out);
}

void FHttpListener::Serve(const httplib::Request& In, TArray<uint8>&& Body, httplib::Response& Out)
{
	const auto Exchange = std::make_shared<FHttpExchange>();
	if (!TrackExchange(Exchange))
	{
		WriteRefusal(*MakeStoppingResponse(), Out);
		return;
	}
	FHttpServerRequest Request = ConvertRequest(In, MoveTemp(Body));
	const bool bWatchClient = Router->DetectsClientDisconnect(Request.RelativePath, Request.Verb);
	AsyncTask(ENamedThreads::GameThread, [Router = Router, Exchange, Request = MoveTemp(Request)]() mutable
	{
		Exchange->RunHandler(*Router, Request);
	});
	FHttpConnection* Connection = CurrentConnection;
	const TUniquePtr<FHttpServerResponse> Response = bWatchClient && Connection
		? Exchange->WaitForResponse(ClientWatchInterval, [Connection]
		{
			if (Connection->Liveness && Connection->Stream.HasPeerLeft()) { Connection->Liveness.Reset(); }
		})
		: Exchange->WaitForResponse();
	UntrackExchange(Exchange);
	if (Response)
	{
		WriteResponse(*Response, Out);
	}
	else
	{
		WriteRefusal(*MakeStoppingResponse(), Out);
	}
}

TUniquePtr<FHttpServerResponse> FHttpListener::MakeStoppingResponse()
{
	return FHttpServerResponse::Error(EHttpServerResponseCodes::ServiceUnavail, TEXT("server_stopping"), TEXT("The server is stopping"));
}

bool FHttpListener::TrackExchange(const std::shared_ptr<FHttpExchange>& Exchange)
{
	std::lock_guard<std::mutex> Lock(ExchangeMutex);
	if (bStopping)
	{
		return false;
	}
	InFlight.insert(Exchange);
	return true;
}

void FHttpListener::UntrackExchange(const std::shared_ptr<FHttpExchange>& Exchange)
{
	std::lock_guard<std::mutex> Lock(ExchangeMutex);
	InFlight.erase(Exchange);
}

void FHttpListener::AbandonExchanges()
{
	std::lock_guard<std::mutex> Lock(ExchangeMutex);
	bStopping = true;
	for (const std::shared_ptr<FHttpExchange>& Exchange : InFlight)
	{
		Exchange->Abandon();
	}
}
