// The agent's rules without a model: classification and retry policy, turn decisions, history repair,
// microcompaction, truncation, plan files, the message queue and the data-file loader.
#include "AgentTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Agent/OrvaneAIEmbeddedConfig.h"
#include "Agent/OrvaneAIMessageQueue.h"
#include "Agent/OrvaneAIPlanFile.h"
#include "Agent/OrvaneAITruncation.h"
#include "Persistence/OrvaneAIProjectContext.h"

using namespace AgentTest;

namespace
{
	// Yields a null pointer for text that does not parse. Conversation() uses the result
	// unchecked, so its input must be a valid JSON array.
	TSharedPtr<FJsonValue> Parse(const FString& Text)
	{
		TSharedPtr<FJsonValue> Value;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Value);
		return Value;
	}

	TArray<TSharedPtr<FJsonValue>> Conversation(const FString& Json) { return Parse(Json)->AsArray(); }

	// Writes without spaces or line breaks, so expected strings in the tests have to be written
	// that way too.
	std::string Condensed(const TArray<TSharedPtr<FJsonValue>>& Array)
	{
		FString Text;
		FJsonSerializer::Serialize(Array, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Utf8(Text);
	}
}

TEST(AgentRules, ClassifiesCallOutcomes)
{
	using R = EAnthropicCallResult;
	// Exit is curl's exit code, Status the HTTP status (0 when no response came), Type and Message
	// the error the API named. bAborted says that the call was cancelled.
	struct FCase { int Exit; int Status; const TCHAR* Type; const TCHAR* Message; bool bAborted; R Expected; };
	// The invalid_request_error rows share status and type, so the message text alone separates a
	// fatal error, a prompt that is too long and an output limit that does not fit. For 429 the
	// type decides: a rate limit is retried, a used-up quota is not. Of the curl codes, 6 (host
	// not resolved) and 7 (no connection) mean unreachable, while 28 (timeout) is retried. The
	// last row shows a cancelled call ending as fatal even with a server error.
	const FCase Cases[] = {
		{ 0, 529, TEXT("overloaded_error"), TEXT(""), false, R::RetryableError },
		{ 0, 429, TEXT("rate_limit_error"), TEXT(""), false, R::RetryableError },
		{ 0, 400, TEXT("invalid_request_error"), TEXT("bad json"), false, R::FatalError },
		{ 0, 400, TEXT("invalid_request_error"), TEXT("prompt is too long: 200001 tokens > 200000 maximum"), false, R::PromptTooLong },
		{ 0, 400, TEXT("invalid_request_error"), TEXT("input length and `max_tokens` exceed context limit: 195000 + 8192 > 200000"), false, R::MaxTokensOverflow },
		{ 6, 0, TEXT(""), TEXT(""), false, R::NetworkUnreachable },
		{ 7, 0, TEXT(""), TEXT(""), false, R::NetworkUnreachable },
		{ 28, 0, TEXT(""), TEXT(""), false, R::RetryableError },
		{ 0, 408, TEXT(""), TEXT(""), false, R::RetryableError },
		{ 0, 404, TEXT(""), TEXT(""), false, R::FatalError },
		{ 0, 400, TEXT("context_length_exceeded"), TEXT(""), false, R::MaxTokensOverflow },
		{ 0, 429, TEXT("insufficient_quota"), TEXT(""), false, R::FatalError },
		{ 0, 500, TEXT("api_error"), TEXT(""), true, R::FatalError },
	};
	for (const FCase& Case : Cases)
	{
		// Status and type are printed on failure to tell which row it was, as the loop shares one
		// source line.
		EXPECT_EQ(FOrvaneAIAgent::ClassifyCallOutcome(Case.Exit, Case.Status, Case.Type, Case.Message, Case.bAborted), Case.Expected) << Case.Status << " " << Utf8(Case.Type);
	}
}

TEST(AgentRules, RetryDelaysDoubleUpToTheCeilingAndHonourHints)
{
	FOrvaneAIAgentConfig Config;
	// With jitter off the delays are exact and can be compared as plain numbers.
	Config.RetryJitter = 0.0;
	// The delay is 0.5 s doubled per attempt: attempt 2 gives 0.5 * 4 = 2. Attempt 10 would give
	// 512 and is cut to the ceiling of 32. A negative last argument means the server sent no hint.
	EXPECT_DOUBLE_EQ(FOrvaneAIAgent::ComputeRetryDelay(0, Config, -1.0), 0.5);
	EXPECT_DOUBLE_EQ(FOrvaneAIAgent::ComputeRetryDelay(2, Config, -1.0), 2.0);
	EXPECT_DOUBLE_EQ(FOrvaneAIAgent::ComputeRetryDelay(10, Config, -1.0), 32.0);
	// A hint of 10 s wins over the computed 0.5 s.
	EXPECT_DOUBLE_EQ(FOrvaneAIAgent::ComputeRetryDelay(0, Config, 10.0), 10.0);
	Config.RetryJitter = 0.25;
	const double Jittered = FOrvaneAIAgent::ComputeRetryDelay(0, Config, -1.0);
	// Jitter only lengthens a delay: with 0.25 the result lies between 0.5 and 0.5 * 1.25 = 0.625.
	// A range is checked because the value is random.
	EXPECT_GE(Jittered, 0.5);
	EXPECT_LE(Jittered, 0.625);
	// An unreachable network gets a single retry by default, against five for a server that is
	// there but failing.
	EXPECT_EQ(FOrvaneAIAgent::GetMaxRetriesForResult(EAnthropicCallResult::NetworkUnreachable, Config), 1);
	EXPECT_EQ(FOrvaneAIAgent::GetMaxRetriesForResult(EAnthropicCallResult::RetryableError, Config), 5);
}

