// The Anthropic stream decoder (also MiniMax's): case rows, direct checks of the decoder, and fixture goldens.
#include "DecoderTestSupport.h"

using namespace ProviderTest;

namespace
{
	const std::string Complete = "\"stream_error\":null";

	std::vector<FDecoderRow> AnthropicRows()
	{
		return {
			{ "thinking from two deltas keeps the signature and reports each piece, then the whole",
				Sse({ { "message_start", R"({"message":{"usage":{"input_tokens":100}}})" },
					{ "content_block_start", R"({"content_block":{"type":"thinking"}})" },
					{ "content_block_delta", R"({"delta":{"type":"thinking_delta","thinking":"Let me "}})" },
					{ "content_block_delta", R"({"delta":{"type":"thinking_delta","thinking":"think..."}})" },
					{ "content_block_delta", R"({"delta":{"type":"signature_delta","signature":"sig-1"}})" },
					{ "content_block_stop", "{}" }, { "message_stop", "{}" } }),
				R"({"callbacks":["thinking+Let me ","thinking+think...","thinking=Let me think..."],
					"response":{"content":[{"type":"thinking","thinking":"Let me think...","signature":"sig-1"}],"stop_reason":"","usage":)" + Usage(100, 0) + "}," + Complete + "}" },
			{ "thinking then text, in completion order",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"thinking"}})" },
					{ "content_block_delta", R"({"delta":{"type":"thinking_delta","thinking":"Planning..."}})" },
					{ "content_block_stop", "{}" },
					{ "content_block_start", R"({"content_block":{"type":"text","text":""}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta","text":"I will read the blueprint."}})" },
					{ "content_block_stop", "{}" },
					{ "message_delta", R"({"delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":12}})" }, { "message_stop", "{}" } }),
				R"({"callbacks":["thinking+Planning...","thinking=Planning...","text:I will read the blueprint."],
					"response":{"content":[{"type":"thinking","thinking":"Planning..."},{"type":"text","text":"I will read the blueprint."}],"stop_reason":"end_turn","usage":)" + Usage(0, 12) + "}," + Complete + "}" },
			{ "the second of two signatures stays; no signature gives no key",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"thinking"}})" },
					{ "content_block_delta", R"({"delta":{"type":"signature_delta","signature":"first"}})" },
					{ "content_block_delta", R"({"delta":{"type":"signature_delta","signature":"second"}})" },
					{ "content_block_stop", "{}" },
					{ "content_block_start", R"({"content_block":{"type":"thinking"}})" },
					{ "content_block_stop", "{}" }, { "message_stop", "{}" } }),
				R"({"callbacks":["thinking=","thinking="],
					"response":{"content":[{"type":"thinking","thinking":"","signature":"second"},{"type":"thinking","thinking":""}],"stop_reason":"","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
			{ "an empty or missing text still counts as a text delta",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta","text":""}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta"}})" },
					{ "content_block_stop", "{}" }, { "message_stop", "{}" } }),
				R"({"callbacks":["text:","text:"],"response":{"content":[{"type":"text","text":""}],"stop_reason":"","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
			{ "tool input: joined pieces, no pieces, pieces that are no object",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"tool_use","id":"toolu_1","name":"read_blueprint","input":{}}})" },
					{ "content_block_delta", R"({"delta":{"type":"input_json_delta","partial_json":"{\"blueprint\":"}})" },
					{ "content_block_delta", R"({"delta":{"type":"input_json_delta","partial_json":" \"BP_Hero\"}"}})" },
					{ "content_block_stop", "{}" },
					{ "content_block_start", R"({"content_block":{"type":"tool_use","id":"toolu_2","name":"compile_blueprint"}})" },
					{ "content_block_stop", "{}" },
					{ "content_block_start", R"({"content_block":{"type":"tool_use","id":"toolu_3","name":"broken"}})" },
					{ "content_block_delta", R"({"delta":{"type":"input_json_delta","partial_json":"[1,2"}})" },
					{ "content_block_stop", "{}" },
					{ "message_delta", R"({"delta":{"stop_reason":"tool_use"}})" }, { "message_stop", "{}" } }),
				R"({"callbacks":[],"response":{"content":[
					{"type":"tool_use","id":"toolu_1","name":"read_blueprint","input":{"blueprint":"BP_Hero"}},
					{"type":"tool_use","id":"toolu_2","name":"compile_blueprint","input":{}},
					{"type":"tool_use","id":"toolu_3","name":"broken","input":{}}],"stop_reason":"tool_use","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
			{ "event names and delta types in capitals decode like lower case",
				Sse({ { "MESSAGE_START", R"({"message":{"usage":{"input_tokens":7}}})" },
					{ "Content_Block_Start", R"({"content_block":{"type":"TEXT"}})" },
					{ "CONTENT_BLOCK_DELTA", R"({"delta":{"type":"TEXT_DELTA","text":"Hi"}})" },
					{ "Content_Block_Stop", "{}" }, { "MESSAGE_STOP", "{}" } }),
				R"({"callbacks":["text:Hi"],"response":{"content":[{"type":"text","text":"Hi"}],"stop_reason":"","usage":)" + Usage(7, 0) + "}," + Complete + "}" },
			{ "a stop with no open block and a block of another type add no block",
				Sse({ { "message_start", "{}" }, { "content_block_stop", "{}" },
					{ "content_block_start", R"({"content_block":{"type":"server_tool_use","id":"srvtoolu_1","name":"web_search"}})" },
					{ "content_block_delta", R"({"delta":{"type":"input_json_delta","partial_json":"{}"}})" },
					{ "content_block_stop", "{}" }, { "message_stop", "{}" } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
			{ "events before message_start and for blocks never started are ignored",
				Sse({ { "content_block_start", R"({"index":0,"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"index":0,"delta":{"type":"text_delta","text":"early"}})" },
					{ "message_start", "{}" },
					{ "content_block_delta", R"({"index":0,"delta":{"type":"text_delta","text":"orphan"}})" },
					{ "content_block_start", R"({"index":1,"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"index":2,"delta":{"type":"text_delta","text":"other"}})" },
					{ "content_block_delta", R"({"index":1,"delta":{"type":"text_delta","text":"real"}})" },
					{ "content_block_stop", R"({"index":1})" }, { "content_block_stop", R"({"index":1})" }, { "message_stop", "{}" } }),
				R"({"callbacks":["text:real"],"response":{"content":[{"type":"text","text":"real"}],"stop_reason":"","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
			{ "a second start before the stop discards the open text",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta","text":"lost"}})" },
					{ "content_block_start", R"({"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta","text":"kept"}})" },
					{ "content_block_stop", "{}" }, { "message_stop", "{}" } }),
				R"({"callbacks":["text:lost","text:kept"],"response":{"content":[{"type":"text","text":"kept"}],"stop_reason":"","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
			{ "counts: only the documented places are read, and unreadable counts change nothing",
				Sse({ { "message_start", R"({"message":{"usage":{"input_tokens":"many","output_tokens":5,"cache_read_input_tokens":7,"cache_creation_input_tokens":3}}})" },
					{ "message_delta", R"({"delta":{"stop_reason":null},"usage":{"output_tokens":9,"input_tokens":1000,"cache_read_input_tokens":1}})" },
					{ "message_delta", R"({"delta":{"stop_reason":"max_tokens"},"usage":{"output_tokens":99999999999}})" },
					{ "message_stop", "{}" } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"max_tokens","usage":)" + Usage(0, 9, 7, 3) + "}," + Complete + "}" },
			// In-stream errors fail the stream with the server's type and message.
			{ "an error event after some text fails the stream",
				Sse({ { "message_start", R"({"message":{"usage":{"input_tokens":25}}})" },
					{ "content_block_start", R"({"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta","text":"Working on"}})" },
					{ "error", R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})" } }),
				R"({"callbacks":["text:Working on"],"response":{"content":[],"stop_reason":"","usage":)" + Usage(25, 0)
					+ R"(},"stream_error":{"code":"overloaded_error","message":"Overloaded"}})" },
			{ "an error event fails the stream even when message_stop follows",
				Sse({ { "error", R"({"type":"error","error":{"type":"api_error","message":"Internal server error"}})" }, { "message_stop", "{}" } }),
				R"({"callbacks":[],"response":{"content":[],"stop_reason":"","usage":)" + Usage(0, 0)
					+ R"(},"stream_error":{"code":"api_error","message":"Internal server error"}})" },
			// A stream without its final event is cut off, never a success.
			{ "a stream that ends without message_stop is incomplete",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"text"}})" },
					{ "content_block_delta", R"({"delta":{"type":"text_delta","text":"Hel"}})" } }),
				R"({"callbacks":["text:Hel"],"response":{"content":[],"stop_reason":"","usage":)" + Usage(0, 0)
					+ R"(},"stream_error":{"code":"incomplete_stream","message":"The response stream ended before its final event (message_stop); the answer is incomplete"}})" },
			// Redacted thinking goes back to the API as it came.
			{ "a redacted_thinking block keeps its data unchanged",
				Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"redacted_thinking","data":"EmwKAhgBEgy3va3pzix/Laf+Psn4aDF=="}})" },
					{ "content_block_stop", "{}" }, { "message_stop", "{}" } }),
				R"({"callbacks":[],"response":{"content":[{"type":"redacted_thinking","data":"EmwKAhgBEgy3va3pzix/Laf+Psn4aDF=="}],"stop_reason":"","usage":)" + Usage(0, 0) + "}," + Complete + "}" },
		};
	}

	FAnthropicSSEEvent Event(const TCHAR* Name, const char* Data)
	{
		return FAnthropicSSEEvent{ Name, Data ? ParseObject(Data) : nullptr };
	}
}

