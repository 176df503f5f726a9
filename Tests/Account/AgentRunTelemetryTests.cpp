// The agent's run telemetry: a signed-in run against the fake model API reports its start, every message, each tool
// call and its end, and a failed model call reports api_error, to the local log and to the fake backend; a key that
// any provider echoes, in any form its answer can write it, reaches no answer, event, session file or log.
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

namespace
{
	using AgentTest::Event;

	/** The answers of one wire format; every text is given as the inside of a JSON string literal, escapes and all. */
	struct FWire
	{
		/** A thinking block and a text block, each streamed in the given pieces. */
		std::string (*Answer)(const std::vector<std::string>& Pieces);
		/** One call of compile_blueprint whose arguments (JSON text) are streamed in the given pieces. */
		std::string (*ToolCall)(const std::vector<std::string>& ArgumentPieces);
		/** A 200 answer that fails inside its stream. */
		std::string (*StreamError)(const std::string& Message);
		/** A 401 answer with the provider's error body. */
		AgentTest::FScriptedReply (*ErrorAnswer)(const std::string& Message);
	};

	std::string Joined(const std::vector<std::string>& Pieces)
	{
		std::string Whole;
		for (const std::string& Piece : Pieces) { Whole += Piece; }
		return Whole;
	}

	std::string MessagesBlock(int Index, const char* Type, const char* DeltaType, const char* Field, const std::string& Start, const std::vector<std::string>& Pieces)
	{
		const std::string I = std::to_string(Index);
		std::string Out = Event("content_block_start", R"({"type":"content_block_start","index":)" + I + R"(,"content_block":{"type":")" + Type + "\"" + Start + "}}");
		for (const std::string& Piece : Pieces)
		{
			Out += Event("content_block_delta", R"({"type":"content_block_delta","index":)" + I + R"(,"delta":{"type":")" + DeltaType + R"(",")" + Field + R"(":")" + Piece + "\"}}");
		}
		return Out + Event("content_block_stop", R"({"type":"content_block_stop","index":)" + I + "}");
	}

	const FWire MessagesWire{
		[](const std::vector<std::string>& Pieces)
		{
			return AgentTest::MessageStart(100) + MessagesBlock(0, "thinking", "thinking_delta", "thinking", R"(,"thinking":"")", Pieces)
				+ MessagesBlock(1, "text", "text_delta", "text", R"(,"text":"")", Pieces) + AgentTest::MessageEnd("end_turn");
		},
		[](const std::vector<std::string>& ArgumentPieces)
		{
			return AgentTest::MessageStart(100) + MessagesBlock(0, "tool_use", "input_json_delta", "partial_json", R"(,"id":"toolu_1","name":"compile_blueprint","input":{})", ArgumentPieces)
				+ AgentTest::MessageEnd("tool_use");
		},
		[](const std::string& Message)
		{
			return AgentTest::MessageStart(100) + Event("error", R"({"type":"error","error":{"type":"overloaded_error","message":")" + Message + "\"}}");
		},
		[](const std::string& Message) { return AgentTest::ErrorReply(401, "authentication_error", Message); },
	};

	const std::string ResponsesCompleted = Event("response.completed", R"({"type":"response.completed","response":{"usage":{"input_tokens":100,"output_tokens":10}}})");

	const FWire ResponsesWire{
		[](const std::vector<std::string>& Pieces)
		{
			std::string Out = Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"id":"rs_1","type":"reasoning","summary":[]}})");
			for (const std::string& Piece : Pieces) { Out += Event("response.reasoning_summary_text.delta", R"({"type":"response.reasoning_summary_text.delta","delta":")" + Piece + "\"}"); }
			Out += Event("response.reasoning_summary_text.done", R"({"type":"response.reasoning_summary_text.done","text":")" + Joined(Pieces) + "\"}");
			Out += Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":1,"item":{"id":"msg_1","type":"message","role":"assistant","content":[]}})");
			for (const std::string& Piece : Pieces) { Out += Event("response.output_text.delta", R"({"type":"response.output_text.delta","delta":")" + Piece + "\"}"); }
			Out += Event("response.output_text.done", R"({"type":"response.output_text.done","text":")" + Joined(Pieces) + "\"}");
			Out += Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":1,"item":{"id":"msg_1","type":"message","role":"assistant","content":[{"type":"output_text","text":")"
				+ Joined(Pieces) + "\"}]}}");
			return Out + ResponsesCompleted;
		},
		[](const std::vector<std::string>& ArgumentPieces)
		{
			std::string Out = Event("response.output_item.added", R"({"type":"response.output_item.added","output_index":0,"item":{"type":"function_call","call_id":"call_1","name":"compile_blueprint","arguments":""}})");
			for (const std::string& Piece : ArgumentPieces) { Out += Event("response.function_call_arguments.delta", R"({"type":"response.function_call_arguments.delta","delta":")" + Piece + "\"}"); }
			Out += Event("response.function_call_arguments.done", R"({"type":"response.function_call_arguments.done","arguments":")" + Joined(ArgumentPieces) + "\"}");
			Out += Event("response.output_item.done", R"({"type":"response.output_item.done","output_index":0,"item":{"type":"function_call","call_id":"call_1","name":"compile_blueprint","arguments":")"
				+ Joined(ArgumentPieces) + "\"}}");
			return Out + ResponsesCompleted;
		},
		[](const std::string& Message) { return Event("error", R"({"type":"error","code":"server_error","message":")" + Message + "\"}"); },
		[](const std::string& Message)
		{
			return AgentTest::FScriptedReply{ 401, R"({"error":{"message":")" + Message + R"(","type":"invalid_request_error","code":"invalid_api_key"}})", "application/json" };
		},
	};

	/** How the provider writes the key into its answer. */
	enum class EEcho { Plain, UnicodeEscape, EscapedSlash, SplitAcrossEvents, ToolInput };

	std::string Replaced(std::string Text, const std::string& What, const std::string& With)
	{
		const size_t At = Text.find(What);
		return At == std::string::npos ? Text : Text.replace(At, What.size(), With);
	}

	/** The key as the inside of a JSON string literal: as it is, with its first "K" as a \u escape, or with "\/". */
	std::string Written(const std::string& Key, EEcho Echo)
	{
		if (Echo == EEcho::UnicodeEscape) { return Replaced(Key, "K", "\\u004b"); }
		if (Echo == EEcho::EscapedSlash) { return Replaced(Key, "/", "\\/"); }
		return Key;
	}

	/** The first run of 12 characters of Key found in Text; empty when there is none. */
	std::string KeyRunIn(const std::string& Text, const std::string& Key)
	{
		for (size_t Start = 0; Start + 12 <= Key.size(); ++Start)
		{
			if (Text.find(Key.substr(Start, 12)) != std::string::npos) { return Key.substr(Start, 12); }
		}
		return std::string();
	}
}