TEST(AgentRules, DecidesTurnsAndToolErrors)
{
	using D = ETurnDisposition;
	// The arguments are the stop reason, the number of tool calls, the continuations already made
	// and their limit. Stop reason and calls must agree before tools run: "tool_use" without a
	// call and "end_turn" with one both end the task.
	EXPECT_EQ(FOrvaneAIAgent::DecideTurnAction(TEXT("tool_use"), 1, 0, 3), D::ExecuteTools);
	EXPECT_EQ(FOrvaneAIAgent::DecideTurnAction(TEXT("tool_use"), 0, 0, 3), D::Done);
	EXPECT_EQ(FOrvaneAIAgent::DecideTurnAction(TEXT("end_turn"), 1, 0, 3), D::Done);
	// A truncated answer is continued while the count is below the limit: 2 of 3 goes on, 3 of 3
	// stops, which keeps the task from continuing forever.
	EXPECT_EQ(FOrvaneAIAgent::DecideTurnAction(TEXT("max_tokens"), 0, 2, 3), D::ContinueTruncated);
	EXPECT_EQ(FOrvaneAIAgent::DecideTurnAction(TEXT("max_tokens"), 0, 3, 3), D::Done);
	// Two rules in one: the stop reason is compared without regard to case, and a truncated answer
	// that holds a tool call runs the tool instead of asking for more text.
	EXPECT_EQ(FOrvaneAIAgent::DecideTurnAction(TEXT("MAX_TOKENS"), 1, 0, 3), D::ExecuteTools);
	// The error wrapper outweighs the success flag inside it.
	EXPECT_TRUE(FOrvaneAIAgent::IsToolResultError(TEXT("<tool_use_error>{\"success\":true}</tool_use_error>")));
	// The space after the colon matters here: a check for the compact spelling alone would miss
	// this failure.
	EXPECT_TRUE(FOrvaneAIAgent::IsToolResultError(TEXT("{\"success\": false}")));
	EXPECT_FALSE(FOrvaneAIAgent::IsToolResultError(TEXT("{\"success\":true,\"data\":{}}")));
	// A set second flag makes the call no mutation at all. When it is clear, the third flag
	// chooses between recording a failure and clearing one.
	EXPECT_EQ(FOrvaneAIAgent::ClassifyMutationOutcome(true, true, false), EMutationOutcome::NotAMutation);
	EXPECT_EQ(FOrvaneAIAgent::ClassifyMutationOutcome(true, false, true), EMutationOutcome::FailedRecord);
	EXPECT_EQ(FOrvaneAIAgent::ClassifyMutationOutcome(true, false, false), EMutationOutcome::SucceededClear);
}

TEST(AgentRules, FindsTheFocusedBlueprintOfTheReferences)
{
	const FString Both = TEXT("<references>\n- blueprint /Game/A\n- BLUEPRINT /Game/B extra words (FOCUSED)\n</references>\n\nDo it");
	// The mark (FOCUSED) beats the order of the list, the word "blueprint" matches in either case,
	// and the path ends at the first space, so "extra words" is not part of it.
	EXPECT_EQ(Utf8(FOrvaneAIAgent::ExtractTargetBlueprint(Both)), "/Game/B");
	EXPECT_EQ(Utf8(FOrvaneAIAgent::ExtractTargetBlueprint(TEXT("<references>\n- blueprint /Game/A\n</references>"))), "/Game/A");
	// A closing tag ahead of the opening one does not form a block, so nothing is found even
	// though a blueprint line follows.
	EXPECT_EQ(Utf8(FOrvaneAIAgent::ExtractTargetBlueprint(TEXT("</references><references>\n- blueprint /Game/A\n"))), "");
}

