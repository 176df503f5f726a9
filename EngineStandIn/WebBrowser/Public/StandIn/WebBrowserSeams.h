// Test seams of the browser (not engine API).
#pragma once

#include "CoreMinimal.h"
#include "SWebBrowser.h"

namespace UE::StandIn
{
	/** Whether IWebBrowserModule::IsWebBrowserAvailable answers true (default true). */
	WEBBROWSER_API void SetWebBrowserAvailable(bool bAvailable);

	/** Completes the current load: IsLoaded becomes true, then OnLoadCompleted runs. */
	WEBBROWSER_API void CompleteBrowserLoad(SWebBrowser& Browser);
	/** The page writes to its console: OnConsoleMessage runs. */
	WEBBROWSER_API void SendBrowserConsoleMessage(SWebBrowser& Browser, const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity);

	/** Result of a call from the page into a bound object. */
	struct FBoundCallResult
	{
		bool bOk = false;
		/** The return value as JSON ("" for functions without a result). */
		FString ResultJson;
		FString Error;
	};

	/** Calls window.ue.<ObjectName>.<FunctionName>(...) as the page would: names in lower case, arguments a JSON
	 *  array converted to the reflected parameter types (string, number, bool, arrays of these); missing
	 *  arguments keep their defaults. Fails, calling nothing, when the binding or function is missing or an
	 *  argument cannot be converted. */
	WEBBROWSER_API FBoundCallResult CallBoundFunction(SWebBrowser& Browser, const FString& ObjectName, const FString& FunctionName, const FString& ArgumentsJson);

	/** Real-browser mode: serves every browser widget's page on 127.0.0.1 (an unused port, or the one that
	 *  ORVANE_BROWSER_PORT names) under a per-launch secret, with the page-side bridge (window.ue.<name>)
	 *  injected. Answers the base address, or "" when the server cannot listen. Game thread. */
	WEBBROWSER_API FString StartBrowserPageServer();
	WEBBROWSER_API void StopBrowserPageServer();
	/** The address at which a real browser opens this widget's page; "" without the page server. */
	WEBBROWSER_API FString GetBrowserPageUrl(const SWebBrowser& Browser);
	/** The addresses of every browser widget that has a page, oldest widget first; empty without the server. */
	WEBBROWSER_API TArray<FString> GetBrowserPageUrls();
}
