// Runs started from the chat panel against a fake model API: the launch and its refusals, the relay of events to
// every panel, the end of a run, and the message queue with steering, its order of runs and its broadcasts.
#include "EditorUITestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "K2Node_CustomEvent.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Widgets/Notifications/SNotificationList.h"

#include <future>

using namespace EditorUITest;
using AgentTest::FScriptedReply;
using AgentTest::Sse;
using AgentTest::TextAnswer;

namespace
{
	// Fixture for runs that go through the module to a fake model server. Each test begins signed
	// in, queues the replies the server is to give, acts on the module, and then reads the script
	// calls a panel recorded. The helpers below hold a run open at a known point and turn those
	// recorded calls back into plain values.
	class FAgentLaunchTest : public FPanelRunTest
	{
	protected:
		void SetUp() override
		{
			FPanelRunTest::SetUp();
			// A launch without a stored session is refused with not_signed_in, so each test starts
			// with one; those that need the refusal clear it themselves.
			SignIn();
		}

		/** A reply held by the fake API until released: the run stays busy meanwhile. */
		void StartHeldRun(const FString& Text)
		{
			FScriptedReply Held = Sse(TextAnswer("late"));
			Held.bHold = true;
			// Queued before the launch, so the request finds the held reply however soon it
			// arrives.
			Server.Push(Held);
			// A failed ASSERT leaves only this helper, not the test that called it, so a later
			// failure in the test may have its cause here.
			ASSERT_TRUE(Module->LaunchAgent(Text, FString(), FString(), FString()));
			// On return the request has reached the server and its answer is withheld: the run is
			// certain to be in the middle of a model call.
			Server.WaitForHeldRequest();
		}

		// Reads the error code from the newest agent event. With no event yet, or an argument that
		// does not parse, the result is empty, so a comparison with an expected code fails instead
		// of crashing the test.
		FString ErrorCodeOfLastEvent(const FRecordingPanel& Panel) const
		{
			const TArray<FString> Events = Panel.CallsOf(TEXT("onAgentEvent"));
			if (Events.Num() == 0) { return FString(); }
			const FString& Last = Events.Last();
			const int32 Start = Last.Find(TEXT("{"));
			// The object runs from the first brace to just before the call's closing parenthesis.
			// For f("e", {"a":1}) the length is 15 and Start is 7, so 15 - 7 - 1 = 7 characters
			// are taken: {"a":1}.
			const TSharedPtr<FJsonObject> Event = AgentTest::ParseObject(Last.Mid(Start, Last.Len() - Start - 1));
			return Event.IsValid() ? Event->GetStringField(TEXT("error_code")) : FString();
		}

		/** The texts the panels were told the user sent, in order (each launch broadcasts its message once). */
		static TArray<FString> BroadcastTexts(const FRecordingPanel& Panel)
		{
			TArray<FString> Texts;
			for (const FString& Call : Panel.CallsOf(TEXT("onUserMessageBroadcast")))
			{
				// Keeps the quoted argument with its quotes: in f("hi") the match is at 1, Mid
				// from 2 gives "hi") and the chop leaves "hi".
				const FString Literal = Call.Mid(Call.Find(TEXT("(\"")) + 1).LeftChop(1);
				TArray<TSharedPtr<FJsonValue>> Values;
				FString Text;
				if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[") + Literal + TEXT("]")), Values) && Values.Num() == 1) { Values[0]->TryGetString(Text); }
				Texts.Add(Text);
			}
			return Texts;
		}
	};
}

TEST_F(FAgentLaunchTest, RunRelaysEventsToEveryPanelAndEndsWithSessionNotificationAndSound)
{
	FRecordingPanel& First = OpenPanel();
	FRecordingPanel& Second = OpenPanel();
	Server.Push(Sse(TextAnswer("Hello there")));

	ASSERT_TRUE(Module->LaunchAgent(TEXT("it's a\nline"), FString(), FString(), FString()));
	// The apostrophe and the line break arrive as escapes, which keeps the text inside one script
	// string. The broadcast is checked before anything is pumped, so it must have been sent by the
	// time LaunchAgent returns.
	EXPECT_EQ(First.CallsOf(TEXT("onUserMessageBroadcast")), TArray<FString>{ TEXT("window.onUserMessageBroadcast && window.onUserMessageBroadcast(\"it\\u0027s a\\nline\")") });
	EXPECT_EQ(First.CallsOf(TEXT("onAgentStarted")).Num(), 1);
	const FString SessionId = Module->GetCurrentSessionId();
	// 36 characters is a GUID with hyphens: 32 digits and 4 hyphens.
	EXPECT_EQ(SessionId.Len(), 36) << "a new session for a launch without one";
	WaitForIdle();

	for (const FRecordingPanel* Panel : { &First, &Second })
	{
		const TArray<FString> Events = Panel->CallsOf(TEXT("onAgentEvent"));
		ASSERT_GT(Events.Num(), 1);
		EXPECT_TRUE(Events.Last().StartsWith(TEXT("window.onAgentEvent && window.onAgentEvent(\"done\", {")));
		EXPECT_EQ(Panel->CallsOf(TEXT("onSessionIdAssigned")), TArray<FString>{ FString::Printf(TEXT("window.onSessionIdAssigned && window.onSessionIdAssigned(\"%s\")"), *SessionId) });
	}
	// The stop call is looked for only after the panel has ticked, unlike the events above, which
	// are there once the module is idle.
	First.Tick();
	EXPECT_EQ(First.CallsOf(TEXT("onAgentStopped")), TArray<FString>{ TEXT("window.onAgentStopped && window.onAgentStopped(false)") });

	// The agent got the text as typed, and the run was recorded in the session's file.
	ASSERT_EQ(Server.Requests().size(), 1u);
	// The request has the line break as a JSON escape but the apostrophe unchanged: the escaping
	// done for the page must not reach the model's input.
	EXPECT_NE(Server.Requests()[0].find("it's a\\nline"), std::string::npos);
	EXPECT_TRUE(FPaths::FileExists(FOrvaneAISessionStorage::GetSessionFilePath(SessionId)));

	const auto& Notifications = FSlateNotificationManager::Get().GetStandInNotifications();
	ASSERT_EQ(Notifications.Num(), 1);
	EXPECT_EQ(Utf8(Notifications[0].Info.Text.Get().ToString()), "Orvane \u2014 generation complete");
	EXPECT_EQ(Notifications[0].Info.ExpireDuration, 4.0f);
	EXPECT_EQ(Notifications[0].Item->GetCompletionState(), SNotificationItem::CS_Success);
	EXPECT_EQ(GEditor->StandInSoundJournal, TArray<FString>{ TEXT("/Engine/EditorSounds/Notifications/CompileSuccess_Cue.CompileSuccess_Cue") });
}

