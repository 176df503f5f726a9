#include "HttpModule.h"
#include "HttpLog.h"
#include "HttpRequestImpl.h"
#include "HttpTransport.h"
#include "Modules/ModuleManager.h"

#include <atomic>

DEFINE_LOG_CATEGORY(LogHttp);

IMPLEMENT_MODULE(FHttpModule, HTTP)

namespace
{
	// Read by requests started on any thread, without going through the module manager.
	std::atomic<float> GDefaultTimeoutSeconds{ 0.0f };
}

float UE::Http::Private::GetDefaultTimeoutSeconds()
{
	return GDefaultTimeoutSeconds.load();
}

FHttpModule& FHttpModule::Get()
{
	return FModuleManager::LoadModuleChecked<FHttpModule>(TEXT("HTTP"));
}

void FHttpModule::StartupModule()
{
}

void FHttpModule::ShutdownModule()
{
	// Transfers still running are dropped: their completions could only reach unloaded code.
	FHttpTransport::Get().Shutdown();
}

float FHttpModule::GetHttpTimeout() const
{
	return GDefaultTimeoutSeconds.load();
}

void FHttpModule::SetHttpTimeout(float TimeoutSeconds)
{
	GDefaultTimeoutSeconds = TimeoutSeconds;
}

TSharedRef<IHttpRequest, ESPMode::ThreadSafe> FHttpModule::CreateRequest()
{
	return MakeShared<FHttpRequestImpl>();
}
