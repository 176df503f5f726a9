#include "HttpTransport.h"
#include "HttpFakeRoutes.h"
#include "HttpRequestImpl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

using UE::StandIn::FFakeHttpReply;
using FClock = std::chrono::steady_clock;

struct FHttpTransferInFlight
{
	FHttpTransferInFlight(const TSharedRef<FHttpRequestImpl, ESPMode::ThreadSafe>& InRequest, FHttpTransferSpec&& InSpec)
		: Request(InRequest), Spec(MoveTemp(InSpec)) {}
	~FHttpTransferInFlight()
	{
		if (Easy) { curl_easy_cleanup(Easy); }
		if (HeaderLines) { curl_slist_free_all(HeaderLines); }
	}

	TSharedRef<FHttpRequestImpl, ESPMode::ThreadSafe> Request;
	FHttpTransferSpec Spec;

	// A scripted transfer finishes with FakeResult at DueAt.
	bool bFake = false;
	FHttpTransferResult FakeResult;
	FClock::time_point DueAt;

	// A libcurl transfer.
	CURL* Easy = nullptr;
	curl_slist* HeaderLines = nullptr;
	UE::Http::Private::FHeaderList ResponseHeaders;
	TArray<uint8> ResponseBody;
	char ErrorText[CURL_ERROR_SIZE] = {};
};

namespace
{
	constexpr long MaxRedirects = 10;
	constexpr int IdleWaitMilliseconds = 1000;

	std::string ToUtf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

	FString FromUtf8(const char* Text, size_t Length)
	{
		const FUTF8ToTCHAR Converted(Text, (int32)Length);
		return FString(Converted.Length(), Converted.Get());
	}

	size_t ReceiveBody(char* Data, size_t Size, size_t Count, void* User)
	{
		FHttpTransferInFlight& Transfer = *static_cast<FHttpTransferInFlight*>(User);
		Transfer.ResponseBody.Append(reinterpret_cast<const uint8*>(Data), (int32)(Size * Count));
		return Size * Count;
	}

	// Called once per header line. A status line starts a new response (after a redirect or an
	// interim 100), so only the final response's headers are kept.
	size_t ReceiveHeaderLine(char* Data, size_t Size, size_t Count, void* User)
	{
		FHttpTransferInFlight& Transfer = *static_cast<FHttpTransferInFlight*>(User);
		const size_t Length = Size * Count;
		std::string Line(Data, Length);
		while (!Line.empty() && (Line.back() == '\r' || Line.back() == '\n')) { Line.pop_back(); }

		if (Line.rfind("HTTP/", 0) == 0)
		{
			Transfer.ResponseHeaders.Reset();
			return Length;
		}
		const size_t Colon = Line.find(':');
		if (Colon == std::string::npos || Colon == 0)
		{
			return Length;
		}
		size_t ValueStart = Colon + 1;
		while (ValueStart < Line.size() && (Line[ValueStart] == ' ' || Line[ValueStart] == '\t')) { ++ValueStart; }
		Transfer.ResponseHeaders.Add(TPair<FString, FString>(FromUtf8(Line.data(), Colon), FromUtf8(Line.data() + ValueStart, Line.size() - ValueStart)));
		return Length;
	}

