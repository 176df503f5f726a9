// An HTTP request. Set it up on the game thread, bind OnProcessRequestComplete, then ProcessRequest.
//
// - ProcessRequest returns false only for an unusable request (empty URL, a scheme other than http
//   and https, already in progress); then no completion comes. Otherwise exactly one completion
//   (Request, Response, bConnectedSuccessfully) is queued to the game thread.
// - No connection, a name that does not resolve, a time-out or a cancel: bConnectedSuccessfully is
//   false and the response null. Any HTTP status, 4xx and 5xx included, completes with true and the
//   response.
// - Headers go out in the order first set; SetHeader on a name already set replaces its value in
//   place (names compared without case). The transport adds only Host and Content-Length.
//   SetContentAsString sends UTF-8.
// - SetTimeout bounds the whole request in seconds; 0 or unset means no limit. Redirects are followed,
//   up to 10; an https request follows https redirects only (one to http fails it, not connected).
// - CancelRequest on a request in progress completes it (once) with bConnectedSuccessfully false.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpBase.h"

namespace EHttpRequestStatus
{
	enum Type
	{
		NotStarted,
		Processing,
		/** Finished without a response: time-out, cancel or transport error. */
		Failed,
		/** Finished without a response because no connection could be made. */
		Failed_ConnectionError,
		Succeeded,
	};

	inline const TCHAR* ToString(Type Status)
	{
		switch (Status)
		{
		case NotStarted: return TEXT("NotStarted");
		case Processing: return TEXT("Processing");
		case Failed: return TEXT("Failed");
		case Failed_ConnectionError: return TEXT("ConnectionError");
		case Succeeded: return TEXT("Succeeded");
		}
		return TEXT("Unknown");
	}

	inline bool IsFinished(Type Status) { return Status == Failed || Status == Failed_ConnectionError || Status == Succeeded; }
}

enum class EHttpFailureReason : uint8
{
	None,
	ConnectionError,
	Cancelled,
	TimedOut,
	Other,
};

DECLARE_DELEGATE_ThreeParams(FHttpRequestCompleteDelegate, FHttpRequestPtr /*Request*/, FHttpResponsePtr /*Response*/, bool /*bConnectedSuccessfully*/);

class IHttpRequest : public IHttpBase, public TSharedFromThis<IHttpRequest, ESPMode::ThreadSafe>
{
public:
	/** "GET" until set. */
	virtual FString GetVerb() const = 0;
	/** Taken in upper case. */
	virtual void SetVerb(const FString& Verb) = 0;
	virtual void SetURL(const FString& URL) = 0;
	virtual void SetContent(const TArray<uint8>& ContentPayload) = 0;
	virtual void SetContent(TArray<uint8>&& ContentPayload) = 0;
	virtual void SetContentAsString(const FString& ContentString) = 0;
	virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) = 0;
	/** Adds ", Value" to a header already set, or sets it. */
	virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) = 0;
	virtual void SetTimeout(float InTimeoutSecs) = 0;
	virtual void ClearTimeout() = 0;
	virtual TOptional<float> GetTimeout() const = 0;

	virtual bool ProcessRequest() = 0;
	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;
	virtual void CancelRequest() = 0;

	virtual EHttpRequestStatus::Type GetStatus() const = 0;
	virtual EHttpFailureReason GetFailureReason() const = 0;
	/** The response once the request has completed with one. */
	virtual FHttpResponsePtr GetResponse() const = 0;
	/** Seconds from ProcessRequest to completion (or to now while in progress). */
	virtual float GetElapsedTime() const = 0;
};
