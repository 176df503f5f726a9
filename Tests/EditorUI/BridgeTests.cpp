// The chat panel with its page and bridge: the page copy and its placeholders, the page-loaded sequence, the bridge
// bound to the local page only, and every family of bridge functions called the way the page calls them (JSON
// arguments in, the return value or the page callback out) against the real services, a fake model API and a
// fake backend.
#include "EditorUITestSupport.h"

#include "Editor.h"
#include "Widgets/Docking/SDockTab.h"
#include "Editor/EditorEngine.h"
#include "Features/IModularFeatures.h"
#include "HAL/PlatformApplicationMisc.h"
#include "ISourceCodeAccessModule.h"
#include "ISourceCodeAccessor.h"
#include "EditorUI/OrvaneAIBridge.h"
#include "Agent/OrvaneAIEmbeddedConfig.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "StandIn/HttpFakeTransport.h"
#include "StandIn/LaunchRecorder.h"
#include "StandIn/LogCapture.h"
#include "Account/OrvaneAITelemetry.h"
#include "Account/OrvaneAIUpdater.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "EditorUI/SOrvaneAIBugReportDialog.h"
#include "Framework/Application/SlateApplication.h"
#include "StandIn/PluginManagerSeams.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

using namespace EditorUITest;
using AgentTest::Sse;
using AgentTest::TextAnswer;

namespace
{
	// The version placeholder stands here once and the backend address twice, in double and in
	// single quotes, so a test can tell a full replacement from one that stops at the first match.
	// The lower-case placeholder has to survive the filling.
	const char* TestPage = "<html><script>var v='{{ORVANEAI_VERSION}}'; var u=\"{{ORVANEAI_BACKEND_URL}}\"; var w='{{ORVANEAI_BACKEND_URL}}'; "
						   "var keep='{{orvaneai_version}}';</script></html>";

	/** An editor application that opens files when it is able to and says whether it did. */
	class FFakeSourceCodeAccessor : public ISourceCodeAccessor
	{
	public:
		// The availability given here is what CanAccessSourceCode answers. An accessor built with
		// false stays registered but must be missing from the list the page gets and must not be
		// asked to open a plan.
		FFakeSourceCodeAccessor(const TCHAR* InName, bool bInAvailable) : Name(InName), bAvailable(bInAvailable) {}
		bool CanAccessSourceCode() const override { return bAvailable; }
		FName GetFName() const override { return Name; }
		FText GetNameText() const override { return FText::FromString(Name.ToString() + TEXT(" Editor")); }
		FText GetDescriptionText() const override { return FText::GetEmpty(); }
		bool OpenSolution() override { return false; }
		bool OpenSolutionAtPath(const FString&) override { return false; }
		bool DoesSolutionExist() const override { return false; }
		bool OpenFileAtLine(const FString&, int32, int32) override { return false; }
		// The paths are recorded even when bOpens makes the call fail. A test can thus tell an
		// editor that was asked and refused from one that was not asked at all.
		bool OpenSourceFiles(const TArray<FString>& Paths) override { Opened.Append(Paths); return bOpens; }
		bool AddSourceFiles(const TArray<FString>&, const TArray<FString>&) override { return false; }
		bool SaveAllOpenDocuments() const override { return false; }
		void Tick(const float) override {}

		FName Name;
		bool bAvailable = true;
		bool bOpens = true;
		TArray<FString> Opened;
	};

	/** A JSON value text (a bridge call's result) as the page receives it. */
	FString JsonString(const FString& ResultJson)
	{
		// The result may be a bare value such as "abc", so it is wrapped into a one-element array,
		// ["abc"], before parsing, and the single element is read back. An empty result becomes
		// [], which holds no element, and gives an empty string, as does text that does not parse.
		TArray<TSharedPtr<FJsonValue>> Values;
		FString Text;
		if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[") + ResultJson + TEXT("]")), Values) && Values.Num() == 1) { Values[0]->TryGetString(Text); }
		return Text;
	}

	class FBridgeTest : public FPanelRunTest
	{
	protected:
		void SetUp() override
		{
			// The panel reads the test's own page from the plugin folder, not the shipped page built into the module.
			OrvaneAIEmbeddedConfigInternal::SetEmbeddedCopiesIgnoredForTest(true);
			// The flag above is set before the base set-up runs, so whatever page the base already
			// loads comes from the plugin folder as well.
			FPanelRunTest::SetUp();
			// Many tests compare the number of recorded launches with an exact figure, so the
			// record has to start empty after the set-up has done its work.
			UE::StandIn::ClearRecordedLaunches();
		}

		void TearDown() override
		{
			// The base tears down while the embedded copies are still ignored; the flag goes back
			// to false after that. The logout at the end drops a session that a test saved, so the
			// next test does not start signed in.
			FPanelRunTest::TearDown();
			OrvaneAIEmbeddedConfigInternal::SetEmbeddedCopiesIgnoredForTest(false);
			OrvaneAIAuth::Logout();
		}

		void SetUpPluginFiles() override { GivePluginATestPage(); }

		/** The project's copy of the plugin, with a small chat page of its own beside the shipped configuration. */
		void GivePluginATestPage()
		{
			namespace fs = std::filesystem;
			// The plugin folder in the project has to be a symbolic link at this point, because
			// read_symlink throws for a real folder. The target must be read before the link is
			// removed, since the links below are built from it.
			const fs::path Plugin = Utf8(FPaths::Combine(ProjectDir, TEXT("Plugins"), TEXT("OrvaneAI")));
			const fs::path Staged = fs::read_symlink(Plugin);
			// Removing a symbolic link deletes the link and leaves its target alone, so the staged
			// plugin stays as it is. A real folder with the same name then takes its place.
			fs::remove(Plugin);
			fs::create_directories(Plugin / "Config");
			for (const char* Entry : { "Binaries", "OrvaneAI.uplugin", "Resources", "Source" })
			{
				// An entry the staged plugin does not have is passed over, as create_symlink would
				// otherwise leave a link that leads nowhere.
				if (fs::exists(Staged / Entry)) { fs::create_symlink(Staged / Entry, Plugin / Entry); }
			}
			// The files of Config are linked one by one instead of linking the folder. With a
			// linked folder or a linked ui.html, writing the test page below would go through the
			// link and overwrite the staged plugin's own page.
			for (const fs::directory_entry& File : fs::directory_iterator(Staged / "Config"))
			{
				if (File.path().filename() != "ui.html") { fs::create_symlink(File.path(), Plugin / "Config" / File.path().filename()); }
			}
			UE::StandIn::Test::WriteFileBytes(Plugin / "Config" / "ui.html", TestPage);
		}

		FString CallString(const FRecordingPanel& Panel, const FString& Function, const FString& Arguments = TEXT("[]")) const
		{
			// This suits bridge functions that answer with text. For those that answer with a
			// boolean or a number the tests compare the raw result of Panel.Call, such as true or
			// 10000.
			return JsonString(Panel.Call(Function, Arguments));
		}

		static TSharedPtr<FJsonObject> ParseObjectText(const FString& Text) { return AgentTest::ParseObject(Text); }
	};
}

// ---------------------------------------------------------------------------------------------------------------
// Panel and page loading

TEST_F(FBridgeTest, PanelLoadsTheFilledPageCopyFromSavedAndBindsTheBridgeToIt)
{
	FRecordingPanel& Panel = OpenPanel();
	const TSharedPtr<SWebBrowser> Browser = Panel.Panel->GetBrowser();
	ASSERT_TRUE(Browser.IsValid());
	EXPECT_EQ(Browser->GetStandInFrameRate(), 30);
	EXPECT_EQ(Browser->GetStandInBackgroundColor(), FColor(21, 21, 21, 255));
	EXPECT_FALSE(Browser->GetStandInShowControls());
	EXPECT_FALSE(Browser->GetStandInSupportsTransparency());

	const FString CopyPath = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("ui.html"));
	// The copy's path is made absolute first; on a system where such a path begins with a slash,
	// the address therefore starts with file and three slashes.
	EXPECT_EQ(Browser->GetUrl(), TEXT("file://") + FPaths::ConvertRelativePathToFull(CopyPath));
	FString Copy;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Copy, *CopyPath));
	const FString Url = Backend.BaseUrl();
	EXPECT_TRUE(Copy.Contains(TEXT("var u=\"") + Url + TEXT("\""))) << Utf8(Copy);
	EXPECT_TRUE(Copy.Contains(TEXT("var w='") + Url + TEXT("'"))) << "every occurrence is filled";
	EXPECT_TRUE(Copy.Contains(TEXT("{{orvaneai_version}}"), ESearchCase::CaseSensitive)) << "placeholders are case-sensitive";
	// FString::Contains ignores case unless told otherwise. Without the explicit flag the
	// lower-case placeholder, which is meant to remain in the copy, would match this search and
	// fail the test.
	EXPECT_FALSE(Copy.Contains(TEXT("{{ORVANEAI_VERSION}}"), ESearchCase::CaseSensitive));

	// There must be exactly one binding, and it must not be permanent: a permanent one would
	// outlive a change of page and reach whatever address is loaded next.
	ASSERT_EQ(Browser->GetStandInBindings().Num(), 1);
	EXPECT_EQ(Browser->GetStandInBindings()[0].Name, TEXT("orvaneai"));
	EXPECT_FALSE(Browser->GetStandInBindings()[0].bPermanent) << "bound for the local page only";
	EXPECT_EQ(Panel.CallsOf(TEXT("onInitialState")).Num(), 2) << "the initial state, then again when the validation finds no session";
}

TEST_F(FBridgeTest, BackendAddressOfAnotherSchemeAndQuotesNeverReachThePageRaw)
{
	// The first address fails by its scheme. The second is an http address, so looking at the
	// scheme is not enough: it holds both kinds of quote and a closing script tag, which would end
	// the string literals and the script of the test page.
	for (const TCHAR* Address : { TEXT("javascript:alert(1)"), TEXT("http://127.0.0.1:1/x';alert(1);//\"</script>") })
	{
		// The variable has to be set before the panel opens, because the address is written into
		// the page copy while the panel is being built. Each pass writes the same copy file again.
		Environment.Set(TEXT("ORVANE_BACKEND_URL"), Address);
		FRecordingPanel& Panel = OpenPanel();
		FString Copy;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Copy, *FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("ui.html"))));
		EXPECT_FALSE(Copy.Contains(TEXT("javascript:"))) << Utf8(Copy);
		EXPECT_FALSE(Copy.Contains(TEXT("';alert"))) << Utf8(Copy);
		// Put raw between the double quotes of the test page, the second address would leave its
		// closing script tag directly before the page's own quote. The page's real closing tag is
		// followed by the html one, so it cannot match here by accident.
		EXPECT_FALSE(Copy.Contains(TEXT("</script>\"")));
		EXPECT_TRUE(Panel.Panel->IsPageLoaded());
	}
}

