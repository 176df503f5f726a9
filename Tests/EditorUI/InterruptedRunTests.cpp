// A panel run stopped part-way through a turn, then the user's next message in the same session: whatever the
// point of the stop and whichever way the next message comes (steering, a new send, the agent route), the
// model's next request ends with that message and every tool call in it has its result.
#include "EditorUITestSupport.h"

#include "HttpServerRequest.h"
#include "HttpServerResponse.h"

using namespace EditorUITest;
using AgentTest::FScriptedReply;
using AgentTest::Sse;
using AgentTest::TextAnswer;

namespace
{
	const std::string AskUserInput = R"({"questions":[{"question":"Which?","options":["A","B"]}]})";
	const std::string TodosInput = R"({"todos":[]})";

	/** One answer with two tool calls, in this order. */
	std::string TwoCalls(const std::string& FirstName, const std::string& FirstInput, const std::string& SecondName, const std::string& SecondInput)
	{
		return AgentTest::MessageStart(100) + AgentTest::ToolBlock(0, "toolu_first", FirstName, FirstInput)
			+ AgentTest::ToolBlock(1, "toolu_second", SecondName, SecondInput) + AgentTest::MessageEnd("tool_use");
	}

	enum class EStopPoint { FirstOfTwoCalls, SecondOfTwoCalls, ModelCall };
	enum class ENextMessage { SteerNow, NewSend, RouteWithSessionId };

	/** The text of a request's last message when the user sent it; empty otherwise. */
	FString LastUserText(const TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		if (Messages.Num() == 0) { return FString(); }
		const TSharedPtr<FJsonObject> Last = Messages.Last()->AsObject();
		if (Last->GetStringField(TEXT("role")) != TEXT("user")) { return FString(); }
		FString Text;
		if (Last->TryGetStringField(TEXT("content"), Text)) { return Text; }
		for (const TSharedPtr<FJsonValue>& Block : Last->GetArrayField(TEXT("content")))
		{
			FString Part;
			if (Block->AsObject()->GetStringField(TEXT("type")) == TEXT("text") && Block->AsObject()->TryGetStringField(TEXT("text"), Part)) { Text += Part; }
		}
		return Text;
	}

	/** Tool calls of the conversation whose results are not in the message right after them. */
	TArray<FString> UnansweredCalls(const TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		TArray<FString> Missing;
		for (int32 Index = 0; Index < Messages.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject> Message = Messages[Index]->AsObject();
			const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
			if (Message->GetStringField(TEXT("role")) != TEXT("assistant") || !Message->TryGetArrayField(TEXT("content"), Blocks)) { continue; }
			TSet<FString> Answered;
			const TArray<TSharedPtr<FJsonValue>>* Next = nullptr;
			if (Messages.IsValidIndex(Index + 1) && Messages[Index + 1]->AsObject()->TryGetArrayField(TEXT("content"), Next))
			{
				for (const TSharedPtr<FJsonValue>& Block : *Next)
				{
					FString Id;
					if (Block->AsObject()->TryGetStringField(TEXT("tool_use_id"), Id)) { Answered.Add(Id); }
				}
			}
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				FString Id;
				if (Block->AsObject()->GetStringField(TEXT("type")) == TEXT("tool_use") && Block->AsObject()->TryGetStringField(TEXT("id"), Id) && !Answered.Contains(Id)) { Missing.Add(Id); }
			}
		}
		return Missing;
	}

	class FInterruptedRunTest : public FPanelRunTest
	{
	protected:
		void SetUp() override
		{
			FPanelRunTest::SetUp();
			SignIn();
		}

		/** Starts a run on "first" and waits until it stands at the stop point. */
		void StartRunAndReach(EStopPoint Point, FRecordingPanel& Panel)
		{
			if (Point == EStopPoint::ModelCall)
			{
				FScriptedReply Held = Sse(TextAnswer("late"));
				Held.bHold = true;
				Server.Push(Held);
			}
			else
			{
				Server.Push(Sse(Point == EStopPoint::FirstOfTwoCalls ? TwoCalls("ask_user", AskUserInput, "update_todos", TodosInput)
					: TwoCalls("update_todos", TodosInput, "ask_user", AskUserInput)));
			}
			ASSERT_TRUE(Module->LaunchAgent(TEXT("first"), FString(), FString(), FString()));
			if (Point == EStopPoint::ModelCall) { Server.WaitForHeldRequest(); }
			else { ASSERT_TRUE(UE::StandIn::PumpUntil([&Panel] { return Panel.CallsOf(TEXT("onAgentEvent")).ContainsByPredicate([](const FString& Call) { return Call.Contains(TEXT("\"question\"")); }); }, 30.0)); }
		}

		void SendNext(ENextMessage How, const FString& Text, const FString& SessionId, size_t RequestsExpected)
		{
			Server.Push(Sse(TextAnswer("on it")));
			if (How == ENextMessage::SteerNow)
			{
				Module->SteerNow(Text, FString(), FString());
				ASSERT_TRUE(UE::StandIn::PumpUntil([this, RequestsExpected] { return Server.Requests().size() >= RequestsExpected && !Module->IsAgentRunning(); }, 30.0));
				WaitForIdle();
				return;
			}
			Module->AbortAgent();
			WaitForIdle();
			if (How == ENextMessage::NewSend)
			{
				Module->EnqueueUserMessage(Text, FString(), FString());
				WaitForIdle();
				return;
			}
			FHttpServerRequest Request;
			const std::string Body = "{\"input\":\"" + Utf8(Text) + "\",\"session_id\":\"" + Utf8(SessionId) + "\"}";
			Request.Body.Append(reinterpret_cast<const uint8*>(Body.data()), (int32)Body.size());
			bool bAnswered = false;
			Module->HandleAgentRun(Request, [&bAnswered](TUniquePtr<FHttpServerResponse>&&) { bAnswered = true; });
			EXPECT_TRUE(bAnswered);
		}
	};
}

