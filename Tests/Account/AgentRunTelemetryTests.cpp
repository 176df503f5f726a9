// The agent's run telemetry: a signed-in run against the fake model API reports its start, every message, each tool
// call and its end, and a failed model call reports api_error, to the local log and to the fake backend, with
// keys echoed by the provider redacted.
#include "../Agent/AgentTestSupport.h"
#include "AccountTestSupport.h"

#include "Account/OrvaneAIAuth.h"
#include "Account/OrvaneAITelemetry.h"
#include "Misc/OutputDeviceFile.h"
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

TEST_F(FAgentTelemetryTest, AKeyEchoedInAnyProvidersErrorReachesNeitherTheEditorLogNorTheTelemetryLog)
{
	// The editor log as the editor writes it: every line GLog receives, into the project's Logs folder.
	const FString EditorLogPath = FPaths::Combine(FPaths::ProjectLogDir(), TEXT("Editor.log"));
	FOutputDeviceFile EditorLog(*EditorLogPath, true);
	GLog->AddOutputDevice(&EditorLog);
	Env.Set(TEXT("OPENAI_BASE_URL"), Api.BaseUrl());
	Env.Set(TEXT("MINIMAX_BASE_URL"), Api.BaseUrl());

	const std::string AnthropicFailure = "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"authentication_error\",\"message\":\"Key " + EchoedKey + " was revoked\"}}\n\n";
	const std::string ResponsesFailure = "event: response.failed\ndata: {\"type\":\"response.failed\",\"response\":{\"status\":\"failed\",\"error\":{\"code\":\"invalid_api_key\",\"message\":\"Incorrect API key provided: "
		+ EchoedKey + "\"}}}\n\n";
	struct FRow
	{
		const char* Name;
		const TCHAR* Model;
		FString FOrvaneAIAgentConfig::* Key;
		AgentTest::FScriptedReply Reply;
	};
	const FRow Rows[] = {
		{ "Anthropic, error event in the stream", TEXT("claude-sonnet-4-6"), &FOrvaneAIAgentConfig::AnthropicApiKey, AgentTest::Sse(AnthropicFailure) },
		{ "Anthropic, error answer", TEXT("claude-sonnet-4-6"), &FOrvaneAIAgentConfig::AnthropicApiKey, AgentTest::ErrorReply(401, "authentication_error", "Bad key " + EchoedKey) },
		{ "OpenAI, failed response in the stream", TEXT("gpt-5"), &FOrvaneAIAgentConfig::OpenAIApiKey, AgentTest::Sse(ResponsesFailure) },
		{ "OpenAI, error answer", TEXT("gpt-5"), &FOrvaneAIAgentConfig::OpenAIApiKey, AgentTest::ErrorReply(401, "invalid_request_error", "Incorrect API key provided: " + EchoedKey) },
		{ "Codex proxy, failed response in the stream", TEXT("gpt-5.5-codex"), &FOrvaneAIAgentConfig::CodexProxyKey, AgentTest::Sse(ResponsesFailure) },
		{ "MiniMax, error event in the stream", TEXT("MiniMax-M3"), &FOrvaneAIAgentConfig::MinimaxApiKey, AgentTest::Sse(AnthropicFailure) },
		{ "MiniMax, error answer", TEXT("MiniMax-M3"), &FOrvaneAIAgentConfig::MinimaxApiKey, AgentTest::ErrorReply(401, "authentication_error", "Bad key " + EchoedKey) },
	};
	const FOrvaneAIAgentConfig Base = Config;
	for (const FRow& Row : Rows)
	{
		Config = Base;
		Config.AnthropicApiKey.Reset();
		Config.Model = Row.Model;
		Config.CodexProxyUrl = Api.BaseUrl();
		Config.MaxRetries = 0;
		Config.*Row.Key = AgentTest::Str(EchoedKey);
		const size_t Before = Api.Requests().size();
		const size_t EditorLogBefore = UE::StandIn::Test::ReadFileBytes(Utf8(EditorLogPath)).size();
		const size_t LocalLogBefore = LocalLog().size();
		Api.Push(Row.Reply);
		RunTask(TEXT("Hello"));
		EXPECT_EQ(Api.Requests().size(), Before + 1) << Row.Name << ": the model server was asked";
		EditorLog.Flush();
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Utf8(EditorLogPath)).find(EchoedKey, EditorLogBefore), std::string::npos) << Row.Name << ": the key is in the editor log";
		EXPECT_EQ(LocalLog().find(EchoedKey, LocalLogBefore), std::string::npos) << Row.Name << ": the key is in the telemetry log";
	}
	GLog->RemoveOutputDevice(&EditorLog);
	EXPECT_NE(UE::StandIn::Test::ReadFileBytes(Utf8(EditorLogPath)).find("[REDACTED]"), std::string::npos) << "the errors were logged, without the key";
}
