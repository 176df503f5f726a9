// The turn loop over long runs: repeat checks that follow the graph, length caps that keep answers valid JSON,
// escaped event texts, attempts whose text is shown only once they are good, cached tokens in the context figure,
// summaries that fail without losing the conversation, session writes that fail aloud, and well-formed history.
#include "AgentTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Agent/OrvaneAIAgentRunState.h"
#include "Agent/OrvaneAIMessageQueue.h"
#include "Agent/OrvaneAITruncation.h"
#include "Validation/OrvaneAIValidation.h"

#include <future>

using namespace AgentTest;

namespace
{
	// Tests on this fixture queue replies on Server, run an agent against them, then read back the
	// events it raised and the requests it sent. Replies are served in the order they were pushed,
	// so the result of a tool call in reply N is looked up in request N + 1, both counted from
	// zero.
	class AgentLoopTest : public FAgentFixture
	{
	protected:
		TArray<FString> TextDeltas() const
		{
			TArray<FString> Texts;
			for (const FRecordedEvent& Event : Events)
			{
				if (Event.Type == TEXT("text_delta")) { Texts.Add(ParseObject(Event.Json)->GetStringField(TEXT("text"))); }
			}
			return Texts;
		}

		// Request 0 carries no answer to a tool call yet, so useful indexes start at 1. Block
		// picks one result when a turn made several calls. Neither index is checked here, so
		// assert the number of requests before asking for a late one.
		FString ToolResultText(int RequestIndex, int Block = 0) const { return ToolResultsOfRequest(RequestIndex)[Block]->GetStringField(TEXT("content")); }
	};

	std::string Repeat(const std::string& Piece, int Count)
	{
		std::string Out;
		for (int Index = 0; Index < Count; ++Index) { Out += Piece; }
		return Out;
	}

	/** A T3D envelope whose text is one JSON string without a line break the cut could use. */
	FString T3DEnvelope(int Nodes)
	{
		FString T3D;
		// The first line of a node alone takes at least 90 characters, so 400 nodes come to more
		// than 36,000, past the 30,000 cap used below. The line breaks inside the text become
		// escapes once the envelope is written as JSON.
		for (int Index = 0; Index < Nodes; ++Index)
		{
			T3D += FString::Printf(TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"K2Node_CallFunction_%d\"\n   NodePosX=%d\n   CustomProperties Pin (PinName=\"execute\",PinType.PinCategory=\"exec\")\nEnd Object\n"), Index, Index * 10);
		}
		const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("t3d"), T3D);
		Data->SetNumberField(TEXT("node_count"), Nodes);
		const TSharedPtr<FJsonObject> Envelope = MakeShared<FJsonObject>();
		Envelope->SetBoolField(TEXT("success"), true);
		Envelope->SetObjectField(TEXT("data"), Data);
		return OrvaneAIAgentJson::Condense(Envelope);
	}

	// Builds a failed answer the way the model receives it: the JSON of a validation result
	// between tool_use_error tags. Each AddError ends up as one entry of the suggestions list, so
	// a test that shortens the answer can check its count against Errors.
	FString ValidationEnvelope(int Errors)
	{
		FValidationResult Result;
		for (int Index = 0; Index < Errors; ++Index) { Result.AddError(FString::Printf(TEXT("operations[%d].source_node"), Index), TEXT("'source_node' is required for connect/disconnect")); }
		return TEXT("<tool_use_error>") + Result.ToJsonString() + TEXT("</tool_use_error>");
	}
}

