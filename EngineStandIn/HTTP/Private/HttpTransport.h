// One worker thread that runs every transfer: real ones through libcurl's multi interface and
// scripted ones from the fake transport, each finishing exactly once into its request.
#pragma once

#include "CoreMinimal.h"
#include "HttpTransfer.h"

#include <curl/curl.h>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FHttpRequestImpl;
struct FHttpTransferInFlight;

class FHttpTransport
{
public:
	/** The process's transport; its worker starts with the first transfer. */
	static FHttpTransport& Get();

	void Submit(const TSharedRef<FHttpRequestImpl, ESPMode::ThreadSafe>& Request, FHttpTransferSpec&& Spec);
	/** Drops the request's transfer without finishing it (its completion is already queued). */
	void Cancel(const FHttpRequestImpl* Request);
	/** Stops the worker and drops every transfer without completing it (module shut-down). */
	void Shutdown();

private:
	FHttpTransport() = default;
	void EnsureWorkerLocked();
	void Wake();
	void Run();
	void TakeQueuedWork(std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active);
	void FinishDoneCurlTransfers(std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active);
	void FinishDueFakeTransfers(std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active);
	int WaitMilliseconds(const std::vector<std::unique_ptr<FHttpTransferInFlight>>& Active) const;
	void Drop(std::unique_ptr<FHttpTransferInFlight>& Transfer);

	std::mutex Mutex;
	std::deque<std::unique_ptr<FHttpTransferInFlight>> Incoming;
	std::vector<const FHttpRequestImpl*> Cancelled;
	bool bStopRequested = false;
	CURLM* Multi = nullptr;
	std::thread Worker;
};
