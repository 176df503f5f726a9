// What the model is told is what happened: tool ids a provider reuses get fresh ones (live and after a resume),
// a summary that is no summary keeps the conversation, the run's own request survives every trim, a refusal of
// the request's size is trimmed and tried once more, and a resumed history larger than the window is cut to it
// before the first call, with the cut (like every compaction) stored for the next resume.
#include "AgentTestSupport.h"

#include "Agent/OrvaneAIAgentShared.h"
#include "Misc/FileHelper.h"

using namespace AgentTest;

namespace
{
	// Helpers for staging a session on disk and for reading back what the agent sent to the fake
	// API or stored. They build on the fixture's `Server`, `Config`, `Environment` and `Events`.
	class AgentHistoryTest : public FAgentFixture
	{
	protected:
		// Puts JSON lines straight into the session's file, so a history can be staged without a
		// run that produces it. Must be called before the agent runs on that session id.
		void WriteSession(const FString& Id, const std::string& Lines) const
		{
			UE::StandIn::Test::WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(Id)), Lines);
		}

		/** The tool_use ids and the tool_result ids of a request, in order. */
		std::pair<TArray<FString>, TArray<FString>> IdsOfRequest(int Index) const
		{
			TArray<FString> Uses, Results;
			for (const TSharedPtr<FJsonValue>& Message : RequestMessages(Index))
			{
				const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
				// A message whose content is a plain string has no blocks, so it can hold no tool
				// ids and is passed over.
				if (!Message->AsObject()->TryGetArrayField(TEXT("content"), Blocks)) { continue; }
				for (const TSharedPtr<FJsonValue>& Block : *Blocks)
				{
					const FString Type = Block->AsObject()->GetStringField(TEXT("type"));
					if (Type == TEXT("tool_use")) { Uses.Add(Block->AsObject()->GetStringField(TEXT("id"))); }
					if (Type == TEXT("tool_result")) { Results.Add(Block->AsObject()->GetStringField(TEXT("tool_use_id"))); }
				}
			}
			// Two separate lists let a test compare them as wholes: equal lists mean the calls and
			// results carry the same ids in the same order.
			return { Uses, Results };
		}

		/** A model of one provider family, its key and its address aimed at the fake API; the events of a run before are gone. */
		void UseFamily(const TCHAR* Model)
		{
			// Without this, a test that loops over families could find the "done" or "error" event
			// of the family before.
			Events.Empty();
			Config.Model = Model;
			Config.OpenAIApiKey = TEXT("sk-openai-test");
			Config.MinimaxApiKey = TEXT("sk-minimax-test");
			// Both addresses and both keys are set whatever the family is, so a switch between
			// families comes down to the model name.
			Environment.Set(TEXT("OPENAI_BASE_URL"), Server.BaseUrl());
			Environment.Set(TEXT("MINIMAX_BASE_URL"), Server.BaseUrl());
		}

		TArray<TSharedPtr<FJsonObject>> EntriesOfType(const FString& Session, const TCHAR* Type) const
		{
			TArray<TSharedPtr<FJsonObject>> Found;
			for (const TSharedPtr<FJsonObject>& Entry : FOrvaneAISessionStorage::LoadAllEntries(Session))
			{
				if (Entry->GetStringField(TEXT("type")) == Type) { Found.Add(Entry); }
			}
			return Found;
		}
	};

	// Raw JSON inputs, used both in live tool answers and in stored turns. Sending the same
	// constant twice is what makes the second compile an exact repeat.
	const std::string Compile = R"({"blueprint":"/Game/BP_Door"})";
	const std::string AddVariable = R"({"blueprint":"/Game/BP_Door","operations":[{"action":"add_variable","name":"Open","type":"bool"}]})";

	/** A stored tool turn: the assistant's call and its result, with a result text of the given length. */
	std::string StoredToolTurn(const std::string& Id, int ResultChars, const std::string& Input = "{}")
	{
		// `Id` and `Input` are pasted in unescaped: `Id` must need no JSON escaping and `Input`
		// must itself be valid JSON. Each of the two entries ends in a newline because the session
		// file holds one entry per line.
		return "{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"Reading.\"},{\"type\":\"tool_use\",\"id\":\"" + Id + "\",\"name\":\"read_logs\",\"input\":" + Input + "}]}\n"
			"{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"" + Id + "\",\"content\":\"" + std::string((size_t)ResultChars, 'r') + "\"}]}\n";
	}

	// A finished session of 2 * Turns + 2 messages: the first request, a call and a result per
	// turn, and a closing answer. Four turns make ten messages.
	std::string StoredSession(int Turns, int ResultChars)
	{
		std::string Lines = "{\"type\":\"user_message\",\"content\":\"Read the logs\"}\n";
		// Ids run old0, old1 and so on, and the "lines" input differs from turn to turn, so no
		// stored call is a repeat of another.
		for (int Turn = 0; Turn < Turns; ++Turn) { Lines += StoredToolTurn("old" + std::to_string(Turn), ResultChars, "{\"lines\":" + std::to_string(Turn + 1) + "}"); }
		return Lines + "{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"Done.\"}]}\n";
	}

	/** One provider family's model, key and address aimed at the fake API, and its answers. */
	struct FFamily
	{
		const char* Name;
		const TCHAR* Model;
		// The last parameter of both answer builders is the token count the fake reply reports,
		// which a test can set high or low to steer the agent's view of how full the window is.
		std::string (*Text)(const std::string&, int);
		std::string (*Tool)(const std::string&, const std::string&, const std::string&, int);
		FScriptedReply (*SizeRefusal)();
	};

	// These wrappers have exactly the parameter lists the function pointers in `FFamily` need;
	// default arguments do not carry over to a function pointer.
	std::string AnthropicText(const std::string& Text, int Input) { return TextAnswer(Text, Input); }
	std::string AnthropicTool(const std::string& Id, const std::string& Name, const std::string& Input, int Tokens) { return ToolAnswer(Id, Name, Input, Tokens); }

	// The refusals differ in shape on purpose: two families answer 413, while MiniMax answers 400
	// with the reason in the message text. Recognising the status 413 alone would miss the third
	// row. MiniMax shares the Anthropic answer builders.
	const FFamily Families[] = {
		{ "Anthropic", TEXT("claude-haiku-4-5-20251001"), &AnthropicText, &AnthropicTool,
			[] { return ErrorReply(413, "request_too_large", "Request exceeds the maximum allowed number of bytes."); } },
		{ "OpenAI", TEXT("gpt-5-mini"), &OpenAITextAnswer, &OpenAIToolAnswer,
			[] { return FScriptedReply{ 413, R"json({"error":{"message":"Maximum content size limit (26214400) exceeded (26417812 bytes read)","type":"invalid_request_error","code":null}})json", "application/json" }; } },
		{ "MiniMax", TEXT("MiniMax-M2.7"), &AnthropicText, &AnthropicTool,
			[] { return FScriptedReply{ 400, R"json({"type":"error","error":{"type":"bad_request_error","message":"invalid params, context window exceeds limit (2013)","http_code":"400"}})json", "application/json" }; } },
	};
}

