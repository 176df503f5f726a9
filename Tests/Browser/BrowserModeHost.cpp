// A small host for the real-browser mode's tests: a Slate application with two browser widgets served to a real
// browser, a built-in test page and the page named on the command line, each with a bound object
// (window.ue.orvaneai) whose reflected functions the page calls. Prints "URL test <address>" and
// "URL page <address>", then each console message of the pages as "console <text>", and runs until stdin closes.
// Usage: BrowserModeHost <page file>
#include "CoreMinimal.h"
#include "SWebBrowser.h"
#include "CoreGlobals.h"
#include "StandIn/GameThread.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/WebBrowserSeams.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UnrealType.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace
{
	TArray<TSharedRef<SWebBrowser>> GBrowsers;

	FString QuoteForScript(FString Text)
	{
		Text.ReplaceInline(TEXT("\\"), TEXT("\\\\"));
		Text.ReplaceInline(TEXT("'"), TEXT("\\'"));
		Text.ReplaceInline(TEXT("\r"), TEXT("\\r"));
		Text.ReplaceInline(TEXT("\n"), TEXT("\\n"));
		return TEXT("'") + Text + TEXT("'");
	}

	void RunInAllPages(const FString& Script)
	{
		for (const TSharedRef<SWebBrowser>& Browser : GBrowsers) { Browser->ExecuteJavascript(Script); }
	}

	const TCHAR* TestPage = TEXT(R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>bridge test</title></head>
<body><div id="log"></div>
<script>
window.received = [];
window.onHostReady = (text) => { window.hostReady = text; };
window.onUserMessageBroadcast = (text) => { window.received.push(text); };
window.onAgentEvent = (type, ev) => { window.received.push(type + ':' + (ev.text || '')); };
// Each statement of a flood notes whether it runs in the task of the statement before it (a microtask resets the
// mark only once the task has ended).
window.flood = { seen: [], shared: 0, inTask: false };
window.onFlood = (i, text) => {
  if (flood.inTask) flood.shared++;
  flood.inTask = true;
  queueMicrotask(() => { flood.inTask = false; });
  flood.seen.push(i + ':' + text.length);
};
</script></body></html>)HTML");
}

/** The object the pages call: argument conversion, a result, and a call answered through page callbacks. */
class UBrowserModeTestBridge : public UObject
{
	DECLARE_CLASS(UBrowserModeTestBridge, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/BrowserTests"), NO_API)
public:
	UBrowserModeTestBridge() = default;

	DECLARE_FUNCTION(execDescribe)
	{
		const FString Text = CastField<FStrProperty>(Stack.Node->FindPropertyByName(TEXT("Text")))->GetPropertyValue_InContainer(Stack.Locals);
		const int32 Count = CastField<FIntProperty>(Stack.Node->FindPropertyByName(TEXT("Count")))->GetPropertyValue_InContainer(Stack.Locals);
		const bool bFlag = CastField<FBoolProperty>(Stack.Node->FindPropertyByName(TEXT("bFlag")))->GetPropertyValue_InContainer(Stack.Locals);
		const TArray<FString>& Items = *Stack.Node->FindPropertyByName(TEXT("Items"))->ContainerPtrToValuePtr<TArray<FString>>(Stack.Locals);
		*(FString*)RESULT_PARAM = FString::Printf(TEXT("%s|%d|%s|%s|%s"), *Text, Count, bFlag ? TEXT("yes") : TEXT("no"), *FString::Join(Items, TEXT(",")), IsInGameThread() ? TEXT("game thread") : TEXT("other thread"));
	}

	DECLARE_FUNCTION(execGetAvailableModels)
	{
		*(FString*)RESULT_PARAM = TEXT("[{\"alias\":\"test\",\"model_id\":\"test-model\",\"display_name\":\"Test Model\",\"context_window\":1000,\"tier\":\"t\",\"recommended_effort\":\"low\"}]");
	}

	/** Count statements of Size bytes each, sent at once, as an answer's deltas are. */
	DECLARE_FUNCTION(execFlood)
	{
		const int32 Count = CastField<FIntProperty>(Stack.Node->FindPropertyByName(TEXT("Count")))->GetPropertyValue_InContainer(Stack.Locals);
		const int32 Size = CastField<FIntProperty>(Stack.Node->FindPropertyByName(TEXT("Size")))->GetPropertyValue_InContainer(Stack.Locals);
		const FString Text = FString::ChrN(FMath::Max(Size - 40, 0), TEXT('x'));
		for (int32 Index = 0; Index < Count; ++Index) { RunInAllPages(FString::Printf(TEXT("window.onFlood && window.onFlood(%d, '%s')"), Index, *Text)); }
	}

	DECLARE_FUNCTION(execSendMessageWithRefs)
	{
		const FString Text = CastField<FStrProperty>(Stack.Node->FindPropertyByName(TEXT("Text")))->GetPropertyValue_InContainer(Stack.Locals);
		RunInAllPages(FString::Printf(TEXT("window.onUserMessageBroadcast && window.onUserMessageBroadcast(%s)"), *QuoteForScript(Text)));
		RunInAllPages(TEXT("window.onAgentStarted && window.onAgentStarted()"));
		RunInAllPages(TEXT("window.onAgentEvent && window.onAgentEvent('text_start', {\"type\":\"text_start\"})"));
		const FString Echoed = Text.Replace(TEXT("\""), TEXT("'"));
		for (const TCHAR* Piece : { TEXT("echo: "), TEXT("**"), *Echoed, TEXT("**") })
		{
			RunInAllPages(FString::Printf(TEXT("window.onAgentEvent && window.onAgentEvent('text_delta', {\"type\":\"text_delta\",\"text\":\"%s\"})"), Piece));
		}
		RunInAllPages(TEXT("window.onAgentEvent && window.onAgentEvent('text_end', {\"type\":\"text_end\"})"));
		RunInAllPages(TEXT("window.onAgentStopped && window.onAgentStopped(false)"));
	}
};

IMPLEMENT_CLASS_DESCRIBED(UBrowserModeTestBridge)
void UBrowserModeTestBridge::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	const EFunctionFlags Flags = FUNC_Public | FUNC_Native | FUNC_BlueprintCallable;
	D.DeclareFunction(TEXT("Describe"), &UBrowserModeTestBridge::execDescribe, Flags,
		{ { TEXT("Text"), TEXT("FString") }, { TEXT("Count"), TEXT("int32") }, { TEXT("bFlag"), TEXT("bool") }, { TEXT("Items"), TEXT("TArray<FString>") } }, TEXT("FString"));
	D.DeclareFunction(TEXT("GetAvailableModels"), &UBrowserModeTestBridge::execGetAvailableModels, Flags, {}, TEXT("FString"));
	D.DeclareFunction(TEXT("Flood"), &UBrowserModeTestBridge::execFlood, Flags, { { TEXT("Count"), TEXT("int32") }, { TEXT("Size"), TEXT("int32") } });
	D.DeclareFunction(TEXT("SendMessageWithRefs"), &UBrowserModeTestBridge::execSendMessageWithRefs, Flags,
		{ { TEXT("Text"), TEXT("FString") }, { TEXT("RefsJson"), TEXT("FString") }, { TEXT("ImagesJson"), TEXT("FString") } });
}