TEST_F(FAgentLaunchTest, RefusedLaunchesTellThePanelWhyAndStartNothing)
{
	FRecordingPanel& Panel = OpenPanel();
	struct FCase
	{
		const char* Name;
		TFunction<void(FOrvaneAIAgentConfig&)> Prepare;
		FString SessionId;
		FString ErrorCode;
		FString MessagePart;
	};
	// Each case breaks one thing and names the code and part of the message the panel must show.
	// In the codex case the general key is set and only the proxy key is empty, so the refusal
	// proves that the model decides which key is looked at.
	const TArray<FCase> Cases = {
		{ "OpenAI model without its key", [](FOrvaneAIAgentConfig& C) { C.Model = TEXT("gpt-5"); }, FString(), TEXT("no_api_key"), TEXT("No OpenAI API key configured.") },
		{ "Codex model checks the proxy key", [](FOrvaneAIAgentConfig& C) { C.Model = TEXT("codex-mini"); C.OpenAIApiKey = TEXT("sk-openai"); C.CodexProxyKey.Reset(); }, FString(), TEXT("no_api_key"), TEXT("No OpenAI API key") },
		{ "MiniMax model without its key", [](FOrvaneAIAgentConfig& C) { C.Model = TEXT("minimax-m2"); }, FString(), TEXT("no_api_key"), TEXT("No MiniMax API key") },
		{ "Anthropic model without its key", [](FOrvaneAIAgentConfig& C) { C.AnthropicApiKey.Reset(); }, FString(), TEXT("no_api_key"), TEXT("No Anthropic API key configured. Open Settings to add one.") },
		{ "session id that names no session file", [](FOrvaneAIAgentConfig&) {}, TEXT("../../outside"), TEXT("invalid_session_id"), TEXT("not valid") },
	};
	const FOrvaneAIAgentConfig Original = Module->GetConfig();
	for (const FCase& Case : Cases)
	{
		// A fresh copy for each case, so that a key removed by one case cannot cause the refusal
		// of the next.
		FOrvaneAIAgentConfig Config = Original;
		Case.Prepare(Config);
		Module->SetConfig(Config);
		EXPECT_FALSE(Module->LaunchAgent(TEXT("hello"), FString(), Case.SessionId, FString())) << Case.Name;
		EXPECT_FALSE(Module->IsAgentRunning()) << Case.Name;
		EXPECT_EQ(ErrorCodeOfLastEvent(Panel), Case.ErrorCode) << Case.Name;
		EXPECT_TRUE(Panel.CallsOf(TEXT("onAgentEvent")).Last().Contains(Case.MessagePart)) << Case.Name;
	}
	// The working configuration comes back before the session is cleared; otherwise a missing key
	// could be a second reason for the refusal below.
	Module->SetConfig(Original);

	// The send gate: the agreement first, then the stored session.
	ASSERT_TRUE(OrvaneAIAuth::ClearSession());
	EXPECT_FALSE(Module->LaunchAgent(TEXT("hello"), FString(), FString(), FString()));
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("not_signed_in"));
	// These three checks cover all six launches above, the five cases and the signed-out one: no
	// model call, no broadcast and no start for any of them.
	EXPECT_TRUE(Server.Requests().empty());
	EXPECT_TRUE(Panel.CallsOf(TEXT("onUserMessageBroadcast")).IsEmpty());
	EXPECT_TRUE(Panel.CallsOf(TEXT("onAgentStarted")).IsEmpty());
}

