// Context windows (with the unknown-model warning) and prices, and how the two agree with the other tables.
#include "ModelTestSupport.h"

using namespace ModelTest;

namespace
{
	struct FWindowCase
	{
		std::string ModelId;
		int32 Window;
		bool bWarns;
	};

	void PrintTo(const FWindowCase& Case, std::ostream* Out) { *Out << "'" << Case.ModelId << "'"; }

	// The 34 table entries, then the suffix, prefix, case and unknown rows.
	const FWindowCase WindowCases[] = {
		{ "claude-mythos-5", 1000000, false },
		{ "claude-opus-4-8", 1000000, false },
		{ "claude-opus-4-7", 1000000, false },
		{ "claude-sonnet-4-6", 1000000, false },
		{ "claude-opus-4-6", 1000000, false },
		{ "claude-haiku-4-5-20251001", 200000, false },
		{ "claude-haiku-4-5", 200000, false },
		{ "claude-sonnet-4-5-20250929", 200000, false },
		{ "claude-sonnet-4-5", 200000, false },
		{ "claude-opus-4-5-20251101", 200000, false },
		{ "claude-opus-4-5", 200000, false },
		{ "claude-sonnet-4-20250514", 200000, false },
		{ "claude-sonnet-4-0", 200000, false },
		{ "claude-opus-4-20250514", 200000, false },
		{ "claude-opus-4-0", 200000, false },
		{ "claude-opus-4-1-20250805", 200000, false },
		{ "claude-opus-4-1", 200000, false },
		{ "claude-3-5-sonnet-20241022", 200000, false },
		{ "claude-3-5-haiku-20241022", 200000, false },
		{ "claude-3-opus-20240229", 200000, false },
		{ "claude-3-haiku-20240307", 200000, false },
		{ "gpt-5.5", 1050000, false },
		{ "gpt-5.4", 1050000, false },
		{ "gpt-5.4-mini", 400000, false },
		{ "gpt-5.4-nano", 400000, false },
		{ "gpt-5-mini", 400000, false },
		{ "gpt-5-nano", 400000, false },
		{ "gpt-5", 400000, false },
		{ "gpt-5.3-codex", 272000, false },
		{ "o3", 200000, false },
		{ "o4-mini", 200000, false },
		{ "MiniMax-M3", 1000000, false },
		{ "MiniMax-M2.7", 204800, false },
		{ "MiniMax-M2.7-highspeed", 204800, false },
		// The suffix rule comes first, for any id.
		{ "claude-sonnet-4-20250514-1m", 1000000, false },
		{ "claude-sonnet-4-6-1M", 1000000, false },
		{ "unknown-model-1m", 1000000, false },
		{ "-1m", 1000000, false },
		// Table lookup ignores case.
		{ "GPT-5.5", 1050000, false },
		{ "minimax-m3", 1000000, false },
		{ "minimax-m2.7", 204800, false },
		// The longest matching prefix wins.
		{ "gpt-5.5-20260101", 1050000, false },
		{ "gpt-5.5-codex", 1050000, false },
		{ "gpt-5.4-codex", 1050000, false },
		{ "gpt-5.4-mini-codex", 400000, false },
		{ "gpt-5.3-codex-spark", 272000, false },
		{ "GPT-5-MINI-2025", 400000, false },
		{ "o3-mini", 200000, false },
		{ "gpt-5 ", 400000, false },
		{ "claude-sonnet-4-6-1", 1000000, false }, // not the suffix rule: a prefix
		// Nothing covers these.
		{ " gpt-5", 200000, true },
		{ "gpt-4o", 200000, true },
		{ "o1-preview", 200000, true },
		{ "minimax-m2.5", 200000, true },
		{ "claude-opus-4", 200000, true },
		{ "some-future-model-v9", 200000, true },
		{ "", 200000, true },
	};

	class ContextWindowTest : public FAgentLogTest, public testing::WithParamInterface<FWindowCase>
	{
	};
}

TEST_P(ContextWindowTest, GivesTheWindowAndWarnsOnlyForUncoveredIds)
{
	const FWindowCase& Case = GetParam();
	EXPECT_EQ(FOrvaneAIAgent::GetModelContextLimit(Str(Case.ModelId)), Case.Window);
	const std::vector<std::string> Expected = Case.bWarns ? std::vector<std::string>{ UnknownModelWarning(Case.ModelId) } : std::vector<std::string>{};
	EXPECT_EQ(Warnings(), Expected);
}

INSTANTIATE_TEST_SUITE_P(Registry, ContextWindowTest, testing::ValuesIn(WindowCases));

TEST(ContextWindowTableTest, WarnsAgainOnEveryCall)
{
	UE::StandIn::FLogCapture Capture;
	for (int32 Call = 0; Call < 3; ++Call)
	{
		EXPECT_EQ(FOrvaneAIAgent::GetModelContextLimit(TEXT("gpt-4o")), 200000);
	}
	EXPECT_EQ(AgentLines(Capture, ELogVerbosity::Warning).size(), 3u);
}

