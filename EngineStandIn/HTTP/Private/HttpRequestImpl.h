#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IHttpRequest.h"
#include "HttpTransfer.h"

#include <atomic>
#include <chrono>

namespace UE::Http::Private
{
	/** FHttpModule's time limit for requests that set none. */
	float GetDefaultTimeoutSeconds();
}

class FHttpRequestImpl final : public IHttpRequest
{
public:
	// IHttpBase
	FString GetURL() const override { return URL; }
	FString GetURLParameter(const FString& ParameterName) const override;
	FString GetHeader(const FString& HeaderName) const override;
	TArray<FString> GetAllHeaders() const override;
	FString GetContentType() const override { return GetHeader(TEXT("Content-Type")); }
	uint64 GetContentLength() const override { return (uint64)Payload.Num(); }
	const TArray<uint8>& GetContent() const override { return Payload; }

	// IHttpRequest
	FString GetVerb() const override { return Verb; }
	void SetVerb(const FString& InVerb) override { Verb = InVerb.ToUpper(); }
	void SetURL(const FString& InURL) override { URL = InURL; }
	void SetContent(const TArray<uint8>& ContentPayload) override { Payload = ContentPayload; }
	void SetContent(TArray<uint8>&& ContentPayload) override { Payload = MoveTemp(ContentPayload); }
	void SetContentAsString(const FString& ContentString) override;
	void SetHeader(const FString& HeaderName, const FString& HeaderValue) override;
	void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) override;
	void SetTimeout(float InTimeoutSecs) override { Timeout = InTimeoutSecs; }
	void ClearTimeout() override { Timeout.Reset(); }
	TOptional<float> GetTimeout() const override { return Timeout; }

	bool ProcessRequest() override;
	FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return CompleteDelegate; }
	void CancelRequest() override;

	EHttpRequestStatus::Type GetStatus() const override { return Status.load(); }
	EHttpFailureReason GetFailureReason() const override { return FailureReason; }
	FHttpResponsePtr GetResponse() const override { return Response; }
	float GetElapsedTime() const override;

	/** Any thread (the transport's worker): queues the completion to the game thread, unless the
	 *  request already has one queued (cancelled meanwhile). */
	void OnTransferFinished(FHttpTransferResult&& Result);

private:
	bool IsUsable() const;
	FHttpTransferSpec MakeTransferSpec() const;
	void QueueCompletion(FHttpTransferResult&& Result);
	void Complete(FHttpTransferResult&& Result);

	FString Verb{ std::u16string_view(TEXT("GET")) }; // from a view: GCC 12 warns falsely on the inlined literal copy
	FString URL;
	UE::Http::Private::FHeaderList Headers;
	TArray<uint8> Payload;
	TOptional<float> Timeout;
	FHttpRequestCompleteDelegate CompleteDelegate;

	std::atomic<EHttpRequestStatus::Type> Status{ EHttpRequestStatus::NotStarted };
	EHttpFailureReason FailureReason = EHttpFailureReason::None;
	FHttpResponsePtr Response;
	/** Set once per ProcessRequest by whoever queues the completion first (transport or cancel). */
	std::atomic<bool> bCompletionQueued{ false };
	std::chrono::steady_clock::time_point StartTime;
	std::atomic<float> FinishedElapsed{ -1.0f };
};
