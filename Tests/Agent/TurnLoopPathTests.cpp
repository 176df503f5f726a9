// Paths of the turn loop that long runs take: the warnings of the last turns and of turns without progress, the
// refusal of an edit that failed before, an output budget lowered after an overflow, the recovery from a prompt
// that is too long, and the tool categories that discovery loads.
#include "AgentTestSupport.h"

using namespace AgentTest;

namespace
{
	// Fixture that reads what the agent sent. The tests script the model's replies and then check
	// the bodies of the following requests, because warnings, refusals, budgets and tool lists
	// reach the model there.
	class TurnLoopPathTest : public FAgentFixture
	{
	protected:
		/** The text blocks of the last message of the n-th request, joined. */
		FString LastMessageText(int Index) const
		{
			const TArray<TSharedPtr<FJsonValue>> Messages = RequestMessages(Index);
			FString Text;
			const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
			// Content that is a plain string instead of an array of blocks, or a request without
			// messages, gives an empty text. A check for present text then fails, while a check
			// for absent text passes.
			if (Messages.Num() == 0 || !Messages.Last()->AsObject()->TryGetArrayField(TEXT("content"), Blocks)) { return Text; }
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				FString Part;
				// Text blocks keep their words under "text", tool results under "content", so both
				// refusals and orchestrator notices are collected. The line break keeps a search
				// from matching across two blocks.
				if (Block->AsObject()->TryGetStringField(TEXT("text"), Part) || Block->AsObject()->TryGetStringField(TEXT("content"), Part)) { Text += Part + TEXT("\n"); }
			}
			return Text;
		}

		// Index counts all requests of the test from 0, and at() throws when that request was
		// never sent, so assert the number of requests first.
		TSharedPtr<FJsonObject> RequestBody(int Index) const { return ParseObject(Str(Server.Requests().at(Index))); }
	};

	// The Blueprint does not exist, so the edit fails. Each turn sends this same text, which is
	// what makes the second call a repeat.
	const std::string FailingEdit = R"({"blueprint":"/Game/Missing/BP_Nope","operations":[{"action":"delete_node","node":"K2Node_CallFunction_0"}]})";
}

TEST_F(TurnLoopPathTest, LastTurnsAndTurnsWithoutProgressAreToldAndARepeatedFailedEditIsRefused)
{
	Config.MaxSteps = 10;
	// Only the call ids differ, t0 to t9. The ten replies match MaxSteps, so the run ends at its
	// step limit and not with an answer.
	for (int Turn = 0; Turn < 10; ++Turn) { Server.Push(Sse(ToolAnswer("t" + std::to_string(Turn), "edit_blueprint", FailingEdit))); }
	TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
	Run(*Agent, TEXT("Fix the door"));
	ASSERT_EQ(Server.Requests().size(), 10u);
	EXPECT_TRUE(FindEvent(TEXT("done"))->Json.Contains(TEXT("\"status\":\"max_steps\"")));

	// Request n carries the results of turn n - 1.
	struct FRow { int Request; const TCHAR* Present; const TCHAR* Absent; };
	// With 10 steps, request 5 has 10 - 5 = 5 turns left and is the first listed row with a BUDGET
	// notice; request 4, with 6 left, must not have one. NO PROGRESS starts at the third fruitless
	// turn, so request 2 shows the refusal alone. In request 9 the final turn notice takes the
	// place of the count.
	const FRow Rows[] = {
		{ 1, TEXT("BLUEPRINT_NOT_FOUND"), TEXT("REPEATED_FAILED_EDIT") },
		{ 2, TEXT("REPEATED_FAILED_EDIT"), TEXT("NO PROGRESS") },
		{ 3, TEXT("[orchestrator] NO PROGRESS: you have made 3 turns of tool calls"), TEXT("BUDGET") },
		{ 4, TEXT("NO PROGRESS: you have made 4 turns"), TEXT("BUDGET") },
		{ 5, TEXT("[orchestrator] BUDGET: 5 working turns remain. Prioritize finishing and verifying (compile_blueprint) over further exploration. NO PROGRESS: you have made 5 turns"), TEXT("FINAL TURN") },
		{ 8, TEXT("BUDGET: 2 working turns remain"), TEXT("FINAL TURN") },
		{ 9, TEXT("[orchestrator] BUDGET \u2014 FINAL TURN NEXT"), TEXT("working turns remain") },
	};
	for (const FRow& Row : Rows)
	{
		const FString Text = LastMessageText(Row.Request);
		EXPECT_TRUE(Text.Contains(Row.Present)) << "request " << Row.Request << ": " << Utf8(Text.Right(400));
		EXPECT_FALSE(Text.Contains(Row.Absent)) << "request " << Row.Request;
	}
}