TEST(AgentLengthCaps, AnswersStayValidJsonWithinTheirCap)
{
	struct FCase { const char* Name; FString Answer; int32 Cap; const TCHAR* Marker; };
	const FCase Cases[] = {
		{ "T3D string inside the envelope is cut between nodes", T3DEnvelope(400), 30000, TEXT("more nodes]") },
		{ "long validation error list is shortened, naming how many were left out", ValidationEnvelope(300), 5000, TEXT("more left out") },
		{ "text that is no JSON is cut plainly with a note", FString::ChrN(40000, TEXT('x')), 15000, TEXT("[truncated]") },
	};
	for (const FCase& Case : Cases)
	{
		// An answer that already fits would meet the length check without being cut, so each case
		// must first prove it is too long.
		ASSERT_GT(Case.Answer.Len(), Case.Cap) << Case.Name;
		const FString Capped = FOrvaneAITruncation::CapToolAnswer(Case.Answer, Case.Cap);
		EXPECT_LE(Capped.Len(), Case.Cap) << Case.Name;
		EXPECT_TRUE(Capped.Contains(Case.Marker)) << Case.Name << ": " << Utf8(Capped.Right(200));
		const bool bWrapped = Capped.StartsWith(TEXT("<tool_use_error>"));
		// The opening tag has 16 characters and the closing tag 17, so the JSON between them
		// starts at 16 and is 33 shorter than the whole.
		const FString Inner = bWrapped ? Capped.Mid(16, Capped.Len() - 33) : Capped;
		if (Case.Answer.StartsWith(TEXT("{")) || bWrapped)
		{
			EXPECT_TRUE(ParseObject(Inner).IsValid()) << Case.Name << ": still JSON";
			// Shortening must not change the verdict: a failure that lost its marks in the cut
			// would be taken for a success.
			EXPECT_EQ(FOrvaneAIAgent::IsToolResultError(Capped), FOrvaneAIAgent::IsToolResultError(Case.Answer)) << Case.Name;
		}
	}
}

// The same rule through a whole run: the call fails validation, and the shortened answer is read
// from the request that carries it back. Two caps apply on the way, 10,000 characters for
// edit_blueprint and then 5,000 for an error answer.
TEST_F(AgentLoopTest, LongValidationErrorReachesTheModelAsValidJson)
{
	const std::string Operation = R"({"action":"connect"},)";
	std::string Operations = Repeat(Operation, 80);
	// Each piece ends in a comma; the last one has to go or the tool input would be invalid JSON.
	Operations.pop_back();
	Server.Push(Sse(ToolAnswer("toolu_1", "edit_blueprint", "{\"blueprint\":\"/Game/BP\",\"operations\":[" + Operations + "]}")));
	Server.Push(Sse(TextAnswer("ok")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));

	const FString Result = ToolResultText(1);
	EXPECT_LE(Result.Len(), 5000);
	ASSERT_TRUE(Result.StartsWith(TEXT("<tool_use_error>")) && Result.EndsWith(TEXT("</tool_use_error>"))) << Utf8(Result.Right(100));
	const TSharedPtr<FJsonObject> Envelope = ParseObject(Result.Mid(16, Result.Len() - 33));
	ASSERT_TRUE(Envelope.IsValid()) << Utf8(Result.Right(300));
	EXPECT_EQ(Utf8(Envelope->GetObjectField(TEXT("error"))->GetStringField(TEXT("error_code"))), "VALIDATION_ERROR");
	EXPECT_TRUE(Envelope->GetObjectField(TEXT("error"))->GetArrayField(TEXT("suggestions")).Last()->AsString().Contains(TEXT("more left out")));
}

