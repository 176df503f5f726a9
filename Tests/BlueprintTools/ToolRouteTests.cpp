// The Blueprint text tools behind the running tool server: a real loopback request from the real curl program,
// answered on the game thread, the same envelope the in-process dispatch returns.
#include "BlueprintToolsTestSupport.h"

using namespace BlueprintToolsTest;

TEST_F(FToolRouteTest, DescribeAndCompileOverTheServer)
{
	ASSERT_TRUE(Module->IsServerRunning());
	MakeActorBlueprint();
	const TSharedRef<FJsonObject> Request = Body({ { TEXT("blueprint"), TEXT("/Game/Tests/BP_Test") }, { TEXT("graph"), TEXT("EventGraph") } });
	const std::string Described = Post("/api/v1/describe_graph", TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"graph\":\"EventGraph\"}"));
	EXPECT_EQ(Described, Utf8(Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleDescribeGraph, Request))) << "the route and the agent get the same envelope";
	EXPECT_NE(Described.find("## BP_Test / EventGraph"), std::string::npos) << Described;

	const std::string Compiled = Post("/api/v1/compile", TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\"}"));
	EXPECT_NE(Compiled.find("\"status\": \"compiled\""), std::string::npos) << Compiled;
	const std::string Missing = Post("/api/v1/export_t3d", TEXT("{\"blueprint\":\"/Game/Tests/BP_Gone\"}"));
	EXPECT_NE(Missing.find("\"error_code\": \"BLUEPRINT_NOT_FOUND\""), std::string::npos) << Missing;
}