TEST_F(FBridgeTest, StatementsSentBeforeTheLoadRunInOrderBeforeTheInitialState)
{
	// The panel is created directly and not with OpenPanel, because this test needs the time
	// before the page has loaded and completes the load itself further down.
	const TSharedRef<SOrvaneAIPanel> Panel = SNew(SOrvaneAIPanel);
	Panel->ExecuteJavascriptSafe(TEXT("one()"));
	Panel->ExecuteJavascriptSafe(TEXT("two()"));
	// Two notices are given before the page can hear either. The later one replaces the earlier,
	// so what finally arrives is a single call with false.
	Panel->NotifyAgentStopped(true);
	Panel->NotifyAgentStopped(false);
	Panel->Tick(FGeometry(), 0.0, 0.01f); // the page has not loaded: the notice waits
	Panel->ExecuteJavascriptSafe(TEXT("three()"));
	const TSharedPtr<SWebBrowser> Browser = Panel->GetBrowser();
	// Nothing may have run so far: the three statements and the notice are held by the panel until
	// the load completes.
	EXPECT_TRUE(Browser->GetStandInExecutedScripts().IsEmpty());

	UE::StandIn::CompleteBrowserLoad(*Browser);
	UE::StandIn::PumpGameThreadUntilIdle();
	const TArray<FString>& Scripts = Browser->GetStandInExecutedScripts();
	// The check asks for at least four scripts, not exactly four, since more may follow the
	// initial state. The order of the first four is what counts: the held statements as they were
	// sent, then the initial state.
	ASSERT_GE(Scripts.Num(), 4);
	EXPECT_EQ(Scripts[0], TEXT("one()"));
	EXPECT_EQ(Scripts[1], TEXT("two()"));
	EXPECT_EQ(Scripts[2], TEXT("three()"));
	EXPECT_TRUE(Scripts[3].StartsWith(TEXT("window.onInitialState && window.onInitialState(")));

	// The first tick after the load delivers the waiting notice. The second tick shows that it is
	// not sent again, which is why the count below must be one.
	Panel->Tick(FGeometry(), 0.0, 0.01f);
	Panel->Tick(FGeometry(), 0.0, 0.01f);
	int32 Notices = 0;
	for (const FString& Script : Browser->GetStandInExecutedScripts())
	{
		if (Script.StartsWith(TEXT("window.onAgentStopped"))) { ++Notices; EXPECT_EQ(Script, TEXT("window.onAgentStopped && window.onAgentStopped(false)")); }
	}
	EXPECT_EQ(Notices, 1);
	// No pumping of the game thread comes between this call and the check, so the statement has to
	// run within the call itself.
	Panel->ExecuteJavascriptSafe(TEXT("four()"));
	EXPECT_EQ(Browser->GetStandInExecutedScripts().Last(), TEXT("four()")) << "after the load a statement runs at once";
}

TEST_F(FBridgeTest, AnotherAddressInThePanelOpensOutsideAndNeverSeesTheBridge)
{
	FRecordingPanel& Panel = OpenPanel();
	const TSharedPtr<SWebBrowser> Browser = Panel.Panel->GetBrowser();
	const FString LocalPage = Browser->GetUrl();
	// The bindings are looked at before the load completes as well as after it. The bridge must
	// already be gone when navigation begins, or a script of the new page could call it early.
	Browser->LoadURL(TEXT("https://elsewhere.example/page"));
	EXPECT_TRUE(Browser->GetStandInBindings().IsEmpty());
	UE::StandIn::CompleteBrowserLoad(*Browser);
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_TRUE(Browser->GetStandInBindings().IsEmpty()) << "the foreign page got no bridge";
	// Checking the list of bindings is not the whole proof, so a function is also called by name,
	// and that call has to fail.
	EXPECT_FALSE(UE::StandIn::CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("getmodel"), TEXT("[]")).bOk);
	const TArray<UE::StandIn::FRecordedLaunch> Launches = UE::StandIn::GetRecordedLaunches();
	ASSERT_EQ(Launches.Num(), 1);
	EXPECT_EQ(Launches[0].Target, TEXT("https://elsewhere.example/page"));
	EXPECT_EQ(Browser->GetUrl(), LocalPage) << "the panel goes back to its page";

	// Going back to the local page is a load like any other. The bridge returns once this second
	// load has completed and the game thread has run its tasks.
	UE::StandIn::CompleteBrowserLoad(*Browser);
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_EQ(Browser->GetStandInBindings().Num(), 1);

	// A local file other than the panel's page is refused in both directions: it gets no bridge,
	// and it is not handed to the system either. The launch record is not cleared, so the count
	// staying at one means that no second launch took place.
	Browser->LoadURL(TEXT("file:///etc/passwd"));
	UE::StandIn::CompleteBrowserLoad(*Browser);
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_TRUE(Browser->GetStandInBindings().IsEmpty());
	EXPECT_EQ(UE::StandIn::GetRecordedLaunches().Num(), 1) << "only web addresses open outside";
	EXPECT_EQ(Browser->GetUrl(), LocalPage);
}

TEST_F(FBridgeTest, InitialStateCarriesTheAccountAndKeyValuesAsScriptStrings)
{
	ASSERT_TRUE(OrvaneAIEula::Accept());
	FOrvaneAIAuthSession Session;
	Session.Token = TEXT("tok");
	// The address holds a single quote, a double quote and a closing script tag, the characters
	// that could end a string or the script it stands in.
	Session.Email = TEXT("o'neil\"</script>@example.com");
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(Session));
	// A server error says nothing about whether the session is still good, so it counts as
	// transient: the session is kept and the page hears no second state.
	Backend.Reply("/auth/plugin/me", 500);
	FRecordingPanel& Panel = OpenPanel();
	UE::StandIn::PumpUntil([&] { return !Backend.ReceivedOn("/auth/plugin/me").empty(); }, 60.0);
	// The wait above ends when the request has arrived at the backend. The reply still has to be
	// handled on the game thread, and only after that does counting the states mean something.
	UE::StandIn::PumpGameThreadUntilIdle();
	const TArray<FString> States = Panel.CallsOf(TEXT("onInitialState"));
	ASSERT_EQ(States.Num(), 1) << "a transient validation failure sends nothing more";
	const FString& State = States[0];
	EXPECT_TRUE(State.Contains(TEXT(", true, \"o\\u0027neil\\\"\\u003c/script\\u003e@example.com\", true, "))) << Utf8(State);
	EXPECT_TRUE(State.StartsWith(TEXT("window.onInitialState && window.onInitialState(\"\", ")));
	EXPECT_TRUE(State.Contains(TEXT(", true, \""))) << "server running flag, then the key flag";
}

// ---------------------------------------------------------------------------------------------------------------
// Send gate, queue and steering; a send through the bridge streams the model's answer back

TEST_F(FBridgeTest, SendGateRefusesWithoutAgreementOrSessionAndLetsAnUnreachableBackendThrough)
{
	FRecordingPanel& Panel = OpenPanel();
	// Opening the panel has already pushed initial states, so later checks compare with this count
	// and not with a fixed number.
	const int32 StatesBefore = Panel.CallsOf(TEXT("onInitialState")).Num();
	// Without the agreement the send is dropped and the page gets its initial state once more,
	// which lets it show the gate again. This happens within the call, so nothing is pumped before
	// the checks.
	Panel.Call(TEXT("SendMessageWithRefs"), TEXT("[\"hello\", \"[]\", \"\"]"));
	EXPECT_FALSE(Module->IsAgentRunning());
	EXPECT_EQ(Panel.CallsOf(TEXT("onInitialState")).Num(), StatesBefore + 1) << "agreement not accepted";

	SignIn(); // a freshly saved session counts as validated: an unfinished check makes the gate ask again
	Backend.Reply("/auth/plugin/me", 503);
	// The check is answered with 503, so it ends without a verdict on the session. The wait for
	// the callback also keeps the captured local variable alive until it has been written.
	bool bChecked = false;
	OrvaneAIAuth::ValidateSession([&bChecked](OrvaneAIAuth::EValidateResult, const FOrvaneAIAuthSession&) { bChecked = true; });
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return bChecked; }, 60.0));
	Backend.Reply("/auth/plugin/me", 401);
	Panel.Call(TEXT("SendMessage"), TEXT("[\"hello\", false]"));
	// The result of this wait is not tested here. On a timeout the assertion that follows fails
	// instead, and its message shows how many validation requests arrived.
	UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onInitialState")).Num() == StatesBefore + 2; }, 60.0);
	ASSERT_EQ(Panel.CallsOf(TEXT("onInitialState")).Num(), StatesBefore + 2) << Backend.ReceivedOn("/auth/plugin/me").size();
	EXPECT_FALSE(Module->IsAgentRunning());
	EXPECT_FALSE(OrvaneAIAuth::HasSession()) << "the rejected session is cleared";
	// The refused sends must stop before the model: its fake server has not received a single
	// request up to here.
	EXPECT_TRUE(Server.Requests().empty());

	SignIn();
	Backend.Reply("/auth/plugin/me", 503);
	// The model's answer is queued before the message is sent, because the run may ask for it as
	// soon as it starts.
	Server.Push(Sse(TextAnswer("Streamed hello")));
	Panel.Call(TEXT("SendMessageWithRefs"), TEXT("[\"hello\", \"[]\", \"\"]"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Server.Requests().size() == 1; }, 60.0));
	WaitForIdle();
	// The text may arrive in any of the agent events, so the events are searched for it and no
	// position is assumed.
	bool bSawText = false;
	for (const FString& Event : Panel.CallsOf(TEXT("onAgentEvent"))) { bSawText |= Event.Contains(TEXT("Streamed hello")); }
	EXPECT_TRUE(bSawText) << "the answer reaches the page through its callbacks";
	EXPECT_EQ(Panel.CallsOf(TEXT("onAgentStarted")).Num(), 1);
	EXPECT_EQ(Panel.CallsOf(TEXT("onSessionIdAssigned")).Num(), 1);
}

