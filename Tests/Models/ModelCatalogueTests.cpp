// The model catalogue: alias resolution (with the window lookup's warning), the picker rows and the labels.
#include "ModelTestSupport.h"

using namespace ModelTest;

namespace
{
	struct FResolveCase
	{
		std::string Input;
		std::string Expected; // "" = not recognised
		bool bWarns;          // the window lookup has no window of its own for the input as passed
	};

	void PrintTo(const FResolveCase& Case, std::ostream* Out) { *Out << "'" << Case.Input << "'"; }

	// Every special word and alias pair, then the case, blank and unknown rows.
	const FResolveCase ResolveCases[] = {
		{ "codex", "gpt-5.5-codex", false },
		{ "gpt-5.3-codex", "gpt-5.5-codex", false },
		{ "mythos", "claude-mythos-5", false },
		{ "mythos-5", "claude-mythos-5", false },
		{ "haiku", "claude-haiku-4-5-20251001", false },
		{ "sonnet", "claude-sonnet-4-6", false },
		{ "opus", "claude-opus-4-8", false },
		{ "opus-4-8", "claude-opus-4-8", false },
		{ "opus-4-7", "claude-opus-4-7", false },
		{ "opus-4-6", "claude-opus-4-6", false },
		{ "sonnet-1m", "claude-sonnet-4-6", false },
		{ "opus-1m", "claude-opus-4-6", false },
		{ "gpt5", "gpt-5", false },
		{ "gpt5-mini", "gpt-5-mini", false },
		{ "gpt5-nano", "gpt-5-nano", false },
		{ "gpt5.4", "gpt-5.4", false },
		{ "gpt5.5", "gpt-5.5", false },
		{ "codex-5.4", "gpt-5.4-codex", false },
		{ "codex-mini", "gpt-5.4-mini-codex", false },
		{ "codex-spark", "gpt-5.3-codex-spark", false },
		{ "m3", "MiniMax-M3", false },
		{ "minimax", "MiniMax-M3", false },
		{ "minimax-m3", "MiniMax-M3", false },
		{ "m2.7", "MiniMax-M2.7", false },
		{ "minimax-m2.7", "MiniMax-M2.7", false },
		{ "minimax-m2.7-highspeed", "MiniMax-M2.7-highspeed", false },
		// Aliases are trimmed and lower-cased first.
		{ "OPUS", "claude-opus-4-8", false },
		{ "  opus\t", "claude-opus-4-8", false },
		{ "CODEX", "gpt-5.5-codex", false },
		{ " GPT-5.3-Codex ", "gpt-5.5-codex", false },
		{ "MiniMax-M3", "MiniMax-M3", false },
		// Full ids pass untrimmed, ignoring case only, and come back as the list spells them.
		{ "gpt-5.4-codex", "gpt-5.4-codex", false },
		{ "CLAUDE-OPUS-4-5", "claude-opus-4-5", false },
		{ "minimax-m2.7-HIGHSPEED", "MiniMax-M2.7-highspeed", false },
		{ " claude-opus-4-5", "", true },      // no table id begins it
		{ "claude-opus-4-5 ", "", false },     // window found by prefix, but not a known id
		{ "claude-sonnet-4-6-1m", "", false }, // one million by the suffix rule, still not a known id
		{ "o3-mini", "", false },              // window by the prefix "o3"
		{ "gpt-5.3-codex-spark-v2", "", false },
		{ "minimax-m2.5", "", true },
		{ "minimax-m2.1", "", true },
		{ "minimax-m2", "", true },
		{ "gpt-4o", "", true },
		{ "claude-opus-4", "", true },
		{ "some-future-model-v9", "", true },
		{ "", "", true },
		{ "   ", "", true },
	};

	class ResolveModelAliasTest : public FAgentLogTest, public testing::WithParamInterface<FResolveCase>
	{
	};

	const std::string KnownModelIds[] = {
		"claude-mythos-5", "claude-opus-4-8", "claude-opus-4-7", "claude-sonnet-4-6", "claude-opus-4-6",
		"claude-haiku-4-5-20251001", "claude-haiku-4-5", "claude-sonnet-4-5-20250929", "claude-sonnet-4-5",
		"claude-opus-4-5-20251101", "claude-opus-4-5", "claude-sonnet-4-20250514", "claude-sonnet-4-0",
		"claude-opus-4-20250514", "claude-opus-4-0", "claude-opus-4-1-20250805", "claude-opus-4-1",
		"claude-3-5-sonnet-20241022", "claude-3-5-haiku-20241022", "claude-3-opus-20240229", "claude-3-haiku-20240307",
		"gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "gpt-5.4-nano", "gpt-5", "gpt-5-mini", "gpt-5-nano", "gpt-5.5-codex",
		"gpt-5.4-codex", "gpt-5.4-mini-codex", "gpt-5.3-codex-spark", "o3", "o4-mini",
		"MiniMax-M3", "MiniMax-M2.7", "MiniMax-M2.7-highspeed",
	};

