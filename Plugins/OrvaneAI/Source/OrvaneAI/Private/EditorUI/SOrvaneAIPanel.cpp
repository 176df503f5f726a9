/*
 * Turns the shipped ui.html into a working chat page and keeps it in step with the editor.
 * Construct builds the widgets and starts the load. LoadHTML fills in the page's placeholders and
 * records the address it was loaded under, and each completed load reaches RunPageLoadedSequence,
 * which compares the browser's address with that record. A match binds the bridge, flushes the
 * waiting scripts and pushes the full state; a mismatch sends the browser back. From then on Tick
 * drives the periodic work, and launch requests go on to the module with its current session id.
 */
#include "EditorUI/SOrvaneAIPanel.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Blueprint.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Agent/OrvaneAIAgent.h"
#include "Account/OrvaneAIAuth.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "EditorUI/OrvaneAIBridge.h"
#include "Agent/OrvaneAIEmbeddedConfig.h"
#include "Account/OrvaneAIEula.h"
#include "Module/OrvaneAIModule.h"
#include "Account/OrvaneAITelemetry.h"
#include "EditorUI/SOrvaneAIBugReportDialog.h"
#include "EditorUI/SOrvaneAISettingsDialog.h"
#include "SWebBrowser.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/Package.h"
#include "WebBrowserModule.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SSpacer.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Text/STextBlock.h"

DEFINE_LOG_CATEGORY(LogOrvaneAIPanel);

namespace
{
	/** The module while it is loaded; panels outlive it at editor exit. */
	FOrvaneAIModule* LoadedModule() { return FModuleManager::GetModulePtr<FOrvaneAIModule>(TEXT("OrvaneAI")); }

	// Gives a bare JavaScript literal, so the page receives a real boolean and not a string, in
	// which "false" would count as true.
	const TCHAR* JsBool(bool bValue) { return bValue ? TEXT("true") : TEXT("false"); }

	/** The configured model's provider has a key (the Codex proxy key does not count). */
	bool HasKeyForConfiguredModel(const FOrvaneAIAgentConfig& Config)
	{
		// A model that is neither OpenAI nor MiniMax falls through to the Anthropic key, so an
		// unrecognised model name is judged by that key too.
		if (IsOpenAIModel(Config.Model)) { return !Config.OpenAIApiKey.IsEmpty(); }
		if (IsMinimaxModel(Config.Model)) { return !Config.MinimaxApiKey.IsEmpty(); }
		return !Config.AnthropicApiKey.IsEmpty();
	}

	/** The address without query or fragment and with %XX escapes decoded: a browser may report the local page's
	 *  address percent-encoded (blanks in the project path) or with a fragment the page set. */
	int32 HexValue(ANSICHAR C) { return C <= '9' ? C - '0' : (C | 0x20) - 'a' + 10; }

	// Both sides of the address comparison in RunPageLoadedSequence go through here, so
	// "/My%20Game/ui.html#top" and "/My Game/ui.html" come out equal. Without it the panel would
	// take its own page for a foreign one and load it again.
	FString NormalizePageUrl(const FString& Url)
	{
		int32 Cut = Url.Len();
		for (int32 Index = 0; Index < Url.Len(); ++Index)
		{
			if (Url[Index] == TEXT('?') || Url[Index] == TEXT('#')) { Cut = Index; break; }
		}
		// Decoding works on UTF-8 bytes because one character may be spread over several escapes:
		// %C3%A9 has to become two bytes first and only then a single letter.
		const FTCHARToUTF8 Utf8(*Url.Left(Cut));
		TArray<ANSICHAR> Bytes;
		for (int32 Index = 0; Index < Utf8.Length(); ++Index)
		{
			const ANSICHAR C = Utf8.Get()[Index];
			// The length test keeps a cut-off escape such as a final "%4" from reading past the
			// end; it is copied unchanged, as is a percent sign without two hex digits. HexValue
			// relies on this digit check, since it tests nothing itself.
			if (C == '%' && Index + 2 < Utf8.Length() && FChar::IsHexDigit(Utf8.Get()[Index + 1]) && FChar::IsHexDigit(Utf8.Get()[Index + 2]))
			{
				// For %2F this gives (2 << 4) | 15 = 47, the slash. HexValue sets bit 0x20 to fold
				// upper case to lower, so %2f gives the same byte.
				Bytes.Add((ANSICHAR)((HexValue(Utf8.Get()[Index + 1]) << 4) | HexValue(Utf8.Get()[Index + 2])));
				Index += 2;
				continue;
			}
			Bytes.Add(C);
		}
		// The conversion below reads up to a terminator, which the byte array does not have on its
		// own.
		Bytes.Add('\0');
		return FString(UTF8_TO_TCHAR(Bytes.GetData()));
	}

