// Error bodies of the three routes: what each adapter's ParseErrorBody writes into the call outcome.
#include "ProviderTestSupport.h"

using namespace ProviderTest;

namespace
{
	struct FErrorRow
	{
		const char* Name;
		/** JSON text, "fixture:<path>" for a recorded body, or "" for a null body. */
		std::string Body;
		/** "type|message|input|limit|response" where response is "body", "none" or "earlier". */
		std::string Expected;
	};

	/** The outcome as the model call starts it, with a recognisable earlier response and texts. */
	FAnthropicCallOutcome StartedOutcome(const TSharedPtr<FJsonObject>& Earlier)
	{
		FAnthropicCallOutcome Outcome;
		Outcome.HttpStatus = 400;
		Outcome.ErrorType = TEXT("earlier-type");
		Outcome.ErrorMessage = TEXT("earlier-message");
		Outcome.OverflowInputTokens = 11;
		Outcome.OverflowContextLimit = 22;
		Outcome.Response = Earlier;
		return Outcome;
	}

	std::string Describe(const FAnthropicCallOutcome& Outcome, const TSharedPtr<FJsonObject>& Body, const TSharedPtr<FJsonObject>& Earlier)
	{
		const char* Response = Outcome.Response == Earlier ? "earlier" : (Body.IsValid() && Outcome.Response == Body ? "body" : "other");
		return Utf8(Outcome.ErrorType) + "|" + Utf8(Outcome.ErrorMessage) + "|" + std::to_string(Outcome.OverflowInputTokens) + "|"
			+ std::to_string(Outcome.OverflowContextLimit) + "|" + Response;
	}

	void ExpectErrorRows(const ILLMProvider& Provider, const std::vector<FErrorRow>& Rows)
	{
		for (const FErrorRow& Row : Rows)
		{
			SCOPED_TRACE(Row.Name);
			TSharedPtr<FJsonObject> Body;
			if (Row.Body.rfind("fixture:", 0) == 0)
			{
				Body = ParseObject(ReadFixture(Row.Body.substr(8)));
			}
			else if (!Row.Body.empty())
			{
				Body = ParseObject(Row.Body);
			}
			const TSharedPtr<FJsonObject> Earlier = ParseObject(R"({"earlier":true})");
			FAnthropicCallOutcome Outcome = StartedOutcome(Earlier);
			Provider.ParseErrorBody(Body, Outcome);
			EXPECT_EQ(Describe(Outcome, Body, Earlier), Row.Expected);
			// The classification and the transport's fields are the caller's.
			EXPECT_EQ(Outcome.Result, EAnthropicCallResult::FatalError);
			EXPECT_EQ(Outcome.HttpStatus, 400);
			EXPECT_EQ(Outcome.RetryAfterSeconds, -1.0);
		}
	}

	std::vector<FErrorRow> AnthropicShapedRows()
	{
		return {
			{ "prompt too long", "fixture:errors/anthropic/invalid_request_prompt_too_long_400.json",
				"invalid_request_error|prompt is too long: 208310 tokens > 200000 maximum|11|22|body" },
			{ "overflow numbers stay for the model call to read",
				R"({"type":"error","error":{"type":"invalid_request_error","message":"input length and `max_tokens` exceed context limit: 195000 + 8192 > 200000, decrease input length or `max_tokens` and try again"}})",
				"invalid_request_error|input length and `max_tokens` exceed context limit: 195000 + 8192 > 200000, decrease input length or `max_tokens` and try again|11|22|body" },
			{ "rate limit", "fixture:errors/anthropic/rate_limit_429.json",
				"rate_limit_error|This request would exceed your account's rate limit. Please try again later.|11|22|body" },
			{ "overloaded", "fixture:errors/anthropic/overloaded_529.json", "overloaded_error|Overloaded|11|22|body" },
			{ "not found", "fixture:errors/anthropic/not_found_404_docs.json", "not_found_error|The requested resource could not be found.|11|22|body" },
			{ "a body without an error object is only kept", R"({"type":"error","message":"flat"})", "earlier-type|earlier-message|11|22|body" },
			{ "a missing message keeps the earlier one", R"({"error":{"type":"api_error"}})", "api_error|earlier-message|11|22|body" },
			{ "a null body changes nothing", "", "earlier-type|earlier-message|11|22|earlier" },
		};
	}
}

TEST(ErrorBodies, AnthropicTable)
{
	ExpectErrorRows(FAnthropicProvider(), AnthropicShapedRows());
}

TEST(ErrorBodies, AnthropicLongRateLimitMessageIsCopiedWhole)
{
	const TSharedPtr<FJsonObject> Body = ParseObject(ReadFixture("errors/anthropic/rate_limit_429_org_input_tpm.json"));
	FAnthropicCallOutcome Outcome;
	FAnthropicProvider().ParseErrorBody(Body, Outcome);
	EXPECT_EQ(Utf8(Outcome.ErrorType), "rate_limit_error");
	EXPECT_EQ(Outcome.ErrorMessage, Body->GetObjectField(TEXT("error"))->GetStringField(TEXT("message")));
	EXPECT_GT(Outcome.ErrorMessage.Len(), 400);
}

TEST(ErrorBodies, MinimaxTable)
{
	std::vector<FErrorRow> Rows = AnthropicShapedRows();
	Rows.push_back({ "a code wins over the type", "fixture:errors/minimax/rate_limit_429.json", "1002|rate limit exceeded(RPM)|11|22|body" });
	Rows.push_back({ "a numeric code is read as text", "fixture:errors/minimax/overloaded_529.json",
		"2064|The server cluster is currently under high load. Please retry after a short wait.|11|22|body" });
	Rows.push_back({ "prompt too long without a code", "fixture:errors/minimax/prompt_too_long_400.json",
		"invalid_request_error|prompt is too long: 210000 tokens > 204800 maximum|11|22|body" });
	ExpectErrorRows(FMinimaxProvider(), Rows);
}

