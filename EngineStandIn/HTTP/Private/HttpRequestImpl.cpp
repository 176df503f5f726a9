#include "HttpRequestImpl.h"
#include "HttpLog.h"
#include "HttpResponseImpl.h"
#include "HttpTransport.h"
#include "Async/Async.h"

FString FHttpRequestImpl::GetURLParameter(const FString& ParameterName) const
{
	return UE::Http::Private::FindUrlParameter(URL, ParameterName);
}

FString FHttpRequestImpl::GetHeader(const FString& HeaderName) const
{
	return UE::Http::Private::FindHeader(Headers, HeaderName);
}

TArray<FString> FHttpRequestImpl::GetAllHeaders() const
{
	return UE::Http::Private::FormatHeaders(Headers);
}

void FHttpRequestImpl::SetContentAsString(const FString& ContentString)
{
	Payload = UE::Http::Private::ToUtf8Bytes(ContentString);
}

void FHttpRequestImpl::SetHeader(const FString& HeaderName, const FString& HeaderValue)
{
	UE::Http::Private::SetHeader(Headers, HeaderName, HeaderValue);
}

void FHttpRequestImpl::AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue)
{
	const FString Existing = GetHeader(HeaderName);
	SetHeader(HeaderName, Existing.IsEmpty() ? AdditionalHeaderValue : Existing + TEXT(", ") + AdditionalHeaderValue);
}

bool FHttpRequestImpl::IsUsable() const
{
	return URL.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase) || URL.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase);
}

FHttpTransferSpec FHttpRequestImpl::MakeTransferSpec() const
{
	FHttpTransferSpec Spec;
	Spec.Verb = Verb.IsEmpty() ? FString(TEXT("GET")) : Verb;
	Spec.URL = URL;
	Spec.Headers = Headers;
	Spec.Body = Payload;
	Spec.TimeoutSeconds = Timeout.IsSet() ? (double)Timeout.GetValue() : (double)UE::Http::Private::GetDefaultTimeoutSeconds();
	return Spec;
}

bool FHttpRequestImpl::ProcessRequest()
{
	if (Status.load() == EHttpRequestStatus::Processing)
	{
		UE_LOG(LogHttp, Warning, TEXT("ProcessRequest refused: the request to '%s' is already in progress"), *URL);
		return false;
	}
	if (!IsUsable())
	{
		UE_LOG(LogHttp, Warning, TEXT("ProcessRequest refused: '%s' is not an http or https URL"), *URL);
		return false;
	}
	Response.Reset();
	FailureReason = EHttpFailureReason::None;
	FinishedElapsed = -1.0f;
	StartTime = std::chrono::steady_clock::now();
	bCompletionQueued = false;
	Status = EHttpRequestStatus::Processing;
	FHttpTransport::Get().Submit(StaticCastSharedRef<FHttpRequestImpl>(AsShared()), MakeTransferSpec());
	return true;
}

void FHttpRequestImpl::CancelRequest()
{
	if (Status.load() != EHttpRequestStatus::Processing)
	{
		return;
	}
	FHttpTransport::Get().Cancel(this);
	QueueCompletion(FHttpTransferResult::Failure(EHttpFailureReason::Cancelled, TEXT("cancelled")));
}

void FHttpRequestImpl::OnTransferFinished(FHttpTransferResult&& Result)
{
	QueueCompletion(MoveTemp(Result));
}

void FHttpRequestImpl::QueueCompletion(FHttpTransferResult&& Result)
{
	if (bCompletionQueued.exchange(true))
	{
		return; // the transfer and a cancel raced; the first one completes the request
	}
	FinishedElapsed = GetElapsedTime();
	const TSharedRef<FHttpRequestImpl, ESPMode::ThreadSafe> Self = StaticCastSharedRef<FHttpRequestImpl>(AsShared());
	AsyncTask(ENamedThreads::GameThread, [Self, Result = MoveTemp(Result)]() mutable
	{
		Self->Complete(MoveTemp(Result));
	});
}

void FHttpRequestImpl::Complete(FHttpTransferResult&& Result)
{
	const bool bConnected = Result.bConnected;
	if (bConnected)
	{
		Response = MakeShared<FHttpResponseImpl>(URL, Result.ResponseCode, MoveTemp(Result.Headers), MoveTemp(Result.Body));
		FailureReason = EHttpFailureReason::None;
		Status = EHttpRequestStatus::Succeeded;
	}
	else
	{
		UE_LOG(LogHttp, Log, TEXT("%s %s failed: %s"), *Verb, *URL, *Result.FailureText);
		FailureReason = Result.FailureReason;
		Status = Result.FailureReason == EHttpFailureReason::ConnectionError ? EHttpRequestStatus::Failed_ConnectionError : EHttpRequestStatus::Failed;
	}
	const FHttpRequestCompleteDelegate Delegate = CompleteDelegate; // the handler may rebind it
	Delegate.ExecuteIfBound(AsShared(), Response, bConnected);
}

float FHttpRequestImpl::GetElapsedTime() const
{
	const float Finished = FinishedElapsed.load();
	if (Finished >= 0.0f) { return Finished; }
	if (Status.load() == EHttpRequestStatus::NotStarted) { return 0.0f; }
	return std::chrono::duration<float>(std::chrono::steady_clock::now() - StartTime).count();
}