TEST_F(AgentHistoryTest, IdsReusedEveryTurnWithAnExactRepeatAfterAWriteAllReachTheModelLiveAndAfterAResume)
{
	// The provider numbers every call "call_1"; the compile after the write repeats the first compile word for word.
	Server.Push(Sse(ToolAnswer("call_1", "compile_blueprint", Compile)));
	// Replies are served in the order they are pushed, so the pushes have to follow the order of
	// the agent's requests.
	Server.Push(Sse(ToolAnswer("call_1", "manage_blueprint", AddVariable)));
	Server.Push(Sse(ToolAnswer("call_1", "compile_blueprint", Compile)));
	Server.Push(Sse(TextAnswer("Compiled twice.")));
	const FString Session = TEXT("reused-ids");
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Add a variable and compile"), Session);

	ASSERT_EQ(Server.Requests().size(), 4u);
	// Request 3 is the fourth and last of the run, so its history holds all three tool turns.
	const auto [LiveUses, LiveResults] = IdsOfRequest(3);
	// The first use keeps its id and later ones get a counter: call_1, call_1_2, call_1_3. The
	// results must be renamed along with their calls, or they would no longer pair up.
	EXPECT_EQ(LiveUses, (TArray<FString>{ TEXT("call_1"), TEXT("call_1_2"), TEXT("call_1_3") })) << "the repeated compile ran and stays, with its own id";
	EXPECT_EQ(LiveResults, LiveUses);
	TArray<FString> StoredIds;
	for (const TSharedPtr<FJsonObject>& Entry : EntriesOfType(Session, TEXT("tool_result_message")))
	{
		// One result per entry is enough to read here, since every scripted turn makes a single
		// call.
		StoredIds.Add(Entry->GetArrayField(TEXT("results"))[0]->AsObject()->GetStringField(TEXT("tool_use_id")));
	}
	EXPECT_EQ(StoredIds, LiveUses) << "the session stores the ids the model saw";

	Server.Push(Sse(TextAnswer("Still there.")));
	// A new agent has to rebuild the conversation from the session. The stored ids are already
	// distinct, so they must come back unchanged, with no second suffix.
	TUniquePtr<FOrvaneAIAgent> Resumed = MakeAgent();
	Run(*Resumed, TEXT("What did you do?"), Session);
	ASSERT_EQ(Server.Requests().size(), 5u);
	EXPECT_EQ(IdsOfRequest(4).first, LiveUses) << "after the resume every turn is still there";
	EXPECT_EQ(IdsOfRequest(4).second, LiveUses);

	// A session stored before ids were made unique replays every turn too.
	const FString Older = TEXT("reused-ids-older");
	// All three stored turns carry call_1, calls and results alike. Loading must number them in
	// file order to arrive at the same three ids as the live run.
	WriteSession(Older, "{\"type\":\"user_message\",\"content\":\"go\"}\n" + StoredToolTurn("call_1", 3, Compile) + StoredToolTurn("call_1", 3, AddVariable) + StoredToolTurn("call_1", 3, Compile));
	Server.Push(Sse(TextAnswer("ok")));
	TUniquePtr<FOrvaneAIAgent> FromOlder = MakeAgent();
	Run(*FromOlder, TEXT("And now?"), Older);
	EXPECT_EQ(IdsOfRequest(5).first, LiveUses);
	EXPECT_EQ(IdsOfRequest(5).second, LiveUses);
}

