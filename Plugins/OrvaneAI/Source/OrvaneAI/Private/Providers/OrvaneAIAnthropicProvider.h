// The Anthropic Messages adapter and the stream decoder that the Anthropic and MiniMax routes share.
#pragma once

#include "CoreMinimal.h"
#include "Agent/OrvaneAIAgent.h"
#include "Providers/OrvaneAISurrogatePairJoiner.h"

/**
 * Decodes the Messages API event stream, event by event, into the normalised response. Missing objects and
 * fields read as empty text or leave counts unchanged; nothing here fails.
 */
class FAnthropicStreamState
{
public:
	/** Decodes one event; true only for a text delta, whose text is then in OutTextDelta. */
	bool ProcessEvent(const FAnthropicSSEEvent& Event, FString& OutTextDelta);
	/** Turns the open block into a content block, appends it and clears the block state. */
	void FinalizeCurrentBlock();
	/** A new normalised response; the state is unchanged. */
	TSharedPtr<FJsonObject> BuildResponseJson() const;
	/**
	 * True when the server reported an error inside the stream, or the stream ended before "message_stop"
	 * (a cut-off answer must not pass for a complete one). On false the out arguments are untouched.
	 */
	bool HasStreamError(FString& OutMessage, FString& OutCode) const;

	bool bStreamComplete = false;
	/** Block events count only after message_start, and only for the index of the block that is open. */
	bool bMessageStarted = false;
	int32 OpenBlockIndex = INDEX_NONE;
	TFunction<void(const FString&)> OnThinkingDelta;
	TFunction<void(const FString&)> OnThinkingDone;
	TArray<TSharedPtr<FJsonValue>> ContentBlocks;
	FString CurrentBlockType;
	FString CurrentText;
	FString CurrentToolInputJson;
	FString CurrentToolId;
	FString CurrentToolName;
	FString CurrentThinking;
	FString CurrentSignature;
	FString StopReason;
	int32 InputTokens = 0;
	int32 OutputTokens = 0;
	int32 CacheReadInputTokens = 0;
	int32 CacheCreationInputTokens = 0;
	/** The opaque "data" of a redacted_thinking block, kept byte for byte so that it can be sent back. */
	FString CurrentRedactedData;
	bool bStreamFailed = false;
	FString StreamErrorType;
	FString StreamErrorMessage;
	/** The live text and thinking pieces of the open block, with surrogate pairs kept whole. */
	FSurrogatePairJoiner TextJoiner;
	FSurrogatePairJoiner ThinkingJoiner;

private:
	void ReadMessageStart(const FJsonObject& Data);
	void ReadBlockStart(const FJsonObject& Data);
	bool ReadBlockDelta(const FJsonObject& Data, FString& OutTextDelta);
	void ReadMessageDelta(const FJsonObject& Data);
	void ReadStreamError(const FJsonObject& Data);
	/** Whether a delta or stop event belongs to the open block; anything else is logged and ignored. */
	bool IsForOpenBlock(const FJsonObject& Data, const FString& EventName) const;
	void FinalizeOpenBlockAtMessageEnd();
	void ClearBlock();
};

/** The stream-state interface around one FAnthropicStreamState. Never copied or moved: its forwarders hold its address. */
class FAnthropicStreamStateAdapter : public ILLMStreamState
{
public:
	FAnthropicStreamStateAdapter();
	FAnthropicStreamStateAdapter(const FAnthropicStreamStateAdapter&) = delete;
	FAnthropicStreamStateAdapter& operator=(const FAnthropicStreamStateAdapter&) = delete;

	bool ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta) override;
	TSharedPtr<FJsonObject> BuildResponseJson() const override;
	bool HasStreamError(FString& OutMessage, FString& OutCode) const override;

	FAnthropicStreamState State;
};

/** Adapter for the Anthropic Messages API, with streaming and prompt caching. */
class FAnthropicProvider : public ILLMProvider
{
public:
	FString GetName() const override;
	int32 CacheTtlSeconds() const override;
	TSharedPtr<FJsonObject> BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
		const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const override;
	FString GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const override;
	TArray<FString> GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const override;
	TSharedPtr<ILLMStreamState> CreateStreamState() const override;
	void ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const override;
	bool ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const override;

	/** Leaves exactly one prompt-cache marker in the messages: on the last block of the last message. */
	static void PlaceCacheBreakpoint(const TArray<TSharedPtr<FJsonValue>>& Messages);
};

/** Checks of the values that the adapters put into header lines and curl's URL argument. */
namespace OrvaneAIProviderSettings
{
	/** The value with white space trimmed at both ends: what a header line carries. */
	FString TrimHeaderValue(const FString& Value);
	/** False when the trimmed value holds a line break or another control character. */
	bool IsSafeHeaderValue(const FString& Value);
	/** False when the URL holds a quote, white space or a control character, or is not https (or http to loopback). */
	bool IsSafeUrl(const FString& Url);
	/** False when the URL holds a quote, white space or a control character. */
	bool HasOnlyUrlCharacters(const FString& Url);
	/** The trimmed value, or empty when it cannot be sent (the call is refused by ValidateRequestSettings). */
	FString SendableHeaderValue(const FString& Value);
	/** Appends a problem line naming the setting when the value cannot go into a header. */
	void CheckHeaderValue(const TCHAR* SettingName, const FString& Value, TArray<FString>& InOutProblems);
	/** Appends a problem line naming the setting when the URL cannot be passed to curl or breaks the endpoint URL rule. */
	void CheckUrl(const TCHAR* SettingName, const FString& Url, TArray<FString>& InOutProblems);
	/** True when there were no problems; else OutProblem is the problems joined into one message. */
	bool Conclude(const TArray<FString>& Problems, FString& OutProblem);
}
