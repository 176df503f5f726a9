#include "HttpListener.h"
#include "HttpExchange.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Async/Async.h"

#include <httplib.h>
#include <cstring>
#include <strings.h>

using namespace UE::StandIn;

namespace
{
	// Above every route's own body cap (the largest is 1 MiB), so a route's own refusal is what a
	// client sees for a body somewhat too large; beyond this the listener refuses before reading.
	const FHttpServerLimits ListenerLimits = []
	{
		FHttpServerLimits Limits;
		Limits.MaxHeaderBytes = 64 * 1024;
		Limits.MaxHeaderLines = 100;
		Limits.MaxBodyBytes = 2 * 1024 * 1024;
		Limits.RequestDeadline = std::chrono::seconds(10);
		Limits.WriteTimeout = std::chrono::seconds(5);
		return Limits;
	}();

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

	TMap<FString, FString> ParseQuery(const std::string& Query)
	{
		TMap<FString, FString> Params;
		size_t Start = 0;
		while (!Query.empty() && Start <= Query.size())
		{
			size_t End = Query.find('&', Start);
			if (End == std::string::npos) { End = Query.size(); }
			const std::string Pair = Query.substr(Start, End - Start);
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

	FHttpServerRequest ConvertRequest(const FHttpRequestHead& Head, const std::string& Body)
	{
		FHttpServerRequest Request;
		Request.Verb = UE::HttpServer::VerbFromString(FromUtf8(Head.Method));
		Request.RelativePath = FHttpPath(FromUtf8(Head.Path));
		Request.HttpVersion = Head.bHttp10 ? HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_0 : HttpVersion::EHttpServerHttpVersion::HTTP_VERSION_1_1;
		for (const auto& [Name, Value] : Head.Headers)
		{
			Request.Headers.FindOrAdd(FromUtf8(Name)).Add(FromUtf8(Value));
		}
		Request.QueryParams = ParseQuery(Head.Query);
		Request.Body.SetNumUninitialized((int32)Body.size()); // bounded by the listener's body cap
		if (!Body.empty()) { std::memcpy(Request.Body.GetData(), Body.data(), Body.size()); }
		return Request;
	}

	FHttpReply ConvertResponse(const FHttpServerResponse& Response)
	{
		FHttpReply Reply;
		Reply.Status = Response.Code == EHttpServerResponseCodes::Unknown ? 500 : (int)Response.Code;
		for (const auto& Pair : Response.Headers)
		{
			std::string Name = ToUtf8(Pair.Key);
			if (strcasecmp(Name.c_str(), "content-type") == 0) { Name = "Content-Type"; }
			for (const FString& Value : Pair.Value) { Reply.Headers.emplace_back(Name, ToUtf8(Value)); }
		}
		Reply.Body.assign(reinterpret_cast<const char*>(Response.Body.GetData()), (size_t)Response.Body.Num());
		return Reply;
	}

	FHttpReply MakeError(int Status, const char* ErrorCode, const char* Message)
	{
		return ConvertResponse(*FHttpServerResponse::Error((EHttpServerResponseCodes)Status, FromUtf8(ErrorCode), FromUtf8(Message)));
	}

	void AcceptIfRouted(const FHttpRouter& Router, const FHttpServerRequest& Request, const FHttpHeadVerdict& Verdict)
	{
		if (Router.HasRoute(Request.RelativePath, Request.Verb)) { Verdict.Accept(); }
		else { Verdict.Refuse(ConvertResponse(*FHttpRouter::MakeRouteNotFound(Request))); }
	}
}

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
	FLoopbackHttpServer::FHandlers Handlers;
	Handlers.CheckHead = [this](const FHttpRequestHead& Head, const FHttpHeadVerdict& Verdict) { CheckHead(Head, Verdict); };
	Handlers.Serve = [this](FHttpRequestHead&& Head, std::string&& Body, const FHttpResponder& Responder) { Serve(MoveTemp(Head), MoveTemp(Body), Responder); };
	Handlers.MakeError = MakeError;
	auto NewServer = std::make_unique<FLoopbackHttpServer>(ListenerLimits, MoveTemp(Handlers));
	if (!NewServer->Bind((uint16)Port))
	{
		return false;
	}
	Server = MoveTemp(NewServer);
	return true;
}

void FHttpListener::Start()
{
	if (!Server || bServing)
	{
		return;
	}
	Server->Start();
	bServing = true;
}

void FHttpListener::Stop()
{
	if (!Server)
	{
		return;
	}
	Server->Stop();
	Server.reset();
	bServing = false;
}

void FHttpListener::CheckHead(const FHttpRequestHead& Head, const FHttpHeadVerdict& Verdict) const
{
	FHttpServerRequest Request = ConvertRequest(Head, std::string());
	if (!Router->HasRequestPreprocessors())
	{
		AcceptIfRouted(*Router, Request, Verdict);
		return;
	}
	AsyncTask(ENamedThreads::GameThread, [Router = Router, Request = MoveTemp(Request), Verdict]()
	{
		const auto Exchange = std::make_shared<FHttpExchange>([Verdict](TUniquePtr<FHttpServerResponse>&& Taken) { Verdict.Refuse(ConvertResponse(*Taken)); });
		if (!Exchange->RunPreprocessors(*Router, Request))
		{
			AcceptIfRouted(*Router, Request, Verdict);
		}
	});
}

void FHttpListener::Serve(FHttpRequestHead&& Head, std::string&& Body, const FHttpResponder& Responder) const
{
	FHttpServerRequest Request = ConvertRequest(Head, Body);
	Request.ConnectionLiveness = Responder.GetConnectionLiveness();
	if (Router->DetectsClientDisconnect(Request.RelativePath, Request.Verb)) { Responder.WatchForClientLeaving(); }
	AsyncTask(ENamedThreads::GameThread, [Router = Router, Request = MoveTemp(Request), Responder]() mutable
	{
		if (Responder.IsAbandoned())
		{
			return; // the listener stopped and answered the client already
		}
		const auto Exchange = std::make_shared<FHttpExchange>([Responder](TUniquePtr<FHttpServerResponse>&& Response) { Responder.Reply(ConvertResponse(*Response)); });
		Exchange->RunHandler(*Router, Request);
	});
}
