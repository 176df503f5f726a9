// The review of an agent run in the real host: a run on a Blueprint adds a node, changes a pin default and deletes
// a node; the saved review lists exactly the added node and the changed default, and survives a restart. A reject
// and a re-apply from the chat panel reach the disk, so the Blueprint reads back after a restart as the review shows.
#include "FakeResponsesServer.h"
#include "TestSupport.h"

#include <rapidjson/document.h>

using namespace EndToEnd;

namespace
{
	const char* const Door = "/Game/Blueprints/BP_Door";

	class FReviewEndToEndTest : public FAgentEndToEndTest
	{
	protected:
		// The replies are scripted in the order the model gives them: an insert, an edit that sets
		// a default and deletes a node, then plain text that ends the run. The deletion is there
		// so the test can show that it leaves no trace in the review.
		FReviewEndToEndTest() : FAgentEndToEndTest({
			FunctionCallReply("insert_node", R"({"blueprint":"/Game/Blueprints/BP_Door","node":"Print String"})", "call_insert"),
			FunctionCallReply("edit_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[)"
				R"({"action":"set_pin_default","node":"K2Node_CallFunction_0","pin":"InString","value":"The door is already open"},)"
				R"({"action":"delete_node","node":"K2Node_CallFunction_2"}]})", "call_edit"),
			TextReply("Reworded the message and added a Print String."),
		}) {}

		// The raw text is returned rather than a parsed document, so the test can both parse it
		// and compare it byte for byte after the restart.
		std::string ReviewFile() const { return UE::StandIn::Test::ReadFileBytes(Host.ProjectDir() + "/Saved/OrvaneAI/diff_state.json"); }
	};
}

TEST_F(FReviewEndToEndTest, ARunOnABlueprintLeavesAReviewOfExactlyItsChangesThatSurvivesARestart)
{
	const FAnswer Run = Host.Call("agent/run", std::string(R"({"input":"Reword the open message","blueprint":)") + Quote(Door) + "}");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	// One request per scripted reply: two tool calls and the closing text. A lower count would
	// mean the run ended before the script did.
	ASSERT_EQ(Model.RequestCount(), 3u) << Run.Body;
	// A status of 200 is not taken as proof that the tools worked, so the answer is also searched
	// for a tool error.
	EXPECT_EQ(Run.Body.find("tool_use_error"), std::string::npos) << Run.Body;

	const std::string Saved = ReviewFile();
	rapidjson::Document Review;
	Review.Parse(Saved.c_str());
	// A failed parse leaves the document null, so IsObject is asked first; HasMember may only be
	// called on an object.
	ASSERT_TRUE(Review.IsObject() && Review.HasMember("sessions")) << Saved;
	const rapidjson::Value& Sessions = Review["sessions"];
	ASSERT_EQ(Sessions.MemberCount(), 1u) << Saved;
	// The session's key is not known beforehand, so the first member is taken, which the count of
	// one above makes valid. Sessions and Session are references into Review and last only as long
	// as it does.
	const rapidjson::Value& Session = Sessions.MemberBegin()->value;
	EXPECT_STREQ(Session["blueprint"].GetString(), Door);
	EXPECT_STREQ(Session["graph"].GetString(), "EventGraph");
	EXPECT_TRUE(Session["has_pending_diff"].GetBool());
	ASSERT_EQ(Session["added_node_names"].Size(), 1u) << "only the inserted node: deleted nodes are not part of the review";
	EXPECT_EQ(Session["added_node_guids"].Size(), 1u);
	EXPECT_NE(std::string(Session["added_nodes_t3d"].GetString()).find("PrintString"), std::string::npos);
	// This has to be an ASSERT because element 0 is read next, and rapidjson does not allow
	// indexing past the end of an array.
	ASSERT_EQ(Session["pin_modifications"].Size(), 1u) << Saved;
	const rapidjson::Value& Change = Session["pin_modifications"][0];
	EXPECT_STREQ(Change["node"].GetString(), "K2Node_CallFunction_0");
	EXPECT_STREQ(Change["pin"].GetString(), "InString");
	EXPECT_STREQ(Change["old"].GetString(), "Already open");
	EXPECT_STREQ(Change["new"].GetString(), "The door is already open");

	ASSERT_TRUE(Host.Restart());
	// The log line proves that the review was read back at startup. Without it, the unchanged file
	// checked next could just mean that nothing had touched it.
	EXPECT_NE(Host.Log().find("Loaded diff states for 1 sessions"), std::string::npos) << Host.Log();
	EXPECT_EQ(ReviewFile(), Saved) << "loading the review changes nothing on disk";
}