TEST(AnthropicDecoder, CaseRows)
{
	ExpectRows(FAnthropicProvider(), AnthropicRows());
}

TEST(AnthropicDecoder, MinimaxRoutesDecodeTheSameRows)
{
	ExpectRows(FMinimaxProvider(), AnthropicRows());
}

TEST(AnthropicDecoder, EventsWithoutDataChangeNothing)
{
	FAnthropicStreamState State;
	FString Text = TEXT("stale");
	EXPECT_FALSE(State.ProcessEvent(Event(TEXT("message_start"), "{}"), Text));
	EXPECT_FALSE(State.ProcessEvent(Event(TEXT("content_block_start"), R"({"content_block":{"type":"text"}})"), Text));
	EXPECT_TRUE(State.ProcessEvent(Event(TEXT("content_block_delta"), R"({"delta":{"type":"text_delta","text":"x"}})"), Text));
	Text = TEXT("stale");
	EXPECT_FALSE(State.ProcessEvent(Event(TEXT("content_block_stop"), nullptr), Text));
	EXPECT_FALSE(State.ProcessEvent(Event(TEXT("message_stop"), nullptr), Text));
	EXPECT_TRUE(Text.IsEmpty());
	EXPECT_FALSE(State.bStreamComplete);
	EXPECT_EQ(State.ContentBlocks.Num(), 0);
	EXPECT_EQ(Utf8(State.CurrentText), "x");
}

