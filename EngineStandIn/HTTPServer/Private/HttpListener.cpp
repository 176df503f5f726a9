#include "HttpListener.h"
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
	// answering later), so the pool is sized for many open requests, not for CPU work.
	constexpr size_t NetworkThreads = 32;
	// An idle keep-alive connection holds a network thread; a short idle time bounds how long
	// stopping waits for such connections to let go.
	constexpr time_t KeepAliveSeconds = 1;
	constexpr size_t KeepAliveMaxRequests = 10000;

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

	FHttpServerRequest ConvertRequest(const httplib::Request& In)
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
		Request.Body = TArray<uint8>(reinterpret_cast<const uint8*>(In.body.data()), (int32)In.body.size());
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

	// Asks the client to close the connection (cpp-httplib itself keeps it until its idle time runs out).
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

	// cpp-httplib reads no body for these verbs, so one sent anyway would be taken for the next
	// request on the connection: such requests are refused before routing.
	httplib::Server::HandlerResponse RefuseUnreadBodies(const httplib::Request& In, httplib::Response& Out)
	{
		const bool bVerbWithoutBody = In.method == "GET" || In.method == "HEAD" || In.method == "OPTIONS";
		if (bVerbWithoutBody && std::strtoull(In.get_header_value("Content-Length").c_str(), nullptr, 10) > 0)
		{
			WriteErrorAndAskToClose(Out, EHttpServerResponseCodes::BadRequest, TEXT("unexpected_body"), TEXT("This request verb takes no body"));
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

// Gives the listener the means to close a socket that was bound but never served.
class FLoopbackHttpServer final : public httplib::Server
{
public:
	void CloseListeningSocket()
	{
		const socket_t Socket = svr_sock_.exchange(INVALID_SOCKET);
		if (Socket != INVALID_SOCKET)
		{
			::shutdown(Socket, SHUT_RDWR); // wakes an accept in progress
			::close(Socket);
		}
	}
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
	auto NewServer = std::make_unique<FLoopbackHttpServer>();
	NewServer->set_socket_options(SetListeningSocketOptions);
	NewServer->set_tcp_nodelay(true);
	NewServer->set_keep_alive_timeout(KeepAliveSeconds);
	NewServer->set_keep_alive_max_count(KeepAliveMaxRequests);
	NewServer->new_task_queue = [] { return new httplib::ThreadPool(NetworkThreads); };
	NewServer->set_pre_routing_handler(RefuseUnreadBodies);

	const auto Handler = [this](const httplib::Request& In, httplib::Response& Out) { Serve(In, Out); };
	const char* const AnyPath = ".*";
	NewServer->Get(AnyPath, Handler);
	NewServer->Post(AnyPath, Handler);
	NewServer->Put(AnyPath, Handler);
	NewServer->Patch(AnyPath, Handler);
	NewServer->Delete(AnyPath, Handler);
	NewServer->Options(AnyPath, Handler);

	if (!NewServer->bind_to_port(LoopbackAddress, (int)Port))
	{
		NewServer->CloseListeningSocket();
		return false;
	}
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

void FHttpListener::Serve(const httplib::Request& In, httplib::Response& Out)
{
	if (HasChunkedBody(In))
	{
		// Read (and dropped) by cpp-httplib, so the connection stays usable.
		WriteResponse(*FHttpServerResponse::Error(EHttpServerResponseCodes::LengthRequired, TEXT("length_required"), TEXT("Request bodies must carry Content-Length")), Out);
		return;
	}
	const auto Exchange = std::make_shared<FHttpExchange>();
	if (!TrackExchange(Exchange))
	{
		WriteErrorAndAskToClose(Out, EHttpServerResponseCodes::ServiceUnavail, TEXT("server_stopping"), TEXT("The server is stopping"));
		return;
	}
	AsyncTask(ENamedThreads::GameThread, [Router = Router, Exchange, Request = ConvertRequest(In)]() mutable
	{
		Exchange->RunHandler(*Router, Request);
	});
	const TUniquePtr<FHttpServerResponse> Response = Exchange->WaitForResponse();
	UntrackExchange(Exchange);
	if (Response)
	{
		WriteResponse(*Response, Out);
	}
	else
	{
		WriteErrorAndAskToClose(Out, EHttpServerResponseCodes::ServiceUnavail, TEXT("server_stopping"), TEXT("The server is stopping"));
	}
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