TEST_F(FAgentTelemetryTest, AKeyWrittenInAnyFormReachesNoAnswerEventSessionOrLog)
{
	Env.Set(TEXT("OPENAI_BASE_URL"), Api.BaseUrl());
	Env.Set(TEXT("MINIMAX_BASE_URL"), Api.BaseUrl());
	struct FProvider
	{
		const char* Name;
		const TCHAR* Model;
		FString FOrvaneAIAgentConfig::* KeySetting;
		const FWire* Wire;
		/** Each holds a "K" to escape and a "/"; the proxy's is short, so that the halves of a split are too. */
		std::string Key;
	};
	const FProvider Providers[] = {
		{ "Anthropic", TEXT("claude-sonnet-4-6"), &FOrvaneAIAgentConfig::AnthropicApiKey, &MessagesWire, "sk-ant-api03-Zq7mKx2/LpW9vRt4Yb8NcVd3HsJ6gE1uA5oQ-AA" },
		{ "OpenAI", TEXT("gpt-5"), &FOrvaneAIAgentConfig::OpenAIApiKey, &ResponsesWire, "sk-proj-Hq3wLm2xKf9/Rt4Yb8NcVd3HsJ6gE1uA5oQzT" },
		{ "Codex proxy", TEXT("gpt-5.5-codex"), &FOrvaneAIAgentConfig::CodexProxyKey, &ResponsesWire, "codex/Key-7f3a9c2e1b" },
		{ "MiniMax", TEXT("MiniMax-M3"), &FOrvaneAIAgentConfig::MinimaxApiKey, &MessagesWire, "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJLZXkifQ.Kq/8vX2mNp4Lr7Ts" },
	};
	const struct
	{
		const char* Name;
		EEcho Echo;
	} Echoes[] = {
		{ "plain", EEcho::Plain }, { "\\u escape", EEcho::UnicodeEscape }, { "\\/ escape", EEcho::EscapedSlash },
		{ "split across two events", EEcho::SplitAcrossEvents }, { "inside a tool input", EEcho::ToolInput },
	};

	const FOrvaneAIAgentConfig Base = Config;
	for (const FProvider& Provider : Providers)
	{
		for (const auto& Echo : Echoes)
		{
			const std::string Row = std::string(Provider.Name) + ", " + Echo.Name;
			Config = Base;
			Config.AnthropicApiKey.Reset();
			Config.Model = Provider.Model;
			Config.AnthropicBaseUrl = Api.BaseUrl();
			Config.CodexProxyUrl = Api.BaseUrl();
			Config.MaxRetries = 0;
			Config.*Provider.KeySetting = AgentTest::Str(Provider.Key);
			const FWire& Wire = *Provider.Wire;
			const std::string Key = Written(Provider.Key, Echo.Echo);

			// Each script is one run: an answer of thinking and text, an error answer, an error inside the stream.
			std::vector<std::vector<AgentTest::FScriptedReply>> Runs;
			if (Echo.Echo == EEcho::SplitAcrossEvents)
			{
				const size_t Half = Key.size() / 2;
				Runs.push_back({ AgentTest::Sse(Wire.Answer({ "Key: " + Key.substr(0, Half), Key.substr(Half) + " end" })) });
			}
			else if (Echo.Echo == EEcho::ToolInput)
			{
				// The arguments are JSON text inside the event's JSON: the key's "K" and "/" are escaped in the inner text.
				const std::string Arguments = R"({\"blueprint\":\"/Game/)" + Replaced(Replaced(Provider.Key, "K", "\\\\u004b"), "/", "\\\\/") + R"(\"})";
				const size_t Split = Arguments.find("/Game/") + 9;
				Runs.push_back({ AgentTest::Sse(Wire.ToolCall({ Arguments.substr(0, Split), Arguments.substr(Split) })), AgentTest::Sse(Wire.Answer({ "Done" })) });
			}
			else
			{
				Runs.push_back({ AgentTest::Sse(Wire.Answer({ "Key: " + Key + " end" })) });
				Runs.push_back({ Wire.ErrorAnswer("Incorrect API key provided: " + Key) });
				Runs.push_back({ AgentTest::Sse(Wire.StreamError("Key " + Key + " was revoked")) });
			}

			UE::StandIn::FLogCapture EditorLog;
			const size_t TelemetryBefore = LocalLog().size();
			for (size_t Index = 0; Index < Runs.size(); ++Index)
			{
				const std::string Run = Row + ", run " + std::to_string(Index + 1);
				for (const AgentTest::FScriptedReply& Reply : Runs[Index]) { Api.Push(Reply); }
				std::vector<std::pair<std::string, std::string>> Events;
				FAgentEventDelegate OnEvent;
				OnEvent.BindLambda([&Events](const FString& Type, const FString& Json) { Events.emplace_back(Utf8(Type), Utf8(Json)); });
				FOrvaneAIAgent Agent(Module, Config);
				Agent.SetPluginDirForDataFiles(FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins"), TEXT("OrvaneAI")));
				const std::string Answer = Utf8(Agent.RunTask(TEXT("Show me the key"), OnEvent, FString(), FString()));
				const std::string Session = UE::StandIn::Test::ReadFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(Agent.SessionId)));

				EXPECT_EQ(KeyRunIn(Answer, Provider.Key), "") << Run << ": the answer: " << Answer;
				EXPECT_EQ(KeyRunIn(Session, Provider.Key), "") << Run << ": the session file";
				std::string StreamedText;
				for (const auto& [Type, Json] : Events)
				{
					EXPECT_EQ(KeyRunIn(Json, Provider.Key), "") << Run << ": event " << Type << ": " << Json;
					if (Type == "text_delta") { StreamedText += Utf8(AgentTest::ParseObject(Str(Json))->GetStringField(TEXT("text"))); }
				}
				const bool bAnswerRun = Index == 0 && Echo.Echo != EEcho::ToolInput;
				if (bAnswerRun)
				{
					// What was streamed live is what the answer keeps, with the key cut out of it.
					EXPECT_EQ(StreamedText, Answer) << Run;
				}
				// The echo itself is kept, redacted: in the answer (the model's text or the provider's error) or, for
				// the tool input, in the stored call, whose arguments still parse and reach the tool.
				EXPECT_NE((Echo.Echo == EEcho::ToolInput ? Session : Answer).find("[REDACTED]"), std::string::npos) << Run << ": " << Answer;
				EXPECT_EQ(Session.find("'blueprint' is required"), std::string::npos) << Run << ": the arguments were lost";
			}
			for (const UE::StandIn::FCapturedLogLine& Line : EditorLog.GetLines())
			{
				EXPECT_EQ(KeyRunIn(Utf8(Line.Text), Provider.Key), "") << Row << ": the editor log: " << Utf8(Line.Text);
			}
			EXPECT_EQ(KeyRunIn(LocalLog().substr(TelemetryBefore), Provider.Key), "") << Row << ": the telemetry log";
		}
	}
}