namespace
{
	/** A run that adds a Print String and rewords a message, answered from the chat panel (browser mode). */
	class FReviewAnswerEndToEndTest : public FAgentEndToEndTest
	{
	protected:
		// The same insert and reword as above but without the deletion, so a reject has one added
		// node and one pin default to undo.
		FReviewAnswerEndToEndTest() : FAgentEndToEndTest({
			FunctionCallReply("insert_node", R"({"blueprint":"/Game/Blueprints/BP_Door","node":"Print String"})", "call_insert"),
			FunctionCallReply("edit_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[)"
				R"({"action":"set_pin_default","node":"K2Node_CallFunction_0","pin":"InString","value":"The door is already open"}]})", "call_edit"),
			TextReply("Reworded the message and added a Print String."),
		}) {}

		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			Host.AddArgument("--browser");
		}

		// Reads the file anew on each call, so the result shows the state after the latest step.
		// Parse copies the strings into the document, so the temporary file text may go away.
		rapidjson::Document Review() const
		{
			rapidjson::Document Document;
			Document.Parse(UE::StandIn::Test::ReadFileBytes(Host.ProjectDir() + "/Saved/OrvaneAI/diff_state.json").c_str());
			return Document;
		}

		/** The Blueprint's graph as text, and how many of its nodes carry the GUID. */
		std::string Graph() const { return Host.Call("export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})").Body; }
		// Counting, rather than just finding, lets the test tell a node that came back once from
		// one that was added twice. The "NodeGuid=" prefix keeps the same GUID in another field
		// from being counted, and searching on from At + 1 steps past the match just found.
		static size_t NodesWithGuid(const std::string& Text, const std::string& Guid)
		{
			size_t Count = 0;
			for (size_t At = Text.find("NodeGuid=" + Guid); At != std::string::npos; At = Text.find("NodeGuid=" + Guid, At + 1)) { ++Count; }
			return Count;
		}
	};
}

TEST_F(FReviewAnswerEndToEndTest, ARejectReadsBackAfterARestartAndReapplyBringsTheChangesBackOnce)
{
	const FAnswer Run = Host.Call("agent/run", std::string(R"({"input":"Reword the open message","blueprint":)") + Quote(Door) + "}");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	const rapidjson::Document Pending = Review();
	ASSERT_TRUE(Pending.IsObject() && Pending["sessions"].MemberCount() == 1) << Run.Body;
	// The key and the GUID are copied out as strings because they are compared with later reads of
	// the graph and the review, after a reject, a restart and a re-apply.
	const std::string Session = Pending["sessions"].MemberBegin()->name.GetString();
	const std::string Added = Pending["sessions"].MemberBegin()->value["added_node_guids"][0].GetString();
	ASSERT_EQ(NodesWithGuid(Graph(), Added), 1u);

	ASSERT_TRUE(Panel("RejectChanges"));
	// Run twice, right after the reject and again after the restart, to show that the undo holds
	// in the running host and on disk. The two text searches do not overlap: find is
	// case-sensitive, so "The door is already open" does not contain "Already open".
	const auto ExpectRejected = [&](const char* When)
	{
		const std::string Text = Graph();
		EXPECT_EQ(NodesWithGuid(Text, Added), 0u) << When;
		EXPECT_NE(Text.find("Already open"), std::string::npos) << When << "\n" << Text;
		EXPECT_EQ(Text.find("The door is already open"), std::string::npos) << When;
	};
	ExpectRejected("after the reject");
	ASSERT_TRUE(Host.Restart()) << Host.Output();
	ExpectRejected("after a restart");
	EXPECT_TRUE(Review()["sessions"][Session.c_str()]["can_reapply"].GetBool());

	// The host has restarted since the run, so the panel is told which session to use before it is
	// asked to re-apply. The arguments travel as a JSON array, here with one quoted string.
	ASSERT_TRUE(Panel("SetSessionId", "[" + Quote(Session) + "]"));
	ASSERT_TRUE(Panel("ReapplyChanges"));
	const std::string Reapplied = Graph();
	// The node must return under its old GUID and exactly once: 0 would mean it was not restored,
	// 2 that it was added twice.
	EXPECT_EQ(NodesWithGuid(Reapplied, Added), 1u) << Reapplied;
	EXPECT_NE(Reapplied.find("The door is already open"), std::string::npos);
	const rapidjson::Document Reviewed = Review();
	// State points into Reviewed, which is why the document is kept in a named variable instead of
	// a temporary.
	const rapidjson::Value& State = Reviewed["sessions"][Session.c_str()];
	EXPECT_TRUE(State["has_pending_diff"].GetBool());
	ASSERT_EQ(State["added_node_guids"].Size(), 1u);
	EXPECT_EQ(State["added_node_guids"][0].GetString(), Added);
	EXPECT_TRUE(ReadsSurviveRestart(Host, { { "export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})" } }));
}