// Replies t1 to t7 are answered in requests 1 to 7. The read of BP_Door is the same call each
// time, so what differs is what came before it: a failed read, a create, a create of another
// asset, and last nothing at all. The write to BP_Window also lifts the block on reading BP_Door,
// so the check is not tied to the asset that changed.
TEST_F(AgentLoopTest, RepeatChecksFollowTheGraphAndRememberOnlyAnsweredReads)
{
	Server.Push(Sse(ToolAnswer("t1", "read_blueprint", "{\"blueprint\":\"/Game/Loop/BP_Door\"}")));
	Server.Push(Sse(ToolAnswer("t2", "read_blueprint", "{\"blueprint\":\"/Game/Loop/BP_Door\"}")));
	Server.Push(Sse(ToolAnswer("t3", "create_asset", "{\"asset_type\":\"blueprint\",\"name\":\"BP_Door\",\"path\":\"/Game/Loop\",\"parent_class\":\"Actor\"}")));
	Server.Push(Sse(ToolAnswer("t4", "read_blueprint", "{\"blueprint\":\"/Game/Loop/BP_Door\"}")));
	Server.Push(Sse(ToolAnswer("t5", "create_asset", "{\"asset_type\":\"blueprint\",\"name\":\"BP_Window\",\"path\":\"/Game/Loop\",\"parent_class\":\"Actor\"}")));
	Server.Push(Sse(ToolAnswer("t6", "read_blueprint", "{\"blueprint\":\"/Game/Loop/BP_Door\"}")));
	Server.Push(Sse(ToolAnswer("t7", "read_blueprint", "{\"blueprint\":\"/Game/Loop/BP_Door\"}")));
	Server.Push(Sse(TextAnswer("done")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));
	ASSERT_EQ(Server.Requests().size(), 8u);

	EXPECT_TRUE(FOrvaneAIAgent::IsToolResultError(ToolResultText(1))) << "the Blueprint does not exist yet";
	EXPECT_FALSE(ToolResultText(2).Contains(TEXT("DUPLICATE_CALL"))) << "a failed read is not remembered: " << Utf8(ToolResultText(2).Left(200));
	EXPECT_TRUE(FOrvaneAIAgent::IsToolResultError(ToolResultText(2)));
	ASSERT_FALSE(FOrvaneAIAgent::IsToolResultError(ToolResultText(3))) << Utf8(ToolResultText(3).Left(300));
	EXPECT_FALSE(ToolResultText(4).Contains(TEXT("DUPLICATE_CALL")));
	ASSERT_FALSE(FOrvaneAIAgent::IsToolResultError(ToolResultText(5))) << Utf8(ToolResultText(5).Left(300));
	EXPECT_FALSE(ToolResultText(6).Contains(TEXT("DUPLICATE_CALL"))) << "a write happened since the last read";
	EXPECT_TRUE(ToolResultText(7).Contains(TEXT("DUPLICATE_CALL"))) << "nothing changed since";
}

TEST_F(AgentLoopTest, ControlCharactersInTextAreEscapedInEventsAndQueue)
{
	// The doubled backslash puts a JSON escape into the stream. The agent decodes it to a real
	// control character and has to escape it again when it writes its own event.
	Server.Push(Sse(TextAnswer("Bell\\u0007 and \\u001b[0m")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));
	const FRecordedEvent* Delta = FindEvent(TEXT("text_delta"));
	ASSERT_NE(Delta, nullptr);
	EXPECT_TRUE(Delta->Json.Contains(TEXT("\\u0007"))) << Utf8(Delta->Json);
	for (const FRecordedEvent& Event : Events)
	{
		// JSON forbids raw characters below 0x20 inside strings, and one of them would make an
		// event unreadable for its receiver. The other events of the run are checked too, as they
		// may repeat the text.
		for (const TCHAR Char : Event.Json) { EXPECT_GE((int)Char, 0x20) << "raw control character in " << Utf8(Event.Type); }
	}
	ASSERT_TRUE(ParseObject(Delta->Json).IsValid());
	// Parsing must give back the exact characters, which rules out an escape applied twice or a
	// character dropped. The hex escapes here end at the space and at the bracket; a hex digit
	// right after them would be read as part of the number.
	EXPECT_EQ(ParseObject(Delta->Json)->GetStringField(TEXT("text")), FString(TEXT("Bell\x07 and \x1b[0m")));

	FOrvaneAIMessageQueue Queue;
	Queue.Enqueue(TEXT("tab\there, bell\x07"), FString(), FString());
	EXPECT_TRUE(Queue.ToJson().Contains(TEXT("\\u0007"))) << Utf8(Queue.ToJson());
}

TEST_F(AgentLoopTest, TextOfAFailedAttemptIsNeverStreamed)
{
	Server.Push(Sse(MessageStart(10) + TextBlock(0, "Half an ans"))); // cut off: no message_stop
	Server.Push(Sse(TextAnswer("Whole answer")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));
	EXPECT_EQ(Server.Requests().size(), 2u);
	EXPECT_EQ(TextDeltas(), TArray<FString>({ TEXT("Whole answer") }));
	// A single text_start shows that the failed attempt did not open a text in the events either,
	// which would leave a start without an end.
	EXPECT_EQ(EventTypes().FilterByPredicate([](const FString& Type) { return Type == TEXT("text_start"); }).Num(), 1);
}