	bool HasHeader(const FHttpTransferSpec& Spec, const TCHAR* Name)
	{
		for (const TPair<FString, FString>& Header : Spec.Headers)
		{
			if (Header.Key.Equals(Name, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	// The request's headers in the order set, then blanks that stop libcurl from adding its own
	// Accept, Expect and form Content-Type.
	curl_slist* BuildHeaderLines(const FHttpTransferSpec& Spec)
	{
		curl_slist* Lines = nullptr;
		for (const TPair<FString, FString>& Header : Spec.Headers)
		{
			if (Header.Key.Equals(TEXT("Content-Length"), ESearchCase::IgnoreCase)) { continue; } // the body's own length is sent
			// "Name;" is libcurl's spelling of a header with an empty value ("Name:" would remove it).
			const std::string Line = Header.Value.IsEmpty() ? ToUtf8(Header.Key) + ";" : ToUtf8(Header.Key) + ": " + ToUtf8(Header.Value);
			Lines = curl_slist_append(Lines, Line.c_str());
		}
		for (const TCHAR* Suppressed : { TEXT("Accept"), TEXT("Expect"), TEXT("Content-Type") })
		{
			if (!HasHeader(Spec, Suppressed))
			{
				Lines = curl_slist_append(Lines, (ToUtf8(Suppressed) + ":").c_str());
			}
		}
		return Lines;
	}

	void ConfigureVerbAndBody(CURL* Easy, const FHttpTransferSpec& Spec)
	{
		static const char EmptyBody[] = "";
		const bool bHasBody = Spec.Body.Num() > 0;
		const char* BodyData = bHasBody ? reinterpret_cast<const char*>(Spec.Body.GetData()) : EmptyBody;

		if (Spec.Verb == TEXT("GET") && !bHasBody)
		{
			curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
			return;
		}
		if (Spec.Verb == TEXT("HEAD"))
		{
			curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L);
			return;
		}
		if (Spec.Verb != TEXT("POST"))
		{
			curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, TCHAR_TO_UTF8(*Spec.Verb));
			if (!bHasBody) { return; }
		}
		curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)Spec.Body.Num());
		curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, BodyData);
	}

	// True when the address names this machine (localhost, 127.0.0.0/8 or ::1).
	bool IsLoopbackUrl(const std::string& Url)
	{
		CURLU* Parsed = curl_url();
		char* Host = nullptr;
		const bool bParsed = Parsed && curl_url_set(Parsed, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK
			&& curl_url_get(Parsed, CURLUPART_HOST, &Host, 0) == CURLUE_OK;
		std::string Name = bParsed ? std::string(Host) : std::string();
		curl_free(Host);
		curl_url_cleanup(Parsed);
		std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return (char)std::tolower(C); });
		// A numeric address only: a name such as "127.example.com" is resolved by DNS like any other.
		in_addr Address{};
		const bool bLoopbackV4 = inet_pton(AF_INET, Name.c_str(), &Address) == 1 && (ntohl(Address.s_addr) >> 24) == 127;
		return bLoopbackV4 || Name == "localhost" || Name == "[::1]";
	}

	CURL* CreateEasy(FHttpTransferInFlight& Transfer)
	{
		CURL* Easy = curl_easy_init();
		if (!Easy)
		{
			return nullptr;
		}
		const FHttpTransferSpec& Spec = Transfer.Spec;
		curl_easy_setopt(Easy, CURLOPT_URL, TCHAR_TO_UTF8(*Spec.URL));
		curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
		// A request to this machine never goes through a proxy from the environment: a plain-http local service
		// would hand its headers (tokens included) to whatever the proxy variables name.
		if (IsLoopbackUrl(ToUtf8(Spec.URL)))
		{
			curl_easy_setopt(Easy, CURLOPT_PROXY, "");
		}
		// An https request never continues in the clear: a redirect to http fails the request.
		curl_easy_setopt(Easy, CURLOPT_REDIR_PROTOCOLS_STR, UE::Http::Private::IsHttpsUrl(Spec.URL) ? "https" : "http,https");
		curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 1L);
		curl_easy_setopt(Easy, CURLOPT_MAXREDIRS, MaxRedirects);
		curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
		curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, Transfer.ErrorText);
		if (Spec.TimeoutSeconds > 0.0)
		{
			curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, (long)std::max(1.0, Spec.TimeoutSeconds * 1000.0));
		}
		ConfigureVerbAndBody(Easy, Spec);
		Transfer.HeaderLines = BuildHeaderLines(Spec);
		curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Transfer.HeaderLines);
		curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, ReceiveBody);
		curl_easy_setopt(Easy, CURLOPT_WRITEDATA, &Transfer);
		curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, ReceiveHeaderLine);
		curl_easy_setopt(Easy, CURLOPT_HEADERDATA, &Transfer);
		curl_easy_setopt(Easy, CURLOPT_PRIVATE, &Transfer);
		return Easy;
	}

	EHttpFailureReason FailureReasonOf(CURLcode Code)
	{
		switch (Code)
		{
		case CURLE_COULDNT_CONNECT:
		case CURLE_COULDNT_RESOLVE_HOST:
		case CURLE_COULDNT_RESOLVE_PROXY:
			return EHttpFailureReason::ConnectionError;
		case CURLE_OPERATION_TIMEDOUT:
			return EHttpFailureReason::TimedOut;
		default:
			return EHttpFailureReason::Other;
		}
	}

	// When a scripted transfer finishes and how: a reply slower than the request's time limit, or a
	// scripted time-out, ends when that limit runs out.
	void ScheduleFake(FHttpTransferInFlight& Transfer, const FFakeHttpReply& Reply, FClock::time_point Now)
	{
		const double Limit = Transfer.Spec.TimeoutSeconds;
		double Delay = std::max(0.0, Reply.DelaySeconds);
		switch (Reply.Outcome)
		{
		case FFakeHttpReply::EOutcome::NoConnection:
			Transfer.FakeResult = FHttpTransferResult::Failure(EHttpFailureReason::ConnectionError, TEXT("scripted: no connection"));
			break;
		case FFakeHttpReply::EOutcome::RedirectRefused:
			Transfer.FakeResult = FHttpTransferResult::Failure(EHttpFailureReason::Other, TEXT("scripted: redirect from https to http refused"));
			break;
		case FFakeHttpReply::EOutcome::TimeOut:
			Delay = Limit > 0.0 ? Limit : Delay;
			Transfer.FakeResult = FHttpTransferResult::Failure(EHttpFailureReason::TimedOut, TEXT("scripted: timed out"));
			break;
		case FFakeHttpReply::EOutcome::Respond:
			if (Limit > 0.0 && Delay > Limit)
			{
				Delay = Limit;
				Transfer.FakeResult = FHttpTransferResult::Failure(EHttpFailureReason::TimedOut, TEXT("scripted: reply slower than the time limit"));
				break;
			}
			Transfer.FakeResult.bConnected = true;
			Transfer.FakeResult.ResponseCode = Reply.ResponseCode;
			Transfer.FakeResult.Headers = Reply.Headers;
			Transfer.FakeResult.Body = Reply.Body;
			break;
		}
		Transfer.bFake = true;
		Transfer.DueAt = Now + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Delay));
	}
}