TEST(AgentHistory, ThinkingFilterAndToolPairing)
{
	// The last assistant message holds nothing but thinking. Filtering must not leave its content
	// empty, so a text block takes the place of what was removed and the message count stays the
	// same.
	TArray<TSharedPtr<FJsonValue>> Trailing = Conversation(TEXT("[{\"role\":\"user\",\"content\":\"q\"},{\"role\":\"assistant\",\"content\":[{\"type\":\"thinking\",\"thinking\":\"t\"}]}]"));
	FOrvaneAIAgent::FilterThinkingFromHistory(Trailing);
	EXPECT_EQ(Condensed(Trailing), "[{\"role\":\"user\",\"content\":\"q\"},{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"[No message content]\"}]}]");

	// A repeated assistant/user pair keeps both turns: the repeat gets a fresh id; ids differing in case are the same id.
	TArray<TSharedPtr<FJsonValue>> Repeated = Conversation(TEXT("[{\"role\":\"user\",\"content\":\"q\"},"
		"{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"A\",\"name\":\"x\",\"input\":{}}]},{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"A\",\"content\":\"r\"}]},"
		"{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"a\",\"name\":\"x\",\"input\":{}}]},{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"a\",\"content\":\"r\"}]}]"));
	FOrvaneAIAgent::ValidateToolPairing(Repeated);
	EXPECT_EQ(Repeated.Num(), 5);
	// The call and its result must be renamed together; a result still naming "a" would answer no
	// call in the message before it. The whole conversation is printed on failure.
	EXPECT_TRUE(Condensed(Repeated).find("\"id\":\"a_2\"") != std::string::npos && Condensed(Repeated).find("\"tool_use_id\":\"a_2\"") != std::string::npos) << Condensed(Repeated);

	// Unanswered tool_use pairs unwind from the back; the user's own message after them stays.
	TArray<TSharedPtr<FJsonValue>> Broken = Conversation(TEXT("[{\"role\":\"user\",\"content\":\"q\"},"
		"{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"A\",\"name\":\"x\",\"input\":{}}]},"
		"{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"B\",\"name\":\"x\",\"input\":{}}]},"
		"{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"none\"}]}]"));
	// Removing B leaves the user's text right after A, so A has no result either and goes next.
	// What remains is "q" and "none", two user messages in a row.
	FOrvaneAIAgent::ValidateToolPairing(Broken);
	EXPECT_EQ(Condensed(Broken), "[{\"role\":\"user\",\"content\":\"q\"},{\"role\":\"user\",\"content\":[{\"type\":\"text\",\"text\":\"none\"}]}]");
}