	// The click handler is copied into the button's lambda, so it lives as long as the button.
	// UseForeground makes the icon follow the button's own text colour.
	TSharedRef<SWidget> MakeHeaderButton(const TCHAR* Label, const TCHAR* ToolTip, const TCHAR* Icon, TFunction<void()> OnClick)
	{
		return SNew(SButton)
			.ButtonStyle(&FAppStyle::Get(), TEXT("SimpleButton"))
			.ToolTipText(FText::FromString(ToolTip))
			.OnClicked_Lambda([OnClick]() { OnClick(); return FReply::Handled(); })
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center).Padding(0.0f, 0.0f, 4.0f, 0.0f)
				[SNew(SImage).Image(FAppStyle::GetBrush(Icon)).ColorAndOpacity(FSlateColor::UseForeground())]
				+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
				[SNew(STextBlock).Text(FText::FromString(Label)).Font(FCoreStyle::GetDefaultFontStyle("Regular", 9))]
			];
	}
}

void SOrvaneAIPanel::Construct(const FArguments& InArgs)
{
	IWebBrowserModule* WebBrowserModule = FModuleManager::LoadModulePtr<IWebBrowserModule>(TEXT("WebBrowser"));
	// Leaves before the panel registers or creates a bridge, so in this state Browser and Bridge
	// stay null and the tab shows just the message.
	if (!WebBrowserModule || !WebBrowserModule->IsWebBrowserAvailable())
	{
		UE_LOG(LogOrvaneAIPanel, Error, TEXT("WebBrowser unavailable (module=%p, CEF=%s). Chat UI cannot be shown."), WebBrowserModule,
			WebBrowserModule && WebBrowserModule->IsWebBrowserAvailable() ? TEXT("loaded") : TEXT("not loaded"));
		ChildSlot[SNew(STextBlock).Text(FText::FromString(TEXT("Orvane: WebBrowser module not available. CEF is required for the chat UI.")))];
		return;
	}

	FOrvaneAIModule::Get().RegisterPanel(this);

	// The panel is not a UObject, so the garbage collector does not see its members; the strong
	// pointer is what keeps the bridge alive. The transient package keeps it out of any saved
	// asset.
	Bridge.Reset(NewObject<UOrvaneAIBridge>(GetTransientPackage()));
	Bridge->Panel = StaticCastSharedRef<SOrvaneAIPanel>(AsShared());

	// Built before the layout below, which calls ToSharedRef on it and would assert on a null
	// pointer. It covers the browser until RunPageLoadedSequence collapses it.
	LoadingOverlay = SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(TEXT("GenericWhiteBox")))
		.BorderBackgroundColor(FLinearColor(0.082f, 0.082f, 0.082f, 1.0f))
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Center)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center).Padding(0.0f, 0.0f, 0.0f, 8.0f)
			[SNew(STextBlock).Text(FText::FromString(TEXT("Orvane"))).Font(FCoreStyle::GetDefaultFontStyle("Bold", 18)).ColorAndOpacity(FLinearColor(0.784f, 0.784f, 0.784f, 1.0f))]
			+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Center)
			[SNew(STextBlock).Text(FText::FromString(TEXT("Loading..."))).Font(FCoreStyle::GetDefaultFontStyle("Regular", 10)).ColorAndOpacity(FLinearColor(0.502f, 0.502f, 0.502f, 1.0f))]
		];

	// The browser starts with an empty address because the page is prepared later, in LoadHTML.
	// CreateSP binds the handlers weakly, so a browser event that arrives after the panel is gone
	// calls nothing.
	ChildSlot
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[BuildHeader()]
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SNew(SOverlay)
			+ SOverlay::Slot()
			[
				SAssignNew(Browser, SWebBrowser)
				.InitialURL(FString())
				.ShowControls(false)
				.ShowAddressBar(false)
				.ShowErrorMessage(true)
				.SupportsTransparency(false)
				.BackgroundColor(FColor(21, 21, 21, 255))
				.BrowserFrameRate(30)
				.OnLoadCompleted(FSimpleDelegate::CreateSP(this, &SOrvaneAIPanel::HandleLoadCompleted))
				.OnConsoleMessage(FOnConsoleMessageDelegate::CreateSP(this, &SOrvaneAIPanel::HandleConsoleMessage))
				.OnBeforePopup(FOnBeforePopupDelegate::CreateSP(this, &SOrvaneAIPanel::HandleBeforePopup))
			]
			+ SOverlay::Slot()[LoadingOverlay.ToSharedRef()]
		]
	];

	// Has to come last: LoadHTML uses Browser, which SAssignNew sets while the layout above is
	// built.
	LoadHTML();
}