TEST_F(AgentLoopTest, BadOutputTokenOverrideIsIgnoredWithAWarning)
{
	struct FCase { const TCHAR* Value; bool bApplies; };
	for (const FCase& Case : { FCase{ TEXT("lots"), false }, FCase{ TEXT("-5"), false }, FCase{ TEXT("0"), false }, FCase{ TEXT("12345"), true } })
	{
		Environment.Set(TEXT("ORVANEAI_MAX_OUTPUT_TOKENS"), Case.Value);
		// One server collects the requests of all four values; Before marks where those of the
		// current case begin.
		const size_t Before = Server.Requests().size();
		Server.Push(Sse(ToolAnswer("toolu_1", "read_logs", "{}")));
		Server.Push(Sse(TextAnswer("ok")));
		// Captured anew for each case and before the agent exists, so a warning raised while it is
		// built is caught and one from an earlier case is not counted.
		UE::StandIn::FLogCapture Log;
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Go"));
		// The second request is the telling one: it follows a tool turn, after which the output
		// budget may change, and the override must hold there as well.
		const TSharedPtr<FJsonObject> Second = ParseObject(Str(Server.Requests().at(Before + 1)));
		ASSERT_TRUE(Second.IsValid());
		const int MaxTokens = (int)Second->GetNumberField(TEXT("max_tokens"));
		EXPECT_GT(MaxTokens, 0) << Utf8(Case.Value);
		EXPECT_EQ(MaxTokens == 12345, Case.bApplies) << Utf8(Case.Value);
		EXPECT_EQ(Log.ContainsText(TEXT("Ignoring ORVANEAI_MAX_OUTPUT_TOKENS")), !Case.bApplies) << Utf8(Case.Value);
	}
}

TEST_F(AgentLoopTest, CachedTokensCountInTheContextFigure)
{
	Config.Model = TEXT("gpt-5.4");
	Config.OpenAIApiKey = TEXT("sk-openai-test");
	Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
	std::string Stream = UE::StandIn::Test::ReadFileBytes(std::string(ORVANE_SHARED_DIR) + "/fixtures/sse/openai/responses_text_docs.sse");
	const std::string Usage = R"("usage":{"input_tokens":37,"output_tokens":11,)";
	// Replacing at npos would throw, so a changed fixture is caught here with a clear failure.
	ASSERT_NE(Stream.find(Usage), std::string::npos);
	// OpenAI counts cached tokens inside input_tokens. Of 100,000 input tokens 90,000 are cached,
	// so 10,000 are left as plain input, and the context holds 100,000 plus 50 of output, 100,050.
	// The replacement keeps the trailing comma that joins it to the rest of the usage object.
	Stream.replace(Stream.find(Usage), Usage.size(), R"("usage":{"input_tokens":100000,"input_tokens_details":{"cached_tokens":90000},"output_tokens":50,)");
	Server.Push(Sse(Stream));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Hi"));

	const FRecordedEvent* Stats = FindEvent(TEXT("token_stats"));
	ASSERT_NE(Stats, nullptr);
	const TSharedPtr<FJsonObject> Object = ParseObject(Stats->Json);
	EXPECT_EQ((int)Object->GetNumberField(TEXT("input")), 10000) << "the price split stays";
	EXPECT_EQ((int)Object->GetNumberField(TEXT("cache_read")), 90000);
	EXPECT_EQ((int)Object->GetNumberField(TEXT("context_used")), 100050);
	EXPECT_EQ(Agent->GetLastInputTokens(), 100000) << "compaction compares what the request occupied";
}