// Each row runs three tool turns, a summary call and a final answer, and only the summary reply
// changes. The rows cover a call that fails, replies without usable summary text, and one proper
// summary.
TEST_F(AgentHistoryTest, NoUsableSummaryOnTheThresholdPathKeepsTheConversationAndAUsableOneIsStored)
{
	Config.Model = TEXT("claude-sonnet-4-5"); // a 200000-token window
	struct FRow { const char* Name; FScriptedReply Summary; bool bTrimmed; };
	const FRow Rows[] = {
		{ "failed call", ErrorReply(500, "api_error", "summary failed"), false },
		{ "empty text", Sse(TextAnswer("")), false },
		{ "analysis only", Sse(TextAnswer("<analysis>Thinking about what to keep.</analysis>")), false },
		{ "thinking only", Sse(MessageStart(100) + ThinkingBlock(0, "hm") + MessageEnd("end_turn")), false },
		{ "a summary", Sse(TextAnswer("<summary>Read the log three times.</summary>")), true },
	};
	for (const FRow& Row : Rows)
	{
		// The server keeps the requests of earlier rows, so indexes count from here. It also makes
		// the session names distinct: summary-0, summary-5, summary-10 and so on.
		const int Before = (int)Server.Requests().size();
		Server.Push(Sse(ToolAnswer("t1", "read_logs", "{}")));
		Server.Push(Sse(ToolAnswer("t2", "read_logs", "{\"lines\":5}")));
		// Reporting 199000 tokens of a 200000-token window takes the run over the threshold, so
		// the next request is the one for a summary.
		Server.Push(Sse(ToolAnswer("t3", "read_logs", "{\"lines\":6}", 199000)));
		Server.Push(Row.Summary);
		Server.Push(Sse(TextAnswer("fine")));
		// Declared inside the loop so that a row is judged by its own log lines and not by those
		// of the row before.
		const UE::StandIn::FLogCapture Log;
		const FString Session = FString(TEXT("summary-")) + FString::FromInt(Before);
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Go"), Session);

		// Three tool turns, one summary call and one final call. The count also shows that a
		// failed summary is not asked for again: a retry would use up the "fine" reply and shift
		// the rest.
		ASSERT_EQ((int)Server.Requests().size(), Before + 5) << Row.Name;
		const FString Last = Str(Server.Requests().at(Before + 4));
		// Untrimmed, the history is the request plus three pairs of call and result, which makes
		// 7. With a usable summary it is 6.
		EXPECT_EQ(RequestMessages(Before + 4).Num(), Row.bTrimmed ? 6 : 7) << Row.Name;
		EXPECT_FALSE(Last.Contains(TEXT("Conversation summarized"))) << Row.Name << ": no fallback note stands in for dropped turns";
		EXPECT_EQ(Last.Contains(TEXT("Read the log three times.")), Row.bTrimmed) << Row.Name;
		EXPECT_EQ(Log.ContainsText(TEXT("No usable summary; keeping the conversation")), !Row.bTrimmed) << Row.Name;
		EXPECT_EQ(EntriesOfType(Session, TEXT("compaction")).Num(), Row.bTrimmed ? 1 : 0) << Row.Name;
		EXPECT_NE(FindEvent(TEXT("done")), nullptr) << Row.Name << ": the run goes on";
	}
}