TEST_F(FBridgeTest, QueueFunctionsAnswerAndIgnoreUnknownIds)
{
	FRecordingPanel& Panel = OpenPanel();
	EXPECT_EQ(CallString(Panel, TEXT("GetQueueJson")), TEXT("[]"));
	// The count is taken after the first query, and the calls below must leave it as it is: an
	// unknown id, an answer to a question nobody asked and an abort with nothing running are no
	// reason to report a new queue state.
	const int32 QueueStates = Panel.CallsOf(TEXT("onQueueState")).Num();
	Panel.Call(TEXT("MoveQueued"), TEXT("[\"missing\", 0]"));
	Panel.Call(TEXT("RemoveQueued"), TEXT("[\"missing\"]"));
	Panel.Call(TEXT("EditQueued"), TEXT("[\"missing\", \"x\"]"));
	Panel.Call(TEXT("AnswerQuestion"), TEXT("[\"q1\", \"{}\"]"));
	Panel.Call(TEXT("Abort"));
	EXPECT_EQ(Panel.CallsOf(TEXT("onQueueState")).Num(), QueueStates);

	// The answer and the sign-in have to be in place first. With no run active the queued message
	// is not stored for later but starts a run inside the call, as the check right after it shows.
	Server.Push(Sse(TextAnswer("queued run")));
	SignIn();
	Panel.Call(TEXT("EnqueueMessage"), TEXT("[\"while idle\", \"[]\", \"\"]"));
	EXPECT_TRUE(Module->IsAgentRunning()) << "idle: the message starts at once";
	// The test waits for the run to end, so it does not carry on into the tear-down.
	WaitForIdle();
}

// ---------------------------------------------------------------------------------------------------------------
// Sessions, tab state, plans and project context

TEST_F(FBridgeTest, SessionAndTabStateFunctions)
{
	FRecordingPanel& Panel = OpenPanel();
	EXPECT_EQ(CallString(Panel, TEXT("ListSessions")), TEXT("[]"));
	EXPECT_EQ(CallString(Panel, TEXT("LoadTabState")), FString());
	// The tab state is text to the bridge, so it travels as a JSON string that itself contains
	// JSON, hence the two levels of escaping. It comes back exactly as it was saved.
	Panel.Call(TEXT("SaveTabState"), TEXT("[\"{\\\"tabs\\\":[1,2]}\"]"));
	EXPECT_EQ(CallString(Panel, TEXT("LoadTabState")), TEXT("{\"tabs\":[1,2]}"));
	// Loading an id without a stored file gives an empty list and is no failure, yet the id still
	// becomes the current session. Deleting that same id answers false, because nothing was there
	// to delete.
	EXPECT_EQ(CallString(Panel, TEXT("LoadSession"), TEXT("[\"unknown-session\"]")), TEXT("[]"));
	EXPECT_EQ(Module->GetCurrentSessionId(), TEXT("unknown-session"));
	EXPECT_EQ(Panel.Call(TEXT("DeleteSession"), TEXT("[\"unknown-session\"]")), TEXT("false"));
	Panel.Call(TEXT("NewSession"));
	EXPECT_TRUE(Module->GetCurrentSessionId().IsEmpty());
	// A tab may take on an id before anything has been stored under it; the id is accepted without
	// a session file.
	Panel.Call(TEXT("SetSessionId"), TEXT("[\"tab-2\"]"));
	EXPECT_EQ(Module->GetCurrentSessionId(), TEXT("tab-2"));

	const FString Id = FOrvaneAISessionStorage::CreateSessionId();
	const TSharedRef<FJsonObject> Meta = MakeShared<FJsonObject>();
	Meta->SetStringField(TEXT("type"), TEXT("user"));
	// Quotes and a line break in the message test the escaping of the list: if they went into the
	// row raw, the list would no longer parse.
	Meta->SetStringField(TEXT("content"), TEXT("say \"hi\"\nplease"));
	ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(Id, Meta));
	const FString Listed = CallString(Panel, TEXT("ListSessions"));
	TArray<TSharedPtr<FJsonValue>> Rows;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Listed), Rows)) << Utf8(Listed);
	ASSERT_EQ(Rows.Num(), 1);
	EXPECT_EQ(Rows[0]->AsObject()->GetStringField(TEXT("id")), Id);
	// The stored entry has no cost of its own, but the row still carries the field, so the page
	// can read it from a session that has none.
	EXPECT_TRUE(Rows[0]->AsObject()->HasField(TEXT("cost_usd")));
	EXPECT_EQ(Panel.Call(TEXT("DeleteSession"), FString::Printf(TEXT("[\"%s\"]"), *Id)), TEXT("true"));

	// The stored entries as the page reads them: in order, a line that is cut or no object left out.
	const FString Stored = FOrvaneAISessionStorage::CreateSessionId();
	// The four lines are a valid entry ending in a carriage return and a line feed, an entry cut
	// off in the middle, an array instead of an object, and a valid entry with spaces around its
	// colons. Two are expected back, the first and the fourth.
	UE::StandIn::Test::WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(Stored)),
		"{\"type\":\"user_message\",\"content\":\"</script><b>'hi'</b> & \u2028\"}\r\n{\"type\":\"user_mess\n[1,2]\n{ \"type\" : \"assistant_message\", \"content\" : [] }\n");
	const FString Loaded = CallString(Panel, TEXT("LoadSession"), FString::Printf(TEXT("[\"%s\"]"), *Stored));
	TArray<TSharedPtr<FJsonValue>> Entries;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Loaded), Entries)) << Utf8(Loaded);
	ASSERT_EQ(Entries.Num(), 2) << Utf8(Loaded);
	EXPECT_EQ(Entries[0]->AsObject()->GetStringField(TEXT("content")), TEXT("</script><b>'hi'</b> & \u2028"));
	EXPECT_EQ(Entries[1]->AsObject()->GetStringField(TEXT("type")), TEXT("assistant_message"));
	EXPECT_EQ(Module->GetCurrentSessionId(), Stored);

	// The same entries a slice at a time from the end, each slice saying where the one before it ends; the current
	// session stays what it was.
	Panel.Call(TEXT("NewSession"));
	// A failed parse is reported as a test failure, but the helper still returns an empty object
	// instead of null, so the field reads that follow do not crash the test run.
	const auto Slice = [&](const FString& ArgumentsJson)
	{
		const FString Text = CallString(Panel, TEXT("LoadSessionSlice"), ArgumentsJson);
		TSharedPtr<FJsonObject> Object;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) && Object) << Utf8(Text);
		return Object ? Object : MakeShared<FJsonObject>();
	};
	// An end position of -1 stands for the end of the file, and the limit is one entry. The slice
	// therefore holds the last of the four stored lines, and its start lies somewhere after the
	// beginning.
	const TSharedPtr<FJsonObject> Last = Slice(FString::Printf(TEXT("[\"%s\", -1, 1]"), *Stored));
	ASSERT_EQ(Last->GetArrayField(TEXT("entries")).Num(), 1);
	EXPECT_EQ(Last->GetArrayField(TEXT("entries"))[0]->AsObject()->GetStringField(TEXT("type")), TEXT("assistant_message"));
	const int64 From = (int64)Last->GetNumberField(TEXT("from"));
	EXPECT_GT(From, 0);
	// The start of the last slice is passed as the end of this one. Although up to 100 entries are
	// allowed, one comes back, because the cut line and the array are left out here too. A start
	// of 0 tells the page that nothing older remains.
	const TSharedPtr<FJsonObject> First = Slice(FString::Printf(TEXT("[\"%s\", %lld, 100]"), *Stored, (long long)From));
	ASSERT_EQ(First->GetArrayField(TEXT("entries")).Num(), 1);
	EXPECT_EQ(First->GetArrayField(TEXT("entries"))[0]->AsObject()->GetStringField(TEXT("content")), TEXT("</script><b>'hi'</b> & \u2028"));
	EXPECT_EQ(First->GetNumberField(TEXT("from")), 0);
	// An id that climbs out of the sessions folder still gets a well-formed answer, an object with
	// an empty list of entries, so the page needs no separate error path.
	EXPECT_EQ(Slice(TEXT("[\"../outside\", -1, 100]"))->GetArrayField(TEXT("entries")).Num(), 0);
	EXPECT_TRUE(Module->GetCurrentSessionId().IsEmpty());
}

TEST_F(FBridgeTest, PlanPathsOutsideThePlansFolderAreRefused)
{
	FRecordingPanel& Panel = OpenPanel();
	SignIn();
	// The backend confirms the session, so the gate cannot be the reason for a refusal below: a
	// plan that does not start a run was turned down because of its path.
	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"user","email":"user@example.com"}})");
	const FString PlansDir = UOrvaneAIBridge::GetPlansDir();
	IFileManager::Get().MakeDirectory(*PlansDir, true);
	const FString Plan = FPaths::Combine(PlansDir, TEXT("add_jump_abc.md"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("# Add jump")), *Plan));
	const FString Outside = FPaths::Combine(ProjectDir, TEXT("secret.md"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("secret")), *Outside));
	// The link has a harmless name inside the plans folder but leads outside it. Comparing the
	// text of the path would accept it, so the real location has to be looked at.
	std::filesystem::create_symlink(Utf8(Outside), Utf8(FPaths::Combine(PlansDir, TEXT("link.md"))));

	// The four paths are a file outside the folder, a path that begins in the folder and climbs
	// out of it, the link, and a file that does not exist. Both plan functions have to refuse each
	// of them.
	for (const FString& Refused : { Outside, FPaths::Combine(PlansDir, TEXT(".."), TEXT(".."), TEXT(".."), TEXT("secret.md")), FPaths::Combine(PlansDir, TEXT("link.md")),
			 FPaths::Combine(PlansDir, TEXT("missing.md")) })
	{
		// The arguments are built with ToCompactJson and not by joining text, so backslashes or
		// quotes in a path are escaped correctly.
		Panel.Call(TEXT("BuildPlan"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Refused) }));
		Panel.Call(TEXT("OpenPlanInEditor"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Refused), MakeShared<FJsonValueString>(TEXT("system")) }));
		// A run or a launch might be started by a task rather than in the call, so the game thread
		// is emptied before the state is checked.
		UE::StandIn::PumpGameThreadUntilIdle();
		EXPECT_FALSE(Module->IsAgentRunning()) << Utf8(Refused);
	}
	EXPECT_TRUE(UE::StandIn::GetRecordedLaunches().IsEmpty());

	// The accepted plan is the counter-check: the same functions do work for a real file in the
	// folder. The name of the system application is given in capitals here, so it has to be
	// matched without regard to case.
	Panel.Call(TEXT("OpenPlanInEditor"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Plan), MakeShared<FJsonValueString>(TEXT("SYSTEM")) }));
	ASSERT_EQ(UE::StandIn::GetRecordedLaunches().Num(), 1);
	Server.Push(Sse(TextAnswer("building")));
	Panel.Call(TEXT("BuildPlan"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Plan) }));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Server.Requests().size() == 1; }, 60.0));
	EXPECT_NE(Server.Requests()[0].find("Implement this approved plan. The plan file is at "), std::string::npos);
	WaitForIdle();
}