namespace
{
	/** A browser that, like the chat panel, binds its object and greets the page once the page has loaded. */
	TSharedRef<SWebBrowser> MakeBrowser(UObject* Bridge, const TCHAR* Greeting)
	{
		// The load handler reaches its own widget through a holder filled right after construction.
		const TSharedRef<TWeakPtr<SWebBrowser>> Self = MakeShared<TWeakPtr<SWebBrowser>>();
		TSharedRef<SWebBrowser> Browser = SNew(SWebBrowser)
			.OnLoadCompleted_Lambda([Self, Bridge, Greeting]()
				{
					if (TSharedPtr<SWebBrowser> Pinned = Self->Pin())
					{
						Pinned->BindUObject(TEXT("orvaneai"), Bridge, true);
						Pinned->ExecuteJavascript(Greeting);
					}
				})
			.OnConsoleMessage_Lambda([](const FString& Message, const FString&, int32, EWebBrowserConsoleLogSeverity)
				{
					std::printf("console %s\n", TCHAR_TO_UTF8(*Message));
					std::fflush(stdout);
				});
		*Self = Browser;
		return Browser;
	}
}

int main(int Argc, char** Argv)
{
	if (Argc < 2)
	{
		std::fprintf(stderr, "usage: BrowserModeHost <page file>\n");
		return 2;
	}
	UE::StandIn::SetGameThreadToCurrent();
	UE::StandIn::InitializeObjectSystem();
	UE::StandIn::InitializeSlateApplication();
	if (UE::StandIn::StartBrowserPageServer().IsEmpty()) { return 1; }

	UBrowserModeTestBridge* Bridge = NewObject<UBrowserModeTestBridge>();
	Bridge->AddToRoot();
	GBrowsers.Add(MakeBrowser(Bridge, TEXT("window.onHostReady && window.onHostReady('it\\'s ready')")));
	GBrowsers.Last()->LoadString(TestPage, TEXT("about:test"));
	GBrowsers.Add(MakeBrowser(Bridge,
		TEXT("window.onInitialState && window.onInitialState('', true, true, 'Test Model', 'adaptive', 'Adaptive', 0, 'low', true, 'dev@example.com', true, 'https://example.invalid', '1', true, true)")));
	GBrowsers.Last()->LoadURL(FString(TEXT("file://")) + UTF8_TO_TCHAR(Argv[1]));
	std::printf("URL test %s\nURL page %s\n", TCHAR_TO_UTF8(*UE::StandIn::GetBrowserPageUrl(*GBrowsers[0])), TCHAR_TO_UTF8(*UE::StandIn::GetBrowserPageUrl(*GBrowsers[1])));
	std::fflush(stdout);

	std::atomic<bool> bStop{ false };
	std::thread Input([&bStop] { std::string Line; while (std::getline(std::cin, Line)) {} bStop = true; });
	while (!bStop)
	{
		UE::StandIn::PumpGameThread(0.016f);
		UE::StandIn::WaitForGameThreadTask(0.016);
	}
	Input.join();
	UE::StandIn::StopBrowserPageServer();
	GBrowsers.Reset();
	return 0;
}
