// The OpenAI Responses stream decoder: case rows, its log lines, and fixture goldens.
#include "DecoderTestSupport.h"

using namespace ProviderTest;

namespace
{
	const std::string Complete = "\"stream_error\":null";
	const char* const Completed = R"({"response":{"usage":{"input_tokens":10,"output_tokens":2}}})";

	std::string Text(const char* Delta)
	{
		return std::string(R"({"delta":")") + Delta + "\"}";
	}

	std::string FunctionCallDone(const char* Fields)
	{
		return std::string(R"({"item":{"type":"function_call",)") + Fields + "}}";
	}

	std::vector<FDecoderRow> OpenAIRows()
	{
		return {
			{ "two text deltas and the message's done give one text block",
				Sse({ { "response.output_text.delta", Text("The weather").c_str() }, { "response.output_text.delta", Text(" is fine").c_str() },
					{ "response.output_item.done", R"({"item":{"type":"message","content":[{"type":"output_text","text":"The weather is fine"}]}})" },
					{ "response.completed", R"({"response":{"usage":{"input_tokens":85,"output_tokens":23,"input_tokens_details":{"cached_tokens":0}}}})" } }),
				R"({"callbacks":["text:The weather","text: is fine"],"response":{"content":[{"type":"text","text":"The weather is fine"}],"stop_reason":"end_turn","usage":)"
					+ Usage(85, 23) + "}," + Complete + "}" },
			{ "a function call from added, argument deltas, done and item done; cached input is reported apart",
				Sse({ { "response.output_item.added", R"({"item":{"type":"function_call","call_id":"call_123","name":"get_weather","arguments":""}})" },
					{ "response.function_call_arguments.delta", R"({"delta":"{\"location\":"})" },
					{ "response.function_call_arguments.delta", R"({"delta":"\"Par"})" },
					{ "response.function_call_arguments.done", R"({"arguments":"{\"location\":\"Paris\"}"})" },
					{ "response.output_item.done", FunctionCallDone(R"("call_id":"call_123","name":"get_weather","arguments":"{\"location\":\"Paris\"}")").c_str() },
					{ "response.completed", R"({"response":{"usage":{"input_tokens":100,"output_tokens":50,"input_tokens_details":{"cached_tokens":20}}}})" } }),
				R"({"callbacks":[],"response":{"content":[{"type":"tool_use","id":"call_123","name":"get_weather","input":{"location":"Paris"}}],"stop_reason":"tool_use","usage":)"
					+ Usage(80, 50, 20) + "}," + Complete + "}" },
			{ "a call id comes back byte for byte",
				Sse({ { "response.output_item.done", FunctionCallDone(R"("call_id":"call_AbCdEf_123-456","name":"read_blueprint","arguments":"{}")").c_str() },
					{ "response.completed", Completed } }),
				R"({"callbacks":[],"response":{"content":[{"type":"tool_use","id":"call_AbCdEf_123-456","name":"read_blueprint","input":{}}],"stop_reason":"tool_use","usage":)"
					+ Usage(10, 2) + "}," + Complete + "}" },
			{ "arguments that are no JSON give an empty input and keep the call",
				Sse({ { "response.output_item.done", FunctionCallDone(R"("call_id":"call_1","name":"f","arguments":"NOT VALID JSON")").c_str() },
					{ "response.completed", Completed } }),
				R"({"callbacks":[],"response":{"content":[{"type":"tool_use","id":"call_1","name":"f","input":{}}],"stop_reason":"tool_use","usage":)"
					+ Usage(10, 2) + "}," + Complete + "}" },
			{ "empty item arguments fall back to the deltas; none anywhere give an empty input",
				Sse({ { "response.output_item.added", R"({"item":{"type":"function_call"}})" },
					{ "response.function_call_arguments.delta", R"({"delta":"{\"a\":1}"})" },
					{ "response.output_item.done", FunctionCallDone(R"("call_id":"call_1","name":"f","arguments":"")").c_str() },
					{ "response.output_item.added", R"({"item":{"type":"function_call"}})" },
					{ "response.output_item.done", FunctionCallDone(R"("call_id":"call_2","name":"g")").c_str() },
					{ "response.completed", Completed } }),
				R"({"callbacks":[],"response":{"content":[{"type":"tool_use","id":"call_1","name":"f","input":{"a":1}},{"type":"tool_use","id":"call_2","name":"g","input":{}}],"stop_reason":"tool_use","usage":)"
					+ Usage(10, 2) + "}," + Complete + "}" },
			{ "an empty delta still counts as text",
				Sse({ { "response.output_text.delta", Text("").c_str() }, { "response.completed", Completed } }),
				R"({"callbacks":["text:"],"response":{"content":[],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			{ "a call without call_id or name gives no block",
				Sse({ { "response.output_item.done", FunctionCallDone(R"("name":"f","arguments":"{}")").c_str() },
					{ "response.output_item.done", FunctionCallDone(R"("call_id":"call_1","arguments":"{}")").c_str() },
					{ "response.completed", Completed } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			{ "reasoning summary: pieces (empty ones not reported), the whole, and an empty summary without a callback",
				Sse({ { "response.reasoning_summary_text.delta", Text("Plan").c_str() }, { "response.reasoning_summary_text.delta", Text("").c_str() },
					{ "response.reasoning_summary_text.delta", Text("ning").c_str() },
					{ "response.reasoning_summary_text.done", R"({"text":"Planning"})" },
					{ "response.reasoning_summary_text.done", R"({"text":""})" }, { "response.completed", Completed } }),
				R"({"callbacks":["thinking+Plan","thinking+ning","thinking=Planning"],"response":{"content":[{"type":"thinking","thinking":"Planning"},{"type":"thinking","thinking":""}],"stop_reason":"end_turn","usage":)"
					+ Usage(10, 2) + "}," + Complete + "}" },
			{ "event names and item types in capitals",
				Sse({ { "RESPONSE.OUTPUT_TEXT.DELTA", Text("Hi").c_str() }, { "Response.Output_Item.Done", R"({"item":{"type":"MESSAGE"}})" },
					{ "RESPONSE.COMPLETED", Completed } }),
				R"({"callbacks":["text:Hi"],"response":{"content":[{"type":"text","text":"Hi"}],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			{ "events outside the table change nothing",
				Sse({ { "response.created", R"({"response":{"id":"r"}})" }, { "response.content_part.added", "{}" }, { "response.completed", Completed } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			{ "the later of completed and incomplete gives the usage",
				Sse({ { "response.completed", Completed }, { "response.incomplete", R"({"response":{"usage":{"input_tokens":200,"output_tokens":16}}})" } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"max_tokens","usage":)" + Usage(200, 16) + "}," + Complete + "}" },
			// Failures reported inside the stream.
			{ "response.failed carries its code and message",
				Sse({ { "response.created", "{}" },
					{ "response.failed", R"({"response":{"status":"failed","error":{"code":"server_error","message":"The model produced an internal error"}}})" } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"end_turn","usage":)" + Usage(0, 0)
					+ R"(},"stream_error":{"code":"server_error","message":"The model produced an internal error"}})" },
			{ "a bare error event has its code and message at the root; later events are still decoded",
				Sse({ { "error", R"({"type":"error","code":"rate_limit_exceeded","message":"Too many requests","param":null})" },
					{ "response.output_text.delta", Text("late").c_str() }, { "response.completed", Completed } }),
				R"({"callbacks":["text:late"],"response":{"content":[{"type":"text","text":"late"}],"stop_reason":"end_turn","usage":)" + Usage(10, 2)
					+ R"(},"stream_error":{"code":"rate_limit_exceeded","message":"Too many requests"}})" },
			// Text streamed but not finalised is kept when a terminal event arrives.
			{ "partial text before response.incomplete becomes a text block",
				Sse({ { "response.output_text.delta", Text("Partial").c_str() },
					{ "response.incomplete", R"({"response":{"incomplete_details":{"reason":"max_output_tokens"},"usage":{"input_tokens":200,"output_tokens":1}}})" } }),
				R"({"callbacks":["text:Partial"],"response":{"content":[{"type":"text","text":"Partial"}],"stop_reason":"max_tokens","usage":)" + Usage(200, 1) + "}," + Complete + "}" },
			{ "partial text before response.completed becomes a text block",
				Sse({ { "response.output_text.delta", Text("Unfinished").c_str() }, { "response.completed", Completed } }),
				R"({"callbacks":["text:Unfinished"],"response":{"content":[{"type":"text","text":"Unfinished"}],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			// A stream without a terminal event was cut off.
			{ "a stream that ends without a terminal event is incomplete",
				Sse({ { "response.output_text.delta", Text("hi").c_str() }, { "response.output_text.done", "{}" } }),
				R"({"callbacks":["text:hi"],"response":{"content":[{"type":"text","text":"hi"}],"stop_reason":"end_turn","usage":)" + Usage(0, 0)
					+ R"(},"stream_error":{"code":"incomplete_stream","message":"The response stream ended before its final event (response.completed); the answer is incomplete"}})" },
			// Text that arrives whole in a done event, with no deltas, is kept and handed on once.
			{ "a message item with its text only in the done event",
				Sse({ { "response.output_item.done", R"({"item":{"type":"message","content":[{"type":"output_text","text":"fixture "},{"type":"refusal","refusal":"no"},{"type":"output_text","text":"hello"}]}})" },
					{ "response.completed", Completed } }),
				R"({"callbacks":["text:fixture hello"],"response":{"content":[{"type":"text","text":"fixture hello"}],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			{ "text only in output_text.done is taken once, not again from the item",
				Sse({ { "response.output_item.added", R"({"item":{"type":"message"}})" }, { "response.output_text.done", R"({"text":"Whole"})" },
					{ "response.output_item.done", R"({"item":{"type":"message","content":[{"type":"output_text","text":"Whole"}]}})" },
					{ "response.completed", Completed } }),
				R"({"callbacks":["text:Whole"],"response":{"content":[{"type":"text","text":"Whole"}],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
			{ "streamed text is never replaced by the done event's text",
				Sse({ { "response.output_text.delta", Text("Hi").c_str() }, { "response.output_text.done", R"({"text":"Hi there!"})" },
					{ "response.output_item.done", R"({"item":{"type":"message","content":[{"type":"output_text","text":"Hi there!"}]}})" },
					{ "response.completed", Completed } }),
				R"({"callbacks":["text:Hi"],"response":{"content":[{"type":"text","text":"Hi"}],"stop_reason":"end_turn","usage":)" + Usage(10, 2) + "}," + Complete + "}" },
		};
	}

	std::vector<std::string> StreamWarnings(const UE::StandIn::FLogCapture& Capture)
	{
		return LinesOf(Capture, TEXT("LogOrvaneAIOpenAIStream"), ELogVerbosity::Warning);
	}
}

TEST(OpenAIDecoder, CaseRows)
{
	ExpectRows(FOpenAIProvider(), OpenAIRows());
}

TEST(OpenAIDecoder, WarningsNameWhatWasSkipped)
{
	UE::StandIn::FLogCapture Capture;
	DecodeWith(FOpenAIProvider(), Sse({ { "response.output_text.delta", "{}" }, { "response.output_item.added", "{}" },
		{ "response.function_call_arguments.delta", "{}" }, { "response.output_item.done", "{}" },
		{ "response.output_item.done", FunctionCallDone(R"("name":"f")").c_str() },
		{ "response.output_item.done", FunctionCallDone(R"("call_id":"c")").c_str() },
		{ "response.output_item.done", FunctionCallDone((R"("call_id":"c","name":"f","arguments":"NOT VALID JSON )" + std::string(300, 'x') + "\"").c_str()).c_str() },
		{ "response.function_call_arguments.done", "{}" }, { "response.failed", R"({"response":{"error":{}}})" } }));
	const std::vector<std::string> Expected{
		"FOpenAIStreamState: response.output_text.delta missing 'delta' field — skipping",
		"FOpenAIStreamState: response.output_item.added missing 'item' — skipping",
		"FOpenAIStreamState: function_call_arguments.delta missing 'delta' — skipping",
		"FOpenAIStreamState: response.output_item.done missing 'item' — skipping",
		"FOpenAIStreamState: output_item.done function_call missing call_id — skipping",
		"FOpenAIStreamState: output_item.done function_call missing name — skipping",
		"FOpenAIStreamState: failed to parse function_call arguments as JSON — using empty input. args='NOT VALID JSON " + std::string(200 - 15, 'x') + "'",
		"FOpenAIStreamState: terminal error event 'response.failed' (code=''): <no message>",
	};
	EXPECT_EQ(StreamWarnings(Capture), Expected);
}

TEST(OpenAIDecoder, NullDataAndUnhandledEventsAreLogged)
{
	UE::StandIn::FLogCapture Capture;
	FOpenAIStreamState State;
	FString Text = TEXT("stale");
	EXPECT_FALSE(State.ProcessEvent(TEXT("response.output_text.delta"), nullptr, Text));
	EXPECT_TRUE(Text.IsEmpty());
	EXPECT_FALSE(State.ProcessEvent(TEXT("response.created"), ParseObject("{}"), Text));
	EXPECT_EQ(StreamWarnings(Capture), (std::vector<std::string>{ "FOpenAIStreamState::ProcessEvent: null Data for event 'response.output_text.delta' — skipping" }));
	EXPECT_EQ(LinesOf(Capture, TEXT("LogOrvaneAIOpenAIStream"), ELogVerbosity::Log),
		(std::vector<std::string>{ "FOpenAIStreamState: unhandled event type 'response.created' — skipping" }));
}

TEST(OpenAIDecoder, TerminalErrorLineCutsTheMessage)
{
	UE::StandIn::FLogCapture Capture;
	const std::string Message(400, 'm');
	DecodeWith(FOpenAIProvider(), Sse({ { "error", (R"({"code":"c1","message":")" + Message + "\"}").c_str() } }));
	EXPECT_EQ(StreamWarnings(Capture), (std::vector<std::string>{ "FOpenAIStreamState: terminal error event 'error' (code='c1'): " + std::string(300, 'm') }));
}

TEST(OpenAIDecoder, EmptyDecoderAndErrorArgumentsOfACleanStream)
{
	const FOpenAIStreamState State;
	EXPECT_EQ(Json(State.BuildResponseJson()), R"({"content":[],"stop_reason":"end_turn","usage":)" + Usage(0, 0) + "}");

	const TSharedPtr<ILLMStreamState> Decoder = FOpenAIProvider().CreateStreamState();
	FAnthropicSSEParser().Parse(Bytes(Sse({ { "response.output_text.delta", Text("hi").c_str() }, { "response.completed", Completed } })), *Decoder, nullptr);
	FString Message = TEXT("keep");
	FString Code = TEXT("keep");
	EXPECT_FALSE(Decoder->HasStreamError(Message, Code));
	EXPECT_EQ(Utf8(Message) + Utf8(Code), "keepkeep");
}

TEST(OpenAIDecoder, CachedTokensArePricedOnce)
{
	// 2006 input tokens of which 1920 cached, 300 output, at GPT-5's prices.
	const FDecodeTrace Trace = DecodeWith(FOpenAIProvider(), ReadFixture("openai/text_cached_usage.sse"));
	const TSharedPtr<FJsonObject>& Usage = Trace.Response->GetObjectField(TEXT("usage"));
	const FModelCost Prices = FOrvaneAIAgent::GetModelCost(TEXT("gpt-5"), false);
	const double Cost = Prices.CostUsd((int64)Usage->GetNumberField(TEXT("input_tokens")), (int64)Usage->GetNumberField(TEXT("output_tokens")),
		(int64)Usage->GetNumberField(TEXT("cache_read_input_tokens")), (int64)Usage->GetNumberField(TEXT("cache_creation_input_tokens")));
	const double Expected = 86 / 1e6 * 1.25 + 1920 / 1e6 * 0.125 + 300 / 1e6 * 10;
	EXPECT_NEAR(Cost, Expected, 1e-12);
	// The same usage as Anthropic reports it costs the same: both APIs' answers share one price rule.
	EXPECT_DOUBLE_EQ(Prices.CostUsd(86, 300, 1920, 0), Cost);
}

TEST(OpenAIDecoder, FixtureGoldens)
{
	const FOpenAIProvider OpenAI;
	for (const char* Name : { "responses_text_docs", "responses_function_call_docs", "responses_reasoning_summary_docs", "responses_incomplete_docs",
			 "responses_failed_docs", "responses_error_event_docs", "codex_cli_responses_fixture", "function_call_completed",
			 "reasoning_text_completed", "text_cached_usage", "partial_incomplete", "multibyte_text" })
	{
		ExpectFixtureGolden(OpenAI, std::string("openai/") + Name + ".sse", std::string("openai_") + Name);
	}
}