TEST_F(AgentHistoryTest, TheRequestOfAResumedRunIsNeverDroppedByATrim)
{
	Config.Model = TEXT("claude-sonnet-4-5");
	const FString Session = TEXT("resumed-request");
	// Four stored turns make ten messages, so this run's request comes eleventh, behind the old
	// history and ahead of the new turns. Keeping just the session's first message and the newest
	// turns would lose it.
	WriteSession(Session, StoredSession(4, 10));
	// The distinct ending after 5000 filler characters exposes a request that was shortened
	// instead of kept whole.
	const FString Request = TEXT("Please ") + FString::ChrN(5000, TEXT('x')) + TEXT(" end of my request");
	Server.Push(Sse(ToolAnswer("n1", "read_logs", "{\"lines\":7}")));
	// The high token count sets off the trim after the second new turn, so request 2 asks for the
	// summary and request 3 carries the trimmed history.
	Server.Push(Sse(ToolAnswer("n2", "read_logs", "{\"lines\":8}", 199000)));
	Server.Push(Sse(TextAnswer("<summary>Read old logs.</summary>")));
	Server.Push(Sse(TextAnswer("Done")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, Request, Session);

	ASSERT_EQ(Server.Requests().size(), 4u);
	const FString After = Str(Server.Requests().at(3));
	EXPECT_TRUE(After.Contains(TEXT("Read old logs."))) << "the middle was summarised";
	EXPECT_TRUE(After.Contains(TEXT(" end of my request"))) << "the run's own request is still there, word for word";
	const TArray<TSharedPtr<FJsonValue>> Kept = RequestMessages(3);
	// Guards the access to `Kept[2]` below: the session's first message is at 0, the summary at 1
	// and this run's request at 2.
	ASSERT_GE(Kept.Num(), 3);
	// The request goes out as the text it was (as one text block once the cache marker was placed on it).
	FString Kept2;
	const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
	if (Kept[2]->AsObject()->TryGetArrayField(TEXT("content"), Blocks)) { Kept2 = (*Blocks)[0]->AsObject()->GetStringField(TEXT("text")); }
	else { Kept2 = Kept[2]->AsObject()->GetStringField(TEXT("content")); }
	EXPECT_EQ(Kept2, Request) << "right after the summary";
}

TEST_F(AgentHistoryTest, ARefusalOfTheRequestsSizeIsTrimmedAndTriedOnceMoreForEachProviderFamily)
{
	for (const FFamily& Family : Families)
	{
		UseFamily(Family.Model);
		const FString Session = FString(TEXT("refused-")) + Family.Name;
		// Six turns with results of 10 characters are far below any window here, so it is the
		// refusal that causes the trim, not the size of the history.
		WriteSession(Session, StoredSession(6, 10));
		const int Before = (int)Server.Requests().size();
		Server.Push(Family.SizeRefusal());
		Server.Push(Sse(Family.Text("<summary>Read six logs.</summary>", 100)));
		Server.Push(Sse(Family.Text("Answered.", 100)));
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Next question"), Session);

		// The refused request, the summary call and the second try. With the follow-up run below,
		// a family adds four requests.
		ASSERT_EQ((int)Server.Requests().size(), Before + 3) << Family.Name;
		EXPECT_TRUE(FindEvent(TEXT("done")) && FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\""))) << Family.Name;
		// A refusal the agent recovers from must not reach the user as an error.
		EXPECT_EQ(FindEvent(TEXT("error")), nullptr) << Family.Name;
		EXPECT_LT(Server.Requests().at(Before + 2).size(), Server.Requests().at(Before).size()) << Family.Name << ": the second try is the trimmed one";
		EXPECT_TRUE(Str(Server.Requests().at(Before + 2)).Contains(TEXT("Read six logs."))) << Family.Name;
		EXPECT_EQ(EntriesOfType(Session, TEXT("compaction")).Num(), 1) << Family.Name;

		// The trim is stored: the next message of the session starts from it, not from the whole history.
		Server.Push(Sse(Family.Text("Again.", 100)));
		TUniquePtr<FOrvaneAIAgent> Next = MakeAgent();
		Run(*Next, TEXT("One more"), Session);
		ASSERT_EQ((int)Server.Requests().size(), Before + 4) << Family.Name;
		EXPECT_TRUE(Str(Server.Requests().at(Before + 3)).Contains(TEXT("Read six logs."))) << Family.Name;
		EXPECT_LT(Server.Requests().at(Before + 3).size(), Server.Requests().at(Before).size()) << Family.Name;
	}
}