	bool IsKnownModelId(const std::string& Id)
	{
		for (const std::string& Known : KnownModelIds)
		{
			if (Known == Id)
			{
				return true;
			}
		}
		return false;
	}

	std::string Upper(std::string Text)
	{
		for (char& C : Text)
		{
			C = (char)std::toupper((unsigned char)C);
		}
		return Text;
	}
}

TEST_P(ResolveModelAliasTest, ResolvesAndWarnsAsTheWindowLookupDoes)
{
	const FResolveCase& Case = GetParam();
	EXPECT_EQ(Utf8(FOrvaneAIAgent::ResolveModelAlias(Str(Case.Input))), Case.Expected);
	const std::vector<std::string> Expected = Case.bWarns ? std::vector<std::string>{ UnknownModelWarning(Case.Input) } : std::vector<std::string>{};
	EXPECT_EQ(Warnings(), Expected);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ResolveModelAliasTest, testing::ValuesIn(ResolveCases));

TEST(ModelCatalogueTest, EveryKnownIdResolvesToItselfInAnyCase)
{
	ASSERT_EQ(std::size(KnownModelIds), 37u);
	UE::StandIn::FLogCapture Capture;
	for (const std::string& Id : KnownModelIds)
	{
		EXPECT_EQ(Utf8(FOrvaneAIAgent::ResolveModelAlias(Str(Id))), Id);
		EXPECT_EQ(Utf8(FOrvaneAIAgent::ResolveModelAlias(Str(Upper(Id)))), Id) << Upper(Id);
	}
	// Each known id has a window of its own, so resolving one never warns.
	EXPECT_EQ(AgentLines(Capture, ELogVerbosity::Warning), std::vector<std::string>{});
}

TEST(ModelCatalogueTest, EveryAliasLandsOnAKnownId)
{
	for (const FResolveCase& Case : ResolveCases)
	{
		if (!Case.Expected.empty())
		{
			EXPECT_TRUE(IsKnownModelId(Case.Expected)) << Case.Input << " -> " << Case.Expected;
		}
	}
}

TEST(ModelCatalogueTest, WarnsAgainOnEveryCallForTheSameUnknownId)
{
	UE::StandIn::FLogCapture Capture;
	FOrvaneAIAgent::ResolveModelAlias(TEXT("gpt-4o"));
	FOrvaneAIAgent::ResolveModelAlias(TEXT("gpt-4o"));
	EXPECT_EQ(AgentLines(Capture, ELogVerbosity::Warning), std::vector<std::string>(2, UnknownModelWarning("gpt-4o")));
}

namespace
{
	struct FPickerRow
	{
		std::string Alias, ModelId, DisplayName;
		int32 ContextWindow;
		std::string Tier, RecommendedEffort;
	};

	const FPickerRow ExpectedPicker[] = {
		{ "opus", "claude-opus-4-8", "Opus 4.8", 1000000, "premium", "xhigh" },
		{ "gpt5.5", "gpt-5.5", "GPT-5.5", 1050000, "premium", "high" },
		{ "minimax", "MiniMax-M3", "MiniMax M3", 1000000, "premium", "" },
		{ "codex", "gpt-5.5-codex", "GPT-5.5 (Codex)", 1050000, "codex", "high" },
		{ "codex-5.4", "gpt-5.4-codex", "GPT-5.4 (Codex)", 1050000, "codex", "" },
		{ "codex-mini", "gpt-5.4-mini-codex", "GPT-5.4 Mini (Codex)", 400000, "codex", "" },
		{ "codex-spark", "gpt-5.3-codex-spark", "Codex Spark", 272000, "codex", "" },
		{ "gpt5.4", "gpt-5.4", "GPT-5.4", 1050000, "standard", "" },
		{ "sonnet", "claude-sonnet-4-6", "Sonnet 4.6", 1000000, "standard", "" },
		{ "minimax-m2.7", "MiniMax-M2.7", "MiniMax M2.7", 204800, "standard", "" },
		{ "gpt5", "gpt-5", "GPT-5", 400000, "standard", "" },
		{ "gpt5-mini", "gpt-5-mini", "GPT-5 Mini", 400000, "fast", "" },
		{ "haiku", "claude-haiku-4-5-20251001", "Haiku 4.5", 200000, "fast", "" },
	};

