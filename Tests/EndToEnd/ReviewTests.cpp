// The review of an agent run in the real host: a run on a Blueprint adds a node, changes a pin default and deletes
// a node; the saved review lists exactly the added node and the changed default, and survives a restart.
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
		FReviewEndToEndTest() : FAgentEndToEndTest({
			FunctionCallReply("insert_node", R"({"blueprint":"/Game/Blueprints/BP_Door","node":"Print String"})", "call_insert"),
			FunctionCallReply("edit_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[)"
				R"({"action":"set_pin_default","node":"K2Node_CallFunction_0","pin":"InString","value":"The door is already open"},)"
				R"({"action":"delete_node","node":"K2Node_CallFunction_2"}]})", "call_edit"),
			TextReply("Reworded the message and added a Print String."),
		}) {}

		std::string ReviewFile() const { return UE::StandIn::Test::ReadFileBytes(Host.ProjectDir() + "/Saved/OrvaneAI/diff_state.json"); }
	};
}

TEST_F(FReviewEndToEndTest, ARunOnABlueprintLeavesAReviewOfExactlyItsChangesThatSurvivesARestart)
{
	const FAnswer Run = Host.Call("agent/run", std::string(R"({"input":"Reword the open message","blueprint":)") + Quote(Door) + "}");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 3u) << Run.Body;
	EXPECT_EQ(Run.Body.find("tool_use_error"), std::string::npos) << Run.Body;

	const std::string Saved = ReviewFile();
	rapidjson::Document Review;
	Review.Parse(Saved.c_str());
	ASSERT_TRUE(Review.IsObject() && Review.HasMember("sessions")) << Saved;
	const rapidjson::Value& Sessions = Review["sessions"];
	ASSERT_EQ(Sessions.MemberCount(), 1u) << Saved;
	const rapidjson::Value& Session = Sessions.MemberBegin()->value;
	EXPECT_STREQ(Session["blueprint"].GetString(), Door);
	EXPECT_STREQ(Session["graph"].GetString(), "EventGraph");
	EXPECT_TRUE(Session["has_pending_diff"].GetBool());
	ASSERT_EQ(Session["added_node_names"].Size(), 1u) << "only the inserted node: deleted nodes are not part of the review";
	EXPECT_EQ(Session["added_node_guids"].Size(), 1u);
	EXPECT_NE(std::string(Session["added_nodes_t3d"].GetString()).find("PrintString"), std::string::npos);
	ASSERT_EQ(Session["pin_modifications"].Size(), 1u) << Saved;
	const rapidjson::Value& Change = Session["pin_modifications"][0];
	EXPECT_STREQ(Change["node"].GetString(), "K2Node_CallFunction_0");
	EXPECT_STREQ(Change["pin"].GetString(), "InString");
	EXPECT_STREQ(Change["old"].GetString(), "Already open");
	EXPECT_STREQ(Change["new"].GetString(), "The door is already open");

	ASSERT_TRUE(Host.Restart());
	EXPECT_NE(Host.Log().find("Loaded diff states for 1 sessions"), std::string::npos) << Host.Log();
	EXPECT_EQ(ReviewFile(), Saved) << "loading the review changes nothing on disk";
}