TEST(ErrorBodies, OpenAITable)
{
	UE::StandIn::FLogCapture Capture;
	ExpectErrorRows(FOpenAIProvider(), {
		{ "overflow with limit and input", "fixture:errors/openai/context_length_exceeded_overflow.json",
			"context_length_exceeded|This model's maximum context length is 128000 tokens. However, your messages resulted in 130000 tokens.|130000|128000|earlier" },
		{ "overflow with the limit only", R"({"error":{"message":"This model's maximum context length is 128000 tokens.","type":"invalid_request_error","code":"context_length_exceeded"}})",
			"context_length_exceeded|This model's maximum context length is 128000 tokens.|11|128000|earlier" },
		{ "the older wording with a request count", "fixture:errors/openai/context_length_exceeded_chat_completions.json",
			"context_length_exceeded|This model's maximum context length is 4097 tokens. However, you requested 4256 tokens (2256 in the messages, 2000 in the completion). Please reduce the length of the messages or completion.|11|4097|earlier" },
		{ "the Responses wording has no numbers", "fixture:errors/openai/context_length_exceeded_responses.json",
			"context_length_exceeded|Your input exceeds the context window of this model. Please adjust your input and try again.|11|22|earlier" },
		{ "a capital M is an overflow, but its numbers are not read",
			R"({"error":{"message":"Maximum context length is 1000 tokens; the messages resulted in 2000 tokens.","type":"invalid_request_error"}})",
			"invalid_request_error|Maximum context length is 1000 tokens; the messages resulted in 2000 tokens.|2000|22|earlier" },
		{ "numbers beyond 32 bits are ignored",
			R"({"error":{"message":"maximum context length is 99999999999 tokens, resulted in 4294967296 tokens","code":"context_length_exceeded"}})",
			"context_length_exceeded|maximum context length is 99999999999 tokens, resulted in 4294967296 tokens|11|22|earlier" },
		{ "the largest 32-bit numbers are read",
			R"({"error":{"message":"maximum context length is 2147483647 tokens, resulted in 0002147483647 tokens","code":"context_length_exceeded"}})",
			"context_length_exceeded|maximum context length is 2147483647 tokens, resulted in 0002147483647 tokens|2147483647|2147483647|earlier" },
		{ "no overflow without the code or the phrase", R"({"error":{"message":"context length is 5, resulted in 9 tokens","code":"other"}})",
			"other|context length is 5, resulted in 9 tokens|11|22|earlier" },
		{ "rate limit: the code", "fixture:errors/openai/rate_limit_429.json",
			"rate_limit_exceeded|Rate limit reached for gpt-5 in organization org-abc on tokens per min (TPM): Limit 30000, Used 29000, Requested 2000. Please try again in 2s.|11|22|earlier" },
		{ "quota", "fixture:errors/openai/insufficient_quota_429.json",
			"insufficient_quota|You exceeded your current quota, please check your plan and billing details.|11|22|earlier" },
		{ "a null code gives the type", "fixture:errors/openai/server_error_500.json",
			"server_error|The server had an error while processing your request. Sorry about that!|11|22|earlier" },
		{ "no message clears the earlier one", R"({"error":{"type":"invalid_request_error"}})", "invalid_request_error||11|22|earlier" },
		{ "neither type nor code keeps the earlier type", R"({"error":{"message":"m","type":"","code":null}})", "earlier-type|m|11|22|earlier" },
		{ "a body without an error object changes nothing", R"({"detail":"Not Found"})", "earlier-type|earlier-message|11|22|earlier" },
		{ "a null body changes nothing", "", "earlier-type|earlier-message|11|22|earlier" },
	});
	EXPECT_EQ(LinesOf(Capture, TEXT("LogOrvaneAIOpenAIProvider"), ELogVerbosity::Warning),
		(std::vector<std::string>{ "FOpenAIProvider::ParseErrorBody: no 'error' object in response body" }));
}

TEST(ErrorBodies, OutcomeStartsAsTheModelCallStartsIt)
{
	const FAnthropicCallOutcome Outcome;
	EXPECT_EQ(Outcome.Result, EAnthropicCallResult::FatalError);
	EXPECT_FALSE(Outcome.Response.IsValid());
	EXPECT_EQ(Outcome.HttpStatus, 0);
	EXPECT_TRUE(Outcome.ErrorType.IsEmpty() && Outcome.ErrorMessage.IsEmpty());
	EXPECT_EQ(Outcome.RetryAfterSeconds, -1.0);
	EXPECT_EQ(Outcome.OverflowInputTokens + Outcome.OverflowContextLimit, 0);
	EXPECT_EQ((int)EAnthropicCallResult::Success, 0);
	EXPECT_EQ((int)EAnthropicCallResult::MaxTokensOverflow, 4);
	static_assert(sizeof(EAnthropicCallResult) == 1);

	// A decoder that keeps the interface's own stream-error check reports nothing and touches nothing.
	struct FPlainDecoder : ILLMStreamState
	{
		bool ProcessEvent(const FString&, const TSharedPtr<FJsonObject>&, FString&) override { return false; }
		TSharedPtr<FJsonObject> BuildResponseJson() const override { return nullptr; }
	};
	FString Message = TEXT("m");
	FString Code = TEXT("c");
	EXPECT_FALSE(FPlainDecoder().HasStreamError(Message, Code));
	EXPECT_EQ(Utf8(Message) + Utf8(Code), "mc");
}