TEST(AgentHistory, RepairKeepsWhatTheUserWroteAndTurnsThatOnlyReuseAnId)
{
	const FString Q = TEXT("{\"role\":\"user\",\"content\":\"q\"}");
	// Input is inserted as raw JSON, so two turns can share an id and still differ in what they
	// ask for.
	auto Use = [](const TCHAR* Id, const TCHAR* Input) { return FString::Printf(TEXT("{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"%s\",\"name\":\"read_blueprint\",\"input\":%s}]}"), Id, Input); };
	// The result text is the same for each turn, which leaves the id as the sole link between a
	// result and its call.
	auto Result = [](const TCHAR* Id) { return FString::Printf(TEXT("{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"%s\",\"content\":\"r\"}]}"), Id); };
	const FString Typed = TEXT("{\"role\":\"user\",\"content\":\"next request\"}");
	const FString TypedWithImage = TEXT("{\"role\":\"user\",\"content\":[{\"type\":\"image\",\"source\":{}},{\"type\":\"text\",\"text\":\"look\"}]}");
	// In and Out list whole messages as JSON text. They are joined into an array when the case
	// runs.
	struct FCase { const char* Name; TArray<FString> In; TArray<FString> Out; };
	// A fresh id is the call's own spelling plus a number from 2 upwards, skipping ids in use. So
	// CALL_1 after call_1 becomes CALL_1_2, and its result, which said call_1, takes that same
	// spelling. Three uses of call_1 end as call_1, call_1_2 and call_1_3. With A and A_2 both
	// present, a second A becomes A_3. The first use of an id is left as it was.
	const FCase Cases[] = {
		{ "a stopped turn before the user's text: the turn goes, the text stays", { Q, Use(TEXT("A"), TEXT("{}")), Typed }, { Q, Typed } },
		{ "the same before text with an image", { Q, Use(TEXT("A"), TEXT("{}")), TypedWithImage }, { Q, TypedWithImage } },
		{ "a tool turn answered in part loses both messages", { Q, Use(TEXT("A"), TEXT("{}")), Result(TEXT("Z")) }, { Q } },
		{ "ids numbered afresh each turn keep every turn, each with its own id", { Q, Use(TEXT("call_1"), TEXT("{\"n\":1}")), Result(TEXT("call_1")), Use(TEXT("CALL_1"), TEXT("{\"n\":2}")), Result(TEXT("call_1")) },
			{ Q, Use(TEXT("call_1"), TEXT("{\"n\":1}")), Result(TEXT("call_1")), Use(TEXT("CALL_1_2"), TEXT("{\"n\":2}")), Result(TEXT("CALL_1_2")) } },
		{ "an exact repeat after a write ran again: kept, with a fresh id", { Q, Use(TEXT("call_1"), TEXT("{}")), Result(TEXT("call_1")), Use(TEXT("call_1"), TEXT("{\"w\":1}")), Result(TEXT("call_1")),
			Use(TEXT("call_1"), TEXT("{}")), Result(TEXT("call_1")) },
			{ Q, Use(TEXT("call_1"), TEXT("{}")), Result(TEXT("call_1")), Use(TEXT("call_1_2"), TEXT("{\"w\":1}")), Result(TEXT("call_1_2")), Use(TEXT("call_1_3"), TEXT("{}")), Result(TEXT("call_1_3")) } },
		{ "one turn using an id twice: the k-th result answers the k-th call",
			{ Q, TEXT("{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"X\",\"name\":\"a\",\"input\":{}},{\"type\":\"tool_use\",\"id\":\"X\",\"name\":\"b\",\"input\":{}}]}"),
				TEXT("{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"X\",\"content\":\"ra\"},{\"type\":\"tool_result\",\"tool_use_id\":\"X\",\"content\":\"rb\"}]}") },
			{ Q, TEXT("{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":\"X\",\"name\":\"a\",\"input\":{}},{\"type\":\"tool_use\",\"id\":\"X_2\",\"name\":\"b\",\"input\":{}}]}"),
				TEXT("{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"X\",\"content\":\"ra\"},{\"type\":\"tool_result\",\"tool_use_id\":\"X_2\",\"content\":\"rb\"}]}") } },
		{ "a fresh id never takes one the conversation uses", { Q, Use(TEXT("A"), TEXT("{}")), Result(TEXT("A")), Use(TEXT("A_2"), TEXT("{}")), Result(TEXT("A_2")), Use(TEXT("A"), TEXT("{}")), Result(TEXT("A")) },
			{ Q, Use(TEXT("A"), TEXT("{}")), Result(TEXT("A")), Use(TEXT("A_2"), TEXT("{}")), Result(TEXT("A_2")), Use(TEXT("A_3"), TEXT("{}")), Result(TEXT("A_3")) } },
	};
	for (const FCase& Case : Cases)
	{
		TArray<TSharedPtr<FJsonValue>> Messages = Conversation(TEXT("[") + FString::Join(Case.In, TEXT(",")) + TEXT("]"));
		FOrvaneAIAgent::ValidateToolPairing(Messages);
		// The expected side goes through the same parsing and writing as the actual one, so
		// differences in formatting cannot fail a case.
		EXPECT_EQ(Condensed(Messages), Condensed(Conversation(TEXT("[") + FString::Join(Case.Out, TEXT(",")) + TEXT("]")))) << Case.Name;
	}
}

TEST(AgentContext, MicrocompactionKeepsTheNewestResults)
{
	TArray<TSharedPtr<FJsonValue>> Messages;
	// The two older texts differ in length (5 and 7) so that the placeholders can be told apart,
	// and so that the count is shown to come from the original text.
	for (const TCHAR* Content : { TEXT("12345"), TEXT("1234567"), TEXT("k1"), TEXT("k2") })
	{
		Messages.Add(Parse(FString::Printf(TEXT("{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"tool_use_id\":\"x\",\"content\":\"%s\"}]}"), Content)));
	}
	// With four results and two to keep, indexes 0 and 1 are replaced by a placeholder. The
	// messages themselves stay, since each tool call still needs its result.
	FOrvaneAIAgent::MicrocompactToolResults(Messages, 2);
	auto ContentOf = [&Messages](int32 Index) { return Utf8(Messages[Index]->AsObject()->GetArrayField(TEXT("content"))[0]->AsObject()->GetStringField(TEXT("content"))); };
	EXPECT_EQ(ContentOf(0), "[tool result cleared, was 5 chars]");
	EXPECT_EQ(ContentOf(1), "[tool result cleared, was 7 chars]");
	EXPECT_EQ(ContentOf(3), "k2");
	// For this provider the input count excludes cached tokens, so the three numbers are added:
	// 600 + 50000 + 3000 = 53600.
	EXPECT_EQ(FOrvaneAIAgent::ComputeContextInputTokens(TEXT("anthropic"), 600, 50000, 3000), 53600);
	EXPECT_EQ(FOrvaneAIAgent::ComputeContextInputTokens(TEXT("OpenAI"), 100, 20, 0), 120); // cached tokens fill the window too
	// A negative count is taken as 0 and does not lower the sum: 100 + 0 + 5 = 105.
	EXPECT_EQ(FOrvaneAIAgent::ComputeContextInputTokens(TEXT(""), 100, -20, 5), 105);
}

