// A character outside the basic plane whose two UTF-16 halves arrive in two stream deltas: every decoder hands the
// live text (and thinking) on with the pair whole, never a lone half (which the page would show as "?").
#include "DecoderTestSupport.h"

using namespace ProviderTest;

namespace
{
	// U+1F600, written as the JSON escapes of its surrogate halves, split between two deltas.
	const char* const HighHalf = "\\ud83d";
	const char* const LowHalf = "\\ude00";
	const std::string Face = "\xF0\x9F\x98\x80";

	std::string AnthropicStream(const char* DeltaType, const char* Field)
	{
		const std::string BlockType = std::string(DeltaType) == "text_delta" ? "text" : "thinking";
		auto Delta = [&](const std::string& Piece) { return R"({"delta":{"type":")" + std::string(DeltaType) + R"(",")" + Field + R"(":")" + Piece + R"("}})"; };
		const std::string First = Delta(std::string("a") + HighHalf);
		const std::string Second = Delta(std::string(LowHalf) + "b");
		const std::string Start = R"({"content_block":{"type":")" + BlockType + R"("}})";
		return Sse({ { "message_start", "{}" }, { "content_block_start", Start.c_str() }, { "content_block_delta", First.c_str() },
			{ "content_block_delta", Second.c_str() }, { "content_block_stop", "{}" }, { "message_stop", "{}" } });
	}

	std::string OpenAIStream(const char* EventName)
	{
		const std::string First = R"({"delta":"a)" + std::string(HighHalf) + R"("})";
		const std::string Second = R"({"delta":")" + std::string(LowHalf) + R"(b"})";
		return Sse({ { EventName, First.c_str() }, { EventName, Second.c_str() }, { "response.completed", R"({"response":{"usage":{}}})" } });
	}
}

TEST(StreamDecoders, ASurrogatePairSplitAcrossTwoDeltasReachesTheCallbacksWhole)
{
	struct FRow { const char* Name; TSharedPtr<ILLMProvider> Provider; std::string Stream; std::vector<std::string> Expected; };
	const FRow Rows[] = {
		{ "Anthropic text", MakeShared<FAnthropicProvider>(), AnthropicStream("text_delta", "text"), { "text:a", "text:" + Face + "b" } },
		{ "Anthropic thinking", MakeShared<FAnthropicProvider>(), AnthropicStream("thinking_delta", "thinking"), { "thinking+a", "thinking+" + Face + "b", "thinking=a" + Face + "b" } },
		{ "MiniMax text", MakeShared<FMinimaxProvider>(), AnthropicStream("text_delta", "text"), { "text:a", "text:" + Face + "b" } },
		{ "MiniMax thinking", MakeShared<FMinimaxProvider>(), AnthropicStream("thinking_delta", "thinking"), { "thinking+a", "thinking+" + Face + "b", "thinking=a" + Face + "b" } },
		{ "OpenAI text", MakeShared<FOpenAIProvider>(), OpenAIStream("response.output_text.delta"), { "text:a", "text:" + Face + "b" } },
		{ "OpenAI reasoning", MakeShared<FOpenAIProvider>(), OpenAIStream("response.reasoning_summary_text.delta"), { "thinking+a", "thinking+" + Face + "b" } },
	};
	for (const FRow& Row : Rows)
	{
		const FDecodeTrace Trace = DecodeWith(*Row.Provider, Row.Stream);
		EXPECT_EQ(Trace.Callbacks, Row.Expected) << Row.Name;
	}
}

TEST(StreamDecoders, APieceThatIsOnlyAHighHalfWaitsForItsPartnerAndANewBlockForgetsIt)
{
	// The whole piece is held back (no empty event); a block that ends on a lone half does not lend it to the next.
	const std::string Held = R"({"delta":{"type":"text_delta","text":")" + std::string(HighHalf) + R"("}})";
	const std::string Low = R"({"delta":{"type":"text_delta","text":")" + std::string(LowHalf) + R"("}})";
	const std::string Plain = R"({"delta":{"type":"text_delta","text":"x"}})";
	const FDecodeTrace Trace = DecodeWith(FAnthropicProvider(), Sse({ { "message_start", "{}" },
		{ "content_block_start", R"({"content_block":{"type":"text"}})" }, { "content_block_delta", Held.c_str() }, { "content_block_delta", Low.c_str() },
		{ "content_block_delta", Held.c_str() }, { "content_block_stop", "{}" },
		{ "content_block_start", R"({"content_block":{"type":"text"}})" }, { "content_block_delta", Plain.c_str() }, { "content_block_stop", "{}" },
		{ "message_stop", "{}" } }));
	EXPECT_EQ(Trace.Callbacks, (std::vector<std::string>{ "text:" + Face, "text:x" }));
}
