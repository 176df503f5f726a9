// Browser: script journal, load and console events, bindings across navigations, calls from the page.
#include "UITestSupport.h"
#include "SWebBrowser.h"
#include "WebBrowserModule.h"
#include "StandIn/WebBrowserSeams.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UnrealType.h"
#include "StandIn/GameThread.h"
#include "TestSupport.h"

#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

/** A bridge-like object whose functions the page calls. */
class UBrowserTestBridge : public UObject
{
	// The class is declared by hand; its callable functions are described in StandInDescribeNative
	// below, and their names and parameters must agree with the exec functions here.
	DECLARE_CLASS(UBrowserTestBridge, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/UITests"), NO_API)
public:
	UBrowserTestBridge() = default;

	// Written by Describe and Abort but not by ListModels. A test can clear it and then tell from
	// its being empty that no call got through.
	FString LastCall;

	// Finds each argument by property name in the function's parameter block, so the names here
	// must match the ones declared for "Describe". The order of reading does not matter; the order
	// of declaration does, because the page passes arguments by position.
	DECLARE_FUNCTION(execDescribe)
	{
		const FString Text = CastField<FStrProperty>(Stack.Node->FindPropertyByName(TEXT("Text")))->GetPropertyValue_InContainer(Stack.Locals);
		const int32 Count = CastField<FIntProperty>(Stack.Node->FindPropertyByName(TEXT("Count")))->GetPropertyValue_InContainer(Stack.Locals);
		const bool bFlag = CastField<FBoolProperty>(Stack.Node->FindPropertyByName(TEXT("bFlag")))->GetPropertyValue_InContainer(Stack.Locals);
		const float Scale = CastField<FFloatProperty>(Stack.Node->FindPropertyByName(TEXT("Scale")))->GetPropertyValue_InContainer(Stack.Locals);
		const TArray<FString>& Items = *Stack.Node->FindPropertyByName(TEXT("Items"))->ContainerPtrToValuePtr<TArray<FString>>(Stack.Locals);
		// RESULT_PARAM points to the storage of the return value, so this cast must match the
		// FString return type declared below.
		FString& Result = *(FString*)RESULT_PARAM;
		// Scale is printed before Items although it is declared after it. For example "hi", 7,
		// true, ["x","y"], 1.5 gives "hi|7|yes|1.50|x,y".
		Result = FString::Printf(TEXT("%s|%d|%s|%.2f|%s"), *Text, Count, bFlag ? TEXT("yes") : TEXT("no"), Scale, *FString::Join(Items, TEXT(",")));
		static_cast<UBrowserTestBridge*>(Context)->LastCall = Result;
	}

	// The first item contains a quotation mark, so the result also shows whether strings are
	// escaped when the array becomes JSON.
	DECLARE_FUNCTION(execListModels)
	{
		*(TArray<FString>*)RESULT_PARAM = { TEXT("a\"b"), TEXT("c") };
	}

	// Has no return value, so LastCall is the one sign that it ran.
	DECLARE_FUNCTION(execAbort)
	{
		static_cast<UBrowserTestBridge*>(Context)->LastCall = TEXT("abort");
	}
};

IMPLEMENT_CLASS_DESCRIBED(UBrowserTestBridge)
void UBrowserTestBridge::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	// The parameter order here is the order of the JSON arguments: Text, Count, bFlag, Items,
	// Scale.
	D.DeclareFunction(TEXT("Describe"), &UBrowserTestBridge::execDescribe, FUNC_Public | FUNC_Native | FUNC_BlueprintCallable,
		{ { TEXT("Text"), TEXT("FString") }, { TEXT("Count"), TEXT("int32") }, { TEXT("bFlag"), TEXT("bool") }, { TEXT("Items"), TEXT("TArray<FString>") },
			{ TEXT("Scale"), TEXT("float") } },
		TEXT("FString"));
	D.DeclareFunction(TEXT("ListModels"), &UBrowserTestBridge::execListModels, FUNC_Public | FUNC_Native | FUNC_BlueprintCallable, {}, TEXT("TArray<FString>"));
	D.DeclareFunction(TEXT("Abort"), &UBrowserTestBridge::execAbort, FUNC_Public | FUNC_Native | FUNC_BlueprintCallable, {});
}