TEST_F(FAgentLaunchTest, SendDuringARunIsRefusedAloudAndAbortedRunShowsNoNotification)
{
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("first"));
	EXPECT_FALSE(Module->LaunchAgent(TEXT("second"), FString(), FString(), FString()));
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("agent_busy"));
	// The refused text is dropped, not queued: only EnqueueUserMessage puts a message in line.
	EXPECT_EQ(Module->GetQueueJson(), TEXT("[]"));

	// The held reply is never released here, so the run has to end through the abort alone.
	Module->AbortAgent();
	WaitForIdle();
	EXPECT_TRUE(FSlateNotificationManager::Get().GetStandInNotifications().IsEmpty());
	EXPECT_TRUE(GEditor->StandInSoundJournal.IsEmpty());
	EXPECT_EQ(BroadcastTexts(Panel), TArray<FString>{ TEXT("first") });
}

TEST_F(FAgentLaunchTest, APageLoadedDuringARunIsToldThatTheRunIsActive)
{
	FRecordingPanel& Panel = OpenPanel();
	// The last argument of onInitialState tells the page whether a run is active; the checks in
	// this test read only that ending.
	ASSERT_TRUE(Panel.CallsOf(TEXT("onInitialState")).Last().EndsWith(TEXT(", false)")));
	StartHeldRun(TEXT("first"));
	UE::StandIn::CompleteBrowserLoad(*Panel.Panel->GetBrowser()); // the page is loaded again
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_TRUE(Panel.CallsOf(TEXT("onInitialState")).Last().EndsWith(TEXT(", true)"))) << AgentTest::Utf8(Panel.CallsOf(TEXT("onInitialState")).Last());

	Module->AbortAgent();
	WaitForIdle();
	Panel.Panel->PushInitialState();
	EXPECT_TRUE(Panel.CallsOf(TEXT("onInitialState")).Last().EndsWith(TEXT(", false)")));
}

TEST_F(FAgentLaunchTest, QueuedAndSteeringMessagesRunInOrderInTheSameSessionWithQueueStates)
{
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("first"));
	const FString SessionId = Module->GetCurrentSessionId();

	Module->EnqueueUserMessage(TEXT("queued A"), FString(), FString());
	Module->EnqueueUserMessage(TEXT("queued B"), FString(), FString());
	// The ids are taken from the queue's JSON. Messages are listed in the order they were added,
	// so index 1 is B.
	const TSharedPtr<FJsonValue> Parsed = [this] { TSharedPtr<FJsonValue> V; FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Module->GetQueueJson()), V); return V; }();
	const FString IdOfB = Parsed->AsArray()[1]->AsObject()->GetStringField(TEXT("id"));
	Module->MoveQueued(IdOfB, 0);
	Module->MoveQueued(TEXT("not-queued"), 0);
	Module->EditQueued(TEXT("not-queued"), TEXT("x"));
	TArray<FString> States = Panel.CallsOf(TEXT("onQueueState"));
	// Two enqueues and one successful move make three states; the move and the edit with an
	// unknown id add none.
	ASSERT_EQ(States.Num(), 3) << "unknown ids send nothing";
	EXPECT_LT(States[2].Find(TEXT("queued B")), States[2].Find(TEXT("queued A")));

	// Steering: the queue state lists it first, the run stops, and it runs before anything queued.
	Server.Push(Sse(TextAnswer("steered")));
	Server.Push(Sse(TextAnswer("b done")));
	Server.Push(Sse(TextAnswer("a done")));
	// The three replies are queued before this call, because it stops the held run and the next
	// request may follow at once. They are worded in the order the runs are expected: the steer,
	// then B, then A.
	Module->SteerNow(TEXT("steer now"), FString(), FString());
	States = Panel.CallsOf(TEXT("onQueueState"));
	ASSERT_EQ(States.Num(), 4);
	EXPECT_TRUE(States[3].StartsWith(TEXT("window.onQueueState && window.onQueueState([{\"id\":\"")));
	EXPECT_LT(States[3].Find(TEXT("steer now")), States[3].Find(TEXT("queued B")));
	// Marked as the steer, so that the page counts moves among the queued messages alone.
	EXPECT_TRUE(States[3].Contains(TEXT("\"text\":\"steer now\",\"steer\":true}"))) << Utf8(States[3]);
	// The first and the last occurrence are at the same position, so the marker appears exactly
	// once in the list.
	EXPECT_EQ(States[3].Find(TEXT("\"steer\":")), States[3].Find(TEXT("\"steer\":"), ESearchCase::CaseSensitive, ESearchDir::FromEnd)) << "the queued ones are not";

	// Both conditions are needed: between two runs of the chain the module may be idle while
	// messages still wait, and during the last run the queue is already empty.
	ASSERT_TRUE(UE::StandIn::PumpUntil([this] { return !Module->IsAgentRunning() && Module->GetQueueJson() == TEXT("[]"); }, 60.0));
	WaitForIdle();
	EXPECT_EQ(BroadcastTexts(Panel), (TArray<FString>{ TEXT("first"), TEXT("steer now"), TEXT("queued B"), TEXT("queued A") }));
	for (const FString& Call : Panel.CallsOf(TEXT("onSessionIdAssigned"))) { EXPECT_TRUE(Call.Contains(SessionId)) << Utf8(Call); }
	// One call for each of the four runs, all with the id that the first run was given.
	EXPECT_EQ(Panel.CallsOf(TEXT("onSessionIdAssigned")).Num(), 4);
	EXPECT_EQ(FSlateNotificationManager::Get().GetStandInNotifications().Num(), 1) << "only the last run of the chain notifies";

	// All four runs went into one session file, in order.
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *FOrvaneAISessionStorage::GetSessionFilePath(SessionId)));
	// INDEX_NONE is -1, which is also what Find returns for a missing text. A message that is not
	// in the file therefore fails the comparison, as does one that comes too early.
	int32 Last = INDEX_NONE;
	for (const TCHAR* Message : { TEXT("first"), TEXT("steer now"), TEXT("queued B"), TEXT("queued A") })
	{
		const int32 At = Text.Find(FString::Printf(TEXT("\"%s\""), Message));
		EXPECT_GT(At, Last) << Utf8(Message);
		Last = At;
	}
}

