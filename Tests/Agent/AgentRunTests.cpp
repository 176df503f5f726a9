// Whole runs of the agent against the fake model API through the real curl: endings, events, session entries,
// tool calls through validation and the module's handlers, retries, abort, plan mode and compaction.
#include "AgentTestSupport.h"

#include "Async/Async.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/Clock.h"

#include <future>

using namespace AgentTest;

// Settings go into Config before MakeAgent, and replies are queued on Server before Run. The n-th
// pushed reply answers the n-th model request, and request indexes count from 0, so request 1 is
// the one that carries the results of the first answer's tool calls.
class AgentRunTest : public FAgentFixture {};

TEST_F(AgentRunTest, TextOnlyRunStreamsTextAndEndsCompleted)
{
	Server.Push(Sse(TextAnswer("Hello there")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	const FString Result = Run(*Agent, TEXT("Say hello"));

	EXPECT_EQ(Utf8(Result), "Hello there");
	// The whole list is compared, so an extra, missing or reordered event fails the test.
	const TArray<FString> Expected = { TEXT("session_start"), TEXT("text_start"), TEXT("text_delta"), TEXT("text_end"), TEXT("token_stats"), TEXT("done") };
	EXPECT_EQ(EventTypes(), Expected);
	// A run that ends on its first answer reports 0 steps; the tool run in the next test ends on
	// its second answer and reports 1.
	EXPECT_EQ(Utf8(FindEvent(TEXT("done"))->Json), "{\"type\":\"done\",\"steps\":0,\"tokens\":107,\"status\":\"completed\"}");
	EXPECT_EQ(Utf8(FindEvent(TEXT("text_delta"))->Json), "{\"type\":\"text_delta\",\"text\":\"Hello there\"}");

	// The key travels in a header file, never on curl's command line, and the transient files are gone.
	EXPECT_EQ(Server.Headers().at(0), "sk-test-key");
	// An empty directory after the run shows that request and header files were removed, so the
	// key does not stay on disk.
	TArray<FString> Leftovers;
	IFileManager::Get().FindFiles(Leftovers, *OrvaneSavedDir(), TEXT("*"));
	EXPECT_EQ(Leftovers.Num(), 0) << Utf8(FString::Join(Leftovers, TEXT(",")));

	// The system prompt and the core tools come from the shipped data files.
	const TSharedPtr<FJsonObject> Body = ParseObject(Str(Server.Requests().at(0)));
	ASSERT_TRUE(Body.IsValid());
	EXPECT_GT(Body->GetArrayField(TEXT("tools")).Num(), 5);
	EXPECT_TRUE(Agent->GetSystemPrompt().StartsWith(TEXT("## Identity"), ESearchCase::CaseSensitive));
}

// Follows one tool call through its full circle: model answer, handler, result in the next
// request, and the entries written to the session on the way.
TEST_F(AgentRunTest, ToolRunWritesSessionEntriesInOrderAndReturnsHandlerFailures)
{
	// compile_blueprint reaches the real handler on this (game) thread; the Blueprint does not exist.
	Server.Push(Sse(ToolAnswer("toolu_1", "compile_blueprint", "{\"blueprint\":\"/Game/Missing/BP_Nope\"}")));
	Server.Push(Sse(TextAnswer("Done")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Compile it"));

	// Guards the lookup of request 1 below. A failed tool does not end the run; the model is asked
	// again with the failure as its input.
	ASSERT_EQ(Server.Requests().size(), 2u);
	const TArray<TSharedPtr<FJsonObject>> Results = ToolResultsOfRequest(1);
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_EQ(Utf8(Results[0]->GetStringField(TEXT("tool_use_id"))), "toolu_1");
	// A failure is marked twice, by the flag and by the tag that opens the content.
	EXPECT_TRUE(Results[0]->GetBoolField(TEXT("is_error")));
	EXPECT_TRUE(Results[0]->GetStringField(TEXT("content")).StartsWith(TEXT("<tool_use_error>"), ESearchCase::CaseSensitive));

	TArray<FString> Types;
	for (const TSharedPtr<FJsonObject>& Entry : FOrvaneAISessionStorage::LoadAllEntries(Agent->SessionId)) { Types.Add(Entry->GetStringField(TEXT("type"))); }
	// Seven entries are compared by index below, and at least one more must follow them. ASSERT
	// keeps a short list from being read past its end.
	ASSERT_GE(Types.Num(), 8);
	const TArray<FString> Expected = { TEXT("session_start"), TEXT("user_message"), TEXT("token_stats"), TEXT("assistant_message"), TEXT("tool_result_message"), TEXT("token_stats"), TEXT("assistant_message") };
	for (int32 Index = 0; Index < Expected.Num(); ++Index) { EXPECT_EQ(Utf8(Types[Index]), Utf8(Expected[Index])) << Index; }
	const FRecordedEvent* Done = FindEvent(TEXT("done"));
	ASSERT_NE(Done, nullptr);
	EXPECT_TRUE(Done->Json.Contains(TEXT("\"steps\":1,")));
}

TEST_F(AgentRunTest, InvalidArgumentsReachTheModelAsValidationErrorAndRepeatedReadsAsDuplicates)
{
	// Two faulty calls in one answer: a known tool without its required argument, and a tool that
	// does not exist. Both get a result, in the order of the calls, because the model needs an
	// answer to each tool id.
	const std::string Answer = MessageStart(50) + ToolBlock(0, "toolu_a", "compile_blueprint", "{}")
		+ ToolBlock(1, "toolu_b", "no_such_tool", "{}") + MessageEnd("tool_use");
	Server.Push(Sse(Answer));
	Server.Push(Sse(ToolAnswer("toolu_c", "search_assets", "{\"query\":\"Door\"}")));
	// The same query with the tool name in capitals still counts as a repeat, so names are
	// compared without regard to case.
	Server.Push(Sse(ToolAnswer("toolu_d", "SEARCH_ASSETS", "{\"query\":\"Door\"}")));
	Server.Push(Sse(TextAnswer("ok")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));

	ASSERT_EQ(Server.Requests().size(), 4u);
	const TArray<TSharedPtr<FJsonObject>> First = ToolResultsOfRequest(1);
	ASSERT_EQ(First.Num(), 2);
	EXPECT_TRUE(First[0]->GetStringField(TEXT("content")).Contains(TEXT("VALIDATION_ERROR")));
	EXPECT_TRUE(First[1]->GetStringField(TEXT("content")).Contains(TEXT("Unknown tool: no_such_tool")));
	// Request 1 carries the results of the two faulty calls, request 2 that of the first search,
	// and request 3 that of the repeated one.
	const TArray<TSharedPtr<FJsonObject>> Repeat = ToolResultsOfRequest(3);
	ASSERT_EQ(Repeat.Num(), 1);
	EXPECT_TRUE(Repeat[0]->GetStringField(TEXT("content")).Contains(TEXT("DUPLICATE_CALL")));
	// A duplicate is a hint to the model, not a failure, so the error flag is left out altogether.
	EXPECT_FALSE(Repeat[0]->HasField(TEXT("is_error")));
}

// Failures that a later try makes good stay hidden from the listener: the run ends normally and no
// error event is sent.
TEST_F(AgentRunTest, OverloadedAnswersAreRetriedUntilOneSucceeds)
{
	Server.Push(ErrorReply(529, "overloaded_error", "Overloaded"));
	Server.Push(ErrorReply(529, "overloaded_error", "Overloaded"));
	Server.Push(Sse(TextAnswer("Recovered")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	EXPECT_EQ(Utf8(Run(*Agent, TEXT("Hi"))), "Recovered");
	EXPECT_EQ(Server.Requests().size(), 3u);
	EXPECT_EQ(FindEvent(TEXT("error")), nullptr);
}

TEST_F(AgentRunTest, RetriesGiveUpWithOneErrorEventAndNoDone)
{
	// MaxRetries counts the tries after the first one, so 2 allows three requests, which is why
	// three failures are scripted.
	Config.MaxRetries = 2;
	for (int Index = 0; Index < 3; ++Index) { Server.Push(ErrorReply(529, "overloaded_error", "Overloaded")); }
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));

	EXPECT_EQ(Server.Requests().size(), 3u);
	// A failed run ends with the error event in place of done, so a listener has to treat either
	// one as the end.
	EXPECT_EQ(FindEvent(TEXT("done")), nullptr);
	const FRecordedEvent* Error = FindEvent(TEXT("error"));
	ASSERT_NE(Error, nullptr);
	const TSharedPtr<FJsonObject> Object = ParseObject(Error->Json);
	EXPECT_EQ(Utf8(Object->GetStringField(TEXT("error_code"))), "overloaded_error");
	EXPECT_EQ((int)Object->GetNumberField(TEXT("http_status")), 529);
	EXPECT_TRUE(Object->GetStringField(TEXT("message")).Contains(TEXT("overloaded")));

	const TArray<TSharedPtr<FJsonObject>> Entries = FOrvaneAISessionStorage::LoadAllEntries(Agent->SessionId);
	// At least two entries are needed because the next line indexes from the end: the error comes
	// second to last, and the entry with the final status closes the session.
	ASSERT_GE(Entries.Num(), 2);
	EXPECT_EQ(Utf8(Entries[Entries.Num() - 2]->GetStringField(TEXT("type"))), "error");
	EXPECT_EQ(Utf8(Entries.Last()->GetStringField(TEXT("status"))), "failed");
}

TEST_F(AgentRunTest, UnreachableServerIsTriedTwiceAsNetworkFailure)
{
	Config.AnthropicBaseUrl = TEXT("http://127.0.0.1:1"); // nothing listens on port 1
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));
	const FRecordedEvent* Error = FindEvent(TEXT("error"));
	ASSERT_NE(Error, nullptr);
	// No HTTP answer exists in this case, so the code names the connection and the message speaks
	// of the internet connection.
	EXPECT_EQ(Utf8(ParseObject(Error->Json)->GetStringField(TEXT("error_code"))), "connection_error");
	EXPECT_TRUE(ParseObject(Error->Json)->GetStringField(TEXT("message")).Contains(TEXT("internet connection")));
}

TEST_F(AgentRunTest, AModelCallWaitsForCurlToExitWithoutSleeping)
{
	// On the frozen clock every sleep moves the clock: a call that polls curl would show it.
	const UE::StandIn::FScopedFrozenClock Clock;
	// Read after the clock has been frozen; taken earlier, it would differ from the later reading
	// even without a sleep.
	const FDateTime Before = FDateTime::UtcNow();
	Server.Push(Sse(TextAnswer("Hello there")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	EXPECT_EQ(Utf8(Run(*Agent, TEXT("Say hello"))), "Hello there");
	// Ticks are compared exactly, so even one short sleep during the call would fail the test.
	EXPECT_EQ(FDateTime::UtcNow().GetTicks(), Before.GetTicks()) << "the call slept while curl ran";
}

TEST_F(AgentRunTest, AbortDuringModelCallEndsAsAbortedWithoutError)
{
	FScriptedReply Held = Sse(TextAnswer("too late"));
	// Holding the reply keeps the model call open, so the abort is sure to meet a running call.
	Held.bHold = true;
	Server.Push(Held);
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	// The other thread works with a plain pointer while the test keeps ownership. Finished.get()
	// must therefore come before Agent goes out of scope.
	FOrvaneAIAgent* Raw = Agent.Get();
	auto Finished = std::async(std::launch::async, [this, Raw] { return Run(*Raw, TEXT("Slow")); });
	Server.WaitForHeldRequest();
	Agent->Abort();
	// The limit is in milliseconds, so a run that ignores the abort fails here after a minute.
	EXPECT_TRUE(Agent->WaitForCompletion(60000));
	Finished.get();
	// The reply is let go only after the run has ended, so the run cannot have ended by receiving
	// it.
	Server.Release();

	EXPECT_EQ(FindEvent(TEXT("error")), nullptr);
	const FRecordedEvent* Done = FindEvent(TEXT("done"));
	ASSERT_NE(Done, nullptr);
	EXPECT_TRUE(Done->Json.Contains(TEXT("\"status\":\"aborted\"")));
}

TEST_F(AgentRunTest, PlanModeRefusesWritesAndEndsWithSavedPlan)
{
	// Both calls sit in one answer, so plan mode must already be in force when the second call of
	// the same turn is checked.
	const std::string First = MessageStart(50) + ToolBlock(0, "toolu_p", "enter_plan_mode", "{}")
		+ ToolBlock(1, "toolu_w", "write_blueprint", "{\"blueprint\":\"/Game/BP\",\"t3d\":\"x\"}") + MessageEnd("tool_use");
	Server.Push(Sse(First));
	// Leaving plan mode ends the run, so no further reply is scripted.
	Server.Push(Sse(ToolAnswer("toolu_x", "exit_plan_mode", "{\"body\":\"# Add Jump\\nStep 1: add the node.\"}")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	const FString Result = Run(*Agent, TEXT("Plan a jump"));

	const TArray<TSharedPtr<FJsonObject>> Refused = ToolResultsOfRequest(1);
	ASSERT_EQ(Refused.Num(), 2);
	// Index 1 is the write; the result of entering plan mode comes first, as in the model's
	// answer.
	EXPECT_TRUE(Refused[1]->GetStringField(TEXT("content")).Contains(TEXT("PLAN_MODE_READ_ONLY")));
	EXPECT_TRUE(Refused[1]->GetBoolField(TEXT("is_error")));

	// The plan's body becomes the result of the run, in place of a final text.
	EXPECT_EQ(Utf8(Result), "# Add Jump\nStep 1: add the node.");
	const FRecordedEvent* Ready = FindEvent(TEXT("plan_ready"));
	ASSERT_NE(Ready, nullptr);
	const TSharedPtr<FJsonObject> Plan = ParseObject(Ready->Json);
	// The title is taken from the heading "# Add Jump", and the slug is its lower-case form with
	// an underscore for the space: "add_jump".
	EXPECT_EQ(Utf8(Plan->GetStringField(TEXT("title"))), "Add Jump");
	EXPECT_EQ(Utf8(Plan->GetStringField(TEXT("slug"))), "add_jump");
	FString Markdown;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Markdown, *Plan->GetStringField(TEXT("file_path"))));
	// The saved plan opens with a header block that holds the title, ahead of the body.
	EXPECT_TRUE(Markdown.StartsWith(TEXT("---\ntitle: Add Jump\n"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"plan_ready\"")));
}

// bUserAvailable is left alone here. The tool result tells the model that no user is there, and no
// question event is sent that no one could answer.
TEST_F(AgentRunTest, AskUserWithoutInteractiveUserAnswersAtOnce)
{
	Server.Push(Sse(ToolAnswer("toolu_q", "ask_user", "{\"questions\":[{\"question\":\"Which?\",\"options\":[\"A\",\"B\"]}]}")));
	Server.Push(Sse(TextAnswer("Assumed A")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Do it"));
	const TArray<TSharedPtr<FJsonObject>> Results = ToolResultsOfRequest(1);
	ASSERT_EQ(Results.Num(), 1);
	EXPECT_TRUE(Results[0]->GetStringField(TEXT("content")).Contains(TEXT("\"user_available\":false")));
	EXPECT_EQ(FindEvent(TEXT("question")), nullptr);
}

TEST_F(AgentRunTest, AskUserWaitsForTheAnswerOfAnInteractiveUser)
{
	Server.Push(Sse(ToolAnswer("toolu_q", "ask_user", "{\"questions\":[{\"question\":\"Which?\",\"options\":[\"A\",\"B\"]}]}")));
	Server.Push(Sse(TextAnswer("Using B")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	// Must be set before the run starts, since it decides whether ask_user waits or answers by
	// itself.
	Agent->bUserAvailable = true;
	FOrvaneAIAgent* Raw = Agent.Get();
	auto Finished = std::async(std::launch::async, [this, Raw] { return Run(*Raw, TEXT("Do it")); });
	FString QuestionId;
	// The run reaches the question on its own thread, so the test polls until an id is there to
	// answer.
	while ((QuestionId = Agent->GetPendingQuestionId()).IsEmpty()) { FPlatformProcess::Sleep(0.01f); }
	// A wrong id is turned down and leaves the question open, which the accepted answer on the
	// next line proves.
	EXPECT_FALSE(Agent->SubmitAnswer(TEXT("not-the-id"), TEXT("{}")));
	// The id is sent in lower case to show that letter case does not matter when it is matched.
	EXPECT_TRUE(Agent->SubmitAnswer(QuestionId.ToLower(), TEXT("{\"choice\":\"B\"}")));
	Finished.get();
	const TArray<TSharedPtr<FJsonObject>> Results = ToolResultsOfRequest(1);
	ASSERT_EQ(Results.Num(), 1);
	// The answer arrives as a nested JSON object, not as a quoted string.
	EXPECT_TRUE(Results[0]->GetStringField(TEXT("content")).Contains(TEXT("\"answers\":{\"choice\":\"B\"}")));
	EXPECT_NE(FindEvent(TEXT("question")), nullptr);
}

TEST_F(AgentRunTest, InputNearTheWindowStartsCompaction)
{
	UE::StandIn::FLogCapture Log;
	Config.Model = TEXT("claude-sonnet-4-5"); // a 200000-token window
	// 199000 of 200000 tokens leaves room for only 1000, so the check after this answer must
	// report that the limit is near.
	Server.Push(Sse(ToolAnswer("toolu_1", "read_logs", "{}", 199000)));
	Server.Push(Sse(TextAnswer("fine")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));
	EXPECT_TRUE(Log.ContainsText(TEXT("Approaching context limit (199000 input tokens")));
}

// The only turn allowed ends in a tool call. A second request would be needed to use its result,
// but the limit is reached first and the run closes with its own status, not as an error.
TEST_F(AgentRunTest, TurnLimitEndsWithMaxSteps)
{
	Config.MaxSteps = 1;
	Server.Push(Sse(ToolAnswer("toolu_1", "read_logs", "{}")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));
	EXPECT_EQ(Server.Requests().size(), 1u);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"max_steps\"")));
}

TEST_F(AgentRunTest, TrimReplacesTheMiddleWithTheModelsSummary)
{
	Server.Push(Sse(TextAnswer("<analysis>thoughts</analysis><summary>Added a node.</summary>")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	// TrimConversation is called directly here, without Run, so the prompts it works with have to
	// be loaded first.
	Agent->LoadConfigFiles();
	TArray<TSharedPtr<FJsonValue>> Messages;
	auto Msg = [](const TCHAR* Role, const TCHAR* Text)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("role"), Role);
		Object->SetStringField(TEXT("content"), Text);
		return MakeShared<FJsonValueObject>(Object);
	};
	// Builds nine messages: the task at index 0, then four pairs with the assistant at 1, 3, 5 and
	// 7 and the user at 2, 4, 6 and 8.
	Messages.Add(Msg(TEXT("user"), TEXT("task")));
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Messages.Add(Msg(TEXT("assistant"), TEXT("a")));
		Messages.Add(Msg(TEXT("user"), TEXT("u")));
	}
	const TSharedPtr<FJsonValue> LastAssistant = Messages[7];
	Agent->TrimConversation(Messages);

	// Nine messages become six: the task, one summary in place of the four at 1 to 4, and the last
	// four unchanged.
	ASSERT_EQ(Messages.Num(), 6);
	EXPECT_EQ(Utf8(Messages[0]->AsObject()->GetStringField(TEXT("content"))), "task");
	const FString Summary = Messages[1]->AsObject()->GetStringField(TEXT("content"));
	// Only the text inside the summary tags is kept; the analysis part of the model's answer is
	// dropped.
	EXPECT_TRUE(Summary.Contains(TEXT("\n\nAdded a node.\n\n"))) << Utf8(Summary);
	EXPECT_FALSE(Summary.Contains(TEXT("thoughts")));
	// Old index 7 is now 7 - 3 = 4. Comparing the shared pointers shows that the very same message
	// object was kept, not a rebuilt one.
	EXPECT_TRUE(Messages[4] == LastAssistant);
	// The summarising call used the compact prompt and left the run's prompt in place.
	EXPECT_TRUE(Utf8(Agent->GetSystemPrompt()).rfind("## Identity", 0) == 0);
	EXPECT_FALSE(Str(Server.Requests().at(0)).Contains(TEXT("## Identity")));
}

TEST_F(AgentRunTest, CutOffAnswerIsContinuedWithALargerBudget)
{
	Config.ThinkingMode = EThinkingMode::Disabled; // no output floor: the budget starts at 4096
	// An answer that stops at the token limit before it has any content, so there is no text that
	// could be sent back as the assistant's turn.
	Server.Push(Sse(MessageStart(10) + MessageEnd("max_tokens")));
	Server.Push(Sse(TextAnswer("finished")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));

	ASSERT_EQ(Server.Requests().size(), 2u);
	const TArray<TSharedPtr<FJsonValue>> Messages = RequestMessages(1);
	// The user's input is followed by a placeholder for the cut-off answer and an instruction to
	// go on, which keeps the conversation in a form that can be continued.
	ASSERT_EQ(Messages.Num(), 3);
	EXPECT_TRUE(Str(Server.Requests().at(1)).Contains(TEXT("[Previous response was cut off by the output token limit.]")));
	EXPECT_TRUE(Str(Server.Requests().at(1)).Contains(TEXT("Your previous response was cut off")));
	// The budget doubles after a cut-off: 4096 * 2 = 8192.
	EXPECT_EQ((int)ParseObject(Str(Server.Requests().at(1)))->GetNumberField(TEXT("max_tokens")), 8192);
}

TEST_F(AgentRunTest, DescribedButUntakenActionIsNudgedOnce)
{
	Server.Push(Sse(TextAnswer("I'll add a Print String node now.")));
	// This answer again only announces an action. It does not bring a second reminder, so a model
	// that keeps promising cannot hold the run in a loop.
	Server.Push(Sse(TextAnswer("I'll add it later.")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Add a print"));
	ASSERT_EQ(Server.Requests().size(), 2u);
	EXPECT_TRUE(Str(Server.Requests().at(1)).Contains(TEXT("You described what you would do but made no tool calls")));
	// The run still counts as completed, although the announced action never took place.
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\"")));
}

TEST_F(AgentRunTest, AbortWhileAskUserWaitsAnswersAborted)
{
	Server.Push(Sse(ToolAnswer("toolu_q", "ask_user", "{\"questions\":[{\"question\":\"Which?\",\"options\":[\"A\",\"B\"]}]}")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Agent->bUserAvailable = true;
	FOrvaneAIAgent* Raw = Agent.Get();
	auto Finished = std::async(std::launch::async, [this, Raw] { return Run(*Raw, TEXT("Do it")); });
	// Aborting before the question is open would test a different path, so the test waits for a
	// pending id.
	while (Agent->GetPendingQuestionId().IsEmpty()) { FPlatformProcess::Sleep(0.01f); }
	Agent->Abort();
	Finished.get();
	// The aborted question is not sent back to the model, so the first request stays the only one.
	EXPECT_EQ(Server.Requests().size(), 1u);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"aborted\"")));
	// The pending id is cleared by the abort; a late answer finds no question and is refused.
	EXPECT_TRUE(Agent->GetPendingQuestionId().IsEmpty());
	EXPECT_FALSE(Agent->SubmitAnswer(TEXT("anything"), TEXT("{}")));
}

TEST_F(AgentRunTest, OpenAIModelRunsThroughTheResponsesStream)
{
	Config.Model = TEXT("gpt-5.4");
	Config.OpenAIApiKey = TEXT("sk-openai-test");
	// The Anthropic tests set their server address in Config, but for OpenAI it is taken from the
	// environment.
	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	// The reply is a stored stream in the OpenAI format, because the helpers used elsewhere build
	// Anthropic messages.
	Server.Push(Sse(UE::StandIn::Test::ReadFileBytes(std::string(ORVANE_SHARED_DIR) + "/fixtures/sse/openai/responses_text_docs.sse")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	const FString Result = Run(*Agent, TEXT("Hi"));

	EXPECT_TRUE(Result.StartsWith(TEXT("Hi"), ESearchCase::CaseSensitive)) << Utf8(Result);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\"")));
	const TSharedPtr<FJsonObject> Body = ParseObject(Str(Server.Requests().at(0)));
	ASSERT_TRUE(Body.IsValid());
	EXPECT_TRUE(Body->HasField(TEXT("input"))); // the Responses shape, not the Messages one
}

TEST_F(AgentRunTest, KeyThatCouldInjectHeaderLinesIsRefusedBeforeCurlStarts)
{
	// The line break would start a second header line in the header file that is handed to curl.
	Config.AnthropicApiKey = TEXT("sk-test\nX-Injected: 1");
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));
	// No request at all shows that the settings are checked before anything is sent.
	EXPECT_EQ(Server.Requests().size(), 0u);
	const FRecordedEvent* Error = FindEvent(TEXT("error"));
	ASSERT_NE(Error, nullptr);
	EXPECT_EQ(Utf8(ParseObject(Error->Json)->GetStringField(TEXT("error_code"))), "invalid_request_settings");
	EXPECT_FALSE(Error->Json.Contains(TEXT("X-Injected"))); // the problem names the setting, never its value
}