TEST(AgentTruncation, CutsT3DAtNodeBoundaries)
{
	FString T3D;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		// Each node comes to 103 characters, the five together to 515. The limits used below
		// follow from that, so a change to this text may need new limits.
		T3D += FString::Printf(TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Node_%d\"\n   NodePosX=%d00\nEnd Object\n"), Index, Index);
	}
	// 120 characters hold one node of 103 but not two (206). The cut falls back to the end of the
	// first node instead of splitting the second, and the note counts the four left out.
	const FTruncationResult Cut = FOrvaneAITruncation::TruncateT3DByNodeBoundary(T3D, 120);
	EXPECT_EQ(Cut.TotalItems, 5);
	EXPECT_EQ(Cut.IncludedItems, 1);
	EXPECT_TRUE(Cut.Text.EndsWith(TEXT("\n[truncated: 4 more nodes]\n")));
	EXPECT_TRUE(Cut.Text.Contains(TEXT("End Object")));
	// Text within the limit comes back unchanged, with no note added.
	EXPECT_EQ(FOrvaneAITruncation::TruncateT3DByNodeBoundary(T3D, 10000).Text, T3D);

	// The offset counts nodes from 1, so offset 1 with a limit of 2 shows nodes 1 and 2, and the
	// hint names 3 as the place to go on.
	const FTruncationResult Page = FOrvaneAITruncation::PaginateT3DNodes(T3D, 1, 2);
	EXPECT_EQ(Page.IncludedItems, 2);
	EXPECT_TRUE(Page.Text.EndsWith(TEXT("\n[showing nodes 1-2 of 5, use offset=3 to see more]\n")));
	// Offset 3 reaches the last node, so there is nothing more to point to and the hint is left
	// out.
	EXPECT_FALSE(FOrvaneAITruncation::PaginateT3DNodes(T3D, 3, 5).Text.Contains(TEXT("[showing")));
	// An offset past the last of the five nodes gives empty text, not an error or the last page.
	EXPECT_TRUE(FOrvaneAITruncation::PaginateT3DNodes(T3D, 12, 5).Text.IsEmpty());
}

TEST(AgentTruncation, CutsDescriptionsBetweenChains)
{
	const FString Header = TEXT("## Graph EventGraph\n\n");
	const FString Text = Header + TEXT("### Execution Flow\n\nchain one A -> B\n\nchain two C -> D\n\nchain three E -> F\n\n### Nodes\n- A\n- B\n");
	// A limit one character below the full length is enough to force a cut. Chains are separated
	// by blank lines and dropped whole from the end; the node list behind them survives, after the
	// note.
	const FTruncationResult Cut = FOrvaneAITruncation::TruncateDescribeByChain(Text, Text.Len() - 1);
	EXPECT_EQ(Cut.TotalItems, 3);
	EXPECT_EQ(Cut.IncludedItems, 1);
	EXPECT_TRUE(Cut.Text.Contains(TEXT("[truncated: 2 more execution chains]\n\n### Nodes\n- A\n- B\n")));
	const FTruncationResult Whole = FOrvaneAITruncation::TruncateDescribeByChain(Text, 10000);
	EXPECT_EQ(Whole.Text, Text);
	// Text that fits is not split into chains, so it counts as one item although it holds three.
	// TotalItems is a chain count only after a cut.
	EXPECT_EQ(Whole.TotalItems, 1);
}

TEST(AgentPlanFile, SlugsMarkdownAndEvent)
{
	// Letters are lowered, each run of other characters becomes a single underscore, and none is
	// left at either end.
	EXPECT_EQ(Utf8(FOrvaneAIPlanFile::Slugify(TEXT("  -- Hello!!World --  "))), "hello_world");
	// A title without a letter or digit would give an empty slug, hence the fixed fallback.
	EXPECT_EQ(Utf8(FOrvaneAIPlanFile::Slugify(TEXT("---!!!---"))), "plan");
	EXPECT_EQ(Utf8(FOrvaneAIPlanFile::Slugify(TEXT("BP_Player 2 Setup"))), "bp_player_2_setup");
	EXPECT_EQ(Utf8(FOrvaneAIPlanFile::MakeFileName(TEXT("hello_world_blueprint"), TEXT("8d454f27"))), "hello_world_blueprint_8d454f27.plan.md");

	// Two good entries and two bad ones: a plain string and an object without content. The
	// upper-case status checks that "completed" is recognised in either case.
	const TArray<TSharedPtr<FJsonValue>> Todos = Conversation(TEXT("[{\"content\":\"Design the system\",\"status\":\"COMPLETED\"},{\"content\":\"Implement it\",\"status\":\"pending\"},\"not an object\",{\"status\":\"pending\"}]"));
	// Just the two good entries become check boxes; the bad ones are skipped without leaving an
	// empty line item.
	EXPECT_EQ(Utf8(FOrvaneAIPlanFile::BuildMarkdown(TEXT("My Plan"), TEXT("A short description."), TEXT("Step 1: do the thing."), Todos, TEXT("my_plan"), TEXT("2026-06-08T00:00:00Z"))),
		"---\ntitle: My Plan\nslug: my_plan\ncreated: 2026-06-08T00:00:00Z\n---\n\n# My Plan\n\nA short description.\n\n## To-dos\n- [x] Design the system\n- [ ] Implement it\n\n## Plan\nStep 1: do the thing.");
	// An empty description and an empty list leave out their parts entirely, including the
	// "To-dos" heading.
	EXPECT_EQ(Utf8(FOrvaneAIPlanFile::BuildMarkdown(TEXT("T"), TEXT(""), TEXT("B"), {}, TEXT("t"), TEXT("c"))), "---\ntitle: T\nslug: t\ncreated: c\n---\n\n# T\n\n## Plan\nB");
	const TSharedPtr<FJsonObject> Event = FOrvaneAIPlanFile::BuildPlanReadyEvent(TEXT("T"), TEXT("D"), TEXT("B"), Todos, TEXT("/p"), TEXT("t"));
	// The event passes the list on as it came, so it still has all four entries where the Markdown
	// shows two. Readers of the event have to cope with the bad ones themselves.
	EXPECT_EQ(Event->GetArrayField(TEXT("todos")).Num(), 4);
	EXPECT_FALSE(Event->HasField(TEXT("created")));
}

