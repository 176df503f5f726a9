// Request shaping: the matrix of model class x thinking mode x effort level, the thinking budget's bounds
// and the beta header.
#include "ModelTestSupport.h"

#include "Dom/JsonObject.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <climits>

using namespace ModelTest;

namespace
{
	const std::string InterleavedBeta = "interleaved-thinking-2025-05-14";
	const std::string EffortBeta = "effort-2025-11-24";

	/** A body begun the way the adapters begin it, before shaping. */
	TSharedPtr<FJsonObject> BeginBody(const FOrvaneAIAgentConfig& Config)
	{
		TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("model"), Config.Model);
		Body->SetNumberField(TEXT("max_tokens"), Config.MaxTokens);
		Body->SetBoolField(TEXT("stream"), true);
		return Body;
	}

	std::string Condensed(const TSharedPtr<FJsonObject>& Object)
	{
		FString Text;
		const TSharedRef<TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object.ToSharedRef(), Writer));
		return Utf8(Text);
	}

	std::string BodyStart(const FOrvaneAIAgentConfig& Config)
	{
		return "{\"model\":\"" + Utf8(Config.Model) + "\",\"max_tokens\":" + std::to_string(Config.MaxTokens) + ",\"stream\":true";
	}

	struct FShaped
	{
		std::string Body;
		bool bThinking = false;
		bool bEffort = false;
		std::string Beta;
	};

	FShaped Shape(const FOrvaneAIAgentConfig& Config)
	{
		TSharedPtr<FJsonObject> Body = BeginBody(Config);
		FShaped Result;
		Result.bThinking = Result.bEffort = true; // shaping must clear them itself
		FOrvaneAIAgent::ApplyModelRequestShape(Body, Config, Result.bThinking, Result.bEffort);
		Result.Body = Condensed(Body);
		Result.Beta = Utf8(FOrvaneAIAgent::BuildAnthropicBetaHeader(Config, Result.bThinking, Result.bEffort));
		return Result;
	}

	std::string JoinBetas(bool bThinkingBeta, bool bEffortBeta)
	{
		if (bThinkingBeta && bEffortBeta)
		{
			return InterleavedBeta + "," + EffortBeta;
		}
		return bThinkingBeta ? InterleavedBeta : (bEffortBeta ? EffortBeta : "");
	}

	enum class EThinkingShape { None, Adaptive, AdaptiveWithDisplay, Budget };
	enum class EEffortShape { None, AsSet, ExtendedSentAsHigh };

	/** One class of model ids of the shaping table, with its outcome for Disabled, Enabled and Adaptive. */
	struct FShapeClass
	{
		const char* Name;
		std::vector<std::string> ModelIds;
		EThinkingShape Thinking[3];
		bool Temperature[3];
		bool bEnabledFallsBackToAdaptive; // logged
		EEffortShape Effort;
		bool bThinkingBeta; // beta names the model needs when the flag is on
		bool bEffortBeta;
	};

	void PrintTo(const FShapeClass& Class, std::ostream* Out) { *Out << Class.Name; }

	using enum EThinkingShape;
	constexpr bool Y = true;
	constexpr bool N = false;

	const FShapeClass ShapeClasses[] = {
		{ "Mythos", { "claude-mythos-5", "CLAUDE-MYTHOS-5" },
			{ AdaptiveWithDisplay, AdaptiveWithDisplay, AdaptiveWithDisplay }, { N, N, N }, N, EEffortShape::AsSet, N, N },
		{ "Opus47And48", { "claude-opus-4-8", "claude-opus-4-7", "Claude-Opus-4-7" },
			{ None, AdaptiveWithDisplay, AdaptiveWithDisplay }, { N, N, N }, Y, EEffortShape::AsSet, N, N },
		{ "Opus46AndSonnet46", { "claude-opus-4-6", "claude-sonnet-4-6", "CLAUDE-SONNET-4-6", "claude-opus-4-6-1m" },
			{ None, Budget, Adaptive }, { Y, N, N }, N, EEffortShape::ExtendedSentAsHigh, Y, Y },
		{ "OtherClaudeAndUnknown", { "claude-opus-4-5", "claude-sonnet-4-5", "claude-haiku-4-5", "claude-opus-4-1", "claude-opus-4-0", "claude-sonnet-4-0", "claude-sonnet-4-20250514", "some-future-model", "gpt-5.5" },
			{ None, Budget, Budget }, { Y, N, N }, N, EEffortShape::None, Y, Y },
		{ "Claude3", { "claude-3-opus-20240229", "claude-3-5-sonnet-20241022" },
			{ None, None, None }, { Y, Y, Y }, N, EEffortShape::None, N, Y },
		{ "MiniMaxM3", { "MiniMax-M3", "minimax-m3" },
			{ None, Adaptive, Adaptive }, { Y, N, N }, Y, EEffortShape::None, N, Y },
		{ "OtherMiniMax", { "MiniMax-M2.7", "MiniMax-M2.7-highspeed" },
			{ None, None, None }, { Y, Y, Y }, N, EEffortShape::None, N, Y },
	};

	class RequestShapingMatrixTest : public FAgentLogTest, public testing::WithParamInterface<FShapeClass>
	{
	};

	std::string ThinkingMember(EThinkingShape Shape, int32 BudgetTokens)
	{
		switch (Shape)
		{
		case None: return "";
		case Adaptive: return ",\"thinking\":{\"type\":\"adaptive\"}";
		case AdaptiveWithDisplay: return ",\"thinking\":{\"type\":\"adaptive\",\"display\":\"summarized\"}";
		case Budget: return ",\"thinking\":{\"type\":\"enabled\",\"budget_tokens\":" + std::to_string(BudgetTokens) + "}";
		}
		return "?";
	}

	const char* const EffortWordsAsSet[] = { "low", "medium", "high", "xhigh", "max", "high" };
	const char* const EffortWordsWithoutExtended[] = { "low", "medium", "high", "high", "high", "high" };
}