FHttpTransport& FHttpTransport::Get()
{
	// Never destroyed: the worker may still be waiting in libcurl while the process exits.
	static FHttpTransport* Instance = new FHttpTransport();
	return *Instance;
}

void FHttpTransport::Submit(const TSharedRef<FHttpRequestImpl, ESPMode::ThreadSafe>& Request, FHttpTransferSpec&& Spec)
{
	auto Transfer = std::make_unique<FHttpTransferInFlight>(Request, MoveTemp(Spec));
	if (const TOptional<FFakeHttpReply> Reply = UE::Http::Private::TakeFakeReply(Transfer->Spec))
	{
		ScheduleFake(*Transfer, *Reply, FClock::now());
	}
	std::lock_guard<std::mutex> Lock(Mutex);
	EnsureWorkerLocked();
	Incoming.push_back(std::move(Transfer));
	curl_multi_wakeup(Multi);
}

void FHttpTransport::Cancel(const FHttpRequestImpl* Request)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (!Multi) { return; }
	Cancelled.push_back(Request);
	curl_multi_wakeup(Multi);
}

void FHttpTransport::Shutdown()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (!Worker.joinable()) { return; }
		bStopRequested = true;
		curl_multi_wakeup(Multi);
	}
	Worker.join();
	std::lock_guard<std::mutex> Lock(Mutex);
	Incoming.clear();
	Cancelled.clear();
	curl_multi_cleanup(Multi);
	Multi = nullptr;
	bStopRequested = false;
}

void FHttpTransport::EnsureWorkerLocked()
{
	if (Worker.joinable())
	{
		return;
	}
	static const CURLcode GlobalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
	(void)GlobalInit;
	Multi = curl_multi_init();
	Worker = std::thread([this] { Run(); });
}

void FHttpTransport::Run()
{
	std::vector<std::unique_ptr<FHttpTransferInFlight>> Active;
	for (;;)
	{
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (bStopRequested) { break; }
		}
		TakeQueuedWork(Active);
		int Running = 0;
		curl_multi_perform(Multi, &Running);
		FinishDoneCurlTransfers(Active);
		FinishDueFakeTransfers(Active);
		curl_multi_poll(Multi, nullptr, 0, WaitMilliseconds(Active), nullptr);
	}
	for (std::unique_ptr<FHttpTransferInFlight>& Transfer : Active)
	{
		Drop(Transfer);
	}
}

