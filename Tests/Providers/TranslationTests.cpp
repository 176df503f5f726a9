// The Anthropic-shaped conversation translated into Responses input items: one table of messages and
// conversations with the items and log lines they give.
#include "ProviderTestSupport.h"

using namespace ProviderTest;

namespace
{
	struct FTranslationRow
	{
		const char* Name;
		/** A message object, or an array of messages for a whole conversation. */
		const char* Input;
		const char* Items;
		std::vector<std::string> Errors = {};
		std::vector<std::string> Warnings = {};
	};

	const char* const MissingId = "FOpenAIProvider: tool_use block missing 'id' field — skipping (cannot round-trip)";
	const char* const MissingName = "FOpenAIProvider: tool_use block missing 'name' field — skipping";

	std::vector<FTranslationRow> TranslationRows()
	{
		return {
			{ "a user string", R"({"role":"user","content":"Hello world"})", R"([{"role":"user","content":"Hello world"}])" },
			{ "an empty user string still gives an item", R"({"role":"user","content":""})", R"([{"role":"user","content":""}])" },
			{ "one user text block", R"({"role":"user","content":[{"type":"text","text":"Hi"}]})", R"([{"role":"user","content":"Hi"}])" },
			{ "two user text blocks stay two items", R"({"role":"user","content":[{"type":"text","text":"A"},{"type":"text"}]})",
				R"([{"role":"user","content":"A"},{"role":"user","content":""}])" },
			{ "one assistant text block", R"({"role":"assistant","content":[{"type":"text","text":"Sure."}]})", R"([{"role":"assistant","content":"Sure."}])" },
			{ "an assistant tool call", R"({"role":"assistant","content":[{"type":"tool_use","id":"toolu_1","name":"read_blueprint","input":{"blueprint_name":"BP_Hero"}}]})",
				R"([{"type":"function_call","call_id":"toolu_1","name":"read_blueprint","arguments":"{\"blueprint_name\":\"BP_Hero\"}"}])" },
			{ "a tool result", R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"3 nodes","is_error":true}]})",
				R"([{"type":"function_call_output","call_id":"toolu_1","output":"3 nodes"}])" },
			{ "thinking is dropped; the text comes before the call", R"({"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"f","input":{}},
				{"type":"thinking","thinking":"hmm","signature":"s"},{"type":"redacted_thinking","data":"x"},{"type":"text","text":"Doing it."}]})",
				R"([{"role":"assistant","content":"Doing it."},{"type":"function_call","call_id":"t1","name":"f","arguments":"{}"}])" },
			{ "two tool results keep their order", R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":"1"},{"type":"tool_result","tool_use_id":"b","content":"2"}]})",
				R"([{"type":"function_call_output","call_id":"a","output":"1"},{"type":"function_call_output","call_id":"b","output":"2"}])" },
			{ "mixed user text and results keep their order", R"({"role":"user","content":[{"type":"text","text":"before"},{"type":"tool_result","tool_use_id":"a","content":"1"},{"type":"text","text":"after"}]})",
				R"([{"role":"user","content":"before"},{"type":"function_call_output","call_id":"a","output":"1"},{"role":"user","content":"after"}])" },
			{ "assistant texts are joined by line feeds, empty ones included", R"({"role":"assistant","content":[{"type":"text","text":"A"},{"type":"text","text":""},{"type":"text","text":"B"}]})",
				R"([{"role":"assistant","content":"A\n\nB"}])" },
			{ "an empty text before others adds nothing", R"({"role":"assistant","content":[{"type":"text","text":""},{"type":"text","text":"A"}]})",
				R"([{"role":"assistant","content":"A"}])" },
			{ "only empty texts give no item", R"({"role":"assistant","content":[{"type":"text","text":""},{"type":"text"}]})", "[]" },
			{ "a call without input or with a non-object input sends {}", R"({"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"f"},{"type":"tool_use","id":"t2","name":"g","input":[1]}]})",
				R"([{"type":"function_call","call_id":"t1","name":"f","arguments":"{}"},{"type":"function_call","call_id":"t2","name":"g","arguments":"{}"}])" },
			{ "a call without id or name is dropped and logged; the rest still goes", R"({"role":"assistant","content":[{"type":"tool_use","id":"","name":"f"},
				{"type":"tool_use","id":"t2"},{"type":"tool_use","id":"t3","name":"h","input":{}}]})",
				R"([{"type":"function_call","call_id":"t3","name":"h","arguments":"{}"}])", { MissingId, MissingName } },
			{ "a result whose content is blocks sends an empty output", R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"a","content":[{"type":"text","text":"x"}]}]})",
				R"([{"type":"function_call_output","call_id":"a","output":""}])" },
			{ "images never reach the API", R"({"role":"user","content":[{"type":"image","source":{"type":"base64","media_type":"image/png","data":"iVBORw0"}}]})", "[]" },
			{ "a capitalised role is read and written in lower case", R"({"role":"User","content":"Hi"})", R"([{"role":"user","content":"Hi"}])" },
			{ "a system message is not translated", R"({"role":"system","content":"Plan mode."})", "[]", {},
				{ "FOpenAIProvider::TranslateMessage: unknown role 'system' — skipping" } },
			{ "a message without a role", R"({"content":"x"})", "[]", {}, { "FOpenAIProvider::TranslateMessage: unknown role '' — skipping" } },
			{ "an assistant string is not translated", R"({"role":"assistant","content":"plain"})", "[]" },
			{ "wrong-role blocks and non-object elements are dropped", R"({"role":"user","content":[{"type":"tool_use","id":"t","name":"f"},null,7,"s",{"type":"text","text":"ok"}]})",
				R"([{"role":"user","content":"ok"}])" },
			{ "a user content that is neither text nor array", R"({"role":"user","content":{"type":"text"}})", "[]" },
			// Whole conversations: the translation of a request's input.
			{ "a full tool exchange pairs call and output by id", R"([{"role":"user","content":"Open it"},
				{"role":"assistant","content":[{"type":"tool_use","id":"toolu_9","name":"read_blueprint","input":{}}]},
				{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_9","content":"done"}]}])",
				R"([{"role":"user","content":"Open it"},{"type":"function_call","call_id":"toolu_9","name":"read_blueprint","arguments":"{}"},
				{"type":"function_call_output","call_id":"toolu_9","output":"done"}])" },
			{ "the output of a dropped call is not sent", R"([{"role":"assistant","content":[{"type":"tool_use","id":"t1"},{"type":"tool_use","id":"t2","name":"g"}]},
				{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"orphan"},{"type":"tool_result","tool_use_id":"t2","content":"kept"}]}])",
				R"([{"type":"function_call","call_id":"t2","name":"g","arguments":"{}"},{"type":"function_call_output","call_id":"t2","output":"kept"}])", { MissingName },
				{ "FOpenAIProvider: dropping the function_call_output for call 't1' — its function_call is not in the request" } },
			{ "outputs without any call, or ahead of theirs, or differing in case, are not sent", R"([
				{"role":"user","content":[{"type":"tool_result","tool_use_id":"early","content":"1"},{"type":"tool_result","content":"2"}]},
				{"role":"assistant","content":[{"type":"tool_use","id":"early","name":"f"},{"type":"tool_use","id":"Call_A","name":"f"}]},
				{"role":"user","content":[{"type":"tool_result","tool_use_id":"call_a","content":"3"}]}])",
				R"([{"type":"function_call","call_id":"early","name":"f","arguments":"{}"},{"type":"function_call","call_id":"Call_A","name":"f","arguments":"{}"}])", {},
				{ "FOpenAIProvider: dropping the function_call_output for call 'early' — its function_call is not in the request",
					"FOpenAIProvider: dropping the function_call_output for call '' — its function_call is not in the request",
					"FOpenAIProvider: dropping the function_call_output for call 'call_a' — its function_call is not in the request" } },
			{ "non-object messages are skipped", R"(["text",null,{"role":"user","content":"kept"}])", R"([{"role":"user","content":"kept"}])", {},
				{ "FOpenAIProvider::BuildRequestBody: skipping non-object message value", "FOpenAIProvider::BuildRequestBody: skipping non-object message value" } },
		};
	}
}