TEST_F(FBridgeTest, PlanEditorOnboardingAndProjectContextSettings)
{
	FRecordingPanel& Panel = OpenPanel();
	// No code editor has registered itself in this test, so the list is an empty array and not an
	// empty text.
	EXPECT_EQ(CallString(Panel, TEXT("GetSourceCodeEditors")), TEXT("[]"));
	Panel.Call(TEXT("SetPlanEditor"), TEXT("[\"system\"]"));
	EXPECT_EQ(CallString(Panel, TEXT("GetPlanEditor")), TEXT("system"));
	const TSharedPtr<FJsonObject> Before = ParseObjectText(CallString(Panel, TEXT("GetProjectContextStatus")));
	ASSERT_TRUE(Before.IsValid());
	EXPECT_FALSE(Before->GetBoolField(TEXT("onboarding_dismissed")));
	Panel.Call(TEXT("DismissOnboarding"));
	EXPECT_TRUE(ParseObjectText(CallString(Panel, TEXT("GetProjectContextStatus")))->GetBoolField(TEXT("onboarding_dismissed")));
	// Reading the settings file itself proves that the choice was written to disk and is not just
	// remembered by the running module.
	FString Settings;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Settings, *FOrvaneAIModule::GetSettingsPath()));
	EXPECT_TRUE(Settings.Contains(TEXT("\"plan_editor\"")));
	EXPECT_TRUE(ParseObjectText(CallString(Panel, TEXT("GetImportSources")))->HasField(TEXT("sources")));

	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("rules")), *FPaths::Combine(ProjectDir, TEXT("CLAUDE.md"))));
	// The argument is one JSON string holding an array with a source name, a number and an empty
	// string. The odd entries must not spoil the call, which still has to answer with a result
	// object.
	const TSharedPtr<FJsonObject> Imported = ParseObjectText(CallString(Panel, TEXT("ImportSources"), TEXT("[\"[\\\"claude\\\", 3, \\\"\\\"]\"]")));
	ASSERT_TRUE(Imported.IsValid());
	EXPECT_NE(Imported->GetStringField(TEXT("status")), FString()) << "answers the import result";
	const TSharedPtr<FJsonObject> Created = ParseObjectText(CallString(Panel, TEXT("InitProjectContext")));
	ASSERT_TRUE(Created.IsValid());
	EXPECT_TRUE(Created->HasField(TEXT("status")));
}

// ---------------------------------------------------------------------------------------------------------------
// Models, reasoning settings, notices and API keys

TEST_F(FBridgeTest, ReasoningSettersAnswerAsThePageExpects)
{
	FRecordingPanel& Panel = OpenPanel();
	struct FCase { const TCHAR* Function; const TCHAR* Arguments; const TCHAR* Answer; };
	// The cases run in this order on one panel and build on each other. The budget of 10000 from
	// the first survives the unreadable one in the second, and the refused values "extreme" and
	// "maybe" answer with an empty text but leave high and on in force, as the checks after the
	// loop show.
	const FCase Cases[] = {
		{ TEXT("SetThinkingMode"), TEXT("[\"enabled,10000\"]"), TEXT("enabled") },
		{ TEXT("SetThinkingMode"), TEXT("[\"enabled,abc\"]"), TEXT("enabled") },
		{ TEXT("SetThinkingMode"), TEXT("[\"off\"]"), TEXT("disabled") },
		{ TEXT("SetThinkingMode"), TEXT("[\"whatever\"]"), TEXT("adaptive") },
		{ TEXT("SetEffortLevel"), TEXT("[\"  HIGH \"]"), TEXT("high") },
		{ TEXT("SetEffortLevel"), TEXT("[\"extreme\"]"), TEXT("") },
		{ TEXT("SetFastMode"), TEXT("[\"1\"]"), TEXT("on") },
		{ TEXT("SetFastMode"), TEXT("[\"maybe\"]"), TEXT("") },
		{ TEXT("SetModel"), TEXT("[\"no-such-model\"]"), TEXT("") },
		{ TEXT("GetCodexEnvWarning"), TEXT("[]"), TEXT("") },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(CallString(Panel, Case.Function, Case.Arguments), Case.Answer) << Utf8(Case.Function) << " " << Utf8(Case.Arguments);
	}
	EXPECT_EQ(Panel.Call(TEXT("GetThinkingBudgetTokens")), TEXT("10000")) << "the budget stays after the later modes";
	EXPECT_EQ(CallString(Panel, TEXT("GetEffortLevel")), TEXT("high"));
	EXPECT_EQ(CallString(Panel, TEXT("GetFastMode")), TEXT("on"));
	const FString Opus = CallString(Panel, TEXT("SetModel"), TEXT("[\"opus\"]"));
	// The expected name comes from the same alias table the bridge uses, so the test still holds
	// when the alias is pointed at another model.
	EXPECT_EQ(Opus, FOrvaneAIAgent::ResolveModelAlias(TEXT("opus")));
	EXPECT_EQ(CallString(Panel, TEXT("GetModel")), Opus);
	TArray<TSharedPtr<FJsonValue>> Models;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(CallString(Panel, TEXT("GetAvailableModels"))), Models));
	ASSERT_FALSE(Models.IsEmpty());
	EXPECT_TRUE(Models[0]->AsObject()->HasField(TEXT("context_window")));
	// The notice starts as unseen and changes when it is marked, so the page can show it until
	// then and leave it out afterwards.
	EXPECT_EQ(Panel.Call(TEXT("IsCodexNoticeSeen")), TEXT("false"));
	Panel.Call(TEXT("MarkCodexNoticeSeen"));
	EXPECT_EQ(Panel.Call(TEXT("IsCodexNoticeSeen")), TEXT("true"));
}

TEST_F(FBridgeTest, ApiKeysFollowTheProviderOfTheCurrentModel)
{
	FRecordingPanel& Panel = OpenPanel();
	// A key made of blanks counts as no key: it is refused and not stored as an empty one.
	EXPECT_EQ(Panel.Call(TEXT("SetApiKey"), TEXT("[\"   \"]")), TEXT("false"));
	const FString OpenAIModel = FOrvaneAIAgent::ResolveModelAlias(TEXT("gpt-5"));
	FOrvaneAIAgentConfig Config = Module->GetConfig();
	// The alias may resolve to nothing, and in that case the plain name is used. The assertion
	// below makes sure that either way the model belongs to the provider this part of the test is
	// about.
	Config.Model = OpenAIModel.IsEmpty() ? FString(TEXT("gpt-5")) : OpenAIModel;
	Module->SetConfig(Config);
	ASSERT_TRUE(IsOpenAIModel(Module->GetConfig().Model));
	EXPECT_EQ(Panel.Call(TEXT("HasApiKey")), TEXT("false"));
	// The blanks around the key are removed before it is stored, so " sk-openai " arrives in the
	// configuration as sk-openai. The key of the other provider has to stay untouched.
	EXPECT_EQ(Panel.Call(TEXT("SetApiKey"), TEXT("[\" sk-openai \"]")), TEXT("true"));
	EXPECT_TRUE(OrvaneAIKeyStore::HasOpenAIKey());
	EXPECT_FALSE(OrvaneAIKeyStore::HasAnthropicKey());
	EXPECT_EQ(Module->GetConfig().OpenAIApiKey, TEXT("sk-openai"));
	EXPECT_EQ(Module->GetConfig().AnthropicApiKey, TEXT("sk-test-key"));
	EXPECT_EQ(Panel.Call(TEXT("HasApiKey")), TEXT("true"));
	Panel.Call(TEXT("ClearApiKey"));
	EXPECT_EQ(Panel.Call(TEXT("HasApiKey")), TEXT("false"));

	// The configuration is read again before the model is changed. The older copy dates from
	// before the key was set and cleared, and writing it back would undo whatever those calls
	// changed.
	Config = Module->GetConfig();
	Config.Model = TEXT("claude-sonnet-4-6");
	Module->SetConfig(Config);
	// With the stored key cleared, the variable alone has to make the answer true. Clearing a key
	// therefore does not promise that HasApiKey turns false.
	Environment.Set(TEXT("ANTHROPIC_API_KEY"), TEXT("sk-env"));
	Panel.Call(TEXT("ClearApiKey"));
	EXPECT_EQ(Panel.Call(TEXT("HasApiKey")), TEXT("true")) << "falls back to the environment variable";
}

// ---------------------------------------------------------------------------------------------------------------
// Account, agreement, telemetry consent and updates