TSharedRef<SWidget> SOrvaneAIPanel::BuildHeader()
{
	// None of the button handlers captures the panel; each asks the module or the account code for
	// what it needs at the moment of the click.
	return SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(FMargin(6.0f, 3.0f))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f)[SNew(SSpacer)]
			+ SHorizontalBox::Slot().AutoWidth().Padding(0.0f, 0.0f, 8.0f, 0.0f)
			[MakeHeaderButton(TEXT("Docs"), TEXT("Open the Orvane documentation"), TEXT("Icons.Help"), []()
				{
					// The address is read at each click, so a changed backend takes effect without
					// rebuilding the header. The check below hands nothing but web addresses to
					// the operating system.
					const FString Url = OrvaneAIAuth::GetBackendUrl() + TEXT("/docs");
					if (UOrvaneAIBridge::IsWebUrl(Url)) { FPlatformProcess::LaunchURL(*Url, nullptr, nullptr); }
				})]
			+ SHorizontalBox::Slot().AutoWidth().Padding(0.0f, 0.0f, 8.0f, 0.0f)
			[MakeHeaderButton(TEXT("Keystore"), TEXT("Keystore \u2014 manage API keys"), TEXT("Icons.Settings"), []() { SOrvaneAISettingsDialog::OpenAsWindow(); })]
			+ SHorizontalBox::Slot().AutoWidth()
			[MakeHeaderButton(TEXT("Report Bug"), TEXT("Report a bug to the OrvaneAI team"), TEXT("Icons.Warning"), []()
				{
					SOrvaneAIBugReportDialog::OpenAsWindow(FOrvaneAIModule::Get().GetCurrentSessionId());
				})]
		];
}

SOrvaneAIPanel::~SOrvaneAIPanel()
{
	// GetModulePtr returns null for an unloaded module instead of loading it, so a panel destroyed
	// late in editor shutdown just skips the call.
	if (FOrvaneAIModule* Module = LoadedModule()) { Module->UnregisterPanel(this); }
}