TEST_P(RequestShapingMatrixTest, ShapesEveryModeAndEffortLevel)
{
	const FShapeClass& Class = GetParam();
	const EThinkingMode Modes[] = { EThinkingMode::Disabled, EThinkingMode::Enabled, EThinkingMode::Adaptive };
	for (const std::string& ModelId : Class.ModelIds)
	{
		for (int32 ModeIndex = 0; ModeIndex < 3; ++ModeIndex)
		{
			// 5 is a byte beyond Max, written as "high".
			for (uint8 EffortValue = 0; EffortValue <= 5; ++EffortValue)
			{
				SCOPED_TRACE(ModelId + " mode " + std::to_string(ModeIndex) + " effort " + std::to_string(EffortValue));
				Capture.Clear();
				FOrvaneAIAgentConfig Config;
				Config.Model = Str(ModelId);
				Config.ThinkingMode = Modes[ModeIndex];
				Config.EffortLevel = (EEffortLevel)EffortValue;
				Config.Temperature = 0.5f;
				const FShaped Shaped = Shape(Config);

				const EThinkingShape Thinking = Class.Thinking[ModeIndex];
				std::string Expected = BodyStart(Config) + ThinkingMember(Thinking, Config.MaxTokens - 1);
				if (Class.Temperature[ModeIndex])
				{
					Expected += ",\"temperature\":0.5";
				}
				std::vector<std::string> ExpectedVerbose;
				if (Class.bEnabledFallsBackToAdaptive && Modes[ModeIndex] == EThinkingMode::Enabled)
				{
					ExpectedVerbose.push_back("Model '" + ModelId + "' does not support extended thinking; falling back to adaptive thinking");
				}
				if (Class.Effort != EEffortShape::None)
				{
					const bool bAsSet = Class.Effort == EEffortShape::AsSet;
					Expected += std::string(",\"output_config\":{\"effort\":\"") + (bAsSet ? EffortWordsAsSet : EffortWordsWithoutExtended)[EffortValue] + "\"}";
					if (!bAsSet && (EffortValue == 3 || EffortValue == 4))
					{
						ExpectedVerbose.push_back("Model '" + ModelId + "' does not support effort level '" + EffortWordsAsSet[EffortValue] + "'; downgrading to 'high'");
					}
				}
				Expected += "}";

				EXPECT_EQ(Shaped.Body, Expected);
				EXPECT_EQ(Shaped.bThinking, Thinking != None);
				EXPECT_EQ(Shaped.bEffort, Class.Effort != EEffortShape::None);
				EXPECT_EQ(Shaped.Beta, JoinBetas(Shaped.bThinking && Class.bThinkingBeta, Shaped.bEffort && Class.bEffortBeta));
				EXPECT_EQ(VerboseLines(), ExpectedVerbose);
				EXPECT_EQ(Warnings(), std::vector<std::string>{});
			}
		}
	}
}