TEST_F(AgentLoopTest, FailedSummaryOnTheThresholdPathKeepsTheConversation)
{
	Config.Model = TEXT("claude-sonnet-4-5"); // a 200000-token window
	Server.Push(Sse(ToolAnswer("t1", "read_logs", "{}")));
	Server.Push(Sse(ToolAnswer("t2", "read_logs", "{\"lines\":5}")));
	// This answer reports 199,000 input tokens, close to the end of the window, so the agent asks
	// for a summary before its next turn. That request takes the error reply below, and the final
	// text goes to the request after it.
	Server.Push(Sse(ToolAnswer("t3", "read_logs", "{\"lines\":6}", 199000)));
	Server.Push(ErrorReply(500, "api_error", "summary failed"));
	Server.Push(Sse(TextAnswer("fine")));
	UE::StandIn::FLogCapture Log;
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));

	ASSERT_EQ(Server.Requests().size(), 5u);
	// Seven messages are the user's prompt and three pairs of tool call and tool result: 1 + 3 x
	// 2.
	EXPECT_EQ(RequestMessages(4).Num(), 7) << "nothing dropped: the summary is tried again later";
	EXPECT_FALSE(Str(Server.Requests().at(4)).Contains(TEXT("Conversation summarized")));
	EXPECT_TRUE(Log.ContainsText(TEXT("keeping the conversation")));
}

TEST_F(AgentLoopTest, FailedSessionWritesWarnOnceAndTheRunGoesOn)
{
	// Any session id is enough to learn the folder, as just the path is taken from it. A plain
	// file is then put where the folder belongs, so creating the folder fails although its parent
	// exists.
	const FString Sessions = FPaths::GetPath(FOrvaneAISessionStorage::GetSessionFilePath(TEXT("probe")));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Sessions), true);
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("not a folder"), *Sessions));
	Server.Push(Sse(ToolAnswer("toolu_1", "read_logs", "{}")));
	Server.Push(Sse(TextAnswer("ok")));
	UE::StandIn::FLogCapture Log;
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	EXPECT_EQ(Utf8(Run(*Agent, TEXT("Go"))), "ok");

	// One warning, naming what could not be written and why, just before the run's end.
	const TArray<FString> Types = EventTypes();
	EXPECT_EQ(Types.FilterByPredicate([](const FString& Type) { return Type == TEXT("warning"); }).Num(), 1);
	ASSERT_GE(Types.Num(), 2);
	EXPECT_EQ(Types.Last(1), TEXT("warning"));
	EXPECT_EQ(Types.Last(), TEXT("done"));
	ASSERT_NE(FindEvent(TEXT("warning")), nullptr);
	EXPECT_TRUE(FindEvent(TEXT("warning"))->Json.Contains(Agent->SessionId));
	EXPECT_TRUE(FindEvent(TEXT("warning"))->Json.Contains(TEXT("this conversation could not be saved: the sessions folder ") + Sessions + TEXT(" cannot be created (")));
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\"")));
	EXPECT_TRUE(Log.ContainsText(FString::Printf(TEXT("Session %s: the sessions folder "), *Agent->SessionId)));
}