namespace
{
	class FBrowserTest : public FUITest
	{
	protected:
		// Sets no initial address, so the journal shows the widget's default one in its Construct
		// entry. The handlers capture the fixture and append to Events, so the browser must not
		// outlive it.
		TSharedRef<SWebBrowser> MakeBrowser()
		{
			return SNew(SWebBrowser)
				.ShowControls(false)
				.ShowAddressBar(false)
				.ShowErrorMessage(true)
				.SupportsTransparency(false)
				.BackgroundColor(FColor(21, 21, 21, 255))
				.BrowserFrameRate(30)
				.OnLoadCompleted_Lambda([this]() { Events.Add(TEXT("loaded")); })
				.OnConsoleMessage_Lambda([this](const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity)
					{
						// The severity is written as its number; the tests below expect 4 for
						// Warning and 5 for Error.
						Events.Add(FString::Printf(TEXT("console %s %s:%d %d"), *Message, *Source, Line, (int32)Severity));
					});
		}

		// Load and console events in the order they fired. Script calls and navigations are read
		// from the journal instead.
		TArray<FString> Events;
	};
}

TEST_F(FBrowserTest, ScriptsAreJournaledInOrderAndEventsFire)
{
	EXPECT_TRUE(IWebBrowserModule::Get().IsWebBrowserAvailable());
	// With the module reporting no browser, the widget can still be built, loaded and scripted
	// below. The fixture's TearDown sets the flag back for the next test.
	SetWebBrowserAvailable(false);
	EXPECT_FALSE(IWebBrowserModule::Get().IsWebBrowserAvailable());

	TSharedRef<SWebBrowser> Browser = MakeBrowser();
	EXPECT_EQ(Browser->GetStandInBackgroundColor(), FColor(21, 21, 21, 255));
	EXPECT_EQ(Browser->GetStandInFrameRate(), 30);
	// Loading does not finish by itself here: IsLoaded stays false until CompleteBrowserLoad,
	// which also fires the "loaded" event.
	Browser->LoadURL(TEXT("file:///tmp/ui.html"));
	EXPECT_FALSE(Browser->IsLoaded());
	CompleteBrowserLoad(*Browser);
	EXPECT_TRUE(Browser->IsLoaded());
	EXPECT_EQ(Utf8(Browser->GetUrl()), "file:///tmp/ui.html");
	Browser->ExecuteJavascript(TEXT("window.a && window.a(1)"));
	Browser->ExecuteJavascript(TEXT("window.b && window.b('x')"));
	SendBrowserConsoleMessage(*Browser, TEXT("oops"), TEXT("ui.html"), 12, EWebBrowserConsoleLogSeverity::Error);
	// This load is never completed, so Events holds "loaded" once, from the first page.
	Browser->LoadString(TEXT("<html></html>"), TEXT("about:orvaneai"));

	// The prefix keeps just the widget's own calls. LoadString is journaled with its address and
	// the length of its contents: "<html></html>" has 6 + 7 = 13 characters.
	EXPECT_EQ(JournalTexts(TEXT("SWebBrowser::")), (TArray<FString>{ TEXT("SWebBrowser::Construct(https://www.google.com)"), TEXT("SWebBrowser::LoadURL(file:///tmp/ui.html)"),
		TEXT("SWebBrowser::ExecuteJavascript(window.a && window.a(1))"), TEXT("SWebBrowser::ExecuteJavascript(window.b && window.b('x'))"),
		TEXT("SWebBrowser::LoadString(about:orvaneai, 13)") }));
	EXPECT_EQ(Events, (TArray<FString>{ TEXT("loaded"), TEXT("console oops ui.html:12 5") }));
	EXPECT_EQ(Utf8(Browser->GetStandInLoadedContents()), "<html></html>");
}