	int32 TierRank(const std::string& Tier)
	{
		const std::string Order[] = { "premium", "codex", "standard", "fast" };
		for (int32 Rank = 0; Rank < 4; ++Rank)
		{
			if (Order[Rank] == Tier)
			{
				return Rank;
			}
		}
		return -1;
	}
}

TEST(ModelPickerTest, ListsTheThirteenRowsInOrder)
{
	const TArray<FOrvaneAIAgent::FModelAliasInfo> Rows = FOrvaneAIAgent::GetAvailableModels();
	ASSERT_EQ(Rows.Num(), (int32)std::size(ExpectedPicker));
	for (int32 Index = 0; Index < Rows.Num(); ++Index)
	{
		const FPickerRow& Expected = ExpectedPicker[Index];
		const FOrvaneAIAgent::FModelAliasInfo& Row = Rows[Index];
		SCOPED_TRACE(Index);
		EXPECT_EQ(Utf8(Row.Alias), Expected.Alias);
		EXPECT_EQ(Utf8(Row.ModelId), Expected.ModelId);
		EXPECT_EQ(Utf8(Row.DisplayName), Expected.DisplayName);
		EXPECT_EQ(Row.ContextWindow, Expected.ContextWindow);
		EXPECT_EQ(Utf8(Row.Tier), Expected.Tier);
		EXPECT_EQ(Utf8(Row.RecommendedEffort), Expected.RecommendedEffort);
	}
	EXPECT_TRUE(FOrvaneAIAgent::AreDevModelsVisible());
}

TEST(ModelPickerTest, AgreesWithTheOtherTables)
{
	UE::StandIn::FLogCapture Capture;
	int32 PreviousRank = 0;
	for (const FOrvaneAIAgent::FModelAliasInfo& Row : FOrvaneAIAgent::GetAvailableModels())
	{
		SCOPED_TRACE(Utf8(Row.Alias));
		EXPECT_EQ(Utf8(FOrvaneAIAgent::ResolveModelAlias(Row.Alias)), Utf8(Row.ModelId));
		EXPECT_EQ(Row.ContextWindow, FOrvaneAIAgent::GetModelContextLimit(Row.ModelId));
		EXPECT_EQ(Utf8(Row.DisplayName), Utf8(FOrvaneAIAgent::GetModelDisplayName(Row.ModelId)));
		EXPECT_TRUE(IsKnownModelId(Utf8(Row.ModelId)));
		// Grouped by tier, premium first, never going back up the list.
		const int32 Rank = TierRank(Utf8(Row.Tier));
		EXPECT_GE(Rank, PreviousRank);
		PreviousRank = Rank;
		EXPECT_TRUE(Row.RecommendedEffort.IsEmpty() || FOrvaneAIAgent::StringToEffortLevel(Row.RecommendedEffort).IsSet());
		// The bridge writes the rows into JSON text without escaping.
		for (const FString* Text : { &Row.Alias, &Row.ModelId, &Row.DisplayName, &Row.Tier, &Row.RecommendedEffort })
		{
			EXPECT_FALSE(Text->Contains(TEXT("\"")) || Text->Contains(TEXT("\\")));
		}
	}
	EXPECT_EQ(AgentLines(Capture, ELogVerbosity::Warning), std::vector<std::string>{});
}

TEST(ModelPickerTest, LeavesOutHiddenArchivedAndOlderModelsThatStillResolve)
{
	const TArray<FOrvaneAIAgent::FModelAliasInfo> Rows = FOrvaneAIAgent::GetAvailableModels();
	auto HasModel = [&Rows](const TCHAR* Id) { return Rows.ContainsByPredicate([Id](const FOrvaneAIAgent::FModelAliasInfo& R) { return R.ModelId.Equals(Id, ESearchCase::IgnoreCase); }); };
	auto HasAlias = [&Rows](const TCHAR* Alias) { return Rows.ContainsByPredicate([Alias](const FOrvaneAIAgent::FModelAliasInfo& R) { return R.Alias.Equals(Alias, ESearchCase::IgnoreCase); }); };
	for (const TCHAR* Hidden : { TEXT("claude-mythos-5"), TEXT("claude-opus-4-7"), TEXT("claude-opus-4-6"), TEXT("MiniMax-M2.7-highspeed"), TEXT("gpt-5.4-mini"), TEXT("o3") })
	{
		EXPECT_FALSE(HasModel(Hidden)) << Utf8(Hidden);
		EXPECT_FALSE(FOrvaneAIAgent::ResolveModelAlias(Hidden).IsEmpty()) << Utf8(Hidden);
	}
	EXPECT_FALSE(HasAlias(TEXT("mythos")));
	EXPECT_FALSE(HasAlias(TEXT("opus-4-7")));
	EXPECT_FALSE(Rows.ContainsByPredicate([](const FOrvaneAIAgent::FModelAliasInfo& R) { return R.ModelId.StartsWith(TEXT("MiniMax-M2.5")) || R.ModelId.StartsWith(TEXT("MiniMax-M2.1")) || R.ModelId.Equals(TEXT("MiniMax-M2")); }));
}