TEST_F(FAgentLaunchTest, QueuedMessageWhoseLaunchFailsWaitsAtTheHeadUntilTheUserActs)
{
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("first"));
	Module->EnqueueUserMessage(TEXT("needs a key"), FString(), FString());
	Module->EnqueueUserMessage(TEXT("behind it"), FString(), FString());
	const FOrvaneAIAgentConfig WithKey = Module->GetConfig();
	FOrvaneAIAgentConfig WithoutKey = WithKey;
	WithoutKey.AnthropicApiKey.Reset();
	// The key goes while the first run is still held, so the queued message is accepted with a key
	// present and meets the refusal only when its own launch comes.
	Module->SetConfig(WithoutKey);

	Module->AbortAgent();
	WaitForIdle();
	EXPECT_FALSE(Module->IsAgentRunning());
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("no_api_key"));
	const FString Queue = Module->GetQueueJson();
	// The failed message keeps its place in front; had it been put back at the end, the order
	// would be reversed.
	EXPECT_LT(Queue.Find(TEXT("needs a key")), Queue.Find(TEXT("behind it"))) << Utf8(Queue);
	EXPECT_TRUE(Panel.CallsOf(TEXT("onQueueState")).Last().Contains(TEXT("needs a key")));
	Panel.Tick();
	EXPECT_EQ(Panel.CallsOf(TEXT("onAgentStopped")).Last(), TEXT("window.onAgentStopped && window.onAgentStopped(false)"));
	UE::StandIn::PumpGameThreadUntilIdle();
	// The one request is that of the held run: the refused launch never reached the model, and
	// pumping the game thread does not bring another try.
	EXPECT_EQ(Server.Requests().size(), 1u) << "never retried on its own";

	// The user adds the key and starts the waiting message.
	Module->SetConfig(WithKey);
	Server.Push(Sse(TextAnswer("now")));
	Server.Push(Sse(TextAnswer("and behind")));
	const TSharedPtr<FJsonValue> Parsed = [&Queue] { TSharedPtr<FJsonValue> V; FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Queue), V); return V; }();
	// With no run active this starts the named message at once. The one behind it needs no command
	// of its own and follows when that run ends.
	Module->SteerQueued(Parsed->AsArray()[0]->AsObject()->GetStringField(TEXT("id")));
	ASSERT_TRUE(UE::StandIn::PumpUntil([this] { return !Module->IsAgentRunning() && Module->GetQueueJson() == TEXT("[]"); }, 60.0));
	WaitForIdle();
	// The message whose first launch failed is listed once, since a refused launch broadcasts
	// nothing.
	EXPECT_EQ(BroadcastTexts(Panel), (TArray<FString>{ TEXT("first"), TEXT("needs a key"), TEXT("behind it") }));
}

TEST_F(FAgentLaunchTest, SteeredMessageWhoseLaunchFailsWaitsAtTheHeadOfTheQueueWhereTheUserCanRemoveIt)
{
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("first"));
	// Steering happens while the key is still there, so it is accepted and stops the held run. The
	// key is removed before the game thread is pumped, so the launch that follows is the step that
	// fails.
	Module->SteerNow(TEXT("steer me"), FString(), FString());
	const FOrvaneAIAgentConfig WithKey = Module->GetConfig();
	FOrvaneAIAgentConfig WithoutKey = WithKey;
	WithoutKey.AnthropicApiKey.Reset();
	Module->SetConfig(WithoutKey);
	WaitForIdle();
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("no_api_key"));

	// It is a queued message again: the page lists it and the queue's own commands reach it.
	const TSharedPtr<FJsonValue> Parsed = [this] { TSharedPtr<FJsonValue> V; FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Module->GetQueueJson()), V); return V; }();
	ASSERT_TRUE(Parsed.IsValid() && Parsed->AsArray().Num() == 1) << Utf8(Module->GetQueueJson());
	EXPECT_EQ(Parsed->AsArray()[0]->AsObject()->GetStringField(TEXT("text")), TEXT("steer me"));
	Module->RemoveQueued(Parsed->AsArray()[0]->AsObject()->GetStringField(TEXT("id")));
	EXPECT_EQ(Module->GetQueueJson(), TEXT("[]"));

	// Removed means removed: the next message runs alone.
	Module->SetConfig(WithKey);
	Server.Push(Sse(TextAnswer("next done")));
	// Nothing is running, so the message is launched straight away instead of waiting. If the
	// removed steer were still kept somewhere, it would show up as an extra broadcast or a third
	// request.
	Module->EnqueueUserMessage(TEXT("next"), FString(), FString());
	WaitForIdle();
	EXPECT_EQ(BroadcastTexts(Panel), (TArray<FString>{ TEXT("first"), TEXT("next") }));
	EXPECT_EQ(Server.Requests().size(), 2u);
}