TEST_F(AgentHistoryTest, AResumedHistoryLargerThanTheWindowIsCutToItBeforeTheFirstCallForEachProviderFamily)
{
	for (const FFamily& Family : Families)
	{
		UseFamily(Family.Model);
		const int64 Window = FOrvaneAIAgent::GetModelContextLimit(Family.Model);
		// Text of one and a half windows (at four characters a token), in turns of 40,000 characters.
		const int Turns = (int)(Window * 6 / 40000) + 1;
		const FString Session = FString(TEXT("over-window-")) + Family.Name;
		WriteSession(Session, StoredSession(Turns, 40000));
		const int Before = (int)Server.Requests().size();
		Server.Push(Sse(Family.Text("Answered.", 100)));
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Where were we?"), Session);

		// A single request means the cut is made locally: no summary call comes first, unlike
		// after a refusal.
		ASSERT_EQ((int)Server.Requests().size(), Before + 1) << Family.Name;
		const std::string First = Server.Requests().at(Before);
		// The whole request body is measured, not just the messages, so everything sent along with
		// the history counts against the window too.
		EXPECT_LT((int64)First.size() / 4, Window) << Family.Name << ": the first request fits the window";
		// An unbroken run of 40000 characters can only come from a result that was not shortened.
		EXPECT_NE(First.find(std::string(40000, 'r')), std::string::npos) << Family.Name << ": the newest results stay whole";
		EXPECT_NE(First.find("Where were we?"), std::string::npos) << Family.Name;
		const TArray<TSharedPtr<FJsonObject>> Cuts = EntriesOfType(Session, TEXT("compaction"));
		ASSERT_EQ(Cuts.Num(), 1) << Family.Name;
		// The stored reason tells this cut from the other compactions.
		EXPECT_EQ(Cuts[0]->GetStringField(TEXT("reason")), TEXT("resumed_over_window")) << Family.Name;

		Server.Push(Sse(Family.Text("Again.", 100)));
		TUniquePtr<FOrvaneAIAgent> Next = MakeAgent();
		Run(*Next, TEXT("And then?"), Session);
		EXPECT_LT((int64)Server.Requests().at(Before + 1).size() / 4, Window) << Family.Name << ": the next resume starts from the stored cut";
		// The count covers the whole session, so a second cut on this resume would make it 2.
		EXPECT_EQ(EntriesOfType(Session, TEXT("compaction")).Num(), 1) << Family.Name << ": nothing more to cut";
	}
}

