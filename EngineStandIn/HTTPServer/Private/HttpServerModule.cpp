#include "HttpServerModule.h"
#include "HttpListener.h"
#include "HttpServerLog.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY(LogHttpServerModule);

IMPLEMENT_MODULE(FHttpServerModule, HTTPServer)

FHttpServerModule& FHttpServerModule::Get()
{
	return FModuleManager::LoadModuleChecked<FHttpServerModule>(TEXT("HTTPServer"));
}

bool FHttpServerModule::IsAvailable()
{
	return FModuleManager::Get().IsModuleLoaded(TEXT("HTTPServer"));
}

void FHttpServerModule::StartupModule()
{
}

void FHttpServerModule::ShutdownModule()
{
	StopAllListeners();
	Listeners.Empty();
}

TSharedPtr<IHttpRouter> FHttpServerModule::GetHttpRouter(uint32 Port, bool bFailOnBindFailure)
{
	TSharedPtr<FHttpListener>* Existing = Listeners.Find(Port);
	const bool bNewListener = Existing == nullptr;
	const TSharedPtr<FHttpListener> Listener = bNewListener ? MakeShared<FHttpListener>(Port) : *Existing;

	if (!Listener->IsBound() && !Listener->Bind())
	{
		UE_LOG(LogHttpServerModule, Warning, TEXT("Unable to bind to 127.0.0.1:%u"), Port);
		if (bFailOnBindFailure)
		{
			return nullptr;
		}
	}
	if (bNewListener)
	{
		Listeners.Add(Port, Listener);
	}
	if (bListenersStarted)
	{
		Listener->Start();
	}
	return Listener->GetRouter();
}

void FHttpServerModule::StartAllListeners()
{
	bListenersStarted = true;
	for (const auto& Pair : Listeners)
	{
		if (!Pair.Value->IsBound() && !Pair.Value->Bind())
		{
			UE_LOG(LogHttpServerModule, Warning, TEXT("Unable to bind to 127.0.0.1:%u"), Pair.Key);
			continue;
		}
		Pair.Value->Start();
	}
}

void FHttpServerModule::StopAllListeners()
{
	bListenersStarted = false;
	for (const auto& Pair : Listeners)
	{
		Pair.Value->Stop();
	}
}

bool FHttpServerModule::HasPendingListeners() const
{
	for (const auto& Pair : Listeners)
	{
		if (Pair.Value->IsBound() && !Pair.Value->IsServing())
		{
			return true;
		}
	}
	return false;
}