namespace
{
	struct FPrices
	{
		double Input, Output, CacheRead, CacheWrite;
	};

	struct FPriceCase
	{
		std::string ModelId;
		FPrices Standard;
		FPrices Fast;
	};

	void PrintTo(const FPriceCase& Case, std::ostream* Out) { *Out << "'" << Case.ModelId << "'"; }

	// One or more ids per rule, in rule order; where a rule has no fast prices both columns agree.
	const FPriceCase PriceCases[] = {
		{ "claude-mythos-5", { 10, 50, 1, 12.5 }, { 10, 50, 1, 12.5 } },
		{ "claude-opus-4-8", { 5, 25, 0.5, 6.25 }, { 10, 50, 1, 12.5 } },
		{ "claude-opus-4-7", { 5, 25, 0.5, 6.25 }, { 5, 25, 0.5, 6.25 } },
		{ "claude-opus-4-6", { 5, 25, 0.5, 6.25 }, { 30, 150, 3, 37.5 } },
		{ "claude-opus-4-5", { 15, 75, 1.5, 18.75 }, { 15, 75, 1.5, 18.75 } },
		{ "claude-opus-4-1-20250805", { 15, 75, 1.5, 18.75 }, { 15, 75, 1.5, 18.75 } },
		{ "claude-opus-4-20250514", { 15, 75, 1.5, 18.75 }, { 15, 75, 1.5, 18.75 } },
		{ "claude-sonnet-4-6", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "claude-sonnet-4-20250514", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "claude-haiku-4-5-20251001", { 1, 5, 0.1, 1.25 }, { 1, 5, 0.1, 1.25 } },
		{ "claude-3-haiku-20240307", { 1, 5, 0.1, 1.25 }, { 1, 5, 0.1, 1.25 } },
		{ "gpt-5.5", { 5, 30, 0.5, 0 }, { 12.5, 75, 1.25, 0 } },
		{ "gpt-5.5-codex", { 5, 30, 0.5, 0 }, { 12.5, 75, 1.25, 0 } },
		{ "gpt-5.4-mini", { 0.75, 4.5, 0.075, 0 }, { 1.5, 9, 0.15, 0 } },
		{ "gpt-5.4-mini-codex", { 0.75, 4.5, 0.075, 0 }, { 1.5, 9, 0.15, 0 } },
		{ "gpt-5.4-nano", { 0.75, 4.5, 0.075, 0 }, { 0.75, 4.5, 0.075, 0 } },
		{ "gpt-5.4", { 2.5, 15, 0.25, 0 }, { 5, 30, 0.5, 0 } },
		{ "gpt-5.4-codex", { 2.5, 15, 0.25, 0 }, { 5, 30, 0.5, 0 } },
		{ "gpt-5-mini", { 0.25, 2, 0.025, 0 }, { 0.25, 2, 0.025, 0 } },
		{ "gpt-5-nano", { 0.25, 2, 0.025, 0 }, { 0.25, 2, 0.025, 0 } },
		{ "gpt-5", { 1.25, 10, 0.125, 0 }, { 1.25, 10, 0.125, 0 } },
		{ "gpt-5.3-codex-spark", { 1.25, 10, 0.125, 0 }, { 1.25, 10, 0.125, 0 } },
		{ "o3", { 1.25, 10, 0.125, 0 }, { 1.25, 10, 0.125, 0 } },
		{ "o3-mini", { 1.25, 10, 0.125, 0 }, { 1.25, 10, 0.125, 0 } },
		{ "o4-mini", { 1.25, 10, 0.125, 0 }, { 1.25, 10, 0.125, 0 } },
		{ "MiniMax-M3", { 0.3, 1.2, 0.06, 0 }, { 0.3, 1.2, 0.06, 0 } },
		{ "MiniMax-M2.7-highspeed", { 0.6, 2.4, 0.06, 0.375 }, { 0.6, 2.4, 0.06, 0.375 } },
		{ "MiniMax-M2.7", { 0.3, 1.2, 0.06, 0.375 }, { 0.6, 2.4, 0.06, 0.375 } },
		{ "some-future-model", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "claude-3-opus-20240229", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "gpt-4o", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "o1-preview", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ " gpt-5", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "", { 3, 15, 0.3, 3.75 }, { 3, 15, 0.3, 3.75 } },
		{ "CLAUDE-OPUS-4-8", { 5, 25, 0.5, 6.25 }, { 10, 50, 1, 12.5 } },
	};

	class ModelCostTest : public testing::TestWithParam<FPriceCase>
	{
	};