TEST_F(FAgentLaunchTest, QueueStatesAndAgentEventsReachThePageWithMarkupAndLineSeparatorsEscaped)
{
	FRecordingPanel& Panel = OpenPanel();
	// An end tag for a script block, an apostrophe, an ampersand and the two Unicode line
	// separators, which older JavaScript does not accept inside a string literal. The reply below
	// carries the separators as JSON escapes that decode to the same characters.
	const FString Tricky = Str("</script><b>it's</b>\u2028&\u2029");
	Server.Push(Sse(TextAnswer("</script><b>it's</b>\\u2028&\\u2029")));
	Server.Push(Sse(TextAnswer("done")));
	ASSERT_TRUE(Module->LaunchAgent(TEXT("hi"), FString(), FString(), FString()));
	Module->EnqueueUserMessage(Tricky, FString(), FString());
	ASSERT_TRUE(UE::StandIn::PumpUntil([this] { return Server.Requests().size() == 2 && !Module->IsAgentRunning(); }, 30.0));
	WaitForIdle();

	const TArray<FString> Deltas = Panel.CallsOf(TEXT("onAgentEvent")).FilterByPredicate([](const FString& Call) { return Call.Contains(TEXT("\"text_delta\"")); });
	const TArray<FString> States = Panel.CallsOf(TEXT("onQueueState"));
	ASSERT_GT(Deltas.Num(), 0);
	ASSERT_GT(States.Num(), 0);
	struct FCase { const char* Name; FString Statement; };
	// The first queue state is used because it is the one sent when the message was added; once
	// its run starts the message is no longer in the queue.
	for (const FCase& Case : { FCase{ "queue state", States[0] }, FCase{ "text delta", Deltas[0] } })
	{
		// Only the part from the first parenthesis is checked: the guard in front of the call
		// contains && and would always count as a raw ampersand.
		const FString Arguments = Case.Statement.Mid(Case.Statement.Find(TEXT("(")));
		for (const TCHAR* Raw : { TEXT("<"), TEXT(">"), TEXT("'"), TEXT("&"), TEXT("\u2028"), TEXT("\u2029") })
		{
			EXPECT_FALSE(Arguments.Contains(Raw)) << Case.Name << " holds a raw " << Utf8(Raw) << ": " << Utf8(Case.Statement);
		}
	}
	// The page reads back the text as it was typed.
	TSharedPtr<FJsonValue> Queue;
	// The argument of onQueueState is a bare JSON array, so taking off the two parentheses leaves
	// text that parses directly.
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(States[0].Mid(States[0].Find(TEXT("(")) + 1).LeftChop(1)), Queue));
	EXPECT_EQ(Queue->AsArray()[0]->AsObject()->GetStringField(TEXT("text")), Tricky);
}

TEST_F(FAgentLaunchTest, SteeringThatTheGateRefusesLeavesTheRunGoing)
{
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("first"));
	// Signing out does not end a run already under way; it only makes the gate refuse what comes
	// next.
	ASSERT_TRUE(OrvaneAIAuth::ClearSession());
	Module->SteerNow(TEXT("steer"), FString(), FString());
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("not_signed_in"));
	EXPECT_TRUE(Module->IsAgentRunning());
	// The gate is asked before the steer is stored or the run is stopped, so a refusal leaves no
	// trace in the queue.
	EXPECT_TRUE(Panel.CallsOf(TEXT("onQueueState")).IsEmpty());
	EXPECT_EQ(Module->GetQueueJson(), TEXT("[]"));

	// Idle: the queue's own launch passes through the gate too.
	Module->AbortAgent();
	WaitForIdle();
	Module->EnqueueUserMessage(TEXT("while signed out"), FString(), FString());
	EXPECT_FALSE(Module->IsAgentRunning());
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("not_signed_in"));
}

TEST_F(FAgentLaunchTest, SessionIdsFromThePageFollowTheSessionStoreRule)
{
	Module->SetCurrentSessionId(TEXT("0f8fad5b-d9cb-469f-a165-70867728950e"));
	// An id that breaks the rule is ignored and the previous one stays, while the empty id below
	// is accepted and clears it.
	Module->SetCurrentSessionId(TEXT("../escape"));
	EXPECT_EQ(Module->GetCurrentSessionId(), TEXT("0f8fad5b-d9cb-469f-a165-70867728950e"));
	Module->SetCurrentSessionId(FString());
	EXPECT_TRUE(Module->GetCurrentSessionId().IsEmpty()) << "an empty id starts a new chat";
}