TEST_F(TurnLoopPathTest, AnOutputOverflowIsRetriedWithTheRoomThatIsLeftOrTrimmedWhenTooLittleIsLeft)
{
	// Too little room for an answer: a smaller answer cannot help, so the request is handled like a prompt that is
	// too long (trimmed, here with nothing to trim, and sent once more) with the budget it had.
	struct FCase { const char* Name; int Input; int RetryBudget; };
	// The room is the limit minus the input: 200000 - 195000 = 5000, and the retry asks for 4000,
	// which leaves 1000 spare. With 200000 - 196001 = 3999 the budget is not lowered, and the
	// retry sends the agent's own 16384, not the 8192 named in the error text.
	for (const FCase& Case : { FCase{ "room for 5000 tokens", 195000, 4000 }, FCase{ "room for 3999 tokens", 196001, 16384 } })
	{
		Events.Empty();
		const size_t Before = Server.Requests().size();
		Server.Push(ErrorReply(400, "invalid_request_error", "input length and `max_tokens` exceed context limit: " + std::to_string(Case.Input) + " + 8192 > 200000"));
		Server.Push(Sse(TextAnswer("fits now")));
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Go"));
		ASSERT_EQ(Server.Requests().size(), Before + 2) << Case.Name;
		// Before is the index of the refused request, so Before + 1 is the retry.
		EXPECT_EQ((int)RequestBody((int)Before + 1)->GetNumberField(TEXT("max_tokens")), Case.RetryBudget) << Case.Name;
		EXPECT_NE(FindEvent(TEXT("done")), nullptr) << Case.Name;
		EXPECT_EQ(FindEvent(TEXT("error")), nullptr) << Case.Name;
	}
}

TEST_F(TurnLoopPathTest, APromptTooLongIsSummarisedAndTriedOnceMore)
{
	struct FCase { const char* Name; bool bSecondTooLong; };
	for (const FCase& Case : { FCase{ "the shorter prompt fits", false }, FCase{ "still too long", true } })
	{
		Events.Empty();
		const int Before = (int)Server.Requests().size();
		// Three tool turns build up a history that can be shortened. The line counts 1, 2 and 3
		// make each call different from the one before.
		for (int Turn = 0; Turn < 3; ++Turn) { Server.Push(Sse(ToolAnswer("r" + std::to_string(Turn), "read_logs", "{\"lines\":" + std::to_string(Turn + 1) + "}"))); }
		Server.Push(ErrorReply(400, "invalid_request_error", "prompt is too long: 200001 tokens > 200000 maximum"));
		// This reply answers the agent's own request for a summary. The order from Before is:
		// three tool turns (0 to 2), the refusal (3), the summary (4) and the retry (5).
		Server.Push(Sse(TextAnswer("<summary>Read the log three times.</summary>")));
		Server.Push(Case.bSecondTooLong ? ErrorReply(400, "invalid_request_error", "prompt is too long: 150001 tokens > 150000 maximum") : Sse(TextAnswer("Done")));
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("Read the log"));

		// Six requests in both cases: a second refusal must end the run instead of starting
		// another summary.
		ASSERT_EQ((int)Server.Requests().size(), Before + 6) << Case.Name;
		const TArray<TSharedPtr<FJsonValue>> Retried = RequestMessages(Before + 5);
		// Compares the retry with the refused request, to show that turns were really dropped and
		// not just that a summary was added.
		EXPECT_LT(Retried.Num(), RequestMessages(Before + 3).Num()) << Case.Name;
		EXPECT_TRUE(Str(Server.Requests().at(Before + 5)).Contains(TEXT("Read the log three times."))) << Case.Name << ": the summary stands for the dropped turns";
		EXPECT_EQ(FindEvent(TEXT("done")) != nullptr, !Case.bSecondTooLong) << Case.Name;
		EXPECT_EQ(FindEvent(TEXT("error")) != nullptr, Case.bSecondTooLong) << Case.Name << ": no third try";
	}
}