TEST_F(FBridgeTest, LoginAgreementAndConsentReachThePageThroughItsCallbacks)
{
	FRecordingPanel& Panel = OpenPanel();
	// An empty code is answered straight away through the callback, and the backend must not be
	// asked about it.
	Panel.Call(TEXT("PollOrvaneLogin"), TEXT("[\"\"]"));
	EXPECT_EQ(Panel.CallsOf(TEXT("onOrvaneLoginPollResult")).Last(),
		TEXT("window.onOrvaneLoginPollResult && window.onOrvaneLoginPollResult({status:'error',error:'missing code'})"));
	EXPECT_TRUE(Backend.ReceivedOn("/auth/plugin/poll").empty());

	Backend.Reply("/auth/plugin/start", 200, R"({"code":"c1","confirm_number":"42","verification_url":"https://v","expires_in_seconds":600})");
	Panel.Call(TEXT("BeginOrvaneLogin"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onOrvaneLoginResult")).Num() == 1; }, 60.0));
	const FString Start = Panel.CallsOf(TEXT("onOrvaneLoginResult"))[0];
	// The callback is recorded as a script statement. Cutting from the first brace and dropping
	// the last character, the closing parenthesis of the call, leaves the bare JSON argument,
	// which can then be parsed.
	const TSharedPtr<FJsonObject> StartObject = ParseObjectText(Start.Mid(Start.Find(TEXT("{"))).LeftChop(1));
	ASSERT_TRUE(StartObject.IsValid()) << Utf8(Start);
	EXPECT_EQ(StartObject->GetStringField(TEXT("code")), TEXT("c1"));
	EXPECT_EQ(StartObject->GetNumberField(TEXT("expires_in_seconds")), 600);

	Backend.Reply("/auth/plugin/poll", 200, R"({"status":"claimed","token":"tok-9","user":{"id":"u9","email":"e@x","display_name":"Eve"}})");
	// The reply for the session check is set before the poll, so if the newly claimed session is
	// validated, the backend confirms the same account and does not sign it out again.
	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"u9","email":"e@x"}})");
	const int32 StatesBefore = Panel.CallsOf(TEXT("onInitialState")).Num();
	Panel.Call(TEXT("PollOrvaneLogin"), TEXT("[\"c1\"]"));
	// A claimed login pushes the initial state once more, so the page learns about the account
	// without having to ask.
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onInitialState")).Num() == StatesBefore + 1; }, 60.0));
	EXPECT_TRUE(Panel.CallsOf(TEXT("onOrvaneLoginPollResult")).Last().Contains(TEXT("\"status\":\"claimed\"")));
	EXPECT_EQ(Panel.Call(TEXT("HasOrvaneSession")), TEXT("true"));
	EXPECT_EQ(CallString(Panel, TEXT("GetSessionEmail")), TEXT("e@x"));

	// Being signed in does not imply the agreement: it is accepted separately, and accepting it
	// pushes one more initial state before the call returns.
	EXPECT_EQ(Panel.Call(TEXT("IsEulaAccepted")), TEXT("false"));
	EXPECT_EQ(CallString(Panel, TEXT("GetEulaVersion")), OrvaneAIEula::CurrentVersion());
	EXPECT_EQ(Panel.Call(TEXT("AcceptEula")), TEXT("true"));
	EXPECT_EQ(Panel.CallsOf(TEXT("onInitialState")).Num(), StatesBefore + 2);

	Backend.Reply("/auth/plugin/telemetry/consent", 204);
	Panel.Call(TEXT("AcceptTelemetryConsent"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onTelemetryConsentResult")).Num() == 1; }, 60.0));
	EXPECT_EQ(Panel.CallsOf(TEXT("onTelemetryConsentResult"))[0], TEXT("window.onTelemetryConsentResult && window.onTelemetryConsentResult(true)"));
	// The count is already up by three when the consent result arrives, so the state goes to the
	// page before the result does. Swapping the two would let the page handle the result while its
	// gate is still showing.
	EXPECT_EQ(Panel.CallsOf(TEXT("onInitialState")).Num(), StatesBefore + 3) << "the consent gate clears first";

	Panel.Call(TEXT("OrvaneLogout"));
	EXPECT_EQ(Panel.Call(TEXT("HasOrvaneSession")), TEXT("false"));
}

TEST_F(FBridgeTest, FailedInstallationReportsItsErrorAsAScriptString)
{
	FRecordingPanel& Panel = OpenPanel();
	// The doubled backslash makes a JSON escape, so the bridge receives an address with a real
	// line break and a single quote in it. The installation has to fail, and its error text may
	// repeat the address.
	Panel.Call(TEXT("InstallUpdate"), TEXT("[\"http://127.0.0.1:1/it's\\nbroken.zip\"]"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onUpdateInstallResult")).Num() == 1; }, 30.0));
	const FString Result = Panel.CallsOf(TEXT("onUpdateInstallResult"))[0];
	EXPECT_TRUE(Result.StartsWith(TEXT("window.onUpdateInstallResult && window.onUpdateInstallResult({ok:false,error:\""))) << Utf8(Result);
	// A raw line break would end the script's string literal and turn the whole callback into a
	// syntax error, so the page would never hear of the failure. The single quote must likewise
	// not appear as it is.
	EXPECT_FALSE(Result.Contains(TEXT("\n")));
	EXPECT_FALSE(Result.Contains(TEXT("'")));
}

// ---------------------------------------------------------------------------------------------------------------
// Editor actions, clipboard and review

TEST_F(FBridgeTest, EditorActionsAnswerThePage)
{
	FRecordingPanel& Panel = OpenPanel();
	UBlueprint* Blueprint = MakeTestBlueprint(TEXT("BP_Bridge"));
	ASSERT_NE(Blueprint, nullptr);
	const FString PackagePath = Blueprint->GetOutermost()->GetPathName();

	TArray<TSharedPtr<FJsonValue>> Rows;
	// An empty search text with an empty filter lists assets without narrowing them down, while a
	// filter that fits nothing gives an empty array and no error.
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(CallString(Panel, TEXT("SearchAssets"), TEXT("[\"\", \"\"]"))), Rows));
	ASSERT_FALSE(Rows.IsEmpty());
	EXPECT_TRUE(Rows[0]->AsObject()->HasField(TEXT("path")) && Rows[0]->AsObject()->HasField(TEXT("name")) && Rows[0]->AsObject()->HasField(TEXT("class")));
	EXPECT_EQ(CallString(Panel, TEXT("SearchAssets"), TEXT("[\"\", \"NoSuchFilter\"]")), TEXT("[]"));

	struct FCase { FString Path; const TCHAR* Answer; };
	// The first path has lost its leading slash and is no longer a package path, the second names
	// no asset, and the third is right but has blanks around it, which are trimmed before the
	// look-up.
	const FCase Cases[] = {
		{ PackagePath.Mid(1), TEXT("false") },
		{ TEXT("/Game/Nowhere/BP_None"), TEXT("false") },
		{ TEXT("  ") + PackagePath + TEXT(" "), TEXT("true") },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Panel.Call(TEXT("OpenAsset"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Case.Path) })), Case.Answer) << Utf8(Case.Path);
	}
	// The focused Blueprint is polled every half second, so a tick of 0.6 seconds is enough for
	// the panel to notice the asset opened above and report it.
	Panel.Tick(0.6f);
	EXPECT_EQ(CallString(Panel, TEXT("GetActiveBlueprintPath")), PackagePath);
	EXPECT_EQ(Panel.CallsOf(TEXT("onBlueprintChanged")).Last(), FString::Printf(TEXT("window.onBlueprintChanged && window.onBlueprintChanged(\"%s\")"), *PackagePath));

	EXPECT_EQ(Panel.Call(TEXT("GetServerStatus")), Module->IsServerRunning() ? TEXT("true") : TEXT("false"));
	Panel.Call(TEXT("SetClipboard"), TEXT("[\"copied text\"]"));
	EXPECT_EQ(CallString(Panel, TEXT("GetClipboard")), TEXT("copied text"));
	// No agent has run in this test. The review functions are called without an expectation on
	// their outcome: the point is that they can be reached from the page and return.
	Panel.Call(TEXT("RequestDiffState"));
	Panel.Call(TEXT("AcceptChanges"));
	Panel.Call(TEXT("RejectChanges"));
	Panel.Call(TEXT("ReapplyChanges"));
}

TEST_F(FBridgeTest, FocusFollowsTheLastOpenedBlueprintAndIsReportedOnChangeOnly)
{
	FRecordingPanel& Panel = OpenPanel();
	UBlueprint* A = MakeTestBlueprint(TEXT("BP_FocusA"));
	UBlueprint* B = MakeTestBlueprint(TEXT("BP_FocusB"));
	UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	const FString PathA = A->GetOutermost()->GetPathName();
	const FString PathB = B->GetOutermost()->GetPathName();

	Editors->OpenEditorForAsset(A);
	Panel.Tick(0.5f);
	EXPECT_EQ(Panel.Panel->GetFocusedBlueprint(), PathA);
	Editors->OpenEditorForAsset(B);
	// The time adds up over the ticks: 0.2 seconds are short of the half second and leave the old
	// focus, and the next 0.3 bring the sum to 0.5 and trigger the poll.
	Panel.Tick(0.2f);
	EXPECT_EQ(Panel.Panel->GetFocusedBlueprint(), PathA) << "no poll before half a second";
	Panel.Tick(0.3f);
	EXPECT_EQ(Panel.Panel->GetFocusedBlueprint(), PathB);
	Editors->OpenEditorForAsset(A); // bringing an open editor forward changes nothing
	Panel.Tick(0.5f);
	EXPECT_EQ(Panel.Panel->GetFocusedBlueprint(), PathB);
	// With the focused Blueprint closed, the focus falls back to the one that is still open and
	// not to nothing.
	Editors->CloseAllEditorsForAsset(B);
	Panel.Tick(0.5f);
	EXPECT_EQ(Panel.Panel->GetFocusedBlueprint(), PathA);
	Editors->CloseAllEditorsForAsset(A);
	Panel.Tick(0.5f);
	// The focus is empty by now, and a second poll that finds the same must not report it again.
	Panel.Tick(0.5f);
	const TArray<FString> Changes = Panel.CallsOf(TEXT("onBlueprintChanged"));
	// The four reports are A, then B, then A again after B was closed, and at last the empty path.
	// Bringing A forward while B had the focus added none.
	ASSERT_EQ(Changes.Num(), 4);
	EXPECT_EQ(Changes.Last(), TEXT("window.onBlueprintChanged && window.onBlueprintChanged(\"\")"));

	Server.Push(Sse(TextAnswer("ok")));
	SignIn();
	Backend.Reply("/auth/plugin/me", 503);
	Editors->OpenEditorForAsset(A);
	Panel.Tick(0.5f);
	// The second argument asks for the focused Blueprint to go along with the message. A was
	// opened again and polled just before, because without that the focus would still be empty.
	Panel.Call(TEXT("SendMessage"), TEXT("[\"look\", true]"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Server.Requests().size() == 1; }, 60.0));
	EXPECT_NE(Server.Requests()[0].find(Utf8(A->GetName())), std::string::npos) << "the focused Blueprint is the send's reference";
	WaitForIdle();
}