TEST_F(AgentLoopTest, OnlyWellFormedBlocksGoBackToTheApi)
{
	// The stream closes block 4 and adds text to block 3, neither of which was opened, then sends
	// an empty text block before the real tool call. The Messages API refuses empty text blocks,
	// so sending this turn back as received would make the next request fail.
	const std::string Answer = MessageStart(20)
		+ Event("content_block_stop", R"({"type":"content_block_stop","index":4})")
		+ Event("content_block_delta", R"({"type":"content_block_delta","index":3,"delta":{"type":"text_delta","text":"stray"}})")
		+ TextBlock(0, "") + ToolBlock(1, "toolu_1", "read_logs", "{}") + MessageEnd("tool_use");
	Server.Push(Sse(Answer));
	Server.Push(Sse(TextAnswer("ok")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Go"));

	ASSERT_EQ(Server.Requests().size(), 2u);
	const TArray<TSharedPtr<FJsonValue>> Messages = RequestMessages(1);
	const TArray<TSharedPtr<FJsonValue>> Blocks = Messages[1]->AsObject()->GetArrayField(TEXT("content"));
	ASSERT_EQ(Blocks.Num(), 1) << Utf8(OrvaneAIAgentJson::Condense(Blocks));
	EXPECT_EQ(Utf8(Blocks[0]->AsObject()->GetStringField(TEXT("type"))), "tool_use");
	EXPECT_FALSE(TextDeltas().Contains(TEXT("stray"))) << Utf8(FString::Join(TextDeltas(), TEXT("|")));
}

TEST(AgentLengthCaps, CutsKeepWholeCharactersCountWhatTheyLeaveOutAndSayTheyCut)
{
	// Emoji are two code units each: a cut at an odd length would split one.
	FString Emoji;
	for (int Index = 0; Index < 20000; ++Index) { Emoji += Str("\xF0\x9F\x98\x80"); }
	const TSharedPtr<FJsonObject> EmojiData = MakeShared<FJsonObject>();
	EmojiData->SetStringField(TEXT("text"), Emoji);
	const TSharedPtr<FJsonObject> EmojiEnvelope = MakeShared<FJsonObject>();
	EmojiEnvelope->SetBoolField(TEXT("success"), true);
	EmojiEnvelope->SetObjectField(TEXT("data"), EmojiData);

	TArray<TSharedPtr<FJsonValue>> LogLines;
	for (int Index = 0; Index < 500; ++Index) { LogLines.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("[2026.01.01-00.00.00:000][  0]LogTemp: Warning: line %d of the log"), Index))); }
	const TSharedPtr<FJsonObject> LogData = MakeShared<FJsonObject>();
	LogData->SetArrayField(TEXT("lines"), LogLines);
	LogData->SetNumberField(TEXT("matched"), 500);
	// Starts as false, so the cut itself has to turn it to true; otherwise the model would take
	// the shown lines for the complete log.
	LogData->SetBoolField(TEXT("truncated"), false);
	const TSharedPtr<FJsonObject> LogEnvelope = MakeShared<FJsonObject>();
	LogEnvelope->SetBoolField(TEXT("success"), true);
	LogEnvelope->SetObjectField(TEXT("data"), LogData);

	// A FirstCap of 0 means a single cut. A positive one is applied before Cap, so the second
	// round meets a list that already ends in a note.
	struct FCase { const char* Name; FString Answer; int32 Cap; int32 FirstCap; };
	const FCase Cases[] = {
		{ "plain text of emoji cut at an odd length", Emoji, 15001, 0 },
		// Two caps next to each other: one of them ends the kept text inside a character.
		{ "emoji text inside an envelope", OrvaneAIAgentJson::Condense(EmojiEnvelope), 10001, 0 },
		{ "emoji text inside an envelope, one more", OrvaneAIAgentJson::Condense(EmojiEnvelope), 10002, 0 },
		{ "250 validation errors", ValidationEnvelope(250), 5000, 0 },
		// An edit_blueprint failure meets the tool's cap, then the cap of every error answer.
		{ "250 validation errors cut twice", ValidationEnvelope(250), 5000, 10000 },
		{ "read_logs lines", OrvaneAIAgentJson::Condense(LogEnvelope), 15000, 0 },
	};
	for (const FCase& Case : Cases)
	{
		const FString FirstCut = Case.FirstCap > 0 ? FOrvaneAITruncation::CapToolAnswer(Case.Answer, Case.FirstCap) : Case.Answer;
		const FString Capped = FOrvaneAITruncation::CapToolAnswer(FirstCut, Case.Cap);
		EXPECT_LE(Capped.Len(), Case.Cap) << Case.Name;
		// Walks the text by code units. A high half has to be followed by a low one; the bounds
		// test comes first, so a high half at the very end counts as alone. The return leaves just
		// this lambda, so the remaining checks of the case still run.
		const auto ExpectWholeCharacters = [&Case](const FString& Text)
		{
			for (int32 Index = 0; Index < Text.Len(); ++Index)
			{
				const bool bHigh = FChar::IsHighSurrogate(Text[Index]);
				const bool bPairs = Index + 1 < Text.Len() && FChar::IsLowSurrogate(Text[Index + 1]);
				if (bHigh && !bPairs) { ADD_FAILURE() << Case.Name << ": a lone half of a character at " << Index; return; }
				if (bHigh) { ++Index; }
			}
		};
		ExpectWholeCharacters(Capped);
		const bool bWrapped = Capped.StartsWith(TEXT("<tool_use_error>"));
		const TSharedPtr<FJsonObject> Envelope = ParseObject(bWrapped ? Capped.Mid(16, Capped.Len() - 33) : Capped);
		if (!Envelope.IsValid()) { continue; }
		// These stay null unless the field is found, and later lines use that to tell the answers
		// apart: Error means validation errors, Data a successful envelope, and no List means
		// there are no entries to count.
		const TSharedPtr<FJsonObject>* Error = nullptr;
		const TSharedPtr<FJsonObject>* Data = nullptr;
		const TArray<TSharedPtr<FJsonValue>>* List = nullptr;
		FString DataText;
		if (Envelope->TryGetObjectField(TEXT("error"), Error)) { (*Error)->TryGetArrayField(TEXT("suggestions"), List); }
		if (Envelope->TryGetObjectField(TEXT("data"), Data)) { (*Data)->TryGetArrayField(TEXT("lines"), List); }
		// The writer may escape a lone half: the text as the model reads it must be whole too.
		if (Data && (*Data)->TryGetStringField(TEXT("text"), DataText)) { ExpectWholeCharacters(DataText); }
		if (!List) { continue; }
		// Every entry is either shown or counted in the note, across every round of shortening.
		const FString Note = List->Last()->AsString();
		int32 LeftOut = 0;
		// Reads the number between the leading dots and the word "more". In a note starting with
		// "... 210 more" the search finds position 7, so 7 - 4 = 3 characters are taken from
		// position 4, giving 210.
		ASSERT_TRUE(Note.StartsWith(TEXT("... ")) && LexTryParseString(LeftOut, *Note.Mid(4, Note.Find(TEXT(" more")) - 4))) << Case.Name << ": " << Utf8(Note);
		// The note itself is an entry, hence the minus one. If a first cut kept 100 of 250 errors
		// and noted 150, a second that keeps 40 has to note 210, not just the 60 it dropped
		// itself: the list then holds 41 entries, and 41 - 1 + 210 = 250.
		EXPECT_EQ(List->Num() - 1 + LeftOut, Error ? 250 : 500) << Case.Name;
		if (Data) { EXPECT_TRUE((*Data)->GetBoolField(TEXT("truncated"))) << Case.Name << ": the answer says lines are missing"; }
	}
}

