// The page server of the real-browser mode, as SWebBrowser sees it. Game thread only.
#pragma once

#include "CoreMinimal.h"

#include <string>

class FJsonValue;
class FProperty;
class SWebBrowser;

namespace UE::StandIn::PageServer
{
	/** A fresh page id for a new browser widget; the widget is reachable by it until UnregisterBrowser. */
	int32 RegisterBrowser(SWebBrowser* Browser);
	void UnregisterBrowser(int32 PageId);
	/** The browser navigated: Contents (LoadString) or the file named by a file:// Url is what the page serves. */
	void SetPage(int32 PageId, const FString& Url, const FString& Contents);
	/** A statement for the page's open view; dropped when no real browser shows the page. */
	void PushScript(int32 PageId, const FString& Script);

	/** Calls a bound object's function with arguments already read (see CallBoundFunction); UseResult gets the
	 *  return value (ReturnProperty null for a function without one) while it still lives. */
	bool CallBound(SWebBrowser& Browser, const FString& ObjectName, const FString& FunctionName, const TArray<TSharedPtr<FJsonValue>>& Arguments, FString& OutError,
		TFunctionRef<void(const FProperty* ReturnProperty, const void* Value)> UseResult);
	/** Appends the value as JSON text in UTF-8. */
	void AppendJsonUtf8(std::string& Out, const FProperty* Property, const void* Value);
	/** Appends the text as UTF-8; false, appending nothing, when it holds a surrogate without its pair. */
	bool AppendUtf8Text(std::string& Out, const FString& Text);
}