FString SOrvaneAIPanel::FindConfigDir()
{
	// The plugin manager's answer is preferred; the path of the loaded library is the fallback
	// when it does not know the plugin.
	if (const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI")))
	{
		return FPaths::Combine(Plugin->GetBaseDir(), TEXT("Config"));
	}
	// The library sits in Binaries/<platform>/ of the plugin.
	const FString LibraryDir = FPaths::GetPath(FModuleManager::Get().GetModuleFilename(TEXT("OrvaneAI")));
	// From <plugin>/Binaries/Win64 the two steps up reach <plugin>, giving <plugin>/Config. The
	// ".." parts stay in the returned path.
	return FPaths::Combine(LibraryDir, TEXT(".."), TEXT(".."), TEXT("Config"));
}

FString SOrvaneAIPanel::GetPageCopyPath()
{
	return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI"), TEXT("ui.html")));
}

FString SOrvaneAIPanel::EscapeForJsString(const FString& Text)
{
	const FString Literal = UOrvaneAIBridge::ToJsString(Text);
	// Cuts off the surrounding quotes, since the placeholders in the page already stand inside a
	// string. An empty text gives a two-character literal, and Mid(1, 0) leaves an empty string.
	return Literal.Mid(1, Literal.Len() - 2);
}

// Ends in one of three states: an error page, the page loaded from memory, or the page loaded from
// its copy on disk. Each sets LocalPageUrl before the browser starts to load, because the
// completion handler compares against it.
void SOrvaneAIPanel::LoadHTML()
{
	const FString DiskPath = FPaths::Combine(FindConfigDir(), TEXT("ui.html"));
	FString Html;
	if (!OrvaneAIEmbeddedConfig::LoadConfigFile(TEXT("ui.html"), DiskPath, Html))
	{
		UE_LOG(LogOrvaneAIPanel, Error, TEXT("Failed to load ui.html from %s"), *DiskPath);
		const FString ErrorPage = FString::Printf(TEXT("<html><body style='background:#111;color:#f88;padding:20px;font-family:system-ui'><h2>OrvaneAI: Failed to load ui.html</h2><p>Expected at: %s</p></body></html>"),
			*EscapeForJsString(DiskPath));
		// The error page is recorded as the panel's own page as well, so the completed load can
		// pass the address check and lift the cover that would otherwise hide the message.
		LocalPageUrl = TEXT("about:orvaneai-error");
		Browser->LoadString(ErrorPage, LocalPageUrl);
		return;
	}
	UE_LOG(LogOrvaneAIPanel, Log, TEXT("Loaded ui.html from %s (%d chars)"), OrvaneAIEmbeddedConfig::IsEmbedded() ? TEXT("embedded") : *DiskPath, Html.Len());

	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"));
	// Placeholders are filled before the page is written or loaded, so its scripts see final
	// values from their first line. If the plugin is not found, the version becomes an empty
	// string.
	Html.ReplaceInline(TEXT("{{ORVANEAI_VERSION}}"), *EscapeForJsString(Plugin ? Plugin->GetDescriptor().VersionName : FString()), ESearchCase::CaseSensitive);
	// The page receives the backend address only when it is a web address; it lands inside a script string.
	const FString BackendUrl = OrvaneAIAuth::GetBackendUrl();
	if (!UOrvaneAIBridge::IsWebUrl(BackendUrl)) { UE_LOG(LogOrvaneAIPanel, Warning, TEXT("Backend URL is not an http(s) address; the page gets none")); }
	Html.ReplaceInline(TEXT("{{ORVANEAI_BACKEND_URL}}"), *EscapeForJsString(UOrvaneAIBridge::IsWebUrl(BackendUrl) ? BackendUrl : FString()), ESearchCase::CaseSensitive);

	const FString CopyPath = GetPageCopyPath();
	// The flag creates missing parent folders too, as in a new project without a Saved/OrvaneAI
	// folder.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(CopyPath), true);
	if (!OrvaneAIPrivateFiles::ReplaceTextFile(CopyPath, Html))
	{
		UE_LOG(LogOrvaneAIPanel, Error, TEXT("Failed to write temp ui.html to %s"), *CopyPath);
		LocalPageUrl = TEXT("about:orvaneai");
		Browser->LoadString(Html, LocalPageUrl);
		return;
	}
	LocalPageUrl = TEXT("file://") + CopyPath;
	UE_LOG(LogOrvaneAIPanel, Log, TEXT("Loading WebUI from %s"), *LocalPageUrl);
	Browser->LoadURL(LocalPageUrl);
}

// Queues the real work as a game-thread task, so it runs after the browser's own callback has
// returned. The panel may close in between, hence the weak pointer.
void SOrvaneAIPanel::HandleLoadCompleted()
{
	TWeakPtr<SOrvaneAIPanel> WeakPanel = StaticCastSharedRef<SOrvaneAIPanel>(AsShared());
	AsyncTask(ENamedThreads::GameThread, [WeakPanel]()
	{
		if (const TSharedPtr<SOrvaneAIPanel> Panel = WeakPanel.Pin()) { Panel->RunPageLoadedSequence(); }
	});
}

// Runs after every completed load, including the return from a foreign page, so binding and state
// are renewed each time.
void SOrvaneAIPanel::RunPageLoadedSequence()
{
	if (!Browser.IsValid()) { return; }
	const FString Url = Browser->GetUrl();
	if (NormalizePageUrl(Url) != NormalizePageUrl(LocalPageUrl))
	{
		LeaveForeignPage(Url);
		return;
	}

	// Set before PushInitialState below, which would otherwise queue its script behind a flush
	// that has already happened.
	bPageLoaded = true;
	// Bound for this page only: a navigation drops the binding, so no other page ever reaches the bridge.
	Browser->BindUObject(TEXT("orvaneai"), Bridge.Get(), false);
	// The list is moved out before it is walked, so a script added during the loop cannot disturb
	// the iteration.
	TArray<FString> Queued = MoveTemp(PendingScripts);
	PendingScripts.Empty();
	for (const FString& Script : Queued) { Browser->ExecuteJavascript(Script); }

	FOrvaneAIAuthSession Stored;
	// The email is noted before validation starts, so the callback can tell whether the account
	// the page was shown is still the current one.
	OrvaneAIAuth::LoadSession(Stored);
	const FString KnownEmail = Stored.Email;
	// The page is filled from stored data at once and does not wait for the backend's reply, which
	// may correct it later.
	PushInitialState();
	TWeakPtr<SOrvaneAIPanel> WeakPanel = StaticCastSharedRef<SOrvaneAIPanel>(AsShared());
	OrvaneAIAuth::ValidateSession([WeakPanel, KnownEmail](OrvaneAIAuth::EValidateResult Result, const FOrvaneAIAuthSession& Session)
	{
		const TSharedPtr<SOrvaneAIPanel> Panel = WeakPanel.Pin();
		// A transient failure says nothing about the account, so the page keeps the state it has.
		if (!Panel.IsValid() || Result == OrvaneAIAuth::EValidateResult::TransientFailure) { return; }
		if (Result == OrvaneAIAuth::EValidateResult::Valid)
		{
			// False in just one case: the answer is known and it is no. Known = true with
			// consented = false gives !(true && true) = false, and the state is sent again even
			// for an unchanged email; with an unknown answer an unchanged email ends the callback
			// here.
			const bool bConsentSettled = !(OrvaneAITelemetry::IsConsentKnown() && !OrvaneAITelemetry::HasConsented());
			if (bConsentSettled && Session.Email.Equals(KnownEmail, ESearchCase::IgnoreCase)) { return; }
		}
		// Reached when the session was refused, the email differs or consent was declined. The
		// stored session and consent are read afresh for this push.
		Panel->PushInitialState();
	});

	if (LoadingOverlay.IsValid()) { LoadingOverlay->SetVisibility(EVisibility::Collapsed); }
}

void SOrvaneAIPanel::LeaveForeignPage(const FString& Url)
{
	UE_LOG(LogOrvaneAIPanel, Log, TEXT("Navigation away from the chat page; opening it outside the editor"));
	// An address that is not a web address is dropped here; the panel still returns to its own
	// page.
	if (UOrvaneAIBridge::IsWebUrl(Url)) { FPlatformProcess::LaunchURL(*Url, nullptr, nullptr); }
	// A page on disk can be loaded again by its address. One loaded from a string has no content
	// behind its about: address, so LoadHTML has to build it anew.
	if (LocalPageUrl.StartsWith(TEXT("file://")))
	{
		Browser->LoadURL(LocalPageUrl);
	}
	else
	{
		LoadHTML();
	}
}

// Catches links and scripts that ask for a new window. Returning true tells the browser the
// request has been dealt with, so none opens.
bool SOrvaneAIPanel::HandleBeforePopup(FString Url)
{
	if (UOrvaneAIBridge::IsWebUrl(Url)) { FPlatformProcess::LaunchURL(*Url, nullptr, nullptr); }
	return true; // no window of the page's own
}

void SOrvaneAIPanel::HandleConsoleMessage(const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity)
{
	// Source and line are logged for errors and warnings; every other severity is folded into the
	// plain log level.
	if (Severity == EWebBrowserConsoleLogSeverity::Error)
	{
		UE_LOG(LogOrvaneAIPanel, Error, TEXT("[WebUI] %s (%s:%d)"), *Message, *Source, Line);
	}
	else if (Severity == EWebBrowserConsoleLogSeverity::Warning)
	{
		UE_LOG(LogOrvaneAIPanel, Warning, TEXT("[WebUI] %s (%s:%d)"), *Message, *Source, Line);
	}
	else
	{
		UE_LOG(LogOrvaneAIPanel, Log, TEXT("[WebUI] %s"), *Message);
	}
}

void SOrvaneAIPanel::ExecuteJavascriptSafe(const FString& Script)
{
	if (bPageLoaded && Browser.IsValid())
	{
		Browser->ExecuteJavascript(Script);
		return;
	}
	// RunPageLoadedSequence sends these in the order they were added.
	PendingScripts.Add(Script);
}

void SOrvaneAIPanel::PushInitialState()
{
	FOrvaneAIAuthSession Session;
	// A stored session without a token counts as signed out, and its email is then withheld from
	// the page as well.
	const bool bHasSession = OrvaneAIAuth::LoadSession(Session) && !Session.Token.IsEmpty();
	FOrvaneAIModule& Module = FOrvaneAIModule::Get();
	const FOrvaneAIAgentConfig& Config = Module.GetConfig();
	// The last value tells a page loaded during a run that a send now queues or steers.
	const FString Script = FString::Printf(TEXT("window.onInitialState && window.onInitialState(%s, %s, %s, %s, %s, %s, %d, %s, %s, %s, %s, %s, %s, %s, %s, %s)"),
		*UOrvaneAIBridge::ToJsString(FocusedBlueprint),
		JsBool(Module.IsServerRunning()),
		JsBool(HasKeyForConfiguredModel(Config)),
		*UOrvaneAIBridge::ToJsString(FOrvaneAIAgent::GetModelDisplayName(Config.Model)),
		*UOrvaneAIBridge::ToJsString(FOrvaneAIAgent::ThinkingModeToString(Config.ThinkingMode)),
		*UOrvaneAIBridge::ToJsString(FOrvaneAIAgent::GetThinkingModeDisplayName(Config.ThinkingMode)),
		Config.ThinkingBudgetTokens,
		*UOrvaneAIBridge::ToJsString(FOrvaneAIAgent::EffortLevelToString(Config.EffortLevel)),
		JsBool(bHasSession),
		*UOrvaneAIBridge::ToJsString(bHasSession ? Session.Email : FString()),
		JsBool(OrvaneAIEula::IsAccepted()),
		*UOrvaneAIBridge::ToJsString(OrvaneAIEula::PublicUrl()),
		*UOrvaneAIBridge::ToJsString(OrvaneAIEula::CurrentVersion()),
		JsBool(OrvaneAITelemetry::IsConsentKnown()),
		JsBool(OrvaneAITelemetry::HasConsented()),
		JsBool(Module.IsAgentRunning()));
	ExecuteJavascriptSafe(Script);
}

void SOrvaneAIPanel::LaunchAgentWithRefs(const FString& Text, const FString& RefsJson, const FString& ImagesJson)
{
	FOrvaneAIModule& Module = FOrvaneAIModule::Get();
	// LaunchAgent takes images second and references last, unlike this method. All four are
	// strings, so a swapped pair would still compile.
	Module.LaunchAgent(Text, ImagesJson, Module.GetCurrentSessionId(), RefsJson);
}

void SOrvaneAIPanel::LaunchAgentFromWeb(const FString& Text, bool bIncludeBlueprint, const FString& ImagesJson)
{
	// Stays empty when the Blueprint is not wanted or none is focused; the run then starts with an
	// empty reference list.
	TArray<TSharedPtr<FJsonValue>> Refs;
	if (bIncludeBlueprint && !FocusedBlueprint.IsEmpty())
	{
		int32 Cut = INDEX_NONE;
		// The name is what follows the last dot, or the last slash if there is no dot:
		// "/Game/Doors/BP_Door" gives "BP_Door". With neither, Cut stays INDEX_NONE and the whole
		// path serves as the name.
		if (!FocusedBlueprint.FindLastChar(TEXT('.'), Cut)) { FocusedBlueprint.FindLastChar(TEXT('/'), Cut); }
		const TSharedRef<FJsonObject> Ref = MakeShared<FJsonObject>();
		Ref->SetStringField(TEXT("path"), FocusedBlueprint);
		Ref->SetStringField(TEXT("name"), Cut == INDEX_NONE ? FocusedBlueprint : FocusedBlueprint.Mid(Cut + 1));
		Ref->SetStringField(TEXT("class"), TEXT("Blueprint"));
		Ref->SetBoolField(TEXT("focused"), true);
		Refs.Add(MakeShared<FJsonValueObject>(Ref));
	}
	FOrvaneAIModule& Module = FOrvaneAIModule::Get();
	Module.LaunchAgent(Text, ImagesJson, Module.GetCurrentSessionId(), UOrvaneAIBridge::ToCompactJson(Refs));
}

void SOrvaneAIPanel::AbortAgent()
{
	FOrvaneAIModule::Get().AbortAgent();
}

void SOrvaneAIPanel::NotifyAgentStopped(bool bQueuedNext)
{
	// Only notes the stop; Tick delivers it. A second stop before that tick replaces the first, so
	// the page hears one message carrying the latest flag.
	bAgentStoppedPending = true;
	bAgentStoppedQueuedNext = bQueuedNext;
}

void SOrvaneAIPanel::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	SCompoundWidget::Tick(AllottedGeometry, InCurrentTime, InDeltaTime);

	// The notice is held in the flags until the page has loaded, then sent once and cleared.
	if (bAgentStoppedPending && bPageLoaded)
	{
		ExecuteJavascriptSafe(FString::Printf(TEXT("window.onAgentStopped && window.onAgentStopped(%s)"), JsBool(bAgentStoppedQueuedNext)));
		bAgentStoppedPending = false;
		bAgentStoppedQueuedNext = false;
	}

	// Counts frame time and restarts from zero, so a period ends on the first frame that reaches
	// it: with 0.3 s frames the 0.5 s focus poll runs every 0.6 s.
	ValidationSeconds += InDeltaTime;
	if (ValidationSeconds >= SessionRecheckSeconds)
	{
		ValidationSeconds = 0.0f;
		RecheckSession();
	}

	FocusPollSeconds += InDeltaTime;
	if (FocusPollSeconds >= FocusPollPeriodSeconds)
	{
		FocusPollSeconds = 0.0f;
		// The old path is kept for comparison, so the page is told about a change and not about
		// every poll. Case is ignored, as in the searches of DetectFocusedBlueprint.
		const FString Previous = FocusedBlueprint;
		DetectFocusedBlueprint();
		if (!FocusedBlueprint.Equals(Previous, ESearchCase::IgnoreCase))
		{
			ExecuteJavascriptSafe(FString::Printf(TEXT("window.onBlueprintChanged && window.onBlueprintChanged(%s)"), *UOrvaneAIBridge::ToJsString(FocusedBlueprint)));
		}
	}
}

