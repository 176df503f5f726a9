// Test seam: requests whose verb and URL match a scripted route are answered in process instead of
// over the network, so fixed https addresses work without TLS or a real backend. Requests that match
// no route go through libcurl as usual (plain http://127.0.0.1 servers in tests).
//
// Matching: the longest URL prefix wins (compared with case); a route for the request's verb wins
// over one for any verb. Replies scripted for the same verb and prefix are used in order and the
// last one repeats. Every request that a route answers is recorded: verb, URL, headers in the order
// they would be sent, body. Completions arrive on the game thread like real ones.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	struct HTTP_API FFakeHttpReply
	{
		enum class EOutcome : uint8
		{
			Respond,
			/** Completes without a response, as a refused connection does. */
			NoConnection,
			/** Completes without a response, as a time-out does: after the request's own time limit
			 *  when it has one, else after DelaySeconds. */
			TimeOut,
			/** Completes without a response, as a redirect from https to http does (given when one is followed). */
			RedirectRefused,
		};

		EOutcome Outcome = EOutcome::Respond;
		int32 ResponseCode = 200;
		TArray<TPair<FString, FString>> Headers;
		TArray<uint8> Body;
		/** Time before the completion; a reply slower than the request's time limit times out. */
		double DelaySeconds = 0.0;

		static FFakeHttpReply Text(int32 ResponseCode, const FString& Body, const FString& ContentType = TEXT("application/json"));
		static FFakeHttpReply Bytes(int32 ResponseCode, TArray<uint8> Body, const FString& ContentType = TEXT("application/octet-stream"));
		static FFakeHttpReply NoConnection(double DelaySeconds = 0.0);
		static FFakeHttpReply TimeOut(double DelaySeconds = 0.0);
		FFakeHttpReply& WithHeader(const FString& Name, const FString& Value) { Headers.Add(TPair<FString, FString>(Name, Value)); return *this; }
		FFakeHttpReply& WithDelay(double Seconds) { DelaySeconds = Seconds; return *this; }
	};

	struct HTTP_API FRecordedHttpRequest
	{
		FString Verb;
		FString URL;
		TArray<TPair<FString, FString>> Headers;
		TArray<uint8> Body;

		FString GetBodyAsString() const;
		/** The value of the header, found without regard to case ("" when not sent). */
		FString GetHeader(const FString& Name) const;
		TArray<FString> GetHeaderNames() const;
	};

	class HTTP_API FHttpFakeTransport
	{
	public:
		/** Verb "" matches any verb. */
		static void AddReply(const FString& Verb, const FString& UrlPrefix, const FFakeHttpReply& Reply);
		static TArray<FRecordedHttpRequest> GetRecordedRequests();
		static void ClearRecordedRequests();
		/** Removes every route and record. */
		static void Reset();
	};
}
