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
	TOptional<UE::StandIn::FFakeHttpReply> TakeFakeReply(const FHttpTransferSpec& Spec)
	{
		FFakeState& S = State();
		std::lock_guard<std::mutex> Lock(S.Mutex);
		FFakeRoute* Best = nullptr;
		for (FFakeRoute& Route : S.Routes)
		{
			if (Route.Matches(Spec) && (!Best || Route.IsBetterThan(*Best))) { Best = &Route; }
		}
		if (!Best)
		{
			return TOptional<UE::StandIn::FFakeHttpReply>();
		}
		UE::StandIn::FRecordedHttpRequest Record;
		Record.Verb = Spec.Verb;
		Record.URL = Spec.URL;
		Record.Headers = Spec.Headers;
		Record.Body = Spec.Body;
		S.Recorded.Add(MoveTemp(Record));
		return Best->Take();
	}
}