TEST(OpenAITranslation, Table)
{
	for (const FTranslationRow& Row : TranslationRows())
	{
		SCOPED_TRACE(Row.Name);
		UE::StandIn::FLogCapture Capture;
		TArray<TSharedPtr<FJsonValue>> Items;
		if (Row.Input[0] == '[')
		{
			Items = FOpenAIProvider::TranslateConversation(ParseArray(Row.Input));
		}
		else
		{
			Items.Add(ObjectValue(R"({"role":"user","content":"already there"})"));
			FOpenAIProvider::TranslateMessage(ParseObject(Row.Input), Items);
			Items.RemoveAt(0);
		}
		EXPECT_EQ(Json(Items), Canonical(Row.Items));
		EXPECT_EQ(LinesOf(Capture, TEXT("LogOrvaneAIOpenAIProvider"), ELogVerbosity::Error), Row.Errors);
		EXPECT_EQ(LinesOf(Capture, TEXT("LogOrvaneAIOpenAIProvider"), ELogVerbosity::Warning), Row.Warnings);
	}
}

TEST(OpenAITranslation, NullMessageAndSerialisedArguments)
{
	UE::StandIn::FLogCapture Capture;
	TArray<TSharedPtr<FJsonValue>> Items;
	FOpenAIProvider::TranslateMessage(nullptr, Items);
	EXPECT_TRUE(Items.IsEmpty());
	EXPECT_TRUE(Capture.GetLines().IsEmpty());

	EXPECT_EQ(Utf8(FOpenAIProvider::SerializeJsonObject(nullptr)), "{}");
	EXPECT_EQ(Utf8(FOpenAIProvider::SerializeJsonObject(MakeShared<FJsonObject>())), "{}");
	EXPECT_EQ(Utf8(FOpenAIProvider::SerializeJsonObject(ParseObject(R"({ "b" : [1, true, null], "a" : "x\"y\nz" })"))), R"({"b":[1,true,null],"a":"x\"y\nz"})");
}

TEST(OpenAITranslation, RequestInputIsTheTranslatedConversation)
{
	const TArray<TSharedPtr<FJsonValue>> Messages = ParseArray(R"([{"role":"user","content":"Open it"},
		{"role":"assistant","content":[{"type":"text","text":"On it."},{"type":"tool_use","id":"call_1","name":"read_blueprint","input":{"blueprint":"BP"}}]},
		{"role":"user","content":[{"type":"tool_result","tool_use_id":"call_1","content":"ok"}]}])");
	const std::string Before = Json(Messages);
	FLLMRequestShape Shape;
	FOrvaneAIAgentConfig Config;
	Config.Model = TEXT("gpt-5");
	const TSharedPtr<FJsonObject> Body = FOpenAIProvider().BuildRequestBody(Config, Messages, {}, TEXT(""), Shape);
	EXPECT_EQ(Json(Body->GetArrayField(TEXT("input"))), Json(FOpenAIProvider::TranslateConversation(Messages)));
	EXPECT_EQ(Json(Messages), Before) << "the translation must not change the agent's conversation";
}