TEST(AgentMessageQueue, ServesSteersFirstAndKeepsOrder)
{
	FOrvaneAIMessageQueue Queue;
	EXPECT_TRUE(Queue.IsEmpty());
	EXPECT_EQ(Utf8(Queue.ToJson()), "[]");
	const FString A = Queue.Enqueue(TEXT("A"), TEXT("[]"), TEXT("[]"));
	const FString B = Queue.Enqueue(TEXT("B"), TEXT("[\"ref\"]"), TEXT("[{\"img\":1}]"));
	const FString C = Queue.Enqueue(TEXT("quote\" back\\ nl\n tab\t"), TEXT(""), TEXT(""));
	EXPECT_EQ(A.Len(), 32);
	// An index below zero means the front: the order A, B, C becomes C, A, B. The final order
	// below depends on this move.
	EXPECT_TRUE(Queue.Move(C, -1));
	// An unknown id changes nothing and is reported by the return value.
	EXPECT_FALSE(Queue.Move(TEXT("missing"), 0));
	// C holds a quote, a backslash, a line break and a tab, the characters that would break the
	// JSON if they were written raw.
	EXPECT_TRUE(Queue.ToJson().Contains(TEXT("\"text\":\"quote\\\" back\\\\ nl\\n tab\\t\"")));
	// These messages were never in the normal queue; they go straight to the steers, which are
	// served in the order they were added.
	Queue.PromoteToSteer(FQueuedMessage{ FOrvaneAIMessageQueue::MakeId(), TEXT("steer-1"), TEXT(""), TEXT("") });
	Queue.PromoteToSteer(FQueuedMessage{ FOrvaneAIMessageQueue::MakeId(), TEXT("steer-2"), TEXT(""), TEXT("") });
	EXPECT_TRUE(Queue.HasPendingSteer());
	// Takes B out of the normal queue and puts it behind the two steers already waiting. The id is
	// still found when passed in lower case.
	EXPECT_TRUE(Queue.PromoteQueuedToSteer(B.ToLower()));

	TArray<FString> Order;
	// PickNext() removes what it returns and gives an unset optional when nothing is left, which
	// ends the loop. The check on B shows that its images survive the promotion.
	while (TOptional<FQueuedMessage> Next = Queue.PickNext()) { Order.Add(Next->Text); if (Next->Text == TEXT("B")) { EXPECT_EQ(Utf8(Next->ImagesJson), "[{\"img\":1}]"); } }
	// First the steers (steer-1, steer-2, then the promoted B), then the normal queue, where C
	// stands before A because of the move.
	EXPECT_EQ(Utf8(FString::Join(Order, TEXT("|"))), "steer-1|B|steer-2|quote\" back\\ nl\n tab\t|A");
	EXPECT_TRUE(Queue.IsEmpty());
}

