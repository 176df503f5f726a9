#include "HttpRouter.h"
#include "HttpServerResponse.h"
#include "HttpServerLog.h"

FHttpRouteHandle FHttpRouter::BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler)
{
	return BindRoute(HttpPath, HttpVerbs, Handler, FHttpRouteOptions());
}

FHttpRouteHandle FHttpRouter::BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler, const FHttpRouteOptions& Options)
{
	if (!HttpPath.IsValidPath() || HttpVerbs == EHttpServerRequestVerbs::VERB_NONE || !Handler.IsBound())
	{
		UE_LOG(LogHttpServerModule, Warning, TEXT("Refused to bind route '%s': invalid path, verb or handler"), *HttpPath.GetPath());
		return nullptr;
	}

	std::lock_guard<std::mutex> Lock(Mutex);
	for (const FHttpRouteHandle& Route : Routes)
	{
		if (Route->Path == HttpPath && EnumHasAnyFlags(Route->Verbs, HttpVerbs))
		{
			UE_LOG(LogHttpServerModule, Warning, TEXT("Refused to bind route '%s': already bound for one of its verbs"), *HttpPath.GetPath());
			return nullptr;
		}
	}
	FHttpRouteHandle Route = MakeShared<FHttpRouteHandleInternal>(HttpPath, HttpVerbs, Handler, Options);
	Routes.Add(Route);
	return Route;
}

void FHttpRouter::UnbindRoute(const FHttpRouteHandle& RouteHandle)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Routes.Remove(RouteHandle);
}

FDelegateHandle FHttpRouter::RegisterRequestPreprocessor(FHttpRequestHandler RequestPreprocessor)
{
	if (!RequestPreprocessor.IsBound())
	{
		return FDelegateHandle();
	}
	const FDelegateHandle Handle = RequestPreprocessor.GetHandle();
	std::lock_guard<std::mutex> Lock(Mutex);
	Preprocessors.Add(MoveTemp(RequestPreprocessor));
	return Handle;
}

void FHttpRouter::UnregisterRequestPreprocessor(const FDelegateHandle& RequestPreprocessorHandle)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Preprocessors.RemoveAll([&RequestPreprocessorHandle](const FHttpRequestHandler& Preprocessor) { return Preprocessor.GetHandle() == RequestPreprocessorHandle; });
}

bool FHttpRouter::HasRequestPreprocessors() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Preprocessors.Num() > 0;
}

bool FHttpRouter::HasRoute(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const
{
	return Verb != EHttpServerRequestVerbs::VERB_NONE && FindRoute(Path, Verb).IsValid();
}

bool FHttpRouter::DetectsClientDisconnect(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const
{
	const FHttpRouteHandle Route = Verb == EHttpServerRequestVerbs::VERB_NONE ? nullptr : FindRoute(Path, Verb);
	return Route.IsValid() && Route->Options.bDetectClientDisconnect;
}

bool FHttpRouter::Preprocess(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) const
{
	TArray<FHttpRequestHandler> Current;
	{
		// Copied: a preprocessor may unregister itself while it runs.
		std::lock_guard<std::mutex> Lock(Mutex);
		Current = Preprocessors;
	}
	for (const FHttpRequestHandler& Preprocessor : Current)
	{
		if (Preprocessor.IsBound() && Preprocessor.Execute(Request, OnComplete))
		{
			return true;
		}
	}
	return false;
}

FHttpRouteHandle FHttpRouter::FindRoute(const FHttpPath& Path, EHttpServerRequestVerbs Verb) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	FHttpRouteHandle Best;
	for (const FHttpRouteHandle& Route : Routes)
	{
		if (!EnumHasAnyFlags(Route->Verbs, Verb) || !Path.IsUnder(Route->Path))
		{
			continue;
		}
		if (!Best || Route->Path.GetPath().Len() > Best->Path.GetPath().Len())
		{
			Best = Route;
		}
	}
	return Best;
}

TUniquePtr<FHttpServerResponse> FHttpRouter::MakeRouteNotFound(const FHttpServerRequest& Request)
{
	return FHttpServerResponse::Error(EHttpServerResponseCodes::NotFound, TEXT("route_not_found"),
		FString::Printf(TEXT("No route for %s %s"), *UE::HttpServer::VerbToString(Request.Verb), *Request.RelativePath.GetPath()));
}

bool FHttpRouter::Dispatch(FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) const
{
	// Held by value: the handler may unbind its own route while it runs.
	const FHttpRouteHandle Route = Request.Verb == EHttpServerRequestVerbs::VERB_NONE ? nullptr : FindRoute(Request.RelativePath, Request.Verb);
	if (!Route)
	{
		OnComplete(MakeRouteNotFound(Request));
		return true;
	}
	Request.RelativePath.MakeRelative(Route->Path);
	// A handler bound to an object that is gone cannot answer.
	return Route->Handler.IsBound() && Route->Handler.Execute(Request, OnComplete);
}