	void ExpectPrices(const FModelCost& Cost, const FPrices& Expected)
	{
		EXPECT_DOUBLE_EQ(Cost.InputPerMillion, Expected.Input);
		EXPECT_DOUBLE_EQ(Cost.OutputPerMillion, Expected.Output);
		EXPECT_DOUBLE_EQ(Cost.CacheReadPerMillion, Expected.CacheRead);
		EXPECT_DOUBLE_EQ(Cost.CacheWritePerMillion, Expected.CacheWrite);
	}

	bool SamePrices(const FModelCost& A, const FModelCost& B)
	{
		return A.InputPerMillion == B.InputPerMillion && A.OutputPerMillion == B.OutputPerMillion
			&& A.CacheReadPerMillion == B.CacheReadPerMillion && A.CacheWritePerMillion == B.CacheWritePerMillion;
	}
}

TEST_P(ModelCostTest, PricesByTheFirstMatchingRule)
{
	const FPriceCase& Case = GetParam();
	UE::StandIn::FLogCapture Capture;
	{
		SCOPED_TRACE("standard");
		ExpectPrices(FOrvaneAIAgent::GetModelCost(Str(Case.ModelId), false), Case.Standard);
	}
	{
		SCOPED_TRACE("fast mode");
		ExpectPrices(FOrvaneAIAgent::GetModelCost(Str(Case.ModelId), true), Case.Fast);
	}
	EXPECT_TRUE(Capture.GetLines().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Registry, ModelCostTest, testing::ValuesIn(PriceCases));

TEST(ModelCostTableTest, CachePricesFollowTheInputPrice)
{
	for (const FPriceCase& Case : PriceCases)
	{
		const bool bClaude = Case.ModelId.find("claude") != std::string::npos || Case.ModelId == "some-future-model";
		const bool bOpenAI = Case.ModelId.rfind("gpt-5", 0) == 0 || Case.ModelId.rfind("o3", 0) == 0 || Case.ModelId.rfind("o4-mini", 0) == 0;
		for (const bool bFast : { false, true })
		{
			const FModelCost Cost = FOrvaneAIAgent::GetModelCost(Str(Case.ModelId), bFast);
			if (bClaude || bOpenAI)
			{
				EXPECT_DOUBLE_EQ(Cost.CacheReadPerMillion, Cost.InputPerMillion / 10) << Case.ModelId;
			}
			if (bClaude)
			{
				EXPECT_DOUBLE_EQ(Cost.CacheWritePerMillion, Cost.InputPerMillion * 1.25) << Case.ModelId;
			}
			if (bOpenAI)
			{
				EXPECT_EQ(Cost.CacheWritePerMillion, 0.0) << Case.ModelId;
			}
		}
	}
}

TEST(ModelCostTableTest, FastPricesApplyWhereTheModelHasAFastMode)
{
	// Known differences: the high-speed MiniMax model is eligible but priced the same, and the Codex ids are
	// ineligible but share the prices of their base models.
	const std::string PricedDespiteIneligible[] = { "gpt-5.5-codex", "gpt-5.4-codex", "gpt-5.4-mini-codex" };
	TArray<FString> Ids;
	for (const FWindowCase& Case : WindowCases)
	{
		if (!Case.bWarns)
		{
			Ids.Add(Str(Case.ModelId));
		}
	}
	for (const FOrvaneAIAgent::FModelAliasInfo& Row : FOrvaneAIAgent::GetAvailableModels())
	{
		Ids.Add(Row.ModelId);
	}
	for (const FString& Id : Ids)
	{
		const std::string Name = Utf8(Id);
		const bool bFastPrices = !SamePrices(FOrvaneAIAgent::GetModelCost(Id, false), FOrvaneAIAgent::GetModelCost(Id, true));
		bool bExpected = FOrvaneAIAgent::ModelSupportsFastMode(Id);
		if (Name == "MiniMax-M2.7-highspeed" || Name == "minimax-m2.7-highspeed")
		{
			bExpected = false;
		}
		for (const std::string& Codex : PricedDespiteIneligible)
		{
			bExpected = bExpected || Name == Codex;
		}
		EXPECT_EQ(bFastPrices, bExpected) << Name;
	}
}

TEST(ModelCostTableTest, WorkedRunCostComesOutExactly)
{
	// 10,000 input, 1,000 output, 5,000 cache-read and 2,000 cache-write tokens on Sonnet 4.6.
	const FModelCost Cost = FOrvaneAIAgent::GetModelCost(TEXT("claude-sonnet-4-6"), false);
	const double Total = 10000 / 1000000.0 * Cost.InputPerMillion + 1000 / 1000000.0 * Cost.OutputPerMillion
		+ 5000 / 1000000.0 * Cost.CacheReadPerMillion + 2000 / 1000000.0 * Cost.CacheWritePerMillion;
	EXPECT_DOUBLE_EQ(Total, 0.054);
	EXPECT_EQ(Utf8(FString::Printf(TEXT("%.6f"), Total)), "0.054000");
}