TEST(AgentDataFiles, LoaderReadsDiskCopiesAndHashesNames)
{
	FString Text;
	EXPECT_FALSE(OrvaneAIEmbeddedConfig::TryLoadEmbedded(TEXT("definitely_not_a_real_config_file.txt"), Text));
	// Fixed values pin the hash itself. A test that merely looked names up would still pass if the
	// hash changed on both sides.
	EXPECT_EQ(OrvaneAIEmbeddedConfig::HashFileName(TEXT("")), 2166136261u);
	EXPECT_EQ(OrvaneAIEmbeddedConfig::HashFileName(TEXT("a")), 0xe40c292cu);
	const FString Path = FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins/OrvaneAI/Config/system_prompt.txt"));
	EXPECT_TRUE(OrvaneAIEmbeddedConfig::LoadConfigFile(TEXT("system_prompt.txt"), Path, Text));
	// Checks the content as well as the return value, so a load that succeeds with the wrong text
	// is noticed.
	EXPECT_TRUE(Text.StartsWith(TEXT("## Identity"), ESearchCase::CaseSensitive));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, which TEST_F takes
// from the class.
class AgentDataFileTest : public FAgentFixture {};

TEST_F(AgentDataFileTest, ProjectContextAndExtendedToolsComposeTheRequest)
{
	// CLAUDE.md is written before AGENTS.md, so the outcome cannot be put down to which file came
	// first on disk. The prompt must end with "first", which means one file is used and AGENTS.md
	// has precedence.
	UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("CLAUDE.md"))), "second");
	UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("AGENTS.md"))), "first");
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Agent->LoadConfigFiles();
	EXPECT_TRUE(Agent->GetSystemPrompt().EndsWith(TEXT("\n\n## Project Context\nfirst"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Agent->GetExtendedToolSchemas().Contains(TEXT("manage_blueprint")));
	EXPECT_FALSE(Agent->GetExtendedToolSchemas().Contains(TEXT("read_blueprint")));

	// Tool and argument names match in either case, and the answer repeats the name as it was
	// asked for. The call also has a lasting effect: the tool found here joins the list composed
	// below.
	const FString Discovered = Agent->ExecuteTool(TEXT("DISCOVER_TOOLS"), ParseObject(TEXT("{\"tool_name\":\"MANAGE_BLUEPRINT\"}")));
	EXPECT_TRUE(Discovered.Contains(TEXT("\"tool_name\":\"MANAGE_BLUEPRINT\"")));
	EXPECT_TRUE(Discovered.Contains(TEXT("\"available_actions\":\"add_variable, ")));
	// read_blueprint is missing from the extended tools, so it cannot be discovered. This failed
	// lookup must not add a tool either, which the count below confirms.
	EXPECT_TRUE(Agent->ExecuteTool(TEXT("discover_tools"), ParseObject(TEXT("{\"tool_name\":\"read_blueprint\"}"))).Contains(TEXT("UNKNOWN_EXTENDED_TOOL")));

	Agent->ComposeToolsArray({});
	const TArray<TSharedPtr<FJsonValue>>& Tools = Agent->GetActiveTools();
	// The core tools plus the one discovered. ASSERT is used because the checks that follow read
	// the last element.
	ASSERT_EQ(Tools.Num(), Agent->GetCoreTools().Num() + 1);
	int32 Marked = 0;
	for (const TSharedPtr<FJsonValue>& Tool : Tools) { Marked += Tool->AsObject()->HasField(TEXT("cache_control")) ? 1 : 0; }
	// Exactly one tool may carry the cache mark, however many there are.
	EXPECT_EQ(Marked, 1);
	// Discovered tools come after the core ones, so the front of the list stays the same when
	// another is added.
	EXPECT_EQ(Utf8(Tools.Last()->AsObject()->GetStringField(TEXT("name"))), "manage_blueprint");
}

TEST_F(AgentDataFileTest, AContextFileOverTheImportCapIsNotPutIntoThePrompt)
{
	// Taken from the constant of the code under test, so the rows keep testing the boundary if the
	// cap changes.
	const size_t Cap = (size_t)FOrvaneAIProjectContext::FImportBudget::MaxFileBytes;
	struct FRow
	{
		const char* Name;
		size_t AgentsBytes;
		bool bClaude;
		/** The context the prompt ends with; empty: no context at all. */
		std::string Context;
	};
	// The cap is inclusive: a file of exactly that size loads, one more byte rules it out. A file
	// that is too large is passed over whole, not shortened, and then the next candidate gets its
	// turn.
	const FRow Rows[] = {
		{ "a file over the cap gives way to the next", Cap + 1, true, "second" },
		{ "a file at the cap is loaded", Cap, true, std::string(Cap, 'a') },
		{ "a file over the cap alone", Cap + 1, false, "" },
	};
	for (const FRow& Row : Rows)
	{
		UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("AGENTS.md"))), std::string(Row.AgentsBytes, 'a'));
		// The rows share one project folder, so a CLAUDE.md left by an earlier row has to go
		// before the row that expects none.
		IFileManager::Get().Delete(*FPaths::Combine(ProjectDir, TEXT("CLAUDE.md")));
		if (Row.bClaude) { UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("CLAUDE.md"))), "second"); }
		// A new agent for each row, so nothing loaded for the previous one can show up in the
		// prompt.
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Agent->LoadConfigFiles();
		const FString Prompt = Agent->GetSystemPrompt();
		// Without a context the heading has to be missing too, not just the text below it.
		if (Row.Context.empty()) { EXPECT_FALSE(Prompt.Contains(TEXT("## Project Context"), ESearchCase::CaseSensitive)) << Row.Name; }
		else { EXPECT_TRUE(Prompt.EndsWith(TEXT("\n\n## Project Context\n") + Str(Row.Context), ESearchCase::CaseSensitive)) << Row.Name; }
	}
}