TEST_F(FBrowserTest, PermanentBindingsSurviveNavigationAndThePageCallsThemByLowerCaseName)
{
	TSharedRef<SWebBrowser> Browser = MakeBrowser();
	UBrowserTestBridge* Bridge = NewObject<UBrowserTestBridge>();
	UBrowserTestBridge* Temporary = NewObject<UBrowserTestBridge>();
	// Bound in mixed case but stored and looked up as "orvaneai". The last argument makes the
	// binding permanent; "temp" below passes false and is gone after LoadURL.
	Browser->BindUObject(TEXT("OrvaneAI"), Bridge, true);
	Browser->BindUObject(TEXT("temp"), Temporary, false);
	Browser->LoadURL(TEXT("file:///tmp/ui.html"));
	ASSERT_EQ(Browser->GetStandInBindings().Num(), 1);
	EXPECT_EQ(Utf8(Browser->GetStandInBindings()[0].Name), "orvaneai");
	EXPECT_FALSE(CallBoundFunction(*Browser, TEXT("temp"), TEXT("abort"), TEXT("[]")).bOk);

	// The function name matches without regard to case: "describe" here and "Describe" in the next
	// call reach the same function.
	FBoundCallResult Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("describe"), TEXT("[\"hi\", 7, true, [\"x\", \"y\"], 1.5]"));
	ASSERT_TRUE(Result.bOk) << Utf8(Result.Error);
	EXPECT_EQ(Utf8(Result.ResultJson), "\"hi|7|yes|1.50|x,y\"");

	// Missing arguments keep their defaults; a wrong type calls nothing.
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("Describe"), TEXT("[\"only\"]"));
	ASSERT_TRUE(Result.bOk);
	// Only Text was given, so Count is 0, bFlag false, Scale 0 and Items empty, which leaves
	// nothing after the last bar.
	EXPECT_EQ(Utf8(Result.ResultJson), "\"only|0|no|0.00|\"");
	// Cleared so that an empty LastCall after the refused call proves that Describe did not run.
	Bridge->LastCall.Reset();
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("describe"), TEXT("[\"hi\", \"seven\"]"));
	EXPECT_FALSE(Result.bOk);
	// Arguments are counted from 0 in the message, so Count, the second one, is argument 1.
	EXPECT_EQ(Utf8(Result.Error), "argument 1 (Count): expected a number");
	EXPECT_TRUE(Bridge->LastCall.IsEmpty());

	// An empty argument text is accepted for a function without parameters, as "[]" is for abort
	// below.
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("listmodels"), TEXT(""));
	ASSERT_TRUE(Result.bOk);
	EXPECT_EQ(Utf8(Result.ResultJson), "[\"a\\\"b\",\"c\"]");
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("abort"), TEXT("[]"));
	ASSERT_TRUE(Result.bOk);
	// A function without a return value succeeds with an empty result, so bOk and not the result
	// text tells success from failure.
	EXPECT_TRUE(Result.ResultJson.IsEmpty());
	EXPECT_EQ(Utf8(Bridge->LastCall), "abort");
	EXPECT_FALSE(CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("missing"), TEXT("[]")).bOk);

	Browser->UnbindUObject(TEXT("orvaneai"), Bridge);
	EXPECT_FALSE(CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("abort"), TEXT("[]")).bOk);
}

// ---------------------------------------------------------------------------------------------------------------
// The real-browser mode's page server, over loopback sockets as a browser (or a hostile client) reaches it

