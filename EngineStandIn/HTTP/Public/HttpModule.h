// The HTTP client module: makes requests. Transfers run on one worker thread (libcurl's multi
// interface); completions are delivered on the game thread.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "HttpFwd.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

class HTTP_API FHttpModule : public IModuleInterface
{
public:
	static FHttpModule& Get();

	void StartupModule() override;
	void ShutdownModule() override;

	TSharedRef<IHttpRequest, ESPMode::ThreadSafe> CreateRequest();

	/** Time limit for requests that set none, read when a request starts; 0 (the default) means no limit. */
	float GetHttpTimeout() const;
	void SetHttpTimeout(float TimeoutSeconds);
	bool IsHttpEnabled() const { return true; }
};
