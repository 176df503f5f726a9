// The agent's settings record, its reasoning settings and the model registry that shapes each request.
#pragma once

#include "CoreMinimal.h"

class FJsonObject;
class FJsonValue;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIAgent, Log, All);

/** Whether the model thinks before it answers, and who sets the amount. */
enum class EThinkingMode : uint8
{
	Disabled = 0,
	Enabled = 1,  // explicit budget of ThinkingBudgetTokens
	Adaptive = 2, // the model chooses the amount
};

/** How much effort a model that takes an effort setting should spend. */
enum class EEffortLevel : uint8
{
	Low = 0,
	Medium = 1,
	High = 2,  // what XHigh and Max fall back to on models without the extended levels
	XHigh = 3,
	Max = 4,
};

/** Prices of one model in US dollars per 1,000,000 tokens. */
struct FModelCost
{
	double InputPerMillion = 0.0;
	double OutputPerMillion = 0.0;
	double CacheReadPerMillion = 0.0;
	double CacheWritePerMillion = 0.0;
};

/** Settings of one agent run. The module keeps one; every run works on its own copy. */
struct FOrvaneAIAgentConfig
{
	FString AnthropicApiKey;
	FString OpenAIApiKey;
	FString MinimaxApiKey;
	FString CodexProxyUrl = TEXT("http://127.0.0.1:8080");
	FString CodexProxyKey = TEXT("qzv");
	/** Canonical model id; writers store only a non-empty result of FOrvaneAIAgent::ResolveModelAlias. */
	FString Model = TEXT("claude-sonnet-4-6");
	FString AnthropicBaseUrl = TEXT("https://api.anthropic.com");
	int32 MaxSteps = 128;
	/** Output-token limit of the next request; the run adapts its own copy between calls. */
	int32 MaxTokens = 4096;
	float Temperature = 1.0f;
	int32 MaxToolResultChars = 30000;
	int32 AdaptiveBaseOutputTokens = 4096;
	int32 AdaptiveWriteOutputTokens = 2048;
	int32 AdaptiveReadOutputTokens = 8192;
	bool bAdaptiveOutputTokens = true;
	int32 ThinkingMinOutputTokens = 16384;
	int32 ContinuationMaxOutputTokens = 32000;
	int32 MaxOutputContinuations = 3;
	bool bFastMode = false;
	EThinkingMode ThinkingMode = EThinkingMode::Adaptive;
	int32 ThinkingBudgetTokens = 10000;
	EEffortLevel EffortLevel = EEffortLevel::Medium;
	bool bOnboardingDismissed = false;
	bool bCodexNoticeSeen = false;
	/** Application that opens plan files; empty means the system default. */
	FString PlanEditor;
	int32 MaxRetries = 5;
	double RetryBaseDelayMs = 500.0;
	double RetryMaxDelayMs = 32000.0;
	double RetryJitter = 0.25;
	float CompactionThreshold = 0.9f;
};

/**
 * The agent of one run. The model registry lives here as static members: they use no instance state and
 * may be called from any thread without an agent.
 */
class FOrvaneAIAgent
{
public:
	/** One row of the model picker. */
	struct FModelAliasInfo
	{
		FString Alias;
		FString ModelId;
		FString DisplayName;
		int32 ContextWindow = 0;
		FString Tier;              // "premium", "codex", "standard" or "fast"
		FString RecommendedEffort; // an effort word, or empty
	};

	// Model catalogue
	/** Canonical id for an alias or a known full id; empty when the text names no model. */
	static FString ResolveModelAlias(const FString& Text);
	static TArray<FModelAliasInfo> GetAvailableModels();
	static FString GetModelDisplayName(const FString& ModelId);
	static bool AreDevModelsVisible();

	// Thinking and effort settings
	static FString ThinkingModeToString(EThinkingMode Mode);
	static EThinkingMode StringToThinkingMode(const FString& Text);
	static FString GetThinkingModeDisplayName(EThinkingMode Mode);
	static FString EffortLevelToString(EEffortLevel Level);
	static TOptional<EEffortLevel> StringToEffortLevel(const FString& Text);
	static FString GetEffortLevelDisplayName(EEffortLevel Level);

	// Model capabilities
	static bool ModelSupportsThinking(const FString& ModelId);
	static bool ModelSupportsAdaptiveThinking(const FString& ModelId);
	static bool ModelSupportsExtendedThinking(const FString& ModelId);
	static bool ModelNeedsLegacyThinkingBetas(const FString& ModelId);
	static bool ModelAcceptsSamplingParams(const FString& ModelId);
	static bool ModelSupportsEffort(const FString& ModelId);
	static bool ModelSupportsExtendedEffortLevels(const FString& ModelId);
	static bool ModelSupportsMidConversationSystem(const FString& ModelId);
	static bool ModelSupportsFastMode(const FString& ModelId);
	static TSharedPtr<FJsonValue> MakeSystemMessage(const FString& Text);

	// Request shaping
	/** Adds "thinking", "temperature" and "output_config" to a begun request body as the model allows. */
	static void ApplyModelRequestShape(TSharedPtr<FJsonObject>& Body, const FOrvaneAIAgentConfig& Config, bool& bOutThinkingEnabled, bool& bOutEffortEnabled);
	/** Value of the "anthropic-beta" header for a request shaped with these flags; may be empty. */
	static FString BuildAnthropicBetaHeader(const FOrvaneAIAgentConfig& Config, bool bThinkingEnabled, bool bEffortEnabled);

	// Context windows and prices
	static int32 GetModelContextLimit(const FString& ModelId);
	static FModelCost GetModelCost(const FString& ModelId, bool bFastMode);
};
