// Paths of the agent loop that runs take and no other test walks: the output budget after each kind of tool turn,
// the thinking events, the request table of the editor tools and their length caps, the refusals of the plan and
// question tools, and tool discovery (restored on resume, tools without a schema, a long answer cut to its cap).
#include "AgentTestSupport.h"

#include "Agent/OrvaneAIAgentShared.h"
#include "Misc/FileHelper.h"

using namespace AgentTest;

namespace
{
	// These tests script a turn, then look into the JSON the agent sent, since the output budget
	// and the offered tools are read from there rather than from events. Requests are counted from
	// zero, and asking for one that was not sent throws instead of giving an empty body.
	class AgentPathTest : public FAgentFixture
	{
	protected:
		TSharedPtr<FJsonObject> RequestBody(int Index) const { return ParseObject(Str(Server.Requests().at(Index))); }

		// Keeps the order of the request, which the resume test relies on when it looks at the
		// last name.
		TArray<FString> ToolNamesOfRequest(int Index) const
		{
			TArray<FString> Names;
			const TSharedPtr<FJsonObject> Body = RequestBody(Index);
			for (const TSharedPtr<FJsonValue>& Tool : Body->GetArrayField(TEXT("tools"))) { Names.Add(Tool->AsObject()->GetStringField(TEXT("name"))); }
			return Names;
		}
	};

	/** One answer with several tool calls. */
	std::string ToolsAnswer(std::initializer_list<std::pair<std::string, std::string>> Calls)
	{
		// The running index serves both as the block's position and as part of the id, c0, c1 and
		// so on, so each call has its own id and its result can be matched to it. Tests then find
		// the results in the order of the list passed in.
		std::string Body = MessageStart(100);
		int Index = 0;
		for (const auto& [Name, Input] : Calls) { Body += ToolBlock(Index, "c" + std::to_string(Index), Name, Input); ++Index; }
		return Body + MessageEnd("tool_use");
	}

	const std::string Write = R"({"blueprint":"/Game/BP_Door","t3d":"Begin Object End Object"})";
	const std::string Read = R"({"blueprint":"/Game/BP_Door"})";
}

TEST_F(AgentPathTest, TheOutputBudgetFollowsTheToolsOfEachTurn)
{
	struct FRow { const char* Name; EThinkingMode Thinking; std::vector<int> Budgets; };
	// The first row reads as a trace: 4096 to start with, 2048 after write_blueprint, 8192 after
	// read_blueprint, 4096 after search_assets, and 2048 when one turn does both, so the write
	// wins over the read. With thinking on, the floor of 16384 lies above each of these, so none
	// of them shows.
	const FRow Rows[] = {
		// Requests: first, then after a write, a read, another tool, and a turn that both reads and writes.
		{ "without thinking", EThinkingMode::Disabled, { 4096, 2048, 8192, 4096, 2048 } },
		{ "with thinking, whose floor holds every budget up", EThinkingMode::Adaptive, { 16384, 16384, 16384, 16384, 16384 } },
	};
	for (const FRow& Row : Rows)
	{
		Config.ThinkingMode = Row.Thinking;
		// Both rows use the same server, so the requests of the second row start at index 5, not
		// at 0.
		const int Before = (int)Server.Requests().size();
		Server.Push(Sse(ToolAnswer("w", "write_blueprint", Write)));
		Server.Push(Sse(ToolAnswer("r", "read_blueprint", Read)));
		Server.Push(Sse(ToolAnswer("s", "search_assets", R"({"query":"Door"})")));
		// The read names another Blueprint than the earlier read, so it is not the same call made
		// twice. It also comes before the write: a rule that looked at the first tool alone would
		// give 8192 here.
		Server.Push(Sse(ToolsAnswer({ { "read_blueprint", R"({"blueprint":"/Game/BP_Other"})" }, { "write_blueprint", Write } })));
		Server.Push(Sse(TextAnswer("Done")));
		const UE::StandIn::FLogCapture Log;
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Build the door"));
		ASSERT_EQ((int)Server.Requests().size(), Before + 5) << Row.Name;
		std::vector<int> Budgets;
		for (int Index = Before; Index < Before + 5; ++Index) { Budgets.push_back((int)RequestBody(Index)->GetNumberField(TEXT("max_tokens"))); }
		EXPECT_EQ(Budgets, Row.Budgets) << Row.Name;
		EXPECT_EQ(Log.ContainsText(TEXT("Adaptive max_tokens: 4096 -> 2048")), Row.Thinking == EThinkingMode::Disabled) << Row.Name;
	}
}