void SOrvaneAIPanel::RecheckSession()
{
	// Without a stored session there is nothing to check, and no request is made.
	if (!OrvaneAIAuth::HasSession()) { return; }
	TWeakPtr<SOrvaneAIPanel> WeakPanel = StaticCastSharedRef<SOrvaneAIPanel>(AsShared());
	OrvaneAIAuth::ValidateSession([WeakPanel](OrvaneAIAuth::EValidateResult Result, const FOrvaneAIAuthSession&)
	{
		// Only a refusal changes what the page must show. Valid and transient results leave it
		// alone, so a brief network failure does not disturb the user.
		if (Result != OrvaneAIAuth::EValidateResult::Unauthorized) { return; }
		if (const TSharedPtr<SOrvaneAIPanel> Panel = WeakPanel.Pin()) { Panel->PushInitialState(); }
	});
}

void SOrvaneAIPanel::DetectFocusedBlueprint()
{
	// Without an editor or its asset subsystem the last known focus is kept.
	UAssetEditorSubsystem* AssetEditors = GEditor ? GEditor->GetEditorSubsystem<UAssetEditorSubsystem>() : nullptr;
	if (!AssetEditors) { return; }

	TArray<FString> Current;
	for (UObject* Asset : AssetEditors->GetAllEditedAssets())
	{
		// The outermost object is the package, so the path has no object suffix, as in
		// "/Game/Doors/BP_Door". IsA also accepts classes derived from UBlueprint.
		if (Asset && Asset->IsA(UBlueprint::StaticClass())) { Current.Add(Asset->GetOutermost()->GetPathName()); }
	}
	if (Current.IsEmpty())
	{
		FocusedBlueprint.Reset();
		KnownOpenBlueprints.Reset();
		return;
	}

	auto ContainsIgnoringCase = [](const TArray<FString>& List, const FString& Path)
	{
		return List.ContainsByPredicate([&Path](const FString& Entry) { return Entry.Equals(Path, ESearchCase::IgnoreCase); });
	};
	// An asset counts as newly opened when the previous poll did not list it. Known [A] and
	// current [A, B] focus B; if B is then closed, nothing is new and B is missing from [A], so
	// focus falls back to A. If several open between two polls, the first in the list wins.
	const FString* NewlyOpened = Current.FindByPredicate([&](const FString& Path) { return !ContainsIgnoringCase(KnownOpenBlueprints, Path); });
	if (NewlyOpened)
	{
		FocusedBlueprint = *NewlyOpened;
	}
	else if (!ContainsIgnoringCase(Current, FocusedBlueprint))
	{
		FocusedBlueprint = Current[0];
	}
	// Moved last, because NewlyOpened points into Current and the fallback reads its first entry.
	KnownOpenBlueprints = MoveTemp(Current);
}