TEST_F(AgentLoopTest, HugeUsageFiguresNeitherWrapTheCountsNorStopCompaction)
{
	Config.Model = TEXT("claude-sonnet-4-5"); // a 200000-token window
	Config.CompactionThreshold = 0.9f;
	// The input figure of the scripted answer is swapped for two figures at the 32-bit limit.
	// Added in 32 bits they would wrap to -2, which would pass for an empty context and hold
	// compaction back; the true sum is 4,294,967,294.
	std::string Huge = ToolAnswer("t1", "read_logs", "{}");
	// Each figure fits the decoder's 32 bits; their sum does not.
	Huge.replace(Huge.find("\"input_tokens\":100"), std::string("\"input_tokens\":100").size(), "\"input_tokens\":2147483647,\"cache_read_input_tokens\":2147483647");
	Server.Push(Sse(Huge));
	Server.Push(Sse(TextAnswer("done", 100)));
	UE::StandIn::FLogCapture Log;
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Agent->SetCompactPrompt(FString());
	Run(*Agent, TEXT("Go"));

	const FRecordedEvent* Stats = FindEvent(TEXT("token_stats"));
	ASSERT_NE(Stats, nullptr);
	const TSharedPtr<FJsonObject> Object = ParseObject(Stats->Json);
	ASSERT_TRUE(Object.IsValid()) << Utf8(Stats->Json);
	EXPECT_EQ((int64)Object->GetNumberField(TEXT("context_used")), (int64)MAX_int32) << "shown clamped, never negative";
	EXPECT_EQ((int64)Object->GetNumberField(TEXT("input")), (int64)MAX_int32);
	EXPECT_GT(Object->GetNumberField(TEXT("cost_usd")), 7000.0) << "the price comes from the whole figures";
	// The log must show the unclamped sum: the clamp belongs to the figures in the events, not to
	// the comparison with the window.
	EXPECT_TRUE(Log.ContainsText(TEXT("Approaching context limit (4294967294 input tokens"))) << "the full count starts compaction";
	const FRecordedEvent* Done = FindEvent(TEXT("done"));
	ASSERT_NE(Done, nullptr);
	EXPECT_TRUE(Done->Json.Contains(TEXT("\"tokens\":2147483647"))) << Utf8(Done->Json);
}

