// The chat panel: hosts the chat page in the embedded browser, owns the page's bridge object, and is the door
// through which native code reaches the page. Statements sent before the page has loaded wait in order and run
// once it has. The bridge is bound only to the panel's own local page: any other address the browser is sent to
// opens in the system browser instead and never sees the bridge. A panel lists itself with the module while it lives.
#pragma once

#include "CoreMinimal.h"
#include "UObject/StrongObjectPtr.h"
#include "Widgets/SCompoundWidget.h"

class SWebBrowser;
class UOrvaneAIBridge;
enum class EWebBrowserConsoleLogSeverity;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIPanel, Log, All);

class SOrvaneAIPanel : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SOrvaneAIPanel) {}
	SLATE_END_ARGS()

	/** Seconds between two checks of the stored backend session, and between two looks at the open Blueprints. */
	static constexpr float SessionRecheckSeconds = 300.0f;
	static constexpr float FocusPollPeriodSeconds = 0.5f;

	~SOrvaneAIPanel() override;
	void Construct(const FArguments& InArgs);
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

	/** Runs one JavaScript statement in the page at once when it has loaded, else queues it until then. */
	void ExecuteJavascriptSafe(const FString& Script);
	/** Sends the page the panel's whole state (focused Blueprint, server, key, model, reasoning, account gates, run under way). */
	void PushInitialState();
	/** Launches a run in the current session with the page's references. */
	void LaunchAgentWithRefs(const FString& Text, const FString& RefsJson, const FString& ImagesJson);
	/** Launches a run in the current session; with bIncludeBlueprint the focused Blueprint is its one reference. */
	void LaunchAgentFromWeb(const FString& Text, bool bIncludeBlueprint, const FString& ImagesJson);
	void AbortAgent();
	/** The run stopped; bQueuedNext when a queued or steering message starts next. The page hears it at a later tick. */
	void NotifyAgentStopped(bool bQueuedNext);

	/** Package path of the Blueprint the panel treats as focused; empty when none. */
	const FString& GetFocusedBlueprint() const { return FocusedBlueprint; }
	TSharedPtr<SWebBrowser> GetBrowser() const { return Browser; }
	UOrvaneAIBridge* GetBridge() const { return Bridge.Get(); }
	bool IsPageLoaded() const { return bPageLoaded; }
	const TArray<FString>& GetPendingScripts() const { return PendingScripts; }
	/** The "Loading..." cover over the browser, collapsed once the page has loaded. */
	TSharedPtr<SWidget> GetLoadingCover() const { return LoadingOverlay; }
	/** The address of the panel's own page: the only one that gets the bridge. */
	const FString& GetLocalPageUrl() const { return LocalPageUrl; }

	/** "file://" + path of the chat page's copy in the project's Saved folder. */
	static FString GetPageCopyPath();
	/** The plugin's Config folder, where the chat page ships. */
	static FString FindConfigDir();
	/** Text escaped for use inside a JavaScript string literal of either quote kind, and inside HTML. */
	static FString EscapeForJsString(const FString& Text);

private:
	void LoadHTML();
	void HandleLoadCompleted();
	void RunPageLoadedSequence();
	void HandleConsoleMessage(const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity);
	bool HandleBeforePopup(FString Url);
	/** The browser left the local page: the address opens outside, the panel goes back to its page. */
	void LeaveForeignPage(const FString& Url);
	void DetectFocusedBlueprint();
	void RecheckSession();
	TSharedRef<SWidget> BuildHeader();

	TSharedPtr<SWebBrowser> Browser;
	bool bPageLoaded = false;
	TArray<FString> PendingScripts;
	TSharedPtr<SWidget> LoadingOverlay;
	TStrongObjectPtr<UOrvaneAIBridge> Bridge;
	bool bAgentStoppedPending = false;
	bool bAgentStoppedQueuedNext = false;
	FString FocusedBlueprint;
	float FocusPollSeconds = 0.0f;
	float ValidationSeconds = 0.0f;
	TArray<FString> KnownOpenBlueprints;
	FString LocalPageUrl;
};
