#include "HttpFakeRoutes.h"
#include "HttpHeaderList.h"

#include <mutex>

namespace UE::StandIn
{
	FFakeHttpReply FFakeHttpReply::Text(int32 ResponseCode, const FString& Body, const FString& ContentType)
	{
		return Bytes(ResponseCode, UE::Http::Private::ToUtf8Bytes(Body), ContentType);
	}

	FFakeHttpReply FFakeHttpReply::Bytes(int32 ResponseCode, TArray<uint8> Body, const FString& ContentType)
	{
		FFakeHttpReply Reply;
		Reply.ResponseCode = ResponseCode;
		Reply.Body = MoveTemp(Body);
		Reply.Headers.Add(TPair<FString, FString>(FString(TEXT("Content-Type")), ContentType));
		return Reply;
	}

	FFakeHttpReply FFakeHttpReply::NoConnection(double DelaySeconds)
	{
		FFakeHttpReply Reply;
		Reply.Outcome = EOutcome::NoConnection;
		Reply.DelaySeconds = DelaySeconds;
		return Reply;
	}

	FFakeHttpReply FFakeHttpReply::TimeOut(double DelaySeconds)
	{
		FFakeHttpReply Reply;
		Reply.Outcome = EOutcome::TimeOut;
		Reply.DelaySeconds = DelaySeconds;
		return Reply;
	}

	FString FRecordedHttpRequest::GetBodyAsString() const { return UE::Http::Private::FromUtf8Bytes(Body); }
	FString FRecordedHttpRequest::GetHeader(const FString& Name) const { return UE::Http::Private::FindHeader(Headers, Name); }

	TArray<FString> FRecordedHttpRequest::GetHeaderNames() const
	{
		TArray<FString> Names;
		for (const TPair<FString, FString>& Header : Headers) { Names.Add(Header.Key); }
		return Names;
	}
}

namespace
{
	struct FFakeRoute
	{
		FString Verb;
		FString UrlPrefix;
		TArray<UE::StandIn::FFakeHttpReply> Replies;
		int32 NextReply = 0;

		bool Matches(const FHttpTransferSpec& Spec) const
		{
			return (Verb.IsEmpty() || Verb.Equals(Spec.Verb, ESearchCase::IgnoreCase)) && Spec.URL.StartsWith(UrlPrefix, ESearchCase::CaseSensitive);
		}
		bool IsBetterThan(const FFakeRoute& Other) const
		{
			if (UrlPrefix.Len() != Other.UrlPrefix.Len()) { return UrlPrefix.Len() > Other.UrlPrefix.Len(); }
			return !Verb.IsEmpty() && Other.Verb.IsEmpty();
		}
		UE::StandIn::FFakeHttpReply Take()
		{
			const UE::StandIn::FFakeHttpReply& Reply = Replies[NextReply];
			if (NextReply + 1 < Replies.Num()) { ++NextReply; }
			return Reply;
		}
	};

	struct FFakeState
	{
		std::mutex Mutex;
		TArray<FFakeRoute> Routes;
		TArray<UE::StandIn::FRecordedHttpRequest> Recorded;
	};

	FFakeState& State()
	{
		static FFakeState* Instance = new FFakeState(); // used by the transport's worker until exit
		return *Instance;
	}
}

namespace
{
	constexpr int32 MaxFakeRedirects = 10;

	/** The Location of a scripted redirect; empty for any other reply. */
	FString RedirectTarget(const UE::StandIn::FFakeHttpReply& Reply)
	{
		const int32 Code = Reply.ResponseCode;
		const bool bRedirect = Reply.Outcome == UE::StandIn::FFakeHttpReply::EOutcome::Respond && (Code == 301 || Code == 302 || Code == 303 || Code == 307 || Code == 308);
		return bRedirect ? UE::Http::Private::FindHeader(Reply.Headers, TEXT("Location")) : FString();
	}

	/** The best route's next reply for the request, recording it; unset when no route matches. */
	TOptional<UE::StandIn::FFakeHttpReply> TakeRouteReplyLocked(FFakeState& S, const FHttpTransferSpec& Spec)
	{
		FFakeRoute* Best = nullptr;
		for (FFakeRoute& Route : S.Routes)
		{
			if (Route.Matches(Spec) && (!Best || Route.IsBetterThan(*Best))) { Best = &Route; }
		}
		if (!Best) { return TOptional<UE::StandIn::FFakeHttpReply>(); }
		UE::StandIn::FRecordedHttpRequest Record;
		Record.Verb = Spec.Verb;
		Record.URL = Spec.URL;
		Record.Headers = Spec.Headers;
		Record.Body = Spec.Body;
		S.Recorded.Add(MoveTemp(Record));
		return Best->Take();
	}
}

namespace UE::StandIn
{
	void FHttpFakeTransport::AddReply(const FString& Verb, const FString& UrlPrefix, const FFakeHttpReply& Reply)
	{
		FFakeState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		for (FFakeRoute& Route : S.Routes)
		{
			if (Route.Verb.Equals(Verb, ESearchCase::IgnoreCase) && Route.UrlPrefix.Equals(UrlPrefix, ESearchCase::CaseSensitive))
			{
				Route.Replies.Add(Reply);
				return;
			}
		}
		FFakeRoute Route;
		Route.Verb = Verb;
		Route.UrlPrefix = UrlPrefix;
		Route.Replies.Add(Reply);
		S.Routes.Add(MoveTemp(Route));
	}

	TArray<FRecordedHttpRequest> FHttpFakeTransport::GetRecordedRequests()
	{
		FFakeState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		return S.Recorded;
	}

	void FHttpFakeTransport::ClearRecordedRequests()
	{
		FFakeState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		S.Recorded.Empty();
	}

	void FHttpFakeTransport::Reset()
	{
		FFakeState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		S.Routes.Empty();
		S.Recorded.Empty();
	}
}

namespace UE::Http::Private
{
	bool IsHttpsUrl(const FString& Url)
	{
		return Url.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase);
	}

	TOptional<UE::StandIn::FFakeHttpReply> TakeFakeReply(const FHttpTransferSpec& Spec)
	{
		using UE::StandIn::FFakeHttpReply;
		FFakeState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		FHttpTransferSpec Hop = Spec;
		TOptional<FFakeHttpReply> Reply = TakeRouteReplyLocked(S, Hop);
		for (int32 Redirects = 0; Reply && Redirects < MaxFakeRedirects; ++Redirects)
		{
			const FString Location = RedirectTarget(*Reply);
			if (Location.IsEmpty()) { break; }
			if (IsHttpsUrl(Spec.URL) && !IsHttpsUrl(Location))
			{
				FFakeHttpReply Refused;
				Refused.Outcome = FFakeHttpReply::EOutcome::RedirectRefused;
				return Refused;
			}
			if (Reply->ResponseCode == 303) { Hop.Verb = TEXT("GET"); }
			Hop.URL = Location;
			Reply = TakeRouteReplyLocked(S, Hop);
			if (!Reply) { return FFakeHttpReply::NoConnection(); }
		}
		return Reply;
	}
}