TEST_F(TurnLoopPathTest, EachDiscoveryCategoryOffersItsToolsFromTheNextRequestOn)
{
	// The list has to be complete: its length is compared with the number of loaded tools, and
	// each name is looked up in the next request.
	struct FCategory { const char* Name; TArray<const TCHAR*> Tools; };
	const FCategory Categories[] = {
		{ "blueprint_tools", { TEXT("manage_blueprint"), TEXT("manage_components"), TEXT("manage_state_machine"), TEXT("layout_graph") } },
		{ "project_tools", { TEXT("get_references"), TEXT("create_asset"), TEXT("manage_asset"), TEXT("manage_animation") } },
		{ "discovery_tools", { TEXT("search_nodes"), TEXT("inspect_class") } },
		{ "material_tools", { TEXT("read_material"), TEXT("create_material_expression"), TEXT("edit_material"), TEXT("compile_material"), TEXT("create_material_instance"), TEXT("set_material_instance_parameter"), TEXT("manage_material") } },
		{ "widget_tools", { TEXT("read_widget"), TEXT("edit_widget") } },
	};
	for (const FCategory& Category : Categories)
	{
		Events.Empty();
		const int Before = (int)Server.Requests().size();
		// The category name goes into the tool_name argument, the same field for each of the rows.
		Server.Push(Sse(ToolAnswer("d1", "discover_tools", std::string("{\"tool_name\":\"") + Category.Name + "\"}")));
		Server.Push(Sse(TextAnswer("ok")));
		TUniquePtr<FOrvaneAIAgent> Agent = MakeAgent();
		Run(*Agent, TEXT("What can you do?"));
		ASSERT_EQ((int)Server.Requests().size(), Before + 2) << Category.Name;

		// Collects the tool names that one request offered to the model, taken from the body that
		// was sent and not from the agent's state.
		auto ToolNames = [this](int Index)
		{
			TSet<FString> Names;
			const TSharedPtr<FJsonObject> Body = RequestBody(Index);
			for (const TSharedPtr<FJsonValue>& Tool : Body->GetArrayField(TEXT("tools"))) { Names.Add(Tool->AsObject()->GetStringField(TEXT("name"))); }
			return Names;
		};
		// The first request shows the tools before discovery, the second those after it. Both are
		// needed, because a tool that was offered from the start would make the later check
		// meaningless.
		const TSet<FString> Offered = ToolNames(Before);
		const TSet<FString> After = ToolNames(Before + 1);
		// The tool's result travels as a string that itself contains JSON, so it is parsed a
		// second time. Index 0 is enough, as the model made one call.
		const TSharedPtr<FJsonObject> Result = ParseObject(ToolResultsOfRequest(Before + 1)[0]->GetStringField(TEXT("content")));
		ASSERT_TRUE(Result.IsValid()) << Category.Name;
		// Together with the loop below this catches a tool missing from the category as well as an
		// extra one that the table does not list.
		EXPECT_EQ(Result->GetArrayField(TEXT("loaded_tools")).Num(), Category.Tools.Num()) << Category.Name;
		for (const TCHAR* Tool : Category.Tools)
		{
			EXPECT_FALSE(Offered.Contains(Tool)) << Category.Name << ": " << Utf8(Tool) << " is not a core tool";
			EXPECT_TRUE(After.Contains(Tool)) << Category.Name << ": " << Utf8(Tool);
		}
	}
}