TEST_F(FBridgeTest, ClipboardImageFilesAreReadByPlainNameOnly)
{
	FRecordingPanel& Panel = OpenPanel();
	// The call itself returns an empty text at once. Whether there is an image becomes known
	// later, through a callback that the test waits for.
	EXPECT_EQ(CallString(Panel, TEXT("GetClipboardImage")), FString());
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onClipboardImageEmpty")).Num() == 1; }, 30.0)) << "no image program here";
	TArray<FString> Scripts;
	IFileManager::Get().FindFiles(Scripts, *FPaths::Combine(UOrvaneAIBridge::GetClipboardDir(), TEXT("*.swift")), true, false);
	EXPECT_EQ(Scripts.Num(), 0) << "the paste's script is removed after use";

	IFileManager::Get().MakeDirectory(*UOrvaneAIBridge::GetClipboardDir(), true);
	// The page names the image without the .b64 ending, which ReadImageBase64 adds itself. Blanks
	// and the line break around the stored text are trimmed, so " QUJD " and its line break come
	// back as QUJD.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT(" QUJD \n")), *FPaths::Combine(UOrvaneAIBridge::GetClipboardDir(), TEXT("clipboard_7.png.b64"))));
	// This file is there for the "../x" case: with something real to find, an empty answer shows
	// that the name was refused and not merely that the file was missing.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("secret")), *FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("x.b64"))));
	// A cloned project's Saved/ may link a clipboard name to any file of the user's.
	const FString Outside = FPaths::Combine(ProjectDir, TEXT("outside.txt"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("PRIVATE KEY")), *Outside));
	// The name of the link is a plain one and passes any check of the name, so the refusal has to
	// come from seeing that the file is a link or lies elsewhere.
	std::filesystem::create_symlink(Utf8(Outside), Utf8(FPaths::Combine(UOrvaneAIBridge::GetClipboardDir(), TEXT("clipboard_8.png.b64"))));
	struct FCase { const TCHAR* Name; const TCHAR* Answer; };
	// The first case is the counter-check that reading works. The others are refused for being a
	// link, for climbing up, for a folder separator and for a drive colon, and the last one names
	// a file that does not exist. Each refusal gives an empty text, so the page cannot tell them
	// apart.
	const FCase Cases[] = {
		{ TEXT("clipboard_7.png"), TEXT("QUJD") },
		{ TEXT("clipboard_8.png"), TEXT("") },
		{ TEXT("../x"), TEXT("") },
		{ TEXT("sub/x"), TEXT("") },
		{ TEXT("c:x"), TEXT("") },
		{ TEXT("missing.png"), TEXT("") },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(CallString(Panel, TEXT("ReadImageBase64"), FString::Printf(TEXT("[\"%s\"]"), Case.Name)), Case.Answer) << Utf8(Case.Name);
	}
}

TEST_F(FBridgeTest, OpenInBrowserOpensWebAddressesOnly)
{
	FRecordingPanel& Panel = OpenPanel();
	struct FCase { const TCHAR* Url; bool bOpened; };
	// In the second address everything before the @ is a user name, and the real host is what
	// follows it, so it looks like one site and leads to another. The scheme is compared without
	// regard to case, an address without a host is refused, and so is one with a blank in it.
	const FCase Cases[] = {
		{ TEXT("https://example.com/docs"), true },
		{ TEXT("https://example.com@evil.example.test/docs"), false },
		{ TEXT("HTTP://example.com"), true },
		{ TEXT("file:///etc/passwd"), false },
		{ TEXT("javascript:alert(1)"), false },
		{ TEXT("https://"), false },
		{ TEXT("ftp://example.com"), false },
		{ TEXT("https://exa mple.com"), false },
		{ TEXT(""), false },
	};
	for (const FCase& Case : Cases)
	{
		// The record is cleared for each case, so the count of one or zero belongs to the address
		// just tried.
		UE::StandIn::ClearRecordedLaunches();
		Panel.Call(TEXT("OpenInBrowser"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Case.Url) }));
		EXPECT_EQ(UE::StandIn::GetRecordedLaunches().Num(), Case.bOpened ? 1 : 0) << Utf8(Case.Url);
	}
}

TEST_F(FBridgeTest, BridgeWithoutAPanelAnswersWhatNeedsNoPanel)
{
	// The bridge is created without ever being given a panel. Functions that need one have to
	// return quietly with an empty answer or drop the request.
	UOrvaneAIBridge* Bridge = NewObject<UOrvaneAIBridge>(GetTransientPackage());
	EXPECT_TRUE(Bridge->SearchAssets(FString(), FString()).StartsWith(TEXT("[")));
	EXPECT_EQ(Bridge->GetActiveBlueprintPath(), FString());
	Bridge->Abort();
	Bridge->RequestDiffState();
	Bridge->SendMessage(TEXT("dropped"), false);
	EXPECT_FALSE(Module->IsAgentRunning());
	EXPECT_EQ(Bridge->GetClass()->GetName(), TEXT("OrvaneAIBridge"));
	int32 Functions = 0;
	for (TFieldIterator<UFunction> It(Bridge->GetClass()); It; ++It) { ++Functions; }
	// The number is 75 plus the four named in the message, 79 in all. Adding or removing a
	// reflected function on the bridge changes it, which is a reminder that the page's script
	// depends on this list.
	EXPECT_EQ(Functions, 79) << "the 75 of the page's contract, CancelSend, LoadSessionSlice, GetStoredKeyStatus and GetSettingsFileStatus";
	EXPECT_FALSE(Bridge->CancelSend()) << "nothing waits";
}

TEST_F(FBridgeTest, TheEditorsChatTabHoldsAPanelWhoseBrowserIsBoundToTheBridge)
{
	// The tab is opened by its id through the global tab manager, so this covers the registered
	// way of building the panel, which OpenPanel in the other tests need not take.
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FOrvaneAIModule::OrvaneAIPanelTabId);
	ASSERT_TRUE(Tab.IsValid());
	// The cast relies on the tab's content being the panel itself. Wrapping the panel in another
	// widget would make this cast invalid without any message.
	const TSharedRef<SOrvaneAIPanel> Panel = StaticCastSharedRef<SOrvaneAIPanel>(Tab->GetContent());
	ASSERT_TRUE(Panel->GetBrowser().IsValid());
	EXPECT_EQ(Module->GetPanelCount(), 1);
	// The bridge can be called after the load has completed and its task has run, so both steps
	// come before the call. The page uses function names in lower case, hence getmodel.
	UE::StandIn::CompleteBrowserLoad(*Panel->GetBrowser());
	UE::StandIn::PumpGameThreadUntilIdle();
	const UE::StandIn::FBoundCallResult Model = UE::StandIn::CallBoundFunction(*Panel->GetBrowser(), TEXT("orvaneai"), TEXT("getmodel"), TEXT("[]"));
	ASSERT_TRUE(Model.bOk) << Utf8(Model.Error);
	EXPECT_EQ(JsonString(Model.ResultJson), Module->GetConfig().Model);
}

TEST_F(FBridgeTest, MissingPageShowsTheErrorPageAndAMissingBrowserRuntimeAPlainText)
{
	// The project's copy holds ui.html as a real file and not as a link, so removing it leaves the
	// staged plugin intact. It has to happen before the panel opens and looks for the page.
	std::filesystem::remove(Utf8(FPaths::Combine(ProjectDir, TEXT("Plugins"), TEXT("OrvaneAI"), TEXT("Config"), TEXT("ui.html"))));
	FRecordingPanel& Panel = OpenPanel();
	const TSharedPtr<SWebBrowser> Browser = Panel.Panel->GetBrowser();
	EXPECT_EQ(Browser->GetUrl(), TEXT("about:orvaneai-error"));
	EXPECT_TRUE(Browser->GetStandInLoadedContents().Contains(TEXT("OrvaneAI: Failed to load ui.html")));

	// The switch matters while the panel is being built, so it is turned back right after that and
	// before the first check; a failing check then cannot leave the browser switched off for later
	// tests.
	UE::StandIn::SetWebBrowserAvailable(false);
	const TSharedRef<SOrvaneAIPanel> Plain = SNew(SOrvaneAIPanel);
	UE::StandIn::SetWebBrowserAvailable(true);
	EXPECT_FALSE(Plain->GetBrowser().IsValid());
	EXPECT_EQ(Plain->GetBridge(), nullptr);
	// The one registered panel is the first, which shows the error page: a missing page still
	// leaves a working browser and bridge.
	EXPECT_EQ(Module->GetPanelCount(), 1) << "a panel without a browser is not registered";
}

