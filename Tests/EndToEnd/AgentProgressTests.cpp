// The count of turns without progress in the real host: every write that changes the project resets it (material
// writes included), a turn that only asks the user or notes the plan leaves it as it is, and the note that tells the
// model to stop investigating comes only after turns in which nothing changed.
#include "FakeResponsesServer.h"

using namespace EndToEnd;

namespace
{
	class FAgentProgressTest : public FAgentEndToEndTest
	{
	protected:
		FAgentProgressTest() : FAgentEndToEndTest({
			FunctionCallReply("read_material", R"({"material":"/Game/Materials/M_Glow"})", "call_1"),
			FunctionCallReply("search_assets", R"({"query":"Glow"})", "call_2"),
			FunctionCallReply("create_material_expression", R"({"material":"/Game/Materials/M_Glow","node":"ScalarParameter","parameter_name":"Flicker"})", "call_3"),
			FunctionCallReply("manage_material", R"({"material":"/Game/Materials/M_Glow","two_sided":true})", "call_4"),
			FunctionCallReply("update_todos", R"({"todos":[{"content":"Make the glow flicker","status":"in_progress"}]})", "call_5"),
			FunctionCallReply("ask_user", R"({"questions":[{"question":"How fast?","options":["Slow","Fast"]}]})", "call_6"),
			FunctionCallReply("read_logs", R"({"lines":1})", "call_7"),
			FunctionCallReply("read_logs", R"({"lines":2})", "call_8"),
			FunctionCallReply("read_logs", R"({"lines":3})", "call_9"),
			TextReply("The glow has a Flicker parameter."),
		}) {}
	};
}

TEST_F(FAgentProgressTest, MaterialWritesAreProgressAndOnlyTurnsThatChangeNothingCountTowardTheNote)
{
	const FAnswer Run = Host.Call("agent/run", R"({"input":"Make the lamp's glow flicker"})");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 10u) << Run.Body;
	EXPECT_EQ(Run.Body.find("tool_use_error"), std::string::npos) << Run.Body;
	// Request n carries the results of the n-th turn.
	for (size_t Request = 1; Request < 9; ++Request)
	{
		EXPECT_EQ(Model.Request(Request).find("NO PROGRESS"), std::string::npos) << "after turn " << Request << "\n" << Model.Request(Request);
	}
	EXPECT_NE(Model.Request(9).find("NO PROGRESS: you have made 3 turns"), std::string::npos) << "three reads in a row change nothing\n" << Model.Request(9);
}
