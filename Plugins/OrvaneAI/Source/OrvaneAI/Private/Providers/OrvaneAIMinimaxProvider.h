// The MiniMax adapter: MiniMax models through MiniMax's Anthropic-compatible Messages API.
#pragma once

#include "CoreMinimal.h"
#include "Agent/OrvaneAIAgent.h"

/**
 * Speaks the Anthropic request and event format with MiniMax's differences: a plain-string system prompt,
 * no prompt-cache markers, the high-speed model in fast mode, a bearer key and no Anthropic version or
 * beta header. Its answers are decoded by FAnthropicStreamStateAdapter.
 */
class FMinimaxProvider : public ILLMProvider
{
public:
	FString GetName() const override;
	int32 CacheTtlSeconds() const override;
	TSharedPtr<FJsonObject> BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
		const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const override;
	/** MINIMAX_BASE_URL (read at every call) or the public base, one trailing slash removed, then "/v1/messages". */
	FString GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const override;
	TArray<FString> GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const override;
	TSharedPtr<ILLMStreamState> CreateStreamState() const override;
	void ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const override;
	bool ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const override;

	/** The model name sent: "MiniMax-M2.7-highspeed" for MiniMax-M2.7 in fast mode, else the configured id. */
	static FString GetWireModel(const FOrvaneAIAgentConfig& Config);
};
