#include "EditorHostEngine.h"

#if WITH_STANDIN_WEBBROWSER && WITH_STANDIN_UI
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/SWindow.h"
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
	// The editor restores its layout with the plugins' tabs docked in its window; here every registered tab opens
	// once in a window of its own, so each panel builds its browser, loads its page and is ticked every frame.
	const TSharedRef<FGlobalTabmanager>& Tabs = FGlobalTabmanager::Get();
	for (const FName& TabId : Tabs->GetStandInSpawnerIds())
	{
		const TSharedPtr<SDockTab> Tab = Tabs->TryInvokeTab(FTabId(TabId));
		if (Tab.IsValid()) { FSlateApplication::Get().AddWindow(SNew(SWindow).Title(FText::FromName(TabId)).ClientSize(FVector2D(900.0, 700.0))[Tab.ToSharedRef()]); }
	}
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