namespace
{
	// Adds a running page server to the browser fixture. SetUp loads a page and takes the server's
	// address apart; Request builds the HTTP text for that page, and Exchange sends it while the
	// game thread keeps working.
	class FPageServerTest : public FBrowserTest
	{
	protected:
		void SetUp() override
		{
			FBrowserTest::SetUp();
			Browser = MakeBrowser();
			Bridge = NewObject<UBrowserTestBridge>();
			Browser->BindUObject(TEXT("orvaneai"), Bridge, true);
			Browser->LoadString(TEXT("<html><head></head><body>page</body></html>"), TEXT("about:page"));
			// A fatal failure here ends SetUp, and the test framework then skips the test body but
			// still runs TearDown.
			ASSERT_FALSE(StartBrowserPageServer().IsEmpty());
			PageUrl = Utf8(GetBrowserPageUrl(*Browser)); // http://127.0.0.1:<port>/<secret>/<id>/
			const size_t PortStart = PageUrl.find(':', 5) + 1;
			const size_t PathStart = PageUrl.find('/', PortStart);
			Port = std::stoi(PageUrl.substr(PortStart, PathStart - PortStart));
			PagePath = PageUrl.substr(PathStart);
			Secret = PagePath.substr(1, PagePath.find('/', 1) - 1);
		}

		void TearDown() override
		{
			// Undoes SetUp in reverse: the server stops first, so it no longer serves the browser
			// and the bridge object when these are dropped.
			StopBrowserPageServer();
			Browser.Reset();
			FBrowserTest::TearDown();
		}

		/** A request to the page server as its own page sends it (Host and Origin of the server), plus Extra. */
		std::string Request(const std::string& Method, const std::string& What, const std::string& Extra = std::string(), const std::string& Body = std::string()) const
		{
			// Extra must consist of whole header lines, each ending in CRLF, because it is placed
			// directly before the blank line that ends the head. Content-Length is added only for
			// a non-empty Body, which lets a caller declare a length in Extra and send no body.
			const std::string Authority = "127.0.0.1:" + std::to_string(Port);
			return Method + " " + PagePath + What + " HTTP/1.1\r\nHost: " + Authority + "\r\nOrigin: http://" + Authority + "\r\n" + Extra
				+ (Body.empty() ? std::string() : "Content-Length: " + std::to_string(Body.size()) + "\r\n") + "\r\n" + Body;
		}