TEST_F(FAgentLaunchTest, EndOfRunNotificationFollowsTheRunStatus)
{
	// A null Text marks a status that must give neither a notification nor a sound.
	struct FCase { const TCHAR* Status; const char* Text; SNotificationItem::ECompletionState State; const TCHAR* Sound; };
	for (const FCase& Case : {
		FCase{ TEXT("MAX_STEPS"), "Orvane \u2014 stopped at step limit", SNotificationItem::CS_Fail, TEXT("/Engine/EditorSounds/Notifications/CompileFailed_Cue.CompileFailed_Cue") },
		FCase{ TEXT("plan_ready"), "Orvane \u2014 generation complete", SNotificationItem::CS_Success, TEXT("/Engine/EditorSounds/Notifications/CompileSuccess_Cue.CompileSuccess_Cue") },
		FCase{ TEXT("Aborted"), nullptr, SNotificationItem::CS_None, nullptr } })
	{
		// Notifications and sounds add up over calls, so both records are emptied before each
		// case; the count of 1 below depends on it.
		FSlateNotificationManager::Get().ResetStandIn();
		GEditor->StandInSoundJournal.Reset();
		// Called directly, without a run. The step limit is given here in capitals, while a real
		// run reports it as max_steps, so the status must be matched without regard to case.
		Module->NotifyAgentRunComplete(Case.Status);
		const auto& Notifications = FSlateNotificationManager::Get().GetStandInNotifications();
		if (!Case.Text)
		{
			EXPECT_TRUE(Notifications.IsEmpty()) << Utf8(Case.Status);
			EXPECT_TRUE(GEditor->StandInSoundJournal.IsEmpty()) << Utf8(Case.Status);
			// Goes on before the code below reads Notifications[0], which does not exist for this
			// status.
			continue;
		}
		ASSERT_EQ(Notifications.Num(), 1) << Utf8(Case.Status);
		EXPECT_EQ(Utf8(Notifications[0].Info.Text.Get().ToString()), Case.Text);
		EXPECT_EQ(Notifications[0].Item->GetCompletionState(), Case.State);
		EXPECT_EQ(GEditor->StandInSoundJournal, TArray<FString>{ Case.Sound });
	}
}

TEST_F(FAgentLaunchTest, ARunThatReachesItsStepLimitEndsWithTheStepLimitNotification)
{
	FOrvaneAIAgentConfig Config = Module->GetConfig();
	// Both replies ask for a tool and neither gives a final answer, so the run would need a third
	// model call. With a limit of 2 it stops after the second, which is why exactly two requests
	// are expected.
	Config.MaxSteps = 2;
	Module->SetConfig(Config);
	Server.Push(Sse(AgentTest::ToolAnswer("t1", "read_logs", "{}")));
	Server.Push(Sse(AgentTest::ToolAnswer("t2", "read_logs", "{\"lines\":3}")));
	FRecordingPanel& Panel = OpenPanel();
	ASSERT_TRUE(Module->LaunchAgent(TEXT("Keep reading"), FString(), FString(), FString()));
	WaitForIdle();

	EXPECT_EQ(Server.Requests().size(), 2u);
	EXPECT_TRUE(Panel.CallsOf(TEXT("onAgentEvent")).Last().Contains(TEXT("\"status\":\"max_steps\"")));
	const auto& Notifications = FSlateNotificationManager::Get().GetStandInNotifications();
	ASSERT_EQ(Notifications.Num(), 1);
	EXPECT_EQ(Utf8(Notifications[0].Info.Text.Get().ToString()), "Orvane \u2014 stopped at step limit");
	EXPECT_EQ(Notifications[0].Item->GetCompletionState(), SNotificationItem::CS_Fail);
	EXPECT_EQ(GEditor->StandInSoundJournal, TArray<FString>{ TEXT("/Engine/EditorSounds/Notifications/CompileFailed_Cue.CompileFailed_Cue") });
}

