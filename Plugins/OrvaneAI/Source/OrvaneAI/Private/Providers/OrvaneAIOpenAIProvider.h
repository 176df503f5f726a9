// The OpenAI Responses adapter (public OpenAI route and the local Codex proxy) and its conversation translation.
#pragma once

#include "CoreMinimal.h"
#include "Agent/OrvaneAIAgent.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIOpenAIProvider, Log, All);

/**
 * One request format for two routes: OpenAI models with the user's OpenAI key, and Codex models through a
 * local proxy with its own key. The conversation stays in the Anthropic shape and is translated per call.
 */
class FOpenAIProvider : public ILLMProvider
{
public:
	FString GetName() const override;
	int32 CacheTtlSeconds() const override;
	TSharedPtr<FJsonObject> BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
		const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const override;
	/** The Codex proxy for Codex ids, else OPENAI_BASE_URL (read at every call) or the public base; then "/v1/responses". */
	FString GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const override;
	TArray<FString> GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const override;
	TSharedPtr<ILLMStreamState> CreateStreamState() const override;
	/** Fills the error type (code before type), the message and the overflow counts; the body is not kept. */
	void ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const override;
	bool ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const override;

	/** Ids beginning with "gpt-5", "gpt5", "o1", "o3", "o4" or "codex" (any case) get reasoning, never temperature. */
	static bool IsReasoningModel(const FString& ModelId);
	/** The model sent: the id with one trailing "-codex" (any case) removed. */
	static FString GetWireModel(const FString& ModelId);

	/** Appends the Responses input items of one Anthropic-shaped message; malformed parts are skipped. */
	static void TranslateMessage(const TSharedPtr<FJsonObject>& Message, TArray<TSharedPtr<FJsonValue>>& OutItems);
	/**
	 * The input items of a whole conversation: each message translated in order, then every tool output
	 * whose call is not among the items before it dropped, since the API refuses an output without its call.
	 */
	static TArray<TSharedPtr<FJsonValue>> TranslateConversation(const TArray<TSharedPtr<FJsonValue>>& Messages);
	/** Condensed JSON text of the object; "{}" for a null pointer. */
	static FString SerializeJsonObject(const TSharedPtr<FJsonObject>& Object);
};