		/** Sends Bytes on a new connection and reads until the server closes it, while this (game) thread pumps. */
		std::string Exchange(const std::string& Bytes)
		{
			// The socket work runs on another thread because bridge calls need this thread to
			// pump; blocking here would leave such a request unanswered. As the read lasts until
			// the server closes, requests that are served normally ask for "Connection: close".
			auto Answer = std::async(std::launch::async, [this, Bytes] { FRawConnection Connection(Port); Connection.Send(Bytes); return Connection.ReadUntilClosed(); });
			EXPECT_TRUE(PumpUntil([&] { return Answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0));
			return Answer.get();
		}

		TSharedPtr<SWebBrowser> Browser;
		// Bound permanently in SetUp, so calls that name "orvaneai" over HTTP end in this object.
		UBrowserTestBridge* Bridge = nullptr;
		std::string PageUrl;
		std::string PagePath;
		// The first segment of PagePath, kept apart so that tests can replace it in a request or
		// search for it in what the editor receives.
		std::string Secret;
		int Port = 0;
	};
}

TEST_F(FPageServerTest, RequestsAreRefusedOnTheirHeadersBeforeAnyBodyIsRead)
{
	// Under the body cap, so that only the secret, origin or host checks can refuse these before the body.
	const std::string Large = "Content-Type: application/json\r\nContent-Length: 30000000\r\n";
	// Declares more than the body cap, so this request passes the secret, host and origin checks
	// and is refused for its size, with 413.
	const std::string Huge = "Content-Type: application/json\r\nContent-Length: 200000000\r\n";
	// Replaces the secret by as many zeros and keeps the rest of the path: "/abc/1/" becomes
	// "/000/1/". The length and shape stay the same, so it is the value that is refused.
	const std::string WrongSecret = "POST /" + std::string(Secret.size(), '0') + PagePath.substr(Secret.size() + 1) + "call HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n" + Large + "\r\n";
	struct FCase { const char* Name; std::string Head; const char* StatusLine; };
	// The cases for another origin and another host are written by hand because Request puts in
	// the server's own Host and Origin. The cross-site case uses Request, so Sec-Fetch-Site is
	// what sets it apart.
	const FCase Cases[] = {
		{ "30 MB without the secret", WrongSecret, "HTTP/1.1 404 Not Found" },
		{ "30 MB from another origin", "POST " + PagePath + "call HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\nOrigin: http://evil.example\r\n" + Large + "\r\n", "HTTP/1.1 403 Forbidden" },
		{ "30 MB from another site", Request("POST", "call", Large + "Sec-Fetch-Site: cross-site\r\n"), "HTTP/1.1 403 Forbidden" },
		{ "30 MB for another host", "POST " + PagePath + "call HTTP/1.1\r\nHost: evil.example\r\n" + Large + "\r\n", "HTTP/1.1 403 Forbidden" },
		{ "200 MB with the secret, over the body cap", Request("POST", "call", Huge), "HTTP/1.1 413 Payload Too Large" },
		{ "an unknown address under the secret", Request("GET", "secrets.txt"), "HTTP/1.1 404 Not Found" },
	};
	for (const FCase& Case : Cases)
	{
		// Only the head is sent: an answer proves that the server decided without waiting for the body.
		EXPECT_EQ(StatusLineOf(Exchange(Case.Head)), Case.StatusLine) << Case.Name;
	}
	// After the refusals a proper call must still work. The arguments give "x|1|no|2.00|", ending
	// in a bar because the list is empty, and the text arrives without JSON quotes.
	const std::string Call = R"({"object":"orvaneai","function":"describe","args":["x",1,false,[],2]})";
	const std::string Answer = Exchange(Request("POST", "call", "Connection: close\r\n", Call));
	EXPECT_EQ(StatusLineOf(Answer), "HTTP/1.1 200 OK");
	// A text return value is the answer itself, marked so; a failure is JSON.
	EXPECT_NE(Answer.find("\r\nX-Bridge-Result: text\r\n"), std::string::npos) << Answer;
	EXPECT_TRUE(Answer.ends_with("\r\n\r\nx|1|no|2.00|")) << Answer;
	// The error names both the object and the function that was not found.
	const std::string Unknown = Exchange(Request("POST", "call", "Connection: close\r\n", R"({"object":"orvaneai","function":"nothere","args":[]})"));
	EXPECT_NE(Unknown.find("orvaneai has no function nothere"), std::string::npos) << Unknown;
}

TEST_F(FPageServerTest, ConsoleMessagesReachTheEditorWithoutTheLaunchSecret)
{
	const std::string Bridge = Exchange(Request("GET", "bridge.js", "Connection: close\r\n"));
	// The page's address contains the secret, so a script that sent location.href along would send
	// the secret too.
	EXPECT_EQ(Bridge.find("location.href"), std::string::npos) << "the bridge script sends the page's address";

	struct FCase { const char* Name; std::string Message; std::string Source; const char* Expected; };
	// An empty source and the page's own address, with or without a query, are both reported as
	// "about:page", the address given to LoadString. Addresses below the page lose their prefix
	// and keep the rest. A secret standing alone becomes "[secret]", and the localhost form of the
	// address is recognised as well.
	const FCase Cases[] = {
		{ "console.warn as the page reports it", "careful", "", "console careful about:page:0 4" },
		{ "the page's address as source", "careful", PageUrl, "console careful about:page:0 4" },
		{ "the page's address with a query", "careful", PageUrl + "?x=1#top", "console careful about:page:0 4" },
		{ "a stack trace through the statement script", "TypeError at " + PageUrl + "scripts.js?after=2:3:9", PageUrl + "scripts.js?after=2",
			"console TypeError at scripts.js?after=2:3:9 scripts.js?after=2:0 4" },
		{ "the secret on its own", "token " + Secret + " leaked", "http://localhost:" + std::to_string(Port) + PagePath, "console token [secret] leaked about:page:0 4" },
	};
	for (const FCase& Case : Cases)
	{
		// Emptied per case, so that the wait for one event below counts this case's message and
		// not an earlier one.
		Events.Reset();
		// The texts are joined into the JSON without escaping, so Message and Source in the cases
		// must not contain quotation marks or backslashes.
		const std::string Body = R"({"message":")" + Case.Message + R"(","source":")" + Case.Source + R"(","line":0,"severity":"Warning"})";
		ASSERT_EQ(StatusLineOf(Exchange(Request("POST", "console", "Connection: close\r\n", Body))), "HTTP/1.1 204 No Content") << Case.Name;
		// The 204 answer does not prove that the message has reached the handler, so this thread
		// pumps until the event arrives.
		ASSERT_TRUE(PumpUntil([&] { return Events.Num() == 1; }, 30.0)) << Case.Name;
		EXPECT_EQ(Utf8(Events[0]), Case.Expected) << Case.Name;
		// Checks for the secret separately, so a mistake in an expected text cannot hide it.
		EXPECT_EQ(Utf8(Events[0]).find(Secret), std::string::npos) << Case.Name;
	}
}

TEST_F(FPageServerTest, SlowSocketsOpenStreamsAndManyViewsDoNotStarveBridgeCalls)
{
	// Six loads of the page (tabs), then eight event streams of the newest view.
	for (int View = 1; View <= 6; ++View) { ASSERT_EQ(StatusLineOf(Exchange(Request("GET", "", "Connection: close\r\n"))), "HTTP/1.1 200 OK"); }
	// After six loads the newest view is 6. A stream for view 1 is answered with 204 and closed,
	// which is why Exchange can read it to the end.
	EXPECT_EQ(StatusLineOf(Exchange(Request("GET", "events?view=1", "Connection: close\r\n"))), "HTTP/1.1 204 No Content") << "an earlier view's stream";
	// Holds the connections open across the bridge call below; destroying them earlier would
	// remove the load that the test is about.
	std::vector<std::unique_ptr<FRawConnection>> Streams;
	for (int Index = 0; Index < 8; ++Index)
	{
		Streams.push_back(std::make_unique<FRawConnection>(Port));
		ASSERT_TRUE(Streams.back()->Send(Request("GET", "events?view=6")));
	}
	// Sixteen sockets without the secret that trickle a header line every second.
	std::atomic<bool> bStop{ false };
	// The threads use bStop by reference and must be joined before this function returns. From
	// their start to the join the test uses EXPECT and not ASSERT, since an early return would
	// destroy running threads and end the program.
	std::vector<std::thread> Slow;
	for (int Index = 0; Index < 16; ++Index)
	{
		Slow.emplace_back([this, &bStop]
		{
			FRawConnection Connection(Port);
			Connection.Send("GET /not-the-secret/1/ HTTP/1.1\r\n");
			// The blank line that ends a request head is never sent, so the server never has a
			// whole request. The loop ends when bStop is set or when sending fails.
			for (int Line = 0; !bStop && Connection.Send("X-Slow-" + std::to_string(Line) + ": 1\r\n"); ++Line)
			{
				// Waits one second in ten short steps, so a thread notices bStop after about 100
				// ms and the join at the end stays quick.
				for (int Tick = 0; Tick < 10 && !bStop; ++Tick) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
			}
		});
	}
	// Gives the slow threads time to connect and send their first lines before the bridge call is
	// made.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));

	const std::string Call = R"({"object":"orvaneai","function":"describe","args":["still served",2,true,["a"],0]})";
	const std::string Answer = Exchange(Request("POST", "call", "Connection: close\r\n", Call));
	EXPECT_TRUE(Answer.ends_with("still served|2|yes|0.00|a")) << Answer;

	// The one statement run in this test, which the open streams are expected to announce as
	// "data: 1".
	Browser->ExecuteJavascript(TEXT("window.x = 1"));
	for (const std::unique_ptr<FRawConnection>& Stream : Streams)
	{
		// The get() below blocks this thread without pumping, so the announcement has to reach the
		// streams without the game thread's help.
		auto Received = std::async(std::launch::async, [&Stream] { return Stream->ReadUntil("data: 1"); });
		EXPECT_NE(Received.get().find("data: 1"), std::string::npos) << "each stream hears of the statement";
	}
	bStop = true;
	for (std::thread& Thread : Slow) { Thread.join(); }
}