TEST_F(AgentPathTest, ThinkingIsReportedPieceByPieceThenWholeBeforeTheText)
{
	Server.Push(Sse(MessageStart(100) + ThinkingBlock(0, "Let me think") + TextBlock(1, "Done") + MessageEnd("end_turn")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Think first"));
	// The list is exact: the piece, then the whole thinking, then the text between its start and
	// end. One delta carries the whole thought here, so both thinking events hold the same text
	// and differ in their type.
	EXPECT_EQ(EventTypes(), (TArray<FString>{ TEXT("session_start"), TEXT("thinking_delta"), TEXT("thinking"), TEXT("text_start"), TEXT("text_delta"), TEXT("text_end"), TEXT("token_stats"), TEXT("done") }));
	EXPECT_EQ(FindEvent(TEXT("thinking_delta"))->Json, TEXT("{\"type\":\"thinking_delta\",\"text\":\"Let me think\"}"));
	EXPECT_EQ(FindEvent(TEXT("thinking"))->Json, TEXT("{\"type\":\"thinking\",\"text\":\"Let me think\"}"));
}

TEST(AgentToolTable, EachToolGetsTheRequestItsRowBuilds)
{
	struct FRow { const TCHAR* Tool; const TCHAR* Input; const TCHAR* Request; };
	// The rows fix what each tool passes on. Fields such as auto_layout on a read or splice on
	// insert_node are dropped. In t3d mode strip is sent as true even if the input says false, and
	// an absent graph becomes an empty string. Overview drops the graph, an unknown mode is
	// treated as a plain read, and case does not matter in T3D or READ_BLUEPRINT. For
	// layout_graph, by contrast, an absent graph is left out.
	const FRow Rows[] = {
		{ TEXT("read_blueprint"), TEXT(R"({"blueprint":"B","mode":"T3D","strip":false,"auto_layout":true})"), TEXT(R"({"blueprint":"B","graph":"","strip":true})") },
		{ TEXT("read_blueprint"), TEXT(R"({"blueprint":"B","mode":"t3d","graph":"G","nodes":["N"],"include_linked":true,"offset":2,"limit":5})"),
			TEXT(R"({"blueprint":"B","graph":"G","strip":true,"nodes":["N"],"include_linked":true,"offset":2,"limit":5})") },
		{ TEXT("read_blueprint"), TEXT(R"({"blueprint":"B","mode":"overview","graph":"G"})"), TEXT(R"({"blueprint":"B"})") },
		{ TEXT("read_blueprint"), TEXT(R"({"blueprint":"B","mode":"anything"})"), TEXT(R"({"blueprint":"B","graph":""})") },
		{ TEXT("READ_BLUEPRINT"), TEXT(R"({"blueprint":"B","graph":"G"})"), TEXT(R"({"blueprint":"B","graph":"G"})") },
		{ TEXT("write_blueprint"), TEXT(R"({"blueprint":"B","t3d":"T","auto_layout":true})"), TEXT(R"({"blueprint":"B","graph":"","t3d":"T"})") },
		{ TEXT("layout_graph"), TEXT(R"({"blueprint":"B"})"), TEXT(R"({"blueprint":"B"})") },
		{ TEXT("layout_graph"), TEXT(R"({"blueprint":"B","graph":"G","nodes":["N"]})"), TEXT(R"({"blueprint":"B","graph":"G","nodes":["N"]})") },
		{ TEXT("manage_blueprint"), TEXT(R"({"blueprint":"B"})"), TEXT(R"({"blueprint":"B","operations":[]})") },
		{ TEXT("insert_node"), TEXT(R"({"blueprint":"B","node":"Branch","connect_to":{"node":"X"},"splice":true})"), TEXT(R"({"blueprint":"B","node":"Branch","connect_to":{"node":"X"}})") },
		{ TEXT("read_widget"), TEXT(R"({"widget":"W"})"), TEXT(R"({"widget":"W"})") },
		{ TEXT("search_assets"), TEXT("{}"), TEXT("{}") },
		{ TEXT("create_asset"), TEXT(R"({"asset_type":"AnimBlueprint","name":"A","path":"/Game","skeleton":"S","template":true})"),
			TEXT(R"({"asset_type":"AnimBlueprint","name":"A","path":"/Game","skeleton":"S","template":true})") },
		{ TEXT("compile_blueprint"), nullptr, TEXT(R"({"blueprint":""})") },
	};
	for (const FRow& Row : Rows)
	{
		// A null input must still give a request, as the compile_blueprint row shows with its
		// empty blueprint name.
		const TSharedPtr<FJsonObject> Request = FOrvaneAIAgent::BuildToolRequest(Row.Tool, Row.Input ? ParseObject(Row.Input) : nullptr);
		ASSERT_TRUE(Request.IsValid()) << Utf8(Row.Tool);
		// Compared as text, so the order of the fields counts as well: a builder that adds them in
		// another order fails here.
		EXPECT_EQ(OrvaneAIAgentJson::Condense(Request), Row.Request) << Utf8(Row.Tool) << " " << (Row.Input ? Utf8(Row.Input) : "no input");
	}
	EXPECT_FALSE(FOrvaneAIAgent::BuildToolRequest(TEXT("discover_tools"), ParseObject(TEXT("{}"))).IsValid()) << "the agent's own tools have no row";
	EXPECT_FALSE(FOrvaneAIAgent::BuildToolRequest(TEXT("explode"), ParseObject(TEXT("{}"))).IsValid());
}

TEST(AgentToolTable, EachToolResultHasItsLengthCap)
{
	struct FRow { const TCHAR* Tool; const TCHAR* Input; int32 Cap; };
	// For read_blueprint the cap depends on the mode in the input: 30,000 for T3D, 20,000 for
	// overview, and 15,000 for tree or no mode.
	const FRow Rows[] = {
		{ TEXT("read_blueprint"), TEXT(R"({"mode":"T3D"})"), 30000 }, { TEXT("read_blueprint"), TEXT(R"({"mode":"overview"})"), 20000 },
		{ TEXT("read_blueprint"), TEXT("{}"), 15000 }, { TEXT("read_blueprint"), TEXT(R"({"mode":"tree"})"), 15000 },
		{ TEXT("write_blueprint"), TEXT("{}"), 15000 }, { TEXT("edit_blueprint"), TEXT("{}"), 10000 }, { TEXT("compile_blueprint"), TEXT("{}"), 5000 },
		{ TEXT("discover_tools"), TEXT("{}"), 5000 }, { TEXT("read_source"), TEXT("{}"), 15000 }, { TEXT("read_logs"), TEXT("{}"), 15000 },
		{ TEXT("manage_blueprint"), TEXT("{}"), 15000 }, { TEXT("MANAGE_STATE_MACHINE"), TEXT("{}"), 15000 }, { TEXT("manage_components"), TEXT("{}"), 10000 },
		{ TEXT("search_assets"), TEXT("{}"), 30000 }, { TEXT("read_material"), TEXT("{}"), 30000 },
	};
	for (const FRow& Row : Rows)
	{
		// The last argument is the configured cap. It is 30,000 here, the same as the cap of T3D
		// reads, so the call after the loop passes 1234 to show that the configured value is
		// really what comes through.
		EXPECT_EQ(FOrvaneAIAgent::GetToolResultCap(Row.Tool, ParseObject(Row.Input), 30000), Row.Cap) << Utf8(Row.Tool) << " " << Utf8(Row.Input);
	}
	EXPECT_EQ(FOrvaneAIAgent::GetToolResultCap(TEXT("search_assets"), nullptr, 1234), 1234) << "other tools take the configured cap";
}

TEST_F(AgentPathTest, PlanAndQuestionToolsRefuseWhatTheyCannotDoAndTheRunGoesOn)
{
	// The plans folder is a file: the plan cannot be written.
	UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(OrvaneSavedDir(), TEXT("plans"))), "not a folder");
	// The mode carries over from one call of this turn to the next, so their order matters: the
	// first comes before plan mode, the third turns it on, the fourth has a blank body, the fifth
	// cannot write its file and leaves the mode on, and the sixth is refused for that reason.
	Server.Push(Sse(ToolsAnswer({ { "exit_plan_mode", R"({"body":"# Too early"})" }, { "ask_user", R"({"questions":[]})" }, { "enter_plan_mode", "{}" },
		{ "exit_plan_mode", R"({"body":"   ","plan":""})" }, { "exit_plan_mode", R"({"body":"# Door plan\nOpen it."})" }, { "write_blueprint", Write } })));
	Server.Push(Sse(TextAnswer("I could not save the plan.")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Plan the door"));

	ASSERT_EQ(Server.Requests().size(), 2u);
	const TArray<TSharedPtr<FJsonObject>> Results = ToolResultsOfRequest(1);
	ASSERT_EQ(Results.Num(), 6);
	struct FRow { int Index; const TCHAR* Code; const TCHAR* Message; };
	// Result 2 is left out because enter_plan_mode succeeds; it is checked after the loop. The
	// PLAN_WRITE_FAILED text ends at the quote, since a path that depends on the machine follows.
	const FRow Rows[] = {
		{ 0, TEXT("NOT_IN_PLAN_MODE"), TEXT("exit_plan_mode can only be used after enter_plan_mode.") },
		{ 1, TEXT("QUESTIONS_REQUIRED"), TEXT("ask_user requires a non-empty 'questions' array, each with a 'question' and 2-4 'options'.") },
		{ 3, TEXT("PLAN_REQUIRED"), TEXT("exit_plan_mode requires a non-empty 'body' (or legacy 'plan').") },
		{ 4, TEXT("PLAN_WRITE_FAILED"), TEXT("Failed to write plan file to '") },
		{ 5, TEXT("PLAN_MODE_READ_ONLY"), TEXT("Tool 'write_blueprint' is not allowed in plan mode.") },
	};
	for (const FRow& Row : Rows)
	{
		const FString Content = Results[Row.Index]->GetStringField(TEXT("content"));
		EXPECT_TRUE(Content.StartsWith(TEXT("<tool_use_error>"))) << Row.Index;
		EXPECT_TRUE(Results[Row.Index]->GetBoolField(TEXT("is_error"))) << Row.Index;
		EXPECT_TRUE(Content.Contains(FString::Printf(TEXT("\"error_code\":\"%s\""), Row.Code))) << Utf8(Content);
		EXPECT_TRUE(Content.Contains(Row.Message)) << Utf8(Content);
	}
	EXPECT_TRUE(Results[2]->GetStringField(TEXT("content")).Contains(TEXT("\"mode\":\"plan\"")));
	EXPECT_TRUE(Agent->IsPlanMode()) << "a plan that could not be written leaves plan mode on";
	EXPECT_EQ(FindEvent(TEXT("plan_ready")), nullptr);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"completed\"")));
}

TEST_F(AgentPathTest, ToolsDiscoveredByNameInAnEarlierRunAreOfferedAgainOnResume)
{
	const FString Session = TEXT("discovered");
	// The saved session holds one JSON object per line: a prompt, a turn with two discover_tools
	// calls, their results and a closing text. Both results are empty objects, so the name to
	// restore has to come from the inputs of the calls.
	UE::StandIn::Test::WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(Session)),
		"{\"type\":\"user_message\",\"content\":\"load tools\"}\n"
		"{\"type\":\"assistant_message\",\"content\":[{\"type\":\"tool_use\",\"id\":\"d1\",\"name\":\"discover_tools\",\"input\":{\"tool_name\":\"manage_blueprint\"}},"
		"{\"type\":\"tool_use\",\"id\":\"d2\",\"name\":\"discover_tools\",\"input\":{\"tool_name\":\"material_tools\"}}]}\n"
		"{\"type\":\"tool_result_message\",\"results\":[{\"type\":\"tool_result\",\"tool_use_id\":\"d1\",\"content\":\"{}\"},{\"type\":\"tool_result\",\"tool_use_id\":\"d2\",\"content\":\"{}\"}]}\n"
		"{\"type\":\"assistant_message\",\"content\":[{\"type\":\"text\",\"text\":\"Loaded.\"}]}\n");
	Server.Push(Sse(TextAnswer("Ready.")));
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Add a variable"), Session);

	const TArray<FString> Names = ToolNamesOfRequest(0);
	ASSERT_GT(Names.Num(), 1);
	EXPECT_EQ(Names.Last(), TEXT("manage_blueprint")) << "the tool discovered by name is back, last";
	EXPECT_FALSE(Names.Contains(TEXT("read_material"))) << "a category is no tool name: its tools come back only when asked for again";
	const TArray<TSharedPtr<FJsonValue>> Tools = RequestBody(0)->GetArrayField(TEXT("tools"));
	// A cache_control mark covers the request up to and including the tool it sits on, so it has
	// to be on the last tool, after the restored one. A mark left on an earlier tool as well would
	// raise the count to 2.
	int Markers = 0;
	for (const TSharedPtr<FJsonValue>& Tool : Tools) { Markers += Tool->AsObject()->HasField(TEXT("cache_control")) ? 1 : 0; }
	EXPECT_EQ(Markers, 1);
	EXPECT_TRUE(Tools.Last()->AsObject()->HasField(TEXT("cache_control")));
}

TEST_F(AgentPathTest, ACategoryToolWithoutASchemaIsNotYetAvailableAndALongAnswerIsCutButLoadsEveryTool)
{
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	// No run has started yet, so the schemas must be loaded by hand before one can be removed and
	// the tool called directly.
	Agent->LoadConfigFiles();
	Agent->EditExtendedToolSchemas().Remove(TEXT("layout_graph"));
	const TSharedPtr<FJsonObject> Answer = ParseObject(Agent->ExecuteTool(TEXT("discover_tools"), ParseObject(TEXT("{\"tool_name\":\"blueprint_tools\"}"))));
	ASSERT_TRUE(Answer.IsValid());
	EXPECT_EQ(Answer->GetArrayField(TEXT("loaded_tools")).Num(), 3);
	ASSERT_TRUE(Answer->HasField(TEXT("not_yet_available")));
	EXPECT_EQ(Answer->GetArrayField(TEXT("not_yet_available"))[0]->AsString(), TEXT("layout_graph"));
	// Rebuilds the active list after the discovery. A name without a schema must not get in, since
	// there would be nothing to tell the model how to call it.
	Agent->ComposeToolsArray({});
	for (const TSharedPtr<FJsonValue>& Tool : Agent->GetActiveTools()) { EXPECT_NE(Tool->AsObject()->GetStringField(TEXT("name")), TEXT("layout_graph")); }

	// Descriptions long enough that the category's answer passes the 5,000-character cap of discover_tools.
	for (const TCHAR* Tool : { TEXT("read_material"), TEXT("create_material_expression"), TEXT("edit_material"), TEXT("compile_material"), TEXT("create_material_instance"),
		TEXT("set_material_instance_parameter"), TEXT("manage_material") })
	{
		// Seven descriptions of 1,000 characters make 7,000 before any names or JSON are added.
		Agent->EditExtendedToolSchemas()[Tool]->AsObject()->SetStringField(TEXT("description"), FString::ChrN(1000, TEXT('d')));
	}
	Server.Push(Sse(ToolAnswer("m", "discover_tools", R"({"tool_name":"material_tools"})")));
	Server.Push(Sse(TextAnswer("Loaded.")));
	Run(*Agent, TEXT("Load the material tools"));
	ASSERT_EQ(Server.Requests().size(), 2u);
	const FString Result = ToolResultsOfRequest(1)[0]->GetStringField(TEXT("content"));
	EXPECT_LE(Result.Len(), 5000);
	EXPECT_TRUE(ParseObject(Result).IsValid()) << "cut within its cap, still the JSON it was: " << Utf8(Result.Right(200));
	EXPECT_GT(Agent->GetExtendedToolSchemas().Num(), 0);
	// Taken from the request itself: loading must follow the tools found, not the shortened
	// answer, or those cut from the text would be missing here.
	const TArray<FString> Names = ToolNamesOfRequest(1);
	for (const TCHAR* Tool : { TEXT("read_material"), TEXT("manage_material"), TEXT("set_material_instance_parameter") }) { EXPECT_TRUE(Names.Contains(Tool)) << Utf8(Tool); }
}
