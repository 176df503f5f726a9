// The agent's settings record: its defaults, and copies that share nothing.
#include "ModelTestSupport.h"

using namespace ModelTest;

TEST(AgentConfigTest, DefaultsAreTheDocumentedOnes)
{
	const FOrvaneAIAgentConfig Config;
	EXPECT_EQ(Utf8(Config.AnthropicApiKey), "");
	EXPECT_EQ(Utf8(Config.OpenAIApiKey), "");
	EXPECT_EQ(Utf8(Config.MinimaxApiKey), "");
	EXPECT_EQ(Utf8(Config.CodexProxyUrl), "http://127.0.0.1:8080");
	EXPECT_EQ(Utf8(Config.CodexProxyKey), "qzv");
	EXPECT_EQ(Utf8(Config.Model), "claude-sonnet-4-6");
	EXPECT_EQ(Utf8(Config.AnthropicBaseUrl), "https://api.anthropic.com");
	EXPECT_EQ(Config.MaxSteps, 128);
	EXPECT_EQ(Config.MaxTokens, 4096);
	EXPECT_EQ(Config.Temperature, 1.0f);
	EXPECT_EQ(Config.MaxToolResultChars, 30000);
	EXPECT_EQ(Config.AdaptiveBaseOutputTokens, 4096);
	EXPECT_EQ(Config.AdaptiveWriteOutputTokens, 2048);
	EXPECT_EQ(Config.AdaptiveReadOutputTokens, 8192);
	EXPECT_TRUE(Config.bAdaptiveOutputTokens);
	EXPECT_EQ(Config.ThinkingMinOutputTokens, 16384);
	EXPECT_EQ(Config.ContinuationMaxOutputTokens, 32000);
	EXPECT_EQ(Config.MaxOutputContinuations, 3);
	EXPECT_FALSE(Config.bFastMode);
	EXPECT_EQ(Config.ThinkingMode, EThinkingMode::Adaptive);
	EXPECT_EQ(Config.ThinkingBudgetTokens, 10000);
	EXPECT_EQ(Config.EffortLevel, EEffortLevel::Medium);
	EXPECT_FALSE(Config.bOnboardingDismissed);
	EXPECT_FALSE(Config.bCodexNoticeSeen);
	EXPECT_EQ(Utf8(Config.PlanEditor), "");
	EXPECT_EQ(Config.MaxRetries, 5);
	EXPECT_EQ(Config.RetryBaseDelayMs, 500.0);
	EXPECT_EQ(Config.RetryMaxDelayMs, 32000.0);
	EXPECT_EQ(Config.RetryJitter, 0.25);
	EXPECT_EQ(Config.CompactionThreshold, 0.9f);
	// The default model is one the catalogue knows.
	EXPECT_EQ(Utf8(FOrvaneAIAgent::ResolveModelAlias(Config.Model)), Utf8(Config.Model));
}

TEST(AgentConfigTest, CopiesShareNothing)
{
	FOrvaneAIAgentConfig Original;
	Original.AnthropicApiKey = TEXT("key-a");
	FOrvaneAIAgentConfig Copy = Original;
	Copy.AnthropicApiKey += TEXT("-changed");
	Copy.Model = TEXT("claude-opus-4-8");
	Copy.MaxTokens = 16384;
	EXPECT_EQ(Utf8(Original.AnthropicApiKey), "key-a");
	EXPECT_EQ(Utf8(Original.Model), "claude-sonnet-4-6");
	EXPECT_EQ(Original.MaxTokens, 4096);

	Original.PlanEditor = TEXT("editor");
	EXPECT_EQ(Utf8(Copy.PlanEditor), "");

	FOrvaneAIAgentConfig& Self = Copy;
	Copy = Self;
	EXPECT_EQ(Utf8(Copy.AnthropicApiKey), "key-a-changed");
}
