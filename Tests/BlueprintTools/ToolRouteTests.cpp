// The Blueprint text tools behind the running tool server: a real loopback request from the real curl program,
// answered on the game thread, the same envelope the in-process dispatch returns.
#include "BlueprintToolsTestSupport.h"

#include "Misc/Paths.h"
#include "StandIn/Environment.h"
#include "StandIn/GameThread.h"
#include "StandIn/Project.h"
#include "TestSupport.h"

#include <future>

using namespace BlueprintToolsTest;

namespace
{
	const char* const Token = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

	std::string PostWithCurl(uint16 Port, const std::string& Route, const std::string& BodyFile)
	{
		return OrvaneAITest::PostFileWithCurl(Port, Route, BodyFile, Token);
	}

	class FToolRouteTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			Environment.Set(TEXT("HOME"), Home.Path());
			Environment.Set(TEXT("ORVANEAI_SERVER_TOKEN"), UTF8_TO_TCHAR(Token));
			Port = OrvaneAITest::FreeLoopbackPort();
			Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
			UE::StandIn::SetProjectFile(FPaths::Combine(ProjectRoot.Path(), TEXT("Demo.uproject")));
			Module->StartupModule();
		}

		void TearDown() override
		{
			Module->ShutdownModule();
			UE::StandIn::PumpGameThreadUntilIdle();
			UE::StandIn::SetProjectFile(FString());
			FBlueprintToolsTest::TearDown();
		}

		std::string Post(const std::string& Route, const FString& RequestBody)
		{
			const std::string BodyFile = Utf8(FPaths::Combine(Home.Path(), TEXT("body.json")));
			UE::StandIn::Test::WriteFileBytes(BodyFile, Utf8(RequestBody));
			std::future<std::string> Answer = std::async(std::launch::async, [this, Route, BodyFile] { return PostWithCurl(Port, Route, BodyFile); });
			EXPECT_TRUE(UE::StandIn::PumpUntil([&Answer] { return Answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60.0));
			return Answer.get();
		}

		UE::StandIn::FScopedEnvironmentOverlay Environment;
		UE::StandIn::Test::FTempDir Home;
		UE::StandIn::Test::FTempDir ProjectRoot;
		uint16 Port = 0;
	};
}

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