TEST_F(FBridgeTest, HeaderButtonsOpenTheDocsTheKeystoreAndTheBugReportOfTheSessionOfTheMoment)
{
	UE::StandIn::InitializeSlateApplication();
	FRecordingPanel& Panel = OpenPanel();
	// The button is looked up by its visible label, and a null pointer comes back when none
	// matches. The assertion further down catches that before a button is used.
	const auto HeaderButton = [&Panel](const TCHAR* Label) -> TSharedPtr<SButton>
	{
		for (const TSharedRef<SButton>& Button : UE::StandIn::FindWidgetsOfType<SButton>(Panel.Panel.ToSharedRef(), TEXT("SButton")))
		{
			if (Button->GetStandInLabel().ToString() == Label) { return Button; }
		}
		return nullptr;
	};
	const TSharedPtr<SButton> Docs = HeaderButton(TEXT("Docs"));
	const TSharedPtr<SButton> Keystore = HeaderButton(TEXT("Keystore"));
	const TSharedPtr<SButton> ReportBug = HeaderButton(TEXT("Report Bug"));
	ASSERT_TRUE(Docs.IsValid() && Keystore.IsValid() && ReportBug.IsValid());
	EXPECT_EQ(Docs->GetToolTipText().ToString(), TEXT("Open the Orvane documentation"));
	EXPECT_EQ(Keystore->GetToolTipText().ToString(), TEXT("Keystore \u2014 manage API keys"));
	EXPECT_EQ(ReportBug->GetToolTipText().ToString(), TEXT("Report a bug to the OrvaneAI team"));

	EXPECT_TRUE(UE::StandIn::FSlateTestDriver::Click(*Docs).IsEventHandled());
	const TArray<UE::StandIn::FRecordedLaunch> Launches = UE::StandIn::GetRecordedLaunches();
	ASSERT_EQ(Launches.Num(), 1);
	EXPECT_EQ(Launches[0].Kind, TEXT("URL"));
	EXPECT_EQ(Launches[0].Target, Backend.BaseUrl() + TEXT("/docs"));

	// The window opened last is searched for a widget of the given type name. A null pointer means
	// that there is no window or that the newest one holds something else.
	const auto LastWindowHolds = [](const TCHAR* Type) -> TSharedPtr<SWidget>
	{
		const TArray<TSharedRef<SWindow>>& Windows = FSlateApplication::Get().GetStandInWindows();
		if (Windows.IsEmpty()) { return nullptr; }
		const TArray<TSharedRef<SWidget>> Found = UE::StandIn::FindWidgetsOfType<SWidget>(Windows.Last(), Type);
		return Found.IsEmpty() ? nullptr : TSharedPtr<SWidget>(Found[0]);
	};
	EXPECT_TRUE(UE::StandIn::FSlateTestDriver::Click(*Keystore).IsEventHandled());
	EXPECT_TRUE(LastWindowHolds(TEXT("SOrvaneAISettingsDialog")).IsValid());

	// The report is of the session current at the click: none, then one.
	UE::StandIn::FSlateTestDriver::Click(*ReportBug);
	// The static cast is valid because the widget was found by exactly this type name; a null
	// pointer stays null and is caught by the assertion.
	TSharedPtr<SOrvaneAIBugReportDialog> Report = StaticCastSharedPtr<SOrvaneAIBugReportDialog>(LastWindowHolds(TEXT("SOrvaneAIBugReportDialog")));
	ASSERT_TRUE(Report.IsValid());
	// Without a current session there is no telemetry to attach, so the box is disabled.
	EXPECT_FALSE(Report->GetTelemetryCheckBox()->IsEnabled());
	Module->SetCurrentSessionId(FOrvaneAISessionStorage::CreateSessionId());
	// A second dialog is opened instead of looking at the first again, because the session is
	// taken at the click. The first dialog keeps the state it was opened with.
	UE::StandIn::FSlateTestDriver::Click(*ReportBug);
	Report = StaticCastSharedPtr<SOrvaneAIBugReportDialog>(LastWindowHolds(TEXT("SOrvaneAIBugReportDialog")));
	ASSERT_TRUE(Report.IsValid());
	EXPECT_TRUE(Report->GetTelemetryCheckBox()->IsEnabled());
	// This pairs with the initialization at the top of the test, so the windows opened here do not
	// remain for the next one.
	UE::StandIn::ShutdownSlateApplication();
}

TEST_F(FBridgeTest, TheLoadingCoverShowsUntilThePageHasLoaded)
{
	const TSharedRef<SOrvaneAIPanel> Panel = SNew(SOrvaneAIPanel);
	const TSharedPtr<SWidget> Cover = Panel->GetLoadingCover();
	ASSERT_TRUE(Cover.IsValid());
	TArray<FString> Lines;
	for (const TSharedRef<STextBlock>& Text : UE::StandIn::FindWidgetsOfType<STextBlock>(Cover.ToSharedRef(), TEXT("STextBlock"))) { Lines.Add(Text->GetText().ToString()); }
	EXPECT_EQ(Lines, (TArray<FString>{ TEXT("Orvane"), TEXT("Loading...") }));
	EXPECT_EQ(Cover->GetVisibility(), EVisibility::Visible);
	// Completing the load only queues the page-loaded task. The cover must stay until that task
	// has run, so the visibility is checked both before and after the game thread is pumped.
	UE::StandIn::CompleteBrowserLoad(*Panel->GetBrowser());
	EXPECT_EQ(Cover->GetVisibility(), EVisibility::Visible) << "until the page-loaded task has run";
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_EQ(Cover->GetVisibility(), EVisibility::Collapsed);
}

TEST_F(FBridgeTest, WithoutItsPluginEntryThePanelFindsThePageBesideTheModuleLibrary)
{
	// The look-up has to fail while the panel is being built, and it is put back to normal as soon
	// as that is done. The log capture starts before the panel opens, or the line about the loaded
	// page would be missed.
	UE::StandIn::SetFindPluginReturnsNull(true);
	UE::StandIn::FLogCapture Log;
	FRecordingPanel& Panel = OpenPanel();
	UE::StandIn::SetFindPluginReturnsNull(false);
	// The library sits in Binaries/<platform>/ of the plugin; its Config folder holds the shipped page.
	const FString Library = FModuleManager::Get().GetModuleFilename(TEXT("OrvaneAI"));
	// The two steps up are left in the path and not resolved, because the log line is compared as
	// text and carries the path in this form.
	const FString Expected = FPaths::Combine(FPaths::GetPath(Library), TEXT(".."), TEXT(".."), TEXT("Config"), TEXT("ui.html"));
	EXPECT_TRUE(Log.ContainsText(TEXT("Loaded ui.html from ") + Expected + TEXT(" ("))) << Utf8(Expected);
	FString Copy;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Copy, *SOrvaneAIPanel::GetPageCopyPath()));
	// The test page has no title, so finding one shows that the page came from the folder of the
	// real module library and not from the project's copy.
	EXPECT_TRUE(Copy.Contains(TEXT("<title>Orvane</title>"))) << "the shipped page, not the test page of the project's copy";
	EXPECT_TRUE(Copy.Contains(TEXT("<meta name=\"orvaneai-version\" content=\"\">"))) << "no plugin entry, no version";
	EXPECT_EQ(Panel.Panel->GetBrowser()->GetUrl(), TEXT("file://") + SOrvaneAIPanel::GetPageCopyPath());
}

TEST_F(FBridgeTest, PageConsoleMessagesAreLoggedBySeverity)
{
	FRecordingPanel& Panel = OpenPanel();
	UE::StandIn::FLogCapture Log;
	// An error is logged as an error together with its source and line number, while an
	// informational message goes out at the ordinary log level.
	UE::StandIn::SendBrowserConsoleMessage(*Panel.Panel->GetBrowser(), TEXT("boom"), TEXT("ui.html"), 12, EWebBrowserConsoleLogSeverity::Error);
	UE::StandIn::SendBrowserConsoleMessage(*Panel.Panel->GetBrowser(), TEXT("hello"), TEXT("ui.html"), 3, EWebBrowserConsoleLogSeverity::Info);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIPanel"), ELogVerbosity::Error, TEXT("[WebUI] boom (ui.html:12)")));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIPanel"), ELogVerbosity::Log, TEXT("[WebUI] hello")));
}

TEST_F(FBridgeTest, StoredSessionIsCheckedAgainEveryFiveMinutesOfTicking)
{
	FRecordingPanel& Panel = OpenPanel();
	// The tick reaches the five minutes, but without a stored session there is nothing to check.
	// It also starts the count anew, on which the next steps rely.
	Panel.Tick(300.0f);
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_TRUE(Backend.ReceivedOn("/auth/plugin/me").empty()) << "no stored session, no request";

	SignIn();
	Backend.Reply("/auth/plugin/me", 401);
	const int32 StatesBefore = Panel.CallsOf(TEXT("onInitialState")).Num();
	// After 299 seconds the check is not due yet. The next 1.5 seconds bring the sum to 300.5,
	// past the 300, and one request goes out; its 401 clears the session and the page gets a new
	// initial state.
	Panel.Tick(299.0f);
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_TRUE(Backend.ReceivedOn("/auth/plugin/me").empty());
	Panel.Tick(1.5f);
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onInitialState")).Num() == StatesBefore + 1; }, 60.0));
	EXPECT_EQ(Backend.ReceivedOn("/auth/plugin/me").size(), 1u);
}

TEST_F(FBridgeTest, InitialStateKeyFlagFollowsTheProviderOfTheModel)
{
	FRecordingPanel& Panel = OpenPanel();
	FOrvaneAIAgentConfig Config = Module->GetConfig();
	Config.Model = TEXT("gpt-5.3-codex");
	ASSERT_TRUE(IsOpenAIModel(Config.Model));
	Config.OpenAIApiKey = TEXT("sk-openai");
	Module->SetConfig(Config);
	// The state is pushed by hand, so the statement can be compared right after each change of the
	// configuration. Its first three arguments are the focused Blueprint, here empty, the server
	// flag and the key flag.
	Panel.Panel->PushInitialState();
	EXPECT_TRUE(Panel.CallsOf(TEXT("onInitialState")).Last().StartsWith(TEXT("window.onInitialState && window.onInitialState(\"\", true, true, ")))
		<< Utf8(Panel.CallsOf(TEXT("onInitialState")).Last());
	// The configuration still holds the fixture's key for the other provider. The flag has to turn
	// false all the same, because that key is of no use to the current model.
	Config.OpenAIApiKey.Reset();
	Module->SetConfig(Config);
	Panel.Panel->PushInitialState();
	EXPECT_TRUE(Panel.CallsOf(TEXT("onInitialState")).Last().StartsWith(TEXT("window.onInitialState && window.onInitialState(\"\", true, false, ")));
}