TEST_F(AgentDataFileTest, TodosAndOperationsTextRepair)
{
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	EXPECT_TRUE(Agent->ExecuteTool(TEXT("update_todos"), ParseObject(TEXT("{}"))).Contains(TEXT("TODOS_REQUIRED")));
	const FString Two = Agent->ExecuteTool(TEXT("update_todos"), ParseObject(TEXT("{\"todos\":[{\"content\":\"a\",\"status\":\"in_progress\"},{\"content\":\"b\",\"status\":\"IN_PROGRESS\"}]}")));
	// Two entries in progress, one of them in upper case, bring a warning but not a failure: the
	// list is still stored with count 2. The comparison is exact, so it also fixes the order of
	// the fields.
	EXPECT_EQ(Utf8(Two), "{\"success\":true,\"count\":2,\"completed\":0,\"warning\":\"Keep exactly one todo 'in_progress' at a time.\",\"message\":\"Todo list updated.\"}");
	// A batch sent as the text of an array reaches validation as an array: the error then names the element.
	const FString Result = Agent->ExecuteTool(TEXT("edit_blueprint"), ParseObject(TEXT("{\"blueprint\":\"/Game/BP\",\"operations\":\" [{\\\"action\\\":\\\"bogus\\\"}] \"}")));
	// The text has spaces around the array, which the repair must tolerate. An error that names
	// index 0 shows that the elements were looked at one by one; the made-up action makes sure
	// there is an error to read.
	EXPECT_TRUE(Result.Contains(TEXT("operations[0]"))) << Utf8(Result);
}

TEST(AgentDataFiles, EveryConfigFileIsEmbeddedAndServedWithoutItsDiskCopy)
{
	// Stops here if the build carries no embedded files, since each check below would then fail
	// for that one reason.
	ASSERT_TRUE(OrvaneAIEmbeddedConfig::IsEmbedded());
	const FString ConfigDir = FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins/OrvaneAI/Config"));
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *ConfigDir, TEXT("*"));
	// Guards against a wrong or empty folder, with which the loop would run zero times and the
	// test would pass without checking anything.
	ASSERT_GE(Names.Num(), 10);
	for (const FString& Name : Names)
	{
		FString Disk, Embedded;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Disk, *FPaths::Combine(ConfigDir, Name)));
		EXPECT_TRUE(OrvaneAIEmbeddedConfig::TryLoadEmbedded(Name, Embedded)) << Utf8(Name);
		// A difference means that a config file was changed without renewing its embedded copy.
		EXPECT_EQ(Embedded, Disk) << Utf8(Name);
	}

	UE::StandIn::Test::FTempDir Empty;
	FString Text;
	// The path leads into an empty folder, so the text can come from nowhere but the embedded
	// copy.
	EXPECT_TRUE(OrvaneAIEmbeddedConfig::LoadConfigFile(TEXT("system_prompt.txt"), FPaths::Combine(Empty.Path(), TEXT("system_prompt.txt")), Text));
	EXPECT_TRUE(Text.StartsWith(TEXT("## Identity"), ESearchCase::CaseSensitive));
	const FString Other = FPaths::Combine(Empty.Path(), TEXT("not_embedded.txt"));
	UE::StandIn::Test::WriteFileBytes(Utf8(Other), "from disk");
	// The opposite case: the name is not embedded, so the loader has to take the file on disk.
	EXPECT_TRUE(OrvaneAIEmbeddedConfig::LoadConfigFile(TEXT("not_embedded.txt"), Other, Text));
	EXPECT_EQ(Utf8(Text), "from disk");
}

TEST_F(AgentDataFileTest, AgentRunsOnTheEmbeddedFilesWhenTheConfigFolderIsGone)
{
	UE::StandIn::Test::FTempDir NoPlugin;
	// Built directly instead of with MakeAgent(), which would point the agent at the config folder
	// of the source tree.
	FOrvaneAIAgent Agent(Module, Config);
	// An existing but empty folder: no config file can be read from it. This has to be set before
	// LoadConfigFiles(), which does the reading.
	Agent.SetPluginDirForDataFiles(NoPlugin.Path());
	Agent.LoadConfigFiles();
	// The four checks touch separate pieces of the loaded configuration, because a single missing
	// file would leave the others intact.
	EXPECT_TRUE(Agent.GetSystemPrompt().StartsWith(TEXT("## Identity"), ESearchCase::CaseSensitive));
	EXPECT_FALSE(Agent.GetCompactPrompt().IsEmpty());
	EXPECT_GT(Agent.GetCoreTools().Num(), 5);
	EXPECT_TRUE(Agent.GetExtendedToolSchemas().Contains(TEXT("manage_blueprint")));
}