TEST_F(AgentLoopTest, LogLinesOfACallAndOfAStoppedCallSayWhatHappenedOnce)
{
	Server.Push(Sse(TextAnswer("Hello")));
	{
		UE::StandIn::FLogCapture Log;
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Hi"));
		int32 Parsed = 0;
		for (const UE::StandIn::FCapturedLogLine& Line : Log.GetLines()) { Parsed += Line.Text.StartsWith(TEXT("Parsed ")) && Line.Text.EndsWith(TEXT(" SSE lines")) ? 1 : 0; }
		EXPECT_EQ(Parsed, 1) << "one call, one line";
	}

	FScriptedReply Held = Sse(TextAnswer("too late"));
	Held.bHold = true;
	Server.Push(Held);
	UE::StandIn::FLogCapture Log;
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	FOrvaneAIAgent* Raw = Agent.Get();
	// Run blocks until the turn ends, so it needs a thread of its own while this one calls Abort.
	// The thread gets a plain pointer; Agent keeps ownership and must outlive it, which
	// Finished.get() ensures.
	auto Finished = std::async(std::launch::async, [this, Raw] { return Run(*Raw, TEXT("Slow")); });
	// Without this wait the abort could come before the request was sent, and a different path
	// would be tested.
	Server.WaitForHeldRequest();
	Agent->Abort();
	// Waited for before Release: the run has to end through the abort alone, while the reply is
	// still held back. In the other order the reply could arrive and finish the run.
	Finished.get();
	Server.Release();
	EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAIAgent"), ELogVerbosity::Error), 0) << "a stop is no error (errors also reach telemetry)";
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIAgent"), ELogVerbosity::Log, TEXT("Model call stopped: the run was aborted")));
}

TEST(AgentRules, FailedCallsNameTheProviderAndGiveAdviceThatFitsTheCause)
{
	struct FCase { const char* Name; EAnthropicCallResult Result; int Status; const TCHAR* Type; const TCHAR* Provider; const TCHAR* MessagePart; bool bKeyAdvice; };
	const FCase Cases[] = {
		{ "MiniMax overloaded", EAnthropicCallResult::RetryableError, 529, TEXT("overloaded_error"), TEXT("minimax"), TEXT("MiniMax is overloaded"), false },
		{ "Anthropic overloaded", EAnthropicCallResult::RetryableError, 529, TEXT("overloaded_error"), TEXT("anthropic"), TEXT("Claude is overloaded"), false },
		{ "request files not writable", EAnthropicCallResult::FatalError, 0, TEXT("request_files_unwritable"), TEXT("anthropic"), TEXT("Could not write"), false },
		{ "authentication refused", EAnthropicCallResult::FatalError, 401, TEXT("authentication_error"), TEXT("anthropic"), TEXT("Authentication failed"), true },
	};
	for (const FCase& Case : Cases)
	{
		FAnthropicCallOutcome Outcome;
		Outcome.Result = Case.Result;
		Outcome.HttpStatus = Case.Status;
		Outcome.ErrorType = Case.Type;
		// Both overloaded rows also get the message about request files, which does not contain
		// the text they expect. Their wording must therefore come from the other fields and the
		// provider.
		Outcome.ErrorMessage = Case.bKeyAdvice ? TEXT("Authentication failed") : TEXT("Could not write the request files of the model call to /x.");
		const FUserFacingError Error = FOrvaneAIAgent::BuildUserFacingError(Outcome, Case.Provider);
		EXPECT_TRUE(Error.Message.Contains(Case.MessagePart)) << Case.Name << ": " << Utf8(Error.Message);
		EXPECT_EQ(Error.Suggestions.Contains(TEXT("Check API key")), Case.bKeyAdvice) << Case.Name;
		// The joined advice has to mention anthropic in exactly one row, the 529 from that
		// provider. A MiniMax user must not be pointed there, and neither must someone whose files
		// or key are the cause.
		EXPECT_EQ(FString::Join(Error.Suggestions, TEXT(" ")).Contains(TEXT("anthropic")), FString(Case.Provider) == TEXT("anthropic") && Case.Status == 529) << Case.Name;
	}
}