TEST(AnthropicDecoder, ResponseBeforeAnyEventIsEmptyAndRepeatable)
{
	const FAnthropicStreamState State;
	const std::string First = Json(State.BuildResponseJson());
	EXPECT_EQ(First, R"({"content":[],"stop_reason":"","usage":)" + Usage(0, 0) + "}");
	EXPECT_EQ(Json(State.BuildResponseJson()), First);
}

TEST(AnthropicDecoder, AdapterForwardsCallbacksBoundAfterCreation)
{
	const TSharedPtr<ILLMStreamState> Decoder = FAnthropicProvider().CreateStreamState();
	const std::string Stream = Sse({ { "message_start", "{}" }, { "content_block_start", R"({"content_block":{"type":"thinking"}})" },
		{ "content_block_delta", R"({"delta":{"type":"thinking_delta","thinking":"abc"}})" }, { "content_block_stop", "{}" }, { "message_stop", "{}" } });

	// Unbound: thinking still accumulates into its block.
	FAnthropicSSEParser().Parse(Bytes(Stream), *Decoder, nullptr);
	EXPECT_EQ(Json(Decoder->BuildResponseJson()), R"({"content":[{"type":"thinking","thinking":"abc"}],"stop_reason":"","usage":)" + Usage(0, 0) + "}");

	// Bound only now, after the adapter was made and used: the forwarders look them up at each call.
	std::vector<std::string> Calls;
	Decoder->OnThinkingDelta = [&Calls](const FString& Text) { Calls.push_back("delta " + Utf8(Text)); };
	Decoder->OnThinkingDone = [&Calls](const FString& Text) { Calls.push_back("done " + Utf8(Text)); };
	FAnthropicSSEParser().Parse(Bytes(Stream), *Decoder, nullptr);
	EXPECT_EQ(Calls, (std::vector<std::string>{ "delta abc", "done abc" }));
}

TEST(AnthropicDecoder, CompleteStreamLeavesErrorArgumentsUntouched)
{
	const TSharedPtr<ILLMStreamState> Decoder = FAnthropicProvider().CreateStreamState();
	FAnthropicSSEParser().Parse(Bytes(ReadFixture("anthropic/docs_basic_text.sse")), *Decoder, nullptr);
	FString Message = TEXT("keep");
	FString Code = TEXT("keep");
	EXPECT_FALSE(Decoder->HasStreamError(Message, Code));
	EXPECT_EQ(Utf8(Message), "keep");
	EXPECT_EQ(Utf8(Code), "keep");
}

TEST(AnthropicDecoder, FixtureGoldens)
{
	const FAnthropicProvider Anthropic;
	for (const char* Name : { "docs_basic_text", "docs_extended_thinking", "docs_extended_thinking_gcd", "docs_tool_use",
			 "docs_web_search_server_tool", "docs_error_overloaded_event", "sdk_python_basic_response", "sdk_python_tool_use_response",
			 "redacted_thinking", "error_mid_stream", "cut_off", "multibyte_tool_use" })
	{
		ExpectFixtureGolden(Anthropic, std::string("anthropic/") + Name + ".sse", std::string("anthropic_") + Name);
	}
	ExpectFixtureGolden(FMinimaxProvider(), "minimax/m3_thinking_stream.sse", "minimax_m3_thinking_stream");
}

TEST(AnthropicDecoder, DecoderWritesNoLogLines)
{
	UE::StandIn::FLogCapture Capture;
	DecodeWith(FAnthropicProvider(), ReadFixture("anthropic/docs_web_search_server_tool.sse") + ReadFixture("anthropic/error_mid_stream.sse"));
	for (const UE::StandIn::FCapturedLogLine& Line : Capture.GetLines())
	{
		EXPECT_TRUE(Line.Category == FName(TEXT("LogOrvaneAIAgent")) && Utf8(Line.Text).rfind("Parsed ", 0) == 0) << Utf8(Line.Text);
	}
}