TEST_F(FBridgeTest, UpdateCheckAnswersThroughItsCallbackAndTheAutomaticCheckRunsOnce)
{
	using UE::StandIn::FHttpFakeTransport;
	FRecordingPanel& Panel = OpenPanel();
	// Requests made while the panel was opening are wiped from the record, so the count of
	// manifest requests at the end covers just the checks made here.
	FHttpFakeTransport::Reset();
	FHttpFakeTransport::AddReply(TEXT("GET"), FOrvaneAIUpdater::ManifestUrl,
		UE::StandIn::FFakeHttpReply::Text(200, TEXT("{\"latest\":{\"version\":\"9.0.0\",\"notes\":\"it's <new>\",\"assets\":[]}}")));
	auto ManifestRequests = []()
	{
		int32 Count = 0;
		for (const UE::StandIn::FRecordedHttpRequest& Request : FHttpFakeTransport::GetRecordedRequests()) { Count += Request.URL.StartsWith(FOrvaneAIUpdater::ManifestUrl) ? 1 : 0; }
		return Count;
	};

	Panel.Call(TEXT("CheckForUpdate"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onUpdateCheckResult")).Num() == 1; }, 60.0));
	const FString Check = Panel.CallsOf(TEXT("onUpdateCheckResult"))[0];
	const TSharedPtr<FJsonObject> Info = ParseObjectText(Check.Mid(Check.Find(TEXT("{"))).LeftChop(1));
	ASSERT_TRUE(Info.IsValid()) << Utf8(Check);
	EXPECT_EQ(Info->GetStringField(TEXT("latest")), TEXT("9.0.0"));
	EXPECT_TRUE(Info->HasField(TEXT("hasMatchingAsset")));
	// The release notes contain angle brackets. They have to be escaped in the statement, so the
	// raw text must not be found in it, although the parsed object still works.
	EXPECT_FALSE(Check.Contains(TEXT("<new>")));

	// The automatic check is asked for twice and may run once. The wait ends at the second result,
	// and the pumping after it gives an unwanted third one the chance to show up before the
	// requests are counted.
	Panel.Call(TEXT("AutoCheckForUpdate"));
	Panel.Call(TEXT("AutoCheckForUpdate"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Panel.CallsOf(TEXT("onUpdateCheckResult")).Num() == 2; }, 60.0));
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_EQ(ManifestRequests(), 2) << "one manual and one automatic check";
	// The fake transport is shared beyond this test, so its replies and records are dropped again.
	FHttpFakeTransport::Reset();
}

TEST_F(FBridgeTest, PlansOpenInTheChosenEditorAndFallBackToTheSystemApplication)
{
	FRecordingPanel& Panel = OpenPanel();
	FFakeSourceCodeAccessor Ide(TEXT("FakeIDE"), true);
	FFakeSourceCodeAccessor Offline(TEXT("Offline"), false);
	IModularFeatures::Get().RegisterModularFeature(TEXT("SourceCodeAccessor"), &Ide);
	IModularFeatures::Get().RegisterModularFeature(TEXT("SourceCodeAccessor"), &Offline);
	// The fake accessors live on the stack and are registered by address, so they must be taken
	// out before they go. This object is declared after them and is therefore destroyed first, and
	// it does its work even when a failed assertion leaves the test early.
	struct FUnregister
	{
		TArray<ISourceCodeAccessor*> Accessors;
		~FUnregister() { for (ISourceCodeAccessor* Accessor : Accessors) { IModularFeatures::Get().UnregisterModularFeature(TEXT("SourceCodeAccessor"), Accessor); } }
	} Unregister{ { &Ide, &Offline } };
	// The accessor that cannot open source code is registered but missing from the list, so the
	// page offers just the editor that can be used.
	EXPECT_EQ(CallString(Panel, TEXT("GetSourceCodeEditors")), TEXT("[{\"name\":\"FakeIDE\",\"label\":\"FakeIDE Editor\"}]"));

	const FString PlansDir = UOrvaneAIBridge::GetPlansDir();
	IFileManager::Get().MakeDirectory(*PlansDir, true);
	const FString Plan = FPaths::Combine(PlansDir, TEXT("plan_a.md"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(TEXT("# A")), *Plan));
	// Each call starts with empty records and returns the number of launches by the system, so a
	// case can be judged without the ones before it.
	auto Open = [&](const TCHAR* EditorName)
	{
		UE::StandIn::ClearRecordedLaunches();
		Ide.Opened.Reset();
		Panel.Call(TEXT("OpenPlanInEditor"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(Plan), MakeShared<FJsonValueString>(EditorName) }));
		return UE::StandIn::GetRecordedLaunches().Num();
	};
	struct FCase { const TCHAR* EditorName; bool bIdeOpens; int32 IdeCalls; int32 SystemLaunches; };
	// The first name matches in spite of its case. In the second case the editor is asked and
	// refuses, so there is one call and also one launch by the system. The system choice skips the
	// editor, and an editor that is unavailable or unknown leads directly to the system
	// application.
	const FCase Cases[] = {
		{ TEXT("fakeide"), true, 1, 0 },
		{ TEXT("FakeIDE"), false, 1, 1 },
		{ TEXT("SYSTEM"), true, 0, 1 },
		{ TEXT("Offline"), true, 0, 1 },
		{ TEXT("NotInstalled"), true, 0, 1 },
	};
	for (const FCase& Case : Cases)
	{
		Ide.bOpens = Case.bIdeOpens;
		EXPECT_EQ(Open(Case.EditorName), Case.SystemLaunches) << Utf8(Case.EditorName);
		EXPECT_EQ(Ide.Opened.Num(), Case.IdeCalls) << Utf8(Case.EditorName);
	}
	EXPECT_TRUE(UE::StandIn::GetRecordedLaunches().Last().Target.StartsWith(TEXT("file:///")));
	EXPECT_TRUE(UE::StandIn::GetRecordedLaunches().Last().Target.EndsWith(TEXT("/plan_a.md")));

	ISourceCodeAccessModule& Access = FModuleManager::LoadModuleChecked<ISourceCodeAccessModule>(TEXT("SourceCodeAccess"));
	Access.SetAccessor(TEXT("FakeIDE"));
	Ide.bOpens = true;
	// An empty name means that the user has chosen nothing. The accessor set as the engine's
	// default just above gets the plan, and the system application is left out of it.
	EXPECT_EQ(Open(TEXT("")), 0) << "no choice: the editor's default accessor";
	ASSERT_EQ(Ide.Opened.Num(), 1);
	EXPECT_TRUE(Ide.Opened[0].EndsWith(TEXT("/plan_a.md")));
	// The default is cleared while the fake accessor still exists, so the module does not keep
	// pointing to it after the test.
	Access.SetAccessor(NAME_None);
}

TEST_F(FBridgeTest, TheLocalPageReportedEncodedOrWithAFragmentKeepsTheBridge)
{
	FRecordingPanel& Panel = OpenPanel();
	const TSharedPtr<SWebBrowser> Browser = Panel.Panel->GetBrowser();
	const FString LocalPage = Browser->GetUrl();
	// Both are the same page written differently: one has a fragment added, and in the other %53
	// is the encoded form of the letter S, so /%53aved/ means /Saved/. A plain comparison of text
	// would take them for foreign pages.
	for (const FString& Reported : { LocalPage + TEXT("#chat"), LocalPage.Replace(TEXT("/Saved/"), TEXT("/%53aved/")) })
	{
		Browser->LoadURL(Reported);
		UE::StandIn::CompleteBrowserLoad(*Browser);
		UE::StandIn::PumpGameThreadUntilIdle();
		EXPECT_EQ(Browser->GetStandInBindings().Num(), 1) << Utf8(Reported);
		// If the panel did not recognize its own page, it would load it again, the browser might
		// report the same form again, and this would never end.
		EXPECT_EQ(Browser->GetUrl(), Reported) << "no reload loop";
	}
	EXPECT_TRUE(UE::StandIn::GetRecordedLaunches().IsEmpty());
}

TEST_F(FBridgeTest, ValidationOnLoadWithTheSameAccountSendsNoSecondInitialState)
{
	SignIn();
	// The backend returns the same account with the address in other capitals. That is no change
	// of account, so the page must not get a second state.
	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"user","email":"USER@example.com"}})");
	FRecordingPanel& Panel = OpenPanel();
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return !Backend.ReceivedOn("/auth/plugin/me").empty(); }, 60.0));
	UE::StandIn::PumpGameThreadUntilIdle();
	// An open question of consent could push a state of its own and blur the count. This assertion
	// rules that out before the states are counted.
	ASSERT_FALSE(OrvaneAITelemetry::IsConsentKnown() && !OrvaneAITelemetry::HasConsented()) << "consent is settled";
	EXPECT_EQ(Panel.CallsOf(TEXT("onInitialState")).Num(), 1);

	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"other","email":"other@example.com"}})");
	FRecordingPanel& Second = OpenPanel();
	// The second panel gets one state on loading and another when the check returns a different
	// account from the stored one.
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Second.CallsOf(TEXT("onInitialState")).Num() == 2; }, 60.0)) << "another account: the page hears it";
}

TEST_F(FBridgeTest, ImagesAndReferencesOfASendReachTheModelRequest)
{
	FRecordingPanel& Panel = OpenPanel();
	SignIn();
	UBlueprint* Blueprint = MakeTestBlueprint(TEXT("BP_Mentioned"));
	Server.Push(Sse(TextAnswer("seen")));
	// The images are a JSON array passed as text inside the JSON arguments, which explains the
	// escaped quotes within escaped quotes. The encoded data has to turn up unchanged in the
	// request to the model.
	Panel.Call(TEXT("SendMessageWithImages"), TEXT("[\"what is this\", false, \"[{\\\"media_type\\\":\\\"image/png\\\",\\\"data\\\":\\\"iVBORw0KGgo=\\\"}]\"]"));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Server.Requests().size() == 1; }, 60.0));
	EXPECT_NE(Server.Requests()[0].find("iVBORw0KGgo="), std::string::npos);
	// The first run has to end before the next message. Sent during a run, it would not start one
	// of its own, and the second request would not be the one checked below.
	WaitForIdle();

	Server.Push(Sse(TextAnswer("mentioned")));
	const TSharedRef<FJsonObject> Ref = MakeShared<FJsonObject>();
	Ref->SetStringField(TEXT("path"), Blueprint->GetPathName());
	Ref->SetStringField(TEXT("name"), Blueprint->GetName());
	Ref->SetStringField(TEXT("class"), TEXT("Blueprint"));
	// The references are turned into JSON text here and then wrapped as a string in the arguments,
	// where they are encoded a second time. Passing the array itself would not match the text
	// parameter of the function.
	const FString Refs = UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueObject>(Ref) });
	Panel.Call(TEXT("SendMessageWithRefs"), UOrvaneAIBridge::ToCompactJson(TArray<TSharedPtr<FJsonValue>>{
		MakeShared<FJsonValueString>(TEXT("explain it")), MakeShared<FJsonValueString>(Refs), MakeShared<FJsonValueString>(TEXT("")) }));
	ASSERT_TRUE(UE::StandIn::PumpUntil([&] { return Server.Requests().size() == 2; }, 60.0));
	EXPECT_NE(Server.Requests()[1].find(Utf8(Blueprint->GetName())), std::string::npos);
	WaitForIdle();
}