TEST_F(FAgentLaunchTest, ASessionThatARunIsUsingTakesNoSecondRunInEitherOrder)
{
	auto Entries = [](const FString& Session) { return FOrvaneAISessionStorage::LoadAllEntries(Session).Num(); };
	// Plays an HTTP client: builds the body, calls the route's handler and returns the answer
	// text, with the status code in OutCode. The callback writes to locals by reference, so this
	// relies on the handler answering before it returns.
	auto RouteRun = [this](const FString& Session, int32& OutCode)
	{
		FHttpServerRequest Request;
		const std::string Body = "{\"input\":\"From the route\",\"session_id\":\"" + Utf8(Session) + "\"}";
		Request.Body.Append(reinterpret_cast<const uint8*>(Body.data()), (int32)Body.size());
		FString Answer;
		Module->HandleAgentRun(Request, [&](TUniquePtr<FHttpServerResponse>&& Response)
		{
			OutCode = (int32)Response->Code;
			Answer = Str(std::string(reinterpret_cast<const char*>(Response->Body.GetData()), Response->Body.Num()));
		});
		return Answer;
	};

	// A panel run holds the session: the route is refused with 409 and writes nothing.
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("From the panel"));
	const FString Session = Module->GetCurrentSessionId();
	// Counted after the panel's run has made its own entries, so any difference later can only
	// come from the refused run.
	const int32 Stored = Entries(Session);
	int32 Code = 0;
	const FString Refusal = RouteRun(Session, Code);
	EXPECT_EQ(Code, 409);
	const TSharedPtr<FJsonObject> Envelope = AgentTest::ParseObject(Refusal);
	ASSERT_TRUE(Envelope.IsValid()) << Utf8(Refusal);
	EXPECT_FALSE(Envelope->GetBoolField(TEXT("success")));
	EXPECT_EQ(Envelope->GetObjectField(TEXT("error"))->GetStringField(TEXT("error_code")), TEXT("session_busy"));
	EXPECT_TRUE(Envelope->GetObjectField(TEXT("error"))->GetStringField(TEXT("message")).Contains(Session)) << "the refusal names the session";
	EXPECT_EQ(Entries(Session), Stored) << "nothing written to the session";
	EXPECT_EQ(Server.Requests().size(), 1u) << "no model call for the refused run";
	Server.Release();
	WaitForIdle();

	// A route run holds the session: the panel's launch in it is refused aloud and writes nothing.
	FScriptedReply Held = Sse(TextAnswer("route answer"));
	Held.bHold = true;
	Server.Push(Held);
	int32 RouteCode = 0;
	// On a thread of its own because the handler does not return until its run has ended, and that
	// run waits for a reply which this thread releases further down. Called directly, it would
	// wait for ever.
	std::future<FString> Route = std::async(std::launch::async, [&] { return RouteRun(Session, RouteCode); });
	Server.WaitForHeldRequest();
	// Taken once the route's run is waiting for the model, so what that run has already stored is
	// part of the count.
	const int32 DuringRoute = Entries(Session);
	EXPECT_FALSE(Module->LaunchAgent(TEXT("Second from the panel"), FString(), Session, FString()));
	EXPECT_EQ(ErrorCodeOfLastEvent(Panel), TEXT("session_busy"));
	EXPECT_EQ(Entries(Session), DuringRoute);
	Server.Release();
	// Waits for the worker thread to finish; only after that may RouteCode, which the worker
	// writes, be read here.
	Route.get();
	EXPECT_EQ(RouteCode, 200);
	Server.Push(Sse(TextAnswer("panel answer")));
	EXPECT_TRUE(Module->LaunchAgent(TEXT("After the route"), FString(), Session, FString())) << "free again once the run has ended";
	WaitForIdle();
}

TEST_F(FAgentLaunchTest, RunStillGoingAtShutdownSendsNothingMoreToThePanels)
{
	FRecordingPanel& Panel = OpenPanel();
	StartHeldRun(TEXT("first"));
	const int32 ScriptsBefore = Panel.Scripts().Num();
	FModuleManager::Get().UnloadModule(TEXT("OrvaneAI"));
	// The answer is let go only after the module has been unloaded, so it arrives when there is
	// nobody left to relay it.
	Server.Release();
	UE::StandIn::PumpGameThreadUntilIdle();
	// Gives background threads time to hand late work to the game thread. The second pump then
	// runs that work, which the first may have been too early to see.
	FPlatformProcess::Sleep(0.2f);
	UE::StandIn::PumpGameThreadUntilIdle();
	EXPECT_EQ(Panel.Scripts().Num(), ScriptsBefore);
	EXPECT_TRUE(FSlateNotificationManager::Get().GetStandInNotifications().IsEmpty());
}

TEST_F(FAgentLaunchTest, ReferencedBlueprintsGetAFreshReviewBaselineWhileOtherLaunchesKeepTheReview)
{
	UBlueprint* First = MakeTestBlueprint(TEXT("BP_RefA"));
	UBlueprint* Second = MakeTestBlueprint(TEXT("BP_RefB"));
	ASSERT_TRUE(First && Second);
	const FString RefsJson = FString::Printf(TEXT("[{\"path\":\"%s\",\"name\":\"A\",\"class\":\"Blueprint\"},{\"path\":\"%s\",\"name\":\"B\",\"class\":\"Blueprint\"}]"),
		*First->GetPathName(), *Second->GetPathName());
	Server.Push(Sse(TextAnswer("looked")));
	ASSERT_TRUE(Module->LaunchAgent(TEXT("check both"), FString(), FString(), RefsJson));
	const FString SessionId = Module->GetCurrentSessionId();
	const FOrvaneAIModule::FDiffState* State = Module->FindDiffState(SessionId);
	ASSERT_NE(State, nullptr);
	EXPECT_EQ(State->BlueprintPath, First->GetPathName());
	EXPECT_EQ(State->GraphName, TEXT("EventGraph"));
	// Two references make one additional blueprint: the first is the main one of the review and
	// only the others are listed here.
	EXPECT_EQ(State->AdditionalBlueprints.Num(), 1);
	WaitForIdle();
	EXPECT_TRUE(Server.Requests()[0].find("<references>") != std::string::npos) << "the agent reads the block before the text";

	// A launch without references leaves the session's review as it was.
	Server.Push(Sse(TextAnswer("again")));
	ASSERT_TRUE(Module->LaunchAgent(TEXT("no refs"), FString(), SessionId, FString()));
	// Looked up again instead of using State from above, since a launch may replace the stored
	// entry that it points to.
	ASSERT_NE(Module->FindDiffState(SessionId), nullptr);
	EXPECT_EQ(Module->FindDiffState(SessionId)->BlueprintPath, First->GetPathName());
	WaitForIdle();

	// A launch that takes a new baseline takes the replaced review's marks off its nodes.
	FGraphNodeCreator<UK2Node_CustomEvent> Creator(*FBlueprintEditorUtils::FindEventGraph(First));
	UK2Node_CustomEvent* Marked = Creator.CreateNode();
	Marked->CustomFunctionName = FName(TEXT("Later"));
	// The creator requires this call before it goes out of scope. The node is added after the
	// baseline was taken, so the comparison that follows sees it as new and marks it.
	Creator.Finalize();
	Module->ComputeDiffAndMarkNodes();
	ASSERT_EQ(Marked->NodeComment, TEXT("Added by Orvane"));
	Server.Push(Sse(TextAnswer("fresh")));
	ASSERT_TRUE(Module->LaunchAgent(TEXT("again on both"), FString(), SessionId, RefsJson));
	// Checked before waiting for the run, so the marks must be gone by the time the launch
	// returns.
	EXPECT_TRUE(Marked->NodeComment.IsEmpty());
	WaitForIdle();
}