TEST_P(RequestShapingMatrixTest, BetaHeaderTakesTheFlagsAsPassed)
{
	const FShapeClass& Class = GetParam();
	for (const std::string& ModelId : Class.ModelIds)
	{
		FOrvaneAIAgentConfig Config;
		Config.Model = Str(ModelId);
		for (int32 Flags = 0; Flags < 4; ++Flags)
		{
			const bool bThinking = (Flags & 1) != 0;
			const bool bEffort = (Flags & 2) != 0;
			EXPECT_EQ(Utf8(FOrvaneAIAgent::BuildAnthropicBetaHeader(Config, bThinking, bEffort)), JoinBetas(bThinking && Class.bThinkingBeta, bEffort && Class.bEffortBeta))
				<< ModelId << " thinking " << bThinking << " effort " << bEffort;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Registry, RequestShapingMatrixTest, testing::ValuesIn(ShapeClasses), [](const testing::TestParamInfo<FShapeClass>& Info) { return std::string(Info.param.Name); });

TEST(RequestShapingTest, DefaultConfigurationAsksForAdaptiveThinkingAtMediumEffort)
{
	const FOrvaneAIAgentConfig Config;
	const FShaped Shaped = Shape(Config);
	EXPECT_EQ(Shaped.Body, "{\"model\":\"claude-sonnet-4-6\",\"max_tokens\":4096,\"stream\":true,\"thinking\":{\"type\":\"adaptive\"},\"output_config\":{\"effort\":\"medium\"}}");
	EXPECT_TRUE(Shaped.bThinking);
	EXPECT_TRUE(Shaped.bEffort);
	EXPECT_EQ(Shaped.Beta, "interleaved-thinking-2025-05-14,effort-2025-11-24");
}

TEST(RequestShapingTest, KeepsWhatTheCallerWroteAndAppendsAfterIt)
{
	FOrvaneAIAgentConfig Config;
	Config.Model = TEXT("claude-opus-4-6");
	Config.ThinkingMode = EThinkingMode::Disabled;
	TSharedPtr<FJsonObject> Body = BeginBody(Config);
	Body->SetNumberField(TEXT("max_tokens"), 77);
	Body->SetStringField(TEXT("system"), TEXT("kept"));
	bool bThinking = true;
	bool bEffort = true;
	FOrvaneAIAgent::ApplyModelRequestShape(Body, Config, bThinking, bEffort);
	EXPECT_EQ(Condensed(Body), "{\"model\":\"claude-opus-4-6\",\"max_tokens\":77,\"stream\":true,\"system\":\"kept\",\"temperature\":1,\"output_config\":{\"effort\":\"medium\"}}");
	EXPECT_FALSE(bThinking);
	EXPECT_TRUE(bEffort);
}

TEST(RequestShapingDeathTest, NullBodyIsAProgrammingError)
{
	const FOrvaneAIAgentConfig Config;
	TSharedPtr<FJsonObject> Body;
	bool bThinking = false;
	bool bEffort = false;
	EXPECT_DEATH(FOrvaneAIAgent::ApplyModelRequestShape(Body, Config, bThinking, bEffort), "");
}

namespace
{
	struct FBudgetCase
	{
		const char* ModelId;
		EThinkingMode Mode;
		int32 BudgetTokens;
		int32 MaxTokens;
		int32 ExpectedBudget; // -1: the request goes without extended thinking
	};

	void PrintTo(const FBudgetCase& Case, std::ostream* Out)
	{
		*Out << Case.ModelId << " budget " << Case.BudgetTokens << " max_tokens " << Case.MaxTokens;
	}

	const FBudgetCase BudgetCases[] = {
		{ "claude-opus-4-6", EThinkingMode::Enabled, 10000, 4096, 4095 },  // capped below max_tokens
		{ "claude-opus-4-6", EThinkingMode::Enabled, 4095, 4096, 4095 },   // exactly at the cap
		{ "claude-opus-4-6", EThinkingMode::Enabled, 4094, 4096, 4094 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 1024, 4096, 1024 },   // the API's minimum
		{ "claude-opus-4-6", EThinkingMode::Enabled, 1023, 4096, 1024 },   // raised to the minimum
		{ "claude-opus-4-6", EThinkingMode::Enabled, 1, 4096, 1024 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 0, 4096, 1024 },      // zero never reaches the API
		{ "claude-opus-4-6", EThinkingMode::Enabled, -5, 4096, 1024 },     // nor does a negative budget
		{ "claude-opus-4-6", EThinkingMode::Enabled, INT_MIN, 4096, 1024 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 10000, 1025, 1024 },  // the smallest limit that fits the minimum
		{ "claude-opus-4-6", EThinkingMode::Enabled, INT_MAX, INT_MAX, INT_MAX - 1 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 10000, 1024, -1 },    // the minimum does not fit below the limit
		{ "claude-opus-4-6", EThinkingMode::Enabled, 500, 1024, -1 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 10000, 1, -1 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 10000, 0, -1 },
		{ "claude-opus-4-6", EThinkingMode::Enabled, 10000, INT_MIN, -1 },
		{ "claude-opus-4-5", EThinkingMode::Adaptive, 0, 4096, 1024 },     // adaptive mode on a budget-only model
		{ "claude-opus-4-5", EThinkingMode::Adaptive, 10000, 1000, -1 },
	};

	class ThinkingBudgetTest : public FAgentLogTest, public testing::WithParamInterface<FBudgetCase>
	{
	};
}

TEST_P(ThinkingBudgetTest, StaysWithinWhatTheApiAccepts)
{
	const FBudgetCase& Case = GetParam();
	FOrvaneAIAgentConfig Config;
	Config.Model = Str(Case.ModelId);
	Config.ThinkingMode = Case.Mode;
	Config.ThinkingBudgetTokens = Case.BudgetTokens;
	Config.MaxTokens = Case.MaxTokens;
	const FShaped Shaped = Shape(Config);
	const bool bEffort = FOrvaneAIAgent::ModelSupportsEffort(Config.Model);
	const std::string EffortMember = bEffort ? ",\"output_config\":{\"effort\":\"medium\"}" : "";
	if (Case.ExpectedBudget >= 0)
	{
		EXPECT_EQ(Shaped.Body, BodyStart(Config) + ThinkingMember(Budget, Case.ExpectedBudget) + EffortMember + "}");
		EXPECT_TRUE(Shaped.bThinking);
		EXPECT_EQ(VerboseLines(), std::vector<std::string>{});
	}
	else
	{
		// Without thinking the request is an ordinary sampled one.
		EXPECT_EQ(Shaped.Body, BodyStart(Config) + ",\"temperature\":1" + EffortMember + "}");
		EXPECT_FALSE(Shaped.bThinking);
		EXPECT_EQ(Shaped.Beta, JoinBetas(false, bEffort));
		EXPECT_EQ(VerboseLines(), std::vector<std::string>{ "Model '" + std::string(Case.ModelId) + "': a thinking budget of at least 1024 tokens does not fit below max_tokens "
			+ std::to_string(Case.MaxTokens) + "; sending the request without extended thinking" });
	}
}

INSTANTIATE_TEST_SUITE_P(Registry, ThinkingBudgetTest, testing::ValuesIn(BudgetCases));

TEST(AdaptiveThinkingBudgetTest, AdaptiveFormsIgnoreTheBudget)
{
	for (const TCHAR* ModelId : { TEXT("claude-mythos-5"), TEXT("claude-opus-4-7"), TEXT("MiniMax-M3") })
	{
		FOrvaneAIAgentConfig Config;
		Config.Model = ModelId;
		Config.ThinkingMode = EThinkingMode::Enabled;
		Config.ThinkingBudgetTokens = 0;
		Config.MaxTokens = 100;
		EXPECT_TRUE(Shape(Config).bThinking) << Utf8(ModelId);
	}
}