namespace
{
	/** Runs that rewire nodes the Blueprint already had, each answered with a reject from the chat panel. */
	class FRejectLinksEndToEndTest : public FAgentEndToEndTest
	{
	protected:
		// Starts with no scripted replies; the test appends them row by row.
		FRejectLinksEndToEndTest() : FAgentEndToEndTest({}) {}

		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			Host.AddArgument("--browser");
		}

		FAnswer Graph() const { return Host.Call("export_t3d", R"({"blueprint":"/Game/Blueprints/BP_Door"})"); }
	};
}

TEST_F(FRejectLinksEndToEndTest, ARejectPutsBackTheLinksTheRunCutAndTheGraphEqualsItsBaselineAfterARestart)
{
	struct FRow { const char* Name; const char* Tool; const char* Arguments; };
	// Each row cuts an existing link in a different way: the splice breaks the chain to put a node
	// in between, the getter displaces what fed Condition, and the last row disconnects two old
	// nodes outright.
	const FRow Rows[] = {
		{ "a node spliced into an exec chain", "insert_node",
			R"({"blueprint":"/Game/Blueprints/BP_Door","node":"Print String","connect_from":{"node":"K2Node_Event_0","pin":"then","splice":true}})" },
		{ "a new getter wired into an input that was in use", "insert_node",
			R"({"blueprint":"/Game/Blueprints/BP_Door","node":"Get bIsOpen","connect_to":{"node":"K2Node_IfThenElse_0","pin":"Condition"}})" },
		{ "a link between two existing nodes taken away", "edit_blueprint",
			R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"disconnect","source_node":"K2Node_IfThenElse_0","source_pin":"else","target_node":"K2Node_CallFunction_1","target_pin":"execute"}]})" },
	};
	int Call = 0;
	for (const FRow& Row : Rows)
	{
		// Taken afresh for each row, because the rows share one project and each starts from the
		// graph the previous one left.
		const FAnswer Baseline = Graph();
		ASSERT_TRUE(Baseline.Ok()) << Baseline.Body;
		// Each row uses two replies, a tool call and a closing text. The counter gives the calls
		// distinct ids: call_1, call_2, call_3.
		Model.Append({ FunctionCallReply(Row.Tool, Row.Arguments, "call_" + std::to_string(++Call)), TextReply("Rewired.") });
		const FAnswer Run = Host.Call("agent/run", std::string(R"({"input":"Rewire the door","blueprint":)") + Quote(Door) + "}");
		ASSERT_EQ(Run.Status, 200) << Row.Name << "\n" << Run.Body;
		EXPECT_EQ(Run.Body.find("tool_use_error"), std::string::npos) << Row.Name << "\n" << Run.Body;
		// Guards the comparison after the reject, which would pass without proving anything if the
		// run had left the graph as it was.
		EXPECT_FALSE(SameAnswer(Baseline, Graph())) << Row.Name << ": the run changed nothing";

		const FAnswer Rejected = Host.CallPanel("RejectChanges");
		ASSERT_TRUE(Rejected.Status == 200 && (*Rejected.Json)["ok"].IsTrue()) << Row.Name << "\n" << Rejected.Body;
		EXPECT_TRUE(SameAnswer(Baseline, Graph())) << Row.Name << ", after the reject";
		ASSERT_TRUE(Host.Restart()) << Host.Output();
		EXPECT_TRUE(SameAnswer(Baseline, Graph())) << Row.Name << ", after a restart";
		// Compiling checks that the restored links also make a working Blueprint, beyond reading
		// the same as the baseline.
		const FAnswer Compiled = Host.Call("compile", R"({"blueprint":"/Game/Blueprints/BP_Door"})");
		EXPECT_TRUE(Compiled.Ok() && Compiled.Str("status") == "compiled") << Row.Name << "\n" << Compiled.Body;
	}
}