TEST_F(FInterruptedRunTest, NextMessageAfterAStopMidTurnReachesTheModelWithAWholeHistory)
{
	struct FCase { const char* Name; EStopPoint Point; ENextMessage How; };
	const FCase Cases[] = {
		{ "stop in call 1 of 2, steer", EStopPoint::FirstOfTwoCalls, ENextMessage::SteerNow },
		{ "stop in call 1 of 2, new send", EStopPoint::FirstOfTwoCalls, ENextMessage::NewSend },
		{ "stop in call 1 of 2, route", EStopPoint::FirstOfTwoCalls, ENextMessage::RouteWithSessionId },
		{ "stop in call 2 of 2, steer", EStopPoint::SecondOfTwoCalls, ENextMessage::SteerNow },
		{ "stop in call 2 of 2, new send", EStopPoint::SecondOfTwoCalls, ENextMessage::NewSend },
		{ "stop in call 2 of 2, route", EStopPoint::SecondOfTwoCalls, ENextMessage::RouteWithSessionId },
		{ "stop in the model call, steer", EStopPoint::ModelCall, ENextMessage::SteerNow },
		{ "stop in the model call, new send", EStopPoint::ModelCall, ENextMessage::NewSend },
		{ "stop in the model call, route", EStopPoint::ModelCall, ENextMessage::RouteWithSessionId },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Module->SetCurrentSessionId(FString()); // a new chat for each case
		FRecordingPanel& Panel = OpenPanel();
		const size_t RequestsBefore = Server.Requests().size();
		StartRunAndReach(Case.Point, Panel);
		const FString SessionId = Module->GetCurrentSessionId();
		SendNext(Case.How, TEXT("second thoughts"), SessionId, RequestsBefore + 2);
		Server.Release();

		const std::vector<std::string> Requests = Server.Requests();
		ASSERT_EQ(Requests.size(), RequestsBefore + 2) << "the stopped run's call and the next message's call";
		const TSharedPtr<FJsonObject> Next = AgentTest::ParseObject(Str(Requests.back()));
		ASSERT_TRUE(Next.IsValid());
		const TArray<TSharedPtr<FJsonValue>> Messages = Next->GetArrayField(TEXT("messages"));
		EXPECT_EQ(Utf8(LastUserText(Messages)), "second thoughts");
		EXPECT_TRUE(UnansweredCalls(Messages).IsEmpty()) << Utf8(FString::Join(UnansweredCalls(Messages), TEXT(",")));
		EXPECT_TRUE(Str(Requests.back()).Contains(TEXT("\"first\""))) << "the stopped run's message stays in the history";
		EXPECT_EQ(Module->GetCurrentSessionId(), SessionId);
	}
}