// Calls the static cut directly, without agent, server or session, so the expected messages can be
// checked one by one.
TEST(AgentHistoryCut, WholeTurnsFromTheNewestBackAfterTheHeadAndANote)
{
	auto Text = [](const TCHAR* Role, int Chars) { return OrvaneAIAgentJson::Message(Role, { OrvaneAIAgentJson::TextBlock(FString::ChrN(Chars, TEXT('t'))) }); };
	auto Use = [](const TCHAR* Id) { return OrvaneAIAgentJson::Message(TEXT("assistant"), { MakeShared<FJsonValueObject>(ParseObject(FString::Printf(TEXT("{\"type\":\"tool_use\",\"id\":\"%s\",\"name\":\"x\",\"input\":{}}"), Id))) }); };
	auto Result = [](const TCHAR* Id, int Chars) { return OrvaneAIAgentJson::Message(TEXT("user"), { MakeShared<FJsonValueObject>(ParseObject(FString::Printf(TEXT("{\"type\":\"tool_result\",\"tool_use_id\":\"%s\",\"content\":\"%s\"}"), Id, *FString::ChrN(Chars, TEXT('r'))))) }); };
	// Index 0 is the head, 1-2 turn a, 3-4 turn b, 5-6 turn c and 7 a closing user text. At about
	// four characters a token, a and b weigh some 10000 each and c about 1000.
	TArray<TSharedPtr<FJsonValue>> Messages = { Text(TEXT("user"), 100), Use(TEXT("a")), Result(TEXT("a"), 40000), Use(TEXT("b")), Result(TEXT("b"), 40000), Use(TEXT("c")), Result(TEXT("c"), 4000), Text(TEXT("user"), 100) };
	const TSharedPtr<FJsonValue> Head = Messages[0];
	const TSharedPtr<FJsonValue> NewestTurn = Messages[5];

	// The function edits the array it is given, so the case that fits works on a copy and leaves
	// `Messages` intact for the real cut.
	TArray<TSharedPtr<FJsonValue>> Fits = Messages;
	EXPECT_FALSE(FOrvaneAIAgent::CutHistoryToFit(Fits, 100000)) << "a history that fits is left alone";
	EXPECT_EQ(Fits.Num(), Messages.Num());

	ASSERT_TRUE(FOrvaneAIAgent::CutHistoryToFit(Messages, 5000));
	// Going back from the end, the last text and turn c fit into 5000 tokens but turn b does not.
	// That leaves the head, the note, c's call, c's result and the last text.
	ASSERT_EQ(Messages.Num(), 5);
	// Comparing shared pointers checks identity: the kept messages are the same objects, not
	// rebuilt ones.
	EXPECT_TRUE(Messages[0] == Head) << "the session's first request stays";
	EXPECT_TRUE(OrvaneAIAgentJson::Condense(Messages[1]->AsObject()).Contains(TEXT("left out to fit the model's context window")));
	EXPECT_TRUE(Messages[2] == NewestTurn) << "the newest turn, with its results, then what followed it";
	// The note is part of the estimate, so it has to fit into the budget along with the messages
	// that stay.
	EXPECT_LE(FOrvaneAIAgent::EstimateTokens(Messages), 5000);
}