void FHttpTransport::TakeQueuedWork(std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active)
{
	std::deque<std::unique_ptr<FHttpTransferInFlight>> NewTransfers;
	std::vector<const FHttpRequestImpl*> NewCancels;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		NewTransfers.swap(Incoming);
		NewCancels.swap(Cancelled);
	}
	for (std::unique_ptr<FHttpTransferInFlight>& Transfer : NewTransfers)
	{
		if (!Transfer->bFake)
		{
			Transfer->Easy = CreateEasy(*Transfer);
			if (!Transfer->Easy || curl_multi_add_handle(Multi, Transfer->Easy) != CURLM_OK)
			{
				Transfer->Request->OnTransferFinished(FHttpTransferResult::Failure(EHttpFailureReason::Other, TEXT("could not start the transfer")));
				continue;
			}
		}
		Active.push_back(std::move(Transfer));
	}
	for (const FHttpRequestImpl* Request : NewCancels)
	{
		for (std::unique_ptr<FHttpTransferInFlight>& Transfer : Active)
		{
			if (Transfer && &Transfer->Request.Get() == Request) { Drop(Transfer); }
		}
	}
	Active.erase(std::remove(Active.begin(), Active.end(), nullptr), Active.end());
}

void FHttpTransport::FinishDoneCurlTransfers(std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active)
{
	int Left = 0;
	while (CURLMsg* Message = curl_multi_info_read(Multi, &Left))
	{
		if (Message->msg != CURLMSG_DONE) { continue; }
		FHttpTransferInFlight* Done = nullptr;
		curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Done);
		const CURLcode Code = Message->data.result;
		auto It = std::find_if(Active.begin(), Active.end(), [Done](const auto& Transfer) { return Transfer.get() == Done; });
		if (It == Active.end()) { continue; }

		std::unique_ptr<FHttpTransferInFlight> Transfer = std::move(*It);
		Active.erase(It);
		curl_multi_remove_handle(Multi, Transfer->Easy);

		FHttpTransferResult Result;
		if (Code == CURLE_OK)
		{
			long ResponseCode = 0;
			curl_easy_getinfo(Transfer->Easy, CURLINFO_RESPONSE_CODE, &ResponseCode);
			Result.bConnected = true;
			Result.ResponseCode = (int32)ResponseCode;
			Result.Headers = MoveTemp(Transfer->ResponseHeaders);
			Result.Body = MoveTemp(Transfer->ResponseBody);
		}
		else
		{
			const char* Detail = Transfer->ErrorText[0] ? Transfer->ErrorText : curl_easy_strerror(Code);
			Result = FHttpTransferResult::Failure(FailureReasonOf(Code), FString(Detail));
		}
		Transfer->Request->OnTransferFinished(MoveTemp(Result));
	}
}

void FHttpTransport::FinishDueFakeTransfers(std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active)
{
	const FClock::time_point Now = FClock::now();
	for (std::unique_ptr<FHttpTransferInFlight>& Transfer : Active)
	{
		if (Transfer->bFake && Transfer->DueAt <= Now)
		{
			Transfer->Request->OnTransferFinished(MoveTemp(Transfer->FakeResult));
			Transfer.reset();
		}
	}
	Active.erase(std::remove(Active.begin(), Active.end(), nullptr), Active.end());
}

int FHttpTransport::WaitMilliseconds(const std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active) const
{
	const FClock::time_point Now = FClock::now();
	int Wait = IdleWaitMilliseconds;
	for (const std::unique_ptr<FHttpTransferInFlight>& Transfer : Active)
	{
		if (!Transfer->bFake) { continue; }
		const auto Remaining = std::chrono::duration_cast<std::chrono::milliseconds>(Transfer->DueAt - Now).count() + 1;
		Wait = std::min<int>(Wait, (int)std::max<int64>(0, Remaining));
	}
	return Wait;
}

void FHttpTransport::Drop(std::unique_ptr<FHttpTransferInFlight>& Transfer)
{
	if (Transfer && Transfer->Easy)
	{
		curl_multi_remove_handle(Multi, Transfer->Easy);
	}
	Transfer.reset();
}
