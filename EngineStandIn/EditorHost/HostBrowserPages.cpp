#include "EditorHostEngine.h"

#if WITH_STANDIN_WEBBROWSER && WITH_STANDIN_UI
#include "Framework/Docking/TabManager.h"
#include "StandIn/WebBrowserSeams.h"
#endif

#include <cstdio>

void FEditorHostEngine::ServePagesToRealBrowser()
{
#if WITH_STANDIN_WEBBROWSER && WITH_STANDIN_UI
	if (UE::StandIn::StartBrowserPageServer().IsEmpty())
	{
		std::fprintf(stderr, "EditorHost: the browser page server could not listen on 127.0.0.1\n");
		return;
	}
	// The editor restores its layout with the plugins' tabs open; here every registered tab opens once, so each
	// panel builds its browser and loads its page.
	const TSharedRef<FGlobalTabmanager>& Tabs = FGlobalTabmanager::Get();
	for (const FName& TabId : Tabs->GetStandInSpawnerIds()) { Tabs->TryInvokeTab(FTabId(TabId)); }
	const TArray<FString> Urls = UE::StandIn::GetBrowserPageUrls();
	for (const FString& Url : Urls) { std::printf("Chat panel: %s\n", TCHAR_TO_UTF8(*Url)); }
	if (Urls.IsEmpty()) { std::printf("Chat panel: no open panel shows a web page\n"); }
	std::fflush(stdout);
#else
	std::fprintf(stderr, "EditorHost: this build has no web browser module; --browser does nothing\n");
#endif
}

void FEditorHostEngine::StopServingPages()
{
#if WITH_STANDIN_WEBBROWSER && WITH_STANDIN_UI
	UE::StandIn::StopBrowserPageServer();
#endif
}
