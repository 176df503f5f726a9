// The agent route of the real host against a fake model server on 127.0.0.1 that speaks the Responses event
// stream: the model asks for one tool call, the host runs it, the change survives a restart.
#include "FakeResponsesServer.h"

using namespace EndToEnd;

namespace
{
	class FAgentRouteTest : public FAgentEndToEndTest
	{
	protected:
		FAgentRouteTest() : FAgentEndToEndTest({
			FunctionCallReply("manage_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"add_variable","name":"OpenSpeedScale","type":"float","default_value":"1.5"}]})"),
			TextReply("Added OpenSpeedScale to BP_Door."),
		}) {}
	};
}

TEST_F(FAgentRouteTest, AToolCallOfTheModelChangesTheProjectAndItReadsBackAfterARestart)
{
	const FAnswer Run = Host.Call("agent/run", R"({"input":"Give BP_Door a float OpenSpeedScale of 1.5"})");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	EXPECT_NE(Run.Body.find("Added OpenSpeedScale to BP_Door."), std::string::npos) << Run.Body;
	ASSERT_EQ(Model.RequestCount(), 2u) << Run.Body;
	EXPECT_NE(Model.Request(1).find("OpenSpeedScale"), std::string::npos) << "the tool result went back to the model";

	const std::string Read = R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"get_class_default","property":"OpenSpeedScale"}]})";
	const FAnswer Value = Host.Call("manage_blueprint", Read);
	EXPECT_NE(Value.Body.find("1.500000"), std::string::npos) << Value.Body;
	EXPECT_TRUE(ReadsSurviveRestart(Host, {
		{ "manage_blueprint", Read },
		{ "describe_graph", R"({"blueprint":"/Game/Blueprints/BP_Door"})" },
	}));
}
