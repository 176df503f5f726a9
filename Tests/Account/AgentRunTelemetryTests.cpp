// The agent's run telemetry: a signed-in run against the fake model API reports its start, every message, each tool
// call and its end, and a failed model call reports api_error, to the local log and to the fake backend, with
// keys echoed by the provider redacted.
#include "../Agent/AgentTestSupport.h"
#include "AccountTestSupport.h"

#include "Account/OrvaneAIAuth.h"
#include "Account/OrvaneAITelemetry.h"
#include "StandIn/GameThread.h"

using namespace OrvaneAccountTest;

namespace
{
	const std::string EchoedKey = "sk-ant-telemetry-0123456789";

	size_t CountOf(const std::string& Text, const std::string& Needle)
	{
		size_t Count = 0;
		for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + 1)) { ++Count; }
		return Count;
	}

	class FAgentTelemetryTest : public FAccountTest
	{
	protected:
		void SetUp() override
		{
			FAccountTest::SetUp();
			for (const char* Path : { "/api/v1/telemetry/events", "/api/v1/telemetry/runs/start", "/api/v1/telemetry/runs/message", "/api/v1/telemetry/runs/end" })
			{
				Backend.Reply(Path, 200, "{}");
			}
			OrvaneAITelemetry::UpdatePrefs(true, true, true, true);
			// A user who consented: nothing is uploaded before the account's consent is known.
			OrvaneAITelemetryInternal::ResetConsentForTest();
			OrvaneAITelemetry::UpdateConsent(true);
			ASSERT_TRUE(OrvaneAIAuth::SaveSession(FOrvaneAIAuthSession{ TEXT("tel-token"), TEXT("m"), TEXT("u"), TEXT(""), TEXT("") }));
			OrvaneAITelemetry::Initialize();
			Config.AnthropicApiKey = AgentTest::Str(EchoedKey);
			Config.AnthropicBaseUrl = Api.BaseUrl();
			Config.RetryBaseDelayMs = 1.0;
			Config.RetryJitter = 0.0;
		}
		void TearDown() override
		{
			OrvaneAITelemetry::Shutdown();
			FAccountTest::TearDown();
		}

		void RunTask(const FString& Message)
		{
			FOrvaneAIAgent Agent(Module, Config);
			Agent.SetPluginDirForDataFiles(FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins"), TEXT("OrvaneAI")));
			Agent.RunTask(Message, FAgentEventDelegate(), FString(), FString());
		}

		std::string LocalLog() const { return UE::StandIn::Test::ReadFileBytes(Utf8(OrvaneAITelemetry::GetLocalLogPath())); }
		std::string Uploaded(const std::string& Path) const
		{
			std::string Bodies;
			for (const FReceived& Request : Backend.ReceivedOn(Path)) { Bodies += Request.Body + "\n"; }
			return Bodies;
		}

		AgentTest::FFakeModelServer Api;
		FOrvaneAIModule Module;
		FOrvaneAIAgentConfig Config;
	};
}

TEST_F(FAgentTelemetryTest, RunsReportStartMessagesToolCallsEndAndRedactedApiErrors)
{
	Api.Push(AgentTest::Sse(AgentTest::ToolAnswer("toolu_1", "compile_blueprint", "{\"blueprint\":\"/Game/Missing/BP_Nope\"}")));
	Api.Push(AgentTest::Sse(AgentTest::TextAnswer("Done")));
	RunTask(TEXT("Compile it"));
	Api.Push(AgentTest::ErrorReply(401, "authentication_error", "Incorrect API key provided: " + EchoedKey));
	RunTask(TEXT("Again"));

	const std::string Local = LocalLog();
	EXPECT_EQ(CountOf(Local, "\"endpoint\": \"/api/v1/telemetry/runs/start\""), 2u) << Local;
	// Run one: the user message, the tool-use answer, the tool results and the final answer; run two: its user message.
	EXPECT_EQ(CountOf(Local, "\"endpoint\": \"/api/v1/telemetry/runs/message\""), 5u);
	EXPECT_EQ(CountOf(Local, "\"role\": \"tool_result\""), 1u);
	EXPECT_EQ(CountOf(Local, "\"endpoint\": \"/api/v1/telemetry/runs/end\""), 2u);
	EXPECT_EQ(CountOf(Local, "\"status\": \"completed\""), 1u);
	EXPECT_EQ(CountOf(Local, "\"status\": \"failed\""), 1u);
	EXPECT_EQ(CountOf(Local, "\"type\": \"tool_call\""), 1u);
	EXPECT_EQ(CountOf(Local, "\"type\": \"api_error\""), 1u);
	EXPECT_NE(Local.find("Incorrect API key provided: [REDACTED]"), std::string::npos);
	EXPECT_EQ(Local.find(EchoedKey), std::string::npos) << "the key never reaches the telemetry log";

	PumpUntil([&]() { return Backend.ReceivedOn("/api/v1/telemetry/runs/end").size() == 2; });
	PumpUntil([&]() { return Uploaded("/api/v1/telemetry/events").find("api_error") != std::string::npos; });
	EXPECT_EQ(Backend.ReceivedOn("/api/v1/telemetry/runs/start").size(), 2u);
	for (const char* Path : { "/api/v1/telemetry/events", "/api/v1/telemetry/runs/end", "/api/v1/telemetry/runs/message" })
	{
		EXPECT_EQ(Uploaded(Path).find(EchoedKey), std::string::npos) << Path;
	}
}
