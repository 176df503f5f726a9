// The widget tools behind the running tool server: real loopback requests from the real curl program, answered on
// the game thread with the same envelopes the in-process dispatch returns.
#include "WidgetToolsTestSupport.h"

#include "Misc/Paths.h"
#include "StandIn/Environment.h"
#include "StandIn/GameThread.h"

#include <future>

using namespace WidgetToolsTest;

namespace
{
	// The same value goes into the server's environment and into the curl requests; the two have
	// to agree.
	const char* const Token = "7a6b5c4d3e2f10897a6b5c4d3e2f10897a6b5c4d3e2f10897a6b5c4d3e2f1089";

	std::string PostWithCurl(uint16 Port, const std::string& Route, const std::string& BodyFile)
	{
		return OrvaneAITest::PostFileWithCurl(Port, Route, BodyFile, Token);
	}

	// Fixture with a started module listening on a loopback port. The environment overlay and the
	// temporary home directory keep its settings apart from those of the machine.
	class FWidgetRouteTest : public FWidgetToolsTest
	{
	protected:
		// The base set-up creates Module, so it comes first. The variables must be in place before
		// StartupModule, which starts the server with them.
		void SetUp() override
		{
			FWidgetToolsTest::SetUp();
			Environment.Set(TEXT("HOME"), Home.Path());
			Environment.Set(TEXT("ORVANEAI_SERVER_TOKEN"), UTF8_TO_TCHAR(Token));
			Port = OrvaneAITest::FreeLoopbackPort();
			Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
			Module->StartupModule();
		}

		// The server is stopped while Module still exists, then work left on the game thread is
		// run to its end, and only after that does the base tear-down destroy the module.
		void TearDown() override
		{
			Module->ShutdownModule();
			UE::StandIn::PumpGameThreadUntilIdle();
			FWidgetToolsTest::TearDown();
		}

		// Curl runs on a second thread while this one pumps the game thread, where requests are
		// answered. Waiting for curl directly would block the very thread that has to produce the
		// answer. Pumping gives up after 60 seconds. The body file is rewritten by each call, so
		// requests are sent one after another.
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
		uint16 Port = 0;
	};
}

TEST_F(FWidgetRouteTest, TheThreeWidgetRoutesAnswerLikeTheAgentDispatch)
{
	ASSERT_TRUE(Module->IsServerRunning());
	BuildMenu();
	const FString Read = TEXT("{\"widget\":\"/Game/Tests/WBP_Menu\"}");
	// The whole answer is compared as text with that of the direct handler call, so a difference
	// in formatting would fail too.
	EXPECT_EQ(Post("/api/v1/describe_widget", Read), Utf8(Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleDescribeWidget, Json(Read))));
	const std::string Overview = Post("/api/v1/widget_overview", Read);
	EXPECT_NE(Overview.find("\"root_class\": \"CanvasPanel\""), std::string::npos) << Overview;

	const std::string Edited = Post("/api/v1/edit_widget",
		TEXT("{\"widget\":\"/Game/Tests/WBP_Menu\",\"operations\":[{\"action\":\"remove_widget\",\"name\":\"Stack\"}]}"));
	const FToolAnswer Answer = ParseEnvelope(UTF8_TO_TCHAR(Edited.c_str()));
	ASSERT_TRUE(Answer.bSuccess) << Edited;
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 1);
	// Four widgets less Stack and the OkButton inside it leave two.
	EXPECT_EQ(Answer.Data->GetObjectField(TEXT("tree"))->GetNumberField(TEXT("widget_count")), 2);
}
