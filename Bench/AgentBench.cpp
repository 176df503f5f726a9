// The agent loop's own cost per turn, everything but the model call: history repair, request shaping (the body
// built and serialised), decoding a typical answer, validation and dispatch of its tool call, and the session
// appends of the turn, on conversations of 20, 200 and 2,000 messages. The cost must grow at most linearly
// with the conversation and stay under 1% of a 2-second model call at 200 messages ("call_share_pct"). The two
// stages that depend on the conversation also run at 20,000 messages: past the caches the growth is linear.
// BM_HostAgentStep measures a whole step in the real host against a fake model answering in 2 ms.
#include <benchmark/benchmark.h>

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformTime.h"
#include "Misc/Paths.h"
#include "Agent/OrvaneAIAgent.h"
#include "Agent/OrvaneAIAgentRunState.h"
#include "Module/OrvaneAIModule.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Validation/OrvaneAIValidation.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "FakeResponsesServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
	using namespace OrvaneAIAgentJson;

	constexpr double ModelCallSeconds = 2.0;

	const TCHAR* const ToolInput = TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"connect\",\"source_node\":\"K2Node_Event_0\",\"source_pin\":\"then\",")
		TEXT("\"target_node\":\"K2Node_CallFunction_3\",\"target_pin\":\"execute\"},{\"action\":\"set_pin_default\",\"node\":\"K2Node_CallFunction_3\",\"pin\":\"InString\",\"value\":\"Opened\"}]}");

	/** A tool result of the size real answers have (a Blueprint description of about 1.5 KB). */
	FString ToolResultText(int32 Index)
	{
		FString Text = FString::Printf(TEXT("{\"success\":true,\"data\":{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"turn\":%d,\"description\":\""), Index);
		for (int32 Line = 0; Line < 24; ++Line) { Text += FString::Printf(TEXT("Node K2Node_CallFunction_%d (Print String) at (%d, 120): execute <- then; "), Line, Line * 240); }
		return Text + TEXT("\"}}");
	}

	/** The first user message, then pairs of an assistant turn (text and one tool call) and its tool result. */
	/** With bReusedIds every call is "call_1", as some providers number each turn's calls afresh. */
	TArray<TSharedPtr<FJsonValue>> MakeConversation(int32 NumMessages, bool bReusedIds = false)
	{
		TArray<TSharedPtr<FJsonValue>> Messages = { Message(TEXT("user"), { TextBlock(TEXT("Wire BeginPlay of BP_Door to a Print String and compile it.")) }) };
		for (int32 Turn = 0; Messages.Num() < NumMessages; ++Turn)
		{
			const FString Id = bReusedIds ? FString(TEXT("call_1")) : FString::Printf(TEXT("toolu_%d"), Turn);
			const TSharedPtr<FJsonObject> Use = MakeShared<FJsonObject>();
			Use->SetStringField(TEXT("type"), TEXT("tool_use"));
			Use->SetStringField(TEXT("id"), Id);
			Use->SetStringField(TEXT("name"), TEXT("edit_blueprint"));
			Use->SetObjectField(TEXT("input"), ParseObject(ToolInput));
			const FString Words = bReusedIds ? FString::Printf(TEXT("I'll connect the nodes now (step %d)."), Turn) : FString(TEXT("I'll connect the nodes now."));
			Messages.Add(Message(TEXT("assistant"), { TextBlock(Words), ObjectValue(Use) }));
			const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
			Result->SetStringField(TEXT("type"), TEXT("tool_result"));
			Result->SetStringField(TEXT("tool_use_id"), Id);
			Result->SetStringField(TEXT("content"), ToolResultText(Turn));
			Messages.Add(Message(TEXT("user"), { ObjectValue(Result) }));
		}
		return Messages;
	}

	/** One streamed answer: a text block and a tool call, as most turns end. */
	TArray<uint8> MakeAnswer()
	{
		FString Escaped = FString(ToolInput).Replace(TEXT("\""), TEXT("\\\""));
		const FString Stream = FString(TEXT("event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"usage\":{\"input_tokens\":52000,\"output_tokens\":1}}}\n\n"))
			+ TEXT("event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n")
			+ TEXT("event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"I'll connect the nodes now.\"}}\n\n")
			+ TEXT("event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n")
			+ TEXT("event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":1,\"content_block\":{\"type\":\"tool_use\",\"id\":\"toolu_x\",\"name\":\"edit_blueprint\",\"input\":{}}}\n\n")
			+ TEXT("event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"") + Escaped + TEXT("\"}}\n\n")
			+ TEXT("event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":1}\n\n")
			+ TEXT("event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"tool_use\"},\"usage\":{\"output_tokens\":180}}\n\n")
			+ TEXT("event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n");
		const FTCHARToUTF8 Utf8(*Stream, Stream.Len());
		return TArray<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	}

	/** A temporary project (for the session file), the module object and an agent with its data files loaded. */
	struct FBenchWorld
	{
		FBenchWorld()
		{
			UE::StandIn::Test::WriteFileBytes(Project.PathUtf8() + "/Bench.uproject", "{ \"FileVersion\": 3 }");
			UE::StandIn::SetProjectFile(FPaths::Combine(Project.Path(), TEXT("Bench.uproject")));
			Agent = std::make_unique<FOrvaneAIAgent>(Module, FOrvaneAIAgentConfig());
			Agent->SetPluginDirForDataFiles(FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins"), TEXT("OrvaneAI")));
			Agent->LoadConfigFiles();
			Agent->ComposeToolsArray({});
			SessionId = FOrvaneAISessionStorage::CreateSessionId();
		}

		UE::StandIn::Test::FTempDir Project;
		FOrvaneAIModule Module;
		std::unique_ptr<FOrvaneAIAgent> Agent;
		TUniquePtr<ILLMProvider> Provider = MakeProviderForModel(TEXT("claude-sonnet-4-6"));
		FOrvaneAIAgentConfig Config;
		FString SessionId;
		const TArray<uint8> Answer = MakeAnswer();
	};

	FBenchWorld& World()
	{
		static FBenchWorld Instance;
		return Instance;
	}

	void RepairHistory(TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		FOrvaneAIAgent::FilterThinkingFromHistory(Messages);
		FOrvaneAIAgent::ValidateToolPairing(Messages);
	}

	int32 ShapeRequest(FBenchWorld& W, const TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		FLLMRequestShape Shape;
		return Condense(W.Provider->BuildRequestBody(W.Config, Messages, W.Agent->GetActiveTools(), W.Agent->GetSystemPrompt(), Shape)).Len();
	}

	TSharedPtr<FJsonObject> DecodeAnswer(const FBenchWorld& W)
	{
		const TSharedPtr<ILLMStreamState> Decoder = W.Provider->CreateStreamState();
		FAnthropicSSEParser Parser;
		Parser.Parse(W.Answer, *Decoder, [](const FString&) {});
		return Decoder->BuildResponseJson();
	}

	/** Validation and the in-process dispatch to the handler (the Blueprint does not exist: a cheap handler). */
	FString RunToolCall(FBenchWorld& W, const TSharedPtr<FJsonObject>& Response)
	{
		const TSharedPtr<FJsonObject> Use = Response->GetArrayField(TEXT("content"))[1]->AsObject();
		return W.Agent->ExecuteTool(Use->GetStringField(TEXT("name")), Use->GetObjectField(TEXT("input")));
	}

	void AppendTurnEntries(FBenchWorld& W, const TSharedPtr<FJsonObject>& Response, const FString& Result)
	{
		const TSharedPtr<FJsonObject> Assistant = NewEntry(TEXT("assistant_message"));
		Assistant->SetArrayField(TEXT("content"), Response->GetArrayField(TEXT("content")));
		FOrvaneAISessionStorage::AppendEntry(W.SessionId, Assistant);
		const TSharedPtr<FJsonObject> Results = NewEntry(TEXT("tool_result_message"));
		Results->SetArrayField(TEXT("results"), { TextBlock(Result) });
		FOrvaneAISessionStorage::AppendEntry(W.SessionId, Results);
	}

	/** The turn's cost as a share of one model call, in percent. */
	void ReportShare(benchmark::State& State, double Seconds)
	{
		State.SetComplexityN(State.range(0));
		const double PerTurn = State.iterations() > 0 ? Seconds / (double)State.iterations() : 0.0;
		State.counters["call_share_pct"] = PerTurn / ModelCallSeconds * 100.0;
	}
}

static void BM_TurnOverhead(benchmark::State& State)
{
	FBenchWorld& W = World();
	const TArray<TSharedPtr<FJsonValue>> Conversation = MakeConversation((int32)State.range(0));
	const double Started = FPlatformTime::Seconds();
	for (auto _ : State)
	{
		TArray<TSharedPtr<FJsonValue>> Messages = Conversation;
		RepairHistory(Messages);
		benchmark::DoNotOptimize(ShapeRequest(W, Messages));
		const TSharedPtr<FJsonObject> Response = DecodeAnswer(W);
		const FString Result = RunToolCall(W, Response);
		AppendTurnEntries(W, Response, Result);
	}
	ReportShare(State, FPlatformTime::Seconds() - Started);
}

static void BM_HistoryRepair(benchmark::State& State)
{
	const TArray<TSharedPtr<FJsonValue>> Conversation = MakeConversation((int32)State.range(0));
	for (auto _ : State)
	{
		TArray<TSharedPtr<FJsonValue>> Messages = Conversation;
		RepairHistory(Messages);
		benchmark::DoNotOptimize(Messages.Num());
	}
	State.SetComplexityN(State.range(0));
}

static void BM_HistoryRepairReusedIds(benchmark::State& State)
{
	const TArray<TSharedPtr<FJsonValue>> Conversation = MakeConversation((int32)State.range(0), /*bReusedIds=*/true);
	for (auto _ : State)
	{
		TArray<TSharedPtr<FJsonValue>> Messages = Conversation;
		RepairHistory(Messages);
		benchmark::DoNotOptimize(Messages.Num());
	}
	State.SetComplexityN(State.range(0));
}

static void BM_RequestShaping(benchmark::State& State)
{
	FBenchWorld& W = World();
	const TArray<TSharedPtr<FJsonValue>> Conversation = MakeConversation((int32)State.range(0));
	for (auto _ : State) { benchmark::DoNotOptimize(ShapeRequest(W, Conversation)); }
	State.SetComplexityN(State.range(0));
}

static void BM_DecodeValidateDispatchAppend(benchmark::State& State)
{
	FBenchWorld& W = World();
	for (auto _ : State)
	{
		const TSharedPtr<FJsonObject> Response = DecodeAnswer(W);
		AppendTurnEntries(W, Response, RunToolCall(W, Response));
	}
}

// ---------------------------------------------------------------------------------------------------------------
// A step of the real host's agent: the route /api/v1/agent/run of an EditorHost started as `./orvane serve` starts
// it, against a fake model on 127.0.0.1 that answers each call after 2 ms. The model asks for one small tool call a
// turn (read_blueprint describing BP_Door) until StepsPerRun calls are done, then answers with text. The figure is the run's
// time, from the request to the last event, over its model calls: the agent's own cost of a step with curl, the
// tool and the 2 ms answer. Goal: under 40 ms a step.

namespace
{
	constexpr int StepsPerRun = 10;
	constexpr auto ModelAnswerTime = std::chrono::milliseconds(2);

	/** The Responses API of a model that calls one tool a turn until the conversation holds StepsPerRun results. */
	class FTwoMillisecondModel
	{
	public:
		FTwoMillisecondModel()
		{
			Server.Post("/v1/responses", [](const httplib::Request& Request, httplib::Response& Response)
			{
				std::this_thread::sleep_for(ModelAnswerTime);
				int Results = 0;
				for (size_t At = Request.body.find("\"function_call_output\""); At != std::string::npos; At = Request.body.find("\"function_call_output\"", At + 1)) { ++Results; }
				Response.set_content(Results < StepsPerRun
					? EndToEnd::FunctionCallReply("read_blueprint", R"({"blueprint":"/Game/Blueprints/BP_Door"})", "call_" + std::to_string(Results))
					: EndToEnd::TextReply("Done."), "text/event-stream");
			});
			Port = Server.bind_to_any_port("127.0.0.1");
			Thread = std::thread([this] { Server.listen_after_bind(); });
		}
		~FTwoMillisecondModel()
		{
			Server.stop();
			Thread.join();
		}
		std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port); }

	private:
		httplib::Server Server;
		std::thread Thread;
		int Port = 0;
	};
}

