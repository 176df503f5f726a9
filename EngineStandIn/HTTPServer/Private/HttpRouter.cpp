#include "HttpRouter.h"
#include "HttpServerResponse.h"
#include "HttpServerLog.h"

FHttpRouteHandle FHttpRouter::BindRoute(const FHttpPath& HttpPath, const EHttpServerRequestVerbs& HttpVerbs, const FHttpRequestHandler& Handler)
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
	FHttpRouteHandle Route = MakeShared<FHttpRouteHandleInternal>(HttpPath, HttpVerbs, Handler);
	Routes.Add(Route);
	return Route;
}

void FHttpRouter::UnbindRoute(const FHttpRouteHandle& RouteHandle)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Routes.Remove(RouteHandle);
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

bool FHttpRouter::Dispatch(FHttpServerRequest& Request, const FHttpResultCallback& OnComplete) const
{
	// Held by value: the handler may unbind its own route while it runs.
	const FHttpRouteHandle Route = Request.Verb == EHttpServerRequestVerbs::VERB_NONE ? nullptr : FindRoute(Request.RelativePath, Request.Verb);
	if (!Route)
	{
		OnComplete(FHttpServerResponse::Error(EHttpServerResponseCodes::NotFound, TEXT("route_not_found"),
			FString::Printf(TEXT("No route for %s %s"), *UE::HttpServer::VerbToString(Request.Verb), *Request.RelativePath.GetPath())));
		return true;
	}
	Request.RelativePath.MakeRelative(Route->Path);
	// A handler bound to an object that is gone cannot answer.
	return Route->Handler.IsBound() && Route->Handler.Execute(Request, OnComplete);
}