namespace
{
	struct FLabelCase
	{
		std::string ModelId;
		std::string Label;
	};

	void PrintTo(const FLabelCase& Case, std::ostream* Out) { *Out << "'" << Case.ModelId << "'"; }

	// One row per label rule, in rule order, then the rows where the order decides.
	const FLabelCase LabelCases[] = {
		{ "claude-mythos-5", "Mythos 5" },
		{ "claude-opus-4-8", "Opus 4.8" },
		{ "claude-opus-4-7", "Opus 4.7" },
		{ "claude-opus-4-6", "Opus 4.6" },
		{ "claude-opus-4-5-20251101", "Opus 4.5" },
		{ "claude-opus-4-1-20250805", "Opus 4.1" },
		{ "claude-opus-4-0", "Opus 4" },
		{ "claude-opus-4-20250514", "Opus 4" },
		{ "claude-sonnet-4-6", "Sonnet 4.6" },
		{ "claude-sonnet-4-5-20250929", "Sonnet 4.5" },
		{ "claude-sonnet-4-0", "Sonnet 4" },
		{ "claude-sonnet-4-20250514", "Sonnet 4" },
		{ "claude-haiku-4-5-20251001", "Haiku 4.5" },
		{ "claude-haiku-4-9", "Haiku 4.5" },
		{ "claude-3-opus-20240229", "Opus 3" },
		{ "claude-3-5-sonnet-20241022", "Sonnet 3.5" },
		{ "claude-3-5-haiku-20241022", "Haiku 3.5" },
		{ "gpt-5.5-codex", "GPT-5.5 (Codex)" },
		{ "gpt-5.4-mini-codex", "GPT-5.4 Mini (Codex)" },
		{ "gpt-5.4-codex", "GPT-5.4 (Codex)" },
		{ "gpt-5.3-codex-spark", "Codex Spark" },
		{ "gpt-5.3-codex", "Codex" },
		{ "my-codex-build", "Codex" },
		{ "gpt-5.5", "GPT-5.5" },
		{ "gpt-5.5-20260101", "GPT-5.5" },
		{ "gpt-5.4-mini", "GPT-5.4 Mini" },
		{ "gpt-5.4-nano", "GPT-5.4 Mini" },
		{ "gpt-5.4", "GPT-5.4" },
		{ "gpt-5-mini", "GPT-5 Mini" },
		{ "gpt-5-nano", "GPT-5 Mini" },
		{ "gpt-5", "GPT-5" },
		{ "o3", "o3" },
		{ "O3", "O3" },
		{ "o3-mini", "o3-mini" },
		{ "o4-mini", "o4-mini" },
		{ "o4-mini-2025", "o4-mini-2025" },
		{ "MiniMax-M3", "MiniMax M3" },
		{ "MiniMax-M2.7-highspeed", "MiniMax M2.7 Highspeed" },
		{ "minimax-m2.7", "MiniMax M2.7" },
		{ "CLAUDE-OPUS-4-8", "Opus 4.8" },
		// Unnamed ids come back exactly as passed.
		{ "claude-3-haiku-20240307", "claude-3-haiku-20240307" },
		{ "MiniMax-M2.5", "MiniMax-M2.5" },
		{ "Some-Future-Model ", "Some-Future-Model " },
		{ "", "" },
	};

	class ModelDisplayNameTest : public testing::TestWithParam<FLabelCase>
	{
	};
}

TEST_P(ModelDisplayNameTest, LabelsByTheFirstMatchingRule)
{
	EXPECT_EQ(Utf8(FOrvaneAIAgent::GetModelDisplayName(Str(GetParam().ModelId))), GetParam().Label);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ModelDisplayNameTest, testing::ValuesIn(LabelCases));