static void BM_HostAgentStep(benchmark::State& State)
{
	FTwoMillisecondModel Model;
	EndToEnd::FEditorHostProcess Host;
	Host.SignIn();
	Host.SetEnvironment("ORVANEAI_EVAL_MODEL", "gpt-5.4");
	Host.SetEnvironment("OPENAI_API_KEY", "sk-bench");
	Host.SetEnvironment("OPENAI_BASE_URL", Model.BaseUrl());
	if (!Host.Start()) { State.SkipWithError("the host did not serve"); return; }
	httplib::Client Client("127.0.0.1", Host.Port());
	Client.set_read_timeout(300, 0);
	const httplib::Headers Headers{ { "X-Orvane-Token", Host.LaunchToken() } };
	const std::string Body = R"({"input":"Describe BP_Door's event graph, step by step.","max_steps":64})";
	std::vector<double> StepMillis;
	for (auto _ : State)
	{
		const auto Started = std::chrono::steady_clock::now();
		const httplib::Result Run = Client.Post("/api/v1/agent/run", Headers, Body, "application/json");
		const double Millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Started).count();
		if (!Run || Run->status != 200 || Run->body.find("Done.") == std::string::npos) { State.SkipWithError(Run ? Run->body.substr(0, 500).c_str() : "no answer"); return; }
		StepMillis.push_back(Millis / (StepsPerRun + 1));
	}
	std::sort(StepMillis.begin(), StepMillis.end());
	State.counters["ms_per_step_p50"] = StepMillis[StepMillis.size() / 2];
	State.counters["ms_per_step_max"] = StepMillis.back();
	State.counters["steps_per_run"] = StepsPerRun + 1;
}

BENCHMARK(BM_HostAgentStep)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurnOverhead)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_HistoryRepair)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_HistoryRepairReusedIds)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RequestShaping)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DecodeValidateDispatchAppend)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