TEST_F(FAgentLaunchTest, AnswersSentToTheAnswerRouteReachTheWaitingQuestionAsTheRouteReadsThem)
{
	FRecordingPanel& Panel = OpenPanel();
	struct FCase { const char* Name; std::string Answers; FString Expected; };
	// Answers is pasted into the request body as raw JSON, so each case tests another JSON type;
	// Expected is what the model must then find in the tool result.
	const FCase Cases[] = {
		{ "an object arrives as an object", R"({"Which?":"A"})", TEXT("\"answers\":{\"Which?\":\"A\"}") },
		{ "a text arrives as that text", R"("B please")", TEXT("\"answers\":\"B please\"") },
		{ "an array arrives as the empty text", R"(["A","B"])", TEXT("\"answers\":\"\"") },
	};
	for (const FCase& Case : Cases)
	{
		// The server keeps the requests of earlier cases, so counts are relative. Each case adds
		// two, the question and the follow-up with its answer: Before is 0, 2 and 4, which also
		// makes the tool ids differ.
		const size_t Before = Server.Requests().size();
		Server.Push(Sse(AgentTest::ToolAnswer("toolu_" + std::to_string(Before), "ask_user", R"({"questions":[{"question":"Which?","options":["A","B"]}]})")));
		Server.Push(Sse(TextAnswer("thanks")));
		// Questions of earlier cases stay in the panel's record, so the wait below is for one more
		// than there were, not for any question at all.
		const int32 QuestionsBefore = Panel.CallsOf(TEXT("onAgentEvent")).FilterByPredicate([](const FString& Call) { return Call.Contains(TEXT("\"question_id\"")); }).Num();
		ASSERT_TRUE(Module->LaunchAgent(TEXT("ask me"), FString(), FString(), FString()));
		TArray<FString> Questions;
		ASSERT_TRUE(UE::StandIn::PumpUntil([&] { Questions = Panel.CallsOf(TEXT("onAgentEvent")).FilterByPredicate([](const FString& Call) { return Call.Contains(TEXT("\"question_id\"")); }); return Questions.Num() > QuestionsBefore; }, 30.0));
		const FString& Question = Questions.Last();
		// 15 is the length of the searched text, from the quote before question_id to the quote
		// that opens the value. The id itself is 32 characters, a GUID without hyphens, and is
		// sent back in lower case whatever case the event used.
		const int32 IdAt = Question.Find(TEXT("\"question_id\":\"")) + 15;
		const FString QuestionId = Question.Mid(IdAt, 32);

		FHttpServerRequest Request;
		const std::string Body = "{\"question_id\":\"" + Utf8(QuestionId.ToLower()) + "\",\"answers\":" + Case.Answers + "}";
		Request.Body.Append(reinterpret_cast<const uint8*>(Body.data()), (int32)Body.size());
		FString Envelope;
		Module->HandleAgentAnswer(Request, [&Envelope](TUniquePtr<FHttpServerResponse>&& Response) { Envelope = Str(std::string(reinterpret_cast<const char*>(Response->Body.GetData()), Response->Body.Num())); });
		EXPECT_TRUE(Envelope.Contains(TEXT("\"success\": true"))) << Case.Name << ": " << Utf8(Envelope);
		WaitForIdle();
		ASSERT_EQ(Server.Requests().size(), Before + 2) << Case.Name;
		// The tool result is the first content block of the last message in the newest request;
		// its content is itself JSON text.
		const FString Result = AgentTest::ParseObject(Str(Server.Requests().back()))->GetArrayField(TEXT("messages")).Last()->AsObject()
			->GetArrayField(TEXT("content"))[0]->AsObject()->GetStringField(TEXT("content"));
		// Spaces, tabs and line breaks are removed on both sides so that the layout of the JSON
		// does not matter. Spaces inside an answer go too: "B please" is compared as "Bplease".
		EXPECT_TRUE(Result.Replace(TEXT("\n"), TEXT("")).Replace(TEXT("\t"), TEXT("")).Replace(TEXT(" "), TEXT("")).Contains(Case.Expected.Replace(TEXT(" "), TEXT("")))) << Case.Name << ": " << Utf8(Result);
	}
}
