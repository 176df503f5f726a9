// The model registry: aliases and the model picker, display names, thinking and effort settings, what each model
// supports, the request shape and beta header it needs, its context window and its prices.
#include "Agent/OrvaneAIAgent.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

namespace
{
	// Every model-id rule below is written in lower case and tested against a lower-cased copy of the id.
	enum class EIdTest : uint8
	{
		Contains,
		StartsWith,
		Equals,
	};

	struct FIdRule
	{
		EIdTest Test;
		const TCHAR* Text;

		// Both sides must already be in lower case, because the comparisons respect case:
		// "MiniMax-M3" passed in unchanged would miss the rule text "minimax-m3".
		bool Matches(const FString& LowerId) const
		{
			switch (Test)
			{
			case EIdTest::Contains: return LowerId.Contains(Text, ESearchCase::CaseSensitive);
			case EIdTest::StartsWith: return LowerId.StartsWith(Text, ESearchCase::CaseSensitive);
			case EIdTest::Equals: return LowerId.Equals(FString(Text), ESearchCase::CaseSensitive);
			}
			return false;
		}
	};

	// True when at least one of the texts occurs anywhere in the id, so a prefix or date around
	// the model name does not matter. LowerId must be lower-cased by the caller.
	bool ContainsAny(const FString& LowerId, std::initializer_list<const TCHAR*> Texts)
	{
		for (const TCHAR* Text : Texts)
		{
			if (LowerId.Contains(Text, ESearchCase::CaseSensitive))
			{
				return true;
			}
		}
		return false;
	}

	bool StartsWithText(const FString& LowerId, const TCHAR* Text)
	{
		return LowerId.StartsWith(Text, ESearchCase::CaseSensitive);
	}

	// ---------------------------------------------------------------------------------------------
	// Catalogue tables

	// The two words that always meant the newest Codex model, whatever the alias table says.
	const TCHAR* const CodexWords[] = { TEXT("codex"), TEXT("gpt-5.3-codex") };
	// ResolveModelAlias returns this before it looks at the alias table. The "codex" row in
	// GetAvailableModels repeats the id by hand, so the two have to change together.
	const TCHAR* const CurrentCodexModel = TEXT("gpt-5.5-codex");

	// Maps short words to full model ids. Keys are written trimmed and in lower case, the form
	// ResolveModelAlias gives its lookup key. The "-1m" words resolve to ids without that suffix;
	// their window is still 1000000 because the window table lists those ids with that size.
	TMap<FString, FString> BuildAliasTable()
	{
		TMap<FString, FString> Aliases;
		Aliases.Add(TEXT("mythos"), TEXT("claude-mythos-5"));
		Aliases.Add(TEXT("mythos-5"), TEXT("claude-mythos-5"));
		Aliases.Add(TEXT("haiku"), TEXT("claude-haiku-4-5-20251001"));
		Aliases.Add(TEXT("sonnet"), TEXT("claude-sonnet-4-6"));
		Aliases.Add(TEXT("opus"), TEXT("claude-opus-4-8"));
		Aliases.Add(TEXT("opus-4-8"), TEXT("claude-opus-4-8"));
		Aliases.Add(TEXT("opus-4-7"), TEXT("claude-opus-4-7"));
		Aliases.Add(TEXT("opus-4-6"), TEXT("claude-opus-4-6"));
		Aliases.Add(TEXT("sonnet-1m"), TEXT("claude-sonnet-4-6"));
		Aliases.Add(TEXT("opus-1m"), TEXT("claude-opus-4-6"));
		Aliases.Add(TEXT("gpt5"), TEXT("gpt-5"));
		Aliases.Add(TEXT("gpt5-mini"), TEXT("gpt-5-mini"));
		Aliases.Add(TEXT("gpt5-nano"), TEXT("gpt-5-nano"));
		Aliases.Add(TEXT("gpt5.4"), TEXT("gpt-5.4"));
		Aliases.Add(TEXT("gpt5.5"), TEXT("gpt-5.5"));
		Aliases.Add(TEXT("codex-5.4"), TEXT("gpt-5.4-codex"));
		Aliases.Add(TEXT("codex-mini"), TEXT("gpt-5.4-mini-codex"));
		Aliases.Add(TEXT("codex-spark"), TEXT("gpt-5.3-codex-spark"));
		Aliases.Add(TEXT("m3"), TEXT("MiniMax-M3"));
		Aliases.Add(TEXT("minimax"), TEXT("MiniMax-M3"));
		Aliases.Add(TEXT("minimax-m3"), TEXT("MiniMax-M3"));
		Aliases.Add(TEXT("m2.7"), TEXT("MiniMax-M2.7"));
		Aliases.Add(TEXT("minimax-m2.7"), TEXT("MiniMax-M2.7"));
		Aliases.Add(TEXT("minimax-m2.7-highspeed"), TEXT("MiniMax-M2.7-highspeed"));
		return Aliases;
	}

	// Full ids that ResolveModelAlias accepts as typed, in the spelling it hands back. An id that
	// is neither here, nor an alias, nor a Codex word resolves to an empty string, so a new model
	// needs a row here even if it already has a window and a price.
	TArray<FString> BuildKnownModelIds()
	{
		return {
			TEXT("claude-mythos-5"), TEXT("claude-opus-4-8"), TEXT("claude-opus-4-7"), TEXT("claude-sonnet-4-6"),
			TEXT("claude-opus-4-6"), TEXT("claude-haiku-4-5-20251001"), TEXT("claude-haiku-4-5"),
			TEXT("claude-sonnet-4-5-20250929"), TEXT("claude-sonnet-4-5"), TEXT("claude-opus-4-5-20251101"),
			TEXT("claude-opus-4-5"), TEXT("claude-sonnet-4-20250514"), TEXT("claude-sonnet-4-0"),
			TEXT("claude-opus-4-20250514"), TEXT("claude-opus-4-0"), TEXT("claude-opus-4-1-20250805"),
			TEXT("claude-opus-4-1"), TEXT("claude-3-5-sonnet-20241022"), TEXT("claude-3-5-haiku-20241022"),
			TEXT("claude-3-opus-20240229"), TEXT("claude-3-haiku-20240307"),
			TEXT("gpt-5.5"), TEXT("gpt-5.4"), TEXT("gpt-5.4-mini"), TEXT("gpt-5.4-nano"), TEXT("gpt-5"),
			TEXT("gpt-5-mini"), TEXT("gpt-5-nano"), TEXT("gpt-5.5-codex"), TEXT("gpt-5.4-codex"),
			TEXT("gpt-5.4-mini-codex"), TEXT("gpt-5.3-codex-spark"), TEXT("o3"), TEXT("o4-mini"),
			TEXT("MiniMax-M3"), TEXT("MiniMax-M2.7"), TEXT("MiniMax-M2.7-highspeed"),
		};
	}

	// Pairs an id test with the name to show. GetModelDisplayName walks the rules in array order
	// and stops at the first that matches.
	struct FLabelRule
	{
		FIdRule Rule;
		const TCHAR* Label; // null: the id is its own label
	};

	// First match wins, so the longer names come before the families they belong to.
	const FLabelRule LabelRules[] = {
		{ { EIdTest::Contains, TEXT("mythos-5") }, TEXT("Mythos 5") },
		{ { EIdTest::Contains, TEXT("opus-4-8") }, TEXT("Opus 4.8") },
		{ { EIdTest::Contains, TEXT("opus-4-7") }, TEXT("Opus 4.7") },
		{ { EIdTest::Contains, TEXT("opus-4-6") }, TEXT("Opus 4.6") },
		{ { EIdTest::Contains, TEXT("opus-4-5") }, TEXT("Opus 4.5") },
		{ { EIdTest::Contains, TEXT("opus-4-1") }, TEXT("Opus 4.1") },
		{ { EIdTest::Contains, TEXT("opus-4") }, TEXT("Opus 4") },
		{ { EIdTest::Contains, TEXT("sonnet-4-6") }, TEXT("Sonnet 4.6") },
		{ { EIdTest::Contains, TEXT("sonnet-4-5") }, TEXT("Sonnet 4.5") },
		{ { EIdTest::Contains, TEXT("sonnet-4") }, TEXT("Sonnet 4") },
		{ { EIdTest::Contains, TEXT("haiku-4") }, TEXT("Haiku 4.5") },
		{ { EIdTest::Contains, TEXT("3-opus") }, TEXT("Opus 3") },
		{ { EIdTest::Contains, TEXT("3-5-sonnet") }, TEXT("Sonnet 3.5") },
		{ { EIdTest::Contains, TEXT("3-5-haiku") }, TEXT("Haiku 3.5") },
		{ { EIdTest::Contains, TEXT("gpt-5.5-codex") }, TEXT("GPT-5.5 (Codex)") },
		{ { EIdTest::Contains, TEXT("gpt-5.4-mini-codex") }, TEXT("GPT-5.4 Mini (Codex)") },
		{ { EIdTest::Contains, TEXT("gpt-5.4-codex") }, TEXT("GPT-5.4 (Codex)") },
		{ { EIdTest::Contains, TEXT("gpt-5.3-codex-spark") }, TEXT("Codex Spark") },
		{ { EIdTest::Contains, TEXT("codex") }, TEXT("Codex") },
		{ { EIdTest::StartsWith, TEXT("gpt-5.5") }, TEXT("GPT-5.5") },
		{ { EIdTest::StartsWith, TEXT("gpt-5.4-mini") }, TEXT("GPT-5.4 Mini") },
		{ { EIdTest::StartsWith, TEXT("gpt-5.4-nano") }, TEXT("GPT-5.4 Mini") },
		{ { EIdTest::StartsWith, TEXT("gpt-5.4") }, TEXT("GPT-5.4") },
		{ { EIdTest::StartsWith, TEXT("gpt-5-mini") }, TEXT("GPT-5 Mini") },
		{ { EIdTest::StartsWith, TEXT("gpt-5-nano") }, TEXT("GPT-5 Mini") },
		{ { EIdTest::StartsWith, TEXT("gpt-5") }, TEXT("GPT-5") },
		// The o-series ids are their own labels; listed so that no later rule names them.
		{ { EIdTest::Equals, TEXT("o3") }, nullptr },
		{ { EIdTest::StartsWith, TEXT("o3-") }, nullptr },
		{ { EIdTest::Equals, TEXT("o4-mini") }, nullptr },
		{ { EIdTest::StartsWith, TEXT("o4-mini-") }, nullptr },
		{ { EIdTest::StartsWith, TEXT("minimax-m3") }, TEXT("MiniMax M3") },
		{ { EIdTest::StartsWith, TEXT("minimax-m2.7-highspeed") }, TEXT("MiniMax M2.7 Highspeed") },
		{ { EIdTest::StartsWith, TEXT("minimax-m2.7") }, TEXT("MiniMax M2.7") },
	};

	// ---------------------------------------------------------------------------------------------
	// Context windows

	constexpr int32 OneMillionTokenWindow = 1000000;
	// Used when an id has no "-1m" suffix, no row of its own and no row that begins it.
	constexpr int32 FallbackContextWindow = 200000;

	struct FContextWindowEntry
	{
		const TCHAR* ModelId;
		int32 Window;
	};

	// Rows also serve longer ids through the prefix search. "gpt-5.5-codex" has no row and takes
	// 1050000 from "gpt-5.5", and "gpt-5.3-codex-spark" takes 272000 from "gpt-5.3-codex". Adding
	// or removing a short id can therefore change the window of longer ones.
	const FContextWindowEntry ContextWindowEntries[] = {
		{ TEXT("claude-mythos-5"), 1000000 },
		{ TEXT("claude-opus-4-8"), 1000000 },
		{ TEXT("claude-opus-4-7"), 1000000 },
		{ TEXT("claude-sonnet-4-6"), 1000000 },
		{ TEXT("claude-opus-4-6"), 1000000 },
		{ TEXT("claude-haiku-4-5-20251001"), 200000 },
		{ TEXT("claude-haiku-4-5"), 200000 },
		{ TEXT("claude-sonnet-4-5-20250929"), 200000 },
		{ TEXT("claude-sonnet-4-5"), 200000 },
		{ TEXT("claude-opus-4-5-20251101"), 200000 },
		{ TEXT("claude-opus-4-5"), 200000 },
		{ TEXT("claude-sonnet-4-20250514"), 200000 },
		{ TEXT("claude-sonnet-4-0"), 200000 },
		{ TEXT("claude-opus-4-20250514"), 200000 },
		{ TEXT("claude-opus-4-0"), 200000 },
		{ TEXT("claude-opus-4-1-20250805"), 200000 },
		{ TEXT("claude-opus-4-1"), 200000 },
		{ TEXT("claude-3-5-sonnet-20241022"), 200000 },
		{ TEXT("claude-3-5-haiku-20241022"), 200000 },
		{ TEXT("claude-3-opus-20240229"), 200000 },
		{ TEXT("claude-3-haiku-20240307"), 200000 },
		{ TEXT("gpt-5.5"), 1050000 },
		{ TEXT("gpt-5.4"), 1050000 },
		{ TEXT("gpt-5.4-mini"), 400000 },
		{ TEXT("gpt-5.4-nano"), 400000 },
		{ TEXT("gpt-5-mini"), 400000 },
		{ TEXT("gpt-5-nano"), 400000 },
		{ TEXT("gpt-5"), 400000 },
		{ TEXT("gpt-5.3-codex"), 272000 },
		{ TEXT("o3"), 200000 },
		{ TEXT("o4-mini"), 200000 },
		{ TEXT("MiniMax-M3"), 1000000 },
		{ TEXT("MiniMax-M2.7"), 204800 },
		{ TEXT("MiniMax-M2.7-highspeed"), 204800 },
	};

	/** FString keys hash and compare without case, which is the lookup the window table wants. */
	TMap<FString, int32> BuildContextWindowTable()
	{
		TMap<FString, int32> Table;
		for (const FContextWindowEntry& Entry : ContextWindowEntries)
		{
			Table.Add(Entry.ModelId, Entry.Window);
		}
		return Table;
	}

	/** Window of the longest table id that begins the model id, for dated and suffixed ids. */
	const int32* FindWindowByLongestPrefix(const TMap<FString, int32>& Table, const FString& ModelId)
	{
		// Points into Table, so the result is valid only while the map lives and is not changed.
		// GetModelContextLimit passes a static map that it does not modify after building.
		const int32* Best = nullptr;
		int32 BestLength = -1;
		for (const TPair<FString, int32>& Entry : Table)
		{
			// Only a strictly longer match replaces the best one, so the map's iteration order has
			// no effect. For "gpt-5.4-mini-codex" the ids "gpt-5" (5 characters), "gpt-5.4" (7)
			// and "gpt-5.4-mini" (12) all match, and the last one wins with 400000.
			if (Entry.Key.Len() > BestLength && ModelId.StartsWith(Entry.Key, ESearchCase::IgnoreCase))
			{
				Best = &Entry.Value;
				BestLength = Entry.Key.Len();
			}
		}
		return Best;
	}

	// ---------------------------------------------------------------------------------------------
	// Prices

	struct FPriceRule
	{
		FIdRule Rule;
		FModelCost Standard;
		// When false, GetModelCost returns Standard even if fast mode is asked for, and Fast is
		// not read.
		bool bHasFastPrices;
		FModelCost Fast;
	};

	// Fills the Fast column of rows whose flag is false. Setting such a flag to true without
	// replacing this value would price fast mode at zero.
	constexpr FModelCost NoFastPrices{};

	// First match wins; the specific models come before the families whose tests they also pass.
	const FPriceRule PriceRules[] = {
		{ { EIdTest::Contains, TEXT("mythos-5") }, { 10, 50, 1, 12.5 }, false, NoFastPrices },
		{ { EIdTest::Contains, TEXT("opus-4-8") }, { 5, 25, 0.5, 6.25 }, true, { 10, 50, 1, 12.5 } },
		{ { EIdTest::Contains, TEXT("opus-4-7") }, { 5, 25, 0.5, 6.25 }, false, NoFastPrices },
		{ { EIdTest::Contains, TEXT("opus-4-6") }, { 5, 25, 0.5, 6.25 }, true, { 30, 150, 3, 37.5 } },
		{ { EIdTest::Contains, TEXT("opus-4") }, { 15, 75, 1.5, 18.75 }, false, NoFastPrices },
		{ { EIdTest::Contains, TEXT("sonnet-4") }, { 3, 15, 0.3, 3.75 }, false, NoFastPrices },
		{ { EIdTest::Contains, TEXT("haiku") }, { 1, 5, 0.1, 1.25 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("gpt-5.5") }, { 5, 30, 0.5, 0 }, true, { 12.5, 75, 1.25, 0 } },
		{ { EIdTest::StartsWith, TEXT("gpt-5.4-mini") }, { 0.75, 4.5, 0.075, 0 }, true, { 1.5, 9, 0.15, 0 } },
		{ { EIdTest::StartsWith, TEXT("gpt-5.4-nano") }, { 0.75, 4.5, 0.075, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("gpt-5.4") }, { 2.5, 15, 0.25, 0 }, true, { 5, 30, 0.5, 0 } },
		{ { EIdTest::StartsWith, TEXT("gpt-5-mini") }, { 0.25, 2, 0.025, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("gpt-5-nano") }, { 0.25, 2, 0.025, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("gpt-5") }, { 1.25, 10, 0.125, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("o3") }, { 1.25, 10, 0.125, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("o4-mini") }, { 1.25, 10, 0.125, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("minimax-m3") }, { 0.3, 1.2, 0.06, 0 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("minimax-m2.7-highspeed") }, { 0.6, 2.4, 0.06, 0.375 }, false, NoFastPrices },
		{ { EIdTest::StartsWith, TEXT("minimax-m2.7") }, { 0.3, 1.2, 0.06, 0.375 }, true, { 0.6, 2.4, 0.06, 0.375 } },
	};

	// Prices for an id that no rule matches, equal to the "sonnet-4" row.
	// "claude-3-5-sonnet-20241022" ends up here, since it contains "sonnet-2" and not "sonnet-4".
	constexpr FModelCost DefaultPrices{ 3, 15, 0.3, 3.75 };

	// ---------------------------------------------------------------------------------------------
	// Reasoning settings

	const TCHAR* const ThinkingModeWords[] = { TEXT("disabled"), TEXT("enabled"), TEXT("adaptive") };
	// Indexed by the same enumerator value as ThinkingModeWords, so both arrays must keep the
	// order of EThinkingMode.
	const TCHAR* const ThinkingModeLabels[] = { TEXT("Off"), TEXT("Budget"), TEXT("Adaptive") };
	// The position is the numeric value of EEffortLevel: EffortLevelToString indexes with it and
	// StringToEffortLevel casts the index back. Reordering the words without the enum would
	// silently send a different effort.
	const TCHAR* const EffortWords[] = { TEXT("low"), TEXT("medium"), TEXT("high"), TEXT("xhigh"), TEXT("max") };
	const TCHAR* const EffortLabels[] = { TEXT("Low"), TEXT("Medium"), TEXT("High"), TEXT("XHigh"), TEXT("Max") };

	/** Word of an enumerator by its byte value; a value outside the table falls back to the given entry. */
	template <SIZE_T N>
	const TCHAR* WordOf(const TCHAR* const (&Words)[N], uint8 Value, int32 FallbackIndex)
	{
		// Only Value is checked against the table size. FallbackIndex is used as given, so callers
		// must pass an index that lies inside the table.
		return Value < N ? Words[Value] : Words[FallbackIndex];
	}

	// ---------------------------------------------------------------------------------------------
	// Request shaping

	// The model API rejects thinking budgets below this.
	constexpr int32 MinThinkingBudgetTokens = 1024;
	const TCHAR* const InterleavedThinkingBeta = TEXT("interleaved-thinking-2025-05-14");
	const TCHAR* const EffortBeta = TEXT("effort-2025-11-24");

	// Adaptive thinking carries no token budget, so unlike MakeBudgetThinking this does not depend
	// on max_tokens and does not return null.
	TSharedPtr<FJsonObject> MakeAdaptiveThinking(bool bWithSummarizedDisplay)
	{
		TSharedPtr<FJsonObject> Thinking = MakeShared<FJsonObject>();
		Thinking->SetStringField(TEXT("type"), TEXT("adaptive"));
		if (bWithSummarizedDisplay)
		{
			Thinking->SetStringField(TEXT("display"), TEXT("summarized"));
		}
		return Thinking;
	}

	/**
	 * Budget form of thinking, or null when no budget the API accepts fits below the output limit. The
	 * budget stays below max_tokens (the API's rule) and is never under the API's minimum, so a zero or
	 * negative setting cannot reach the wire.
	 */
	TSharedPtr<FJsonObject> MakeBudgetThinking(const FOrvaneAIAgentConfig& Config)
	{
		// Widened to 64 bits before the subtraction, so even the smallest int32 cannot overflow
		// here.
		const int64 Ceiling = (int64)Config.MaxTokens - 1;
		// The ceiling is applied first and the minimum last, so the minimum wins when they
		// conflict. With max_tokens 8192, a setting of 10000 becomes 8191 and a setting of 0
		// becomes 1024. With max_tokens 1024 the ceiling is 1023, the minimum lifts the budget to
		// 1024, and the test below rejects it. The smallest max_tokens that passes is 1025.
		const int64 Budget = FMath::Max<int64>(FMath::Min<int64>(Config.ThinkingBudgetTokens, Ceiling), MinThinkingBudgetTokens);
		if (Budget >= Config.MaxTokens)
		{
			UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Model '%s': a thinking budget of at least %d tokens does not fit below max_tokens %d; sending the request without extended thinking"),
				*Config.Model, MinThinkingBudgetTokens, Config.MaxTokens);
			// Null makes ApplyModelRequestShape leave out the "thinking" field and keep its flag
			// false, which in turn lets the temperature be sent.
			return nullptr;
		}
		TSharedPtr<FJsonObject> Thinking = MakeShared<FJsonObject>();
		Thinking->SetStringField(TEXT("type"), TEXT("enabled"));
		Thinking->SetNumberField(TEXT("budget_tokens"), (double)Budget);
		return Thinking;
	}

	/** The thinking object for a model that may think; null when the request goes without one. */
	TSharedPtr<FJsonObject> MakeThinking(const FOrvaneAIAgentConfig& Config, bool bMythos, bool bMinimax)
	{
		const FString& ModelId = Config.Model;
		const bool bExtended = FOrvaneAIAgent::ModelSupportsExtendedThinking(ModelId);
		// Asks for the summarized display only on models that cannot take a budget, MiniMax
		// excepted. Opus 4.8 gets it; Opus 4.6 supports both forms and goes without it.
		const bool bSummarizedDisplay = !bExtended && !bMinimax;
		// Mythos only thinks adaptively, whatever the setting.
		if ((Config.ThinkingMode == EThinkingMode::Adaptive || bMythos) && FOrvaneAIAgent::ModelSupportsAdaptiveThinking(ModelId))
		{
			return MakeAdaptiveThinking(bSummarizedDisplay);
		}
		// Also reached with the Adaptive setting when the model lacks adaptive thinking:
		// "claude-haiku-4-5" set to Adaptive is sent a budget instead.
		if (bExtended)
		{
			return MakeBudgetThinking(Config);
		}
		// Left for models that think but take no budget while the setting asks for one, such as
		// Opus 4.8 or MiniMax M3 with the mode Enabled.
		UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Model '%s' does not support extended thinking; falling back to adaptive thinking"), *ModelId);
		return MakeAdaptiveThinking(bSummarizedDisplay);
	}

	// Lowers XHigh and Max to High for models without those levels and passes other levels
	// through. Config itself stays unchanged, so the user's choice applies again once a model that
	// supports it is selected.
	EEffortLevel EffortLevelForModel(const FOrvaneAIAgentConfig& Config)
	{
		const EEffortLevel Level = Config.EffortLevel;
		const bool bExtendedLevel = Level == EEffortLevel::XHigh || Level == EEffortLevel::Max;
		if (bExtendedLevel && !FOrvaneAIAgent::ModelSupportsExtendedEffortLevels(Config.Model))
		{
			UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Model '%s' does not support effort level '%s'; downgrading to 'high'"),
				*Config.Model, *FOrvaneAIAgent::EffortLevelToString(Level));
			return EEffortLevel::High;
		}
		return Level;
	}
}

// -------------------------------------------------------------------------------------------------
// Model catalogue

FString FOrvaneAIAgent::ResolveModelAlias(const FString& Text)
{
	// Resolution goes in three steps: the fixed Codex words, the alias table, then the list of
	// known ids. The first two use this trimmed, lower-cased key.
	const FString Key = Text.TrimStartAndEnd().ToLower();
	for (const TCHAR* CodexWord : CodexWords)
	{
		// Compares the whole word, so "gpt-5.3-codex" becomes the current Codex model while
		// "gpt-5.3-codex-spark" passes on and keeps its own id.
		if (Key.Equals(FString(CodexWord), ESearchCase::CaseSensitive))
		{
			return CurrentCodexModel;
		}
	}

	static const TMap<FString, FString> Aliases = BuildAliasTable();
	if (const FString* ModelId = Aliases.Find(Key))
	{
		return *ModelId;
	}

	// Asked only for its warning: an id without a window of its own is worth a line in the log.
	GetModelContextLimit(Text);

	static const TArray<FString> KnownModelIds = BuildKnownModelIds();
	for (const FString& ModelId : KnownModelIds)
	{
		if (Text.Equals(ModelId, ESearchCase::IgnoreCase))
		{
			// Returns the list's spelling and not the caller's, so "minimax-m3-like" case
			// differences do not spread: "CLAUDE-OPUS-4-8" comes back as "claude-opus-4-8".
			return ModelId;
		}
	}
	// An empty result means the text is not recognized. Callers must test for it before using the
	// result as a model id.
	return FString();
}

// The rows for the model picker repeat by hand what other tables hold: the alias and id from
// BuildAliasTable or the Codex words, the name from LabelRules and the window from the context
// table. Nothing here checks that they agree, so a change to one of those tables needs the
// matching change here.
TArray<FOrvaneAIAgent::FModelAliasInfo> FOrvaneAIAgent::GetAvailableModels()
{
	// Grouped by tier: premium, codex, standard, fast.
	return {
		{ TEXT("opus"), TEXT("claude-opus-4-8"), TEXT("Opus 4.8"), 1000000, TEXT("premium"), TEXT("xhigh") },
		{ TEXT("gpt5.5"), TEXT("gpt-5.5"), TEXT("GPT-5.5"), 1050000, TEXT("premium"), TEXT("high") },
		{ TEXT("minimax"), TEXT("MiniMax-M3"), TEXT("MiniMax M3"), 1000000, TEXT("premium"), TEXT("") },
		{ TEXT("codex"), TEXT("gpt-5.5-codex"), TEXT("GPT-5.5 (Codex)"), 1050000, TEXT("codex"), TEXT("high") },
		{ TEXT("codex-5.4"), TEXT("gpt-5.4-codex"), TEXT("GPT-5.4 (Codex)"), 1050000, TEXT("codex"), TEXT("") },
		{ TEXT("codex-mini"), TEXT("gpt-5.4-mini-codex"), TEXT("GPT-5.4 Mini (Codex)"), 400000, TEXT("codex"), TEXT("") },
		{ TEXT("codex-spark"), TEXT("gpt-5.3-codex-spark"), TEXT("Codex Spark"), 272000, TEXT("codex"), TEXT("") },
		{ TEXT("gpt5.4"), TEXT("gpt-5.4"), TEXT("GPT-5.4"), 1050000, TEXT("standard"), TEXT("") },
		{ TEXT("sonnet"), TEXT("claude-sonnet-4-6"), TEXT("Sonnet 4.6"), 1000000, TEXT("standard"), TEXT("") },
		{ TEXT("minimax-m2.7"), TEXT("MiniMax-M2.7"), TEXT("MiniMax M2.7"), 204800, TEXT("standard"), TEXT("") },
		{ TEXT("gpt5"), TEXT("gpt-5"), TEXT("GPT-5"), 400000, TEXT("standard"), TEXT("") },
		{ TEXT("gpt5-mini"), TEXT("gpt-5-mini"), TEXT("GPT-5 Mini"), 400000, TEXT("fast"), TEXT("") },
		{ TEXT("haiku"), TEXT("claude-haiku-4-5-20251001"), TEXT("Haiku 4.5"), 200000, TEXT("fast"), TEXT("") },
	};
}

FString FOrvaneAIAgent::GetModelDisplayName(const FString& ModelId)
{
	const FString LowerId = ModelId.ToLower();
	for (const FLabelRule& Rule : LabelRules)
	{
		if (Rule.Rule.Matches(LowerId))
		{
			// A null label gives back ModelId with its original letter case, not the lower-cased
			// copy used for matching. An id without a matching rule is returned the same way
			// below.
			return Rule.Label ? FString(Rule.Label) : ModelId;
		}
	}
	return ModelId;
}

bool FOrvaneAIAgent::AreDevModelsVisible()
{
	return true;
}

// -------------------------------------------------------------------------------------------------
// Thinking and effort settings

FString FOrvaneAIAgent::ThinkingModeToString(EThinkingMode Mode)
{
	return WordOf(ThinkingModeWords, (uint8)Mode, (int32)EThinkingMode::Adaptive);
}

// Reads both the stored words and the display labels, since "off" and "budget" are accepted next
// to "disabled" and "enabled". Any other text, an empty one included, becomes Adaptive, so a
// caller cannot tell a misspelled word from a deliberate choice.
EThinkingMode FOrvaneAIAgent::StringToThinkingMode(const FString& Text)
{
	const FString Word = Text.TrimStartAndEnd().ToLower();
	if (Word == TEXT("disabled") || Word == TEXT("off") || Word == TEXT("none"))
	{
		return EThinkingMode::Disabled;
	}
	if (Word == TEXT("enabled") || Word == TEXT("budget"))
	{
		return EThinkingMode::Enabled;
	}
	return EThinkingMode::Adaptive;
}

FString FOrvaneAIAgent::GetThinkingModeDisplayName(EThinkingMode Mode)
{
	return WordOf(ThinkingModeLabels, (uint8)Mode, (int32)EThinkingMode::Adaptive);
}

FString FOrvaneAIAgent::EffortLevelToString(EEffortLevel Level)
{
	return WordOf(EffortWords, (uint8)Level, (int32)EEffortLevel::High);
}

// Unlike StringToThinkingMode, an unknown word is reported as unset and the caller decides what to
// use. Display labels parse too, because lower-casing "XHigh" gives "xhigh".
TOptional<EEffortLevel> FOrvaneAIAgent::StringToEffortLevel(const FString& Text)
{
	const FString Word = Text.TrimStartAndEnd().ToLower();
	for (uint8 Value = 0; Value < UE_ARRAY_COUNT(EffortWords); ++Value)
	{
		if (Word == EffortWords[Value])
		{
			return (EEffortLevel)Value;
		}
	}
	return NullOpt;
}

FString FOrvaneAIAgent::GetEffortLevelDisplayName(EEffortLevel Level)
{
	return WordOf(EffortLabels, (uint8)Level, (int32)EEffortLevel::High);
}

// -------------------------------------------------------------------------------------------------
// Model capabilities

bool FOrvaneAIAgent::ModelSupportsThinking(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	// The trailing dash ties the test to the Claude 3 generation, "claude-3-5-sonnet-20241022"
	// included. Among MiniMax ids only those that begin with "minimax-m3" think. Ids that fit
	// neither group, unknown ones included, are answered with true.
	if (ContainsAny(Id, { TEXT("claude-3-") }))
	{
		return false;
	}
	if (StartsWithText(Id, TEXT("minimax-")))
	{
		return StartsWithText(Id, TEXT("minimax-m3"));
	}
	return true;
}

bool FOrvaneAIAgent::ModelSupportsAdaptiveThinking(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	// Opus 4.6 and Sonnet 4.6 pass here and in ModelSupportsExtendedThinking, so for them the
	// configured mode picks the form. The other models named here take only the adaptive form.
	return ContainsAny(Id, { TEXT("mythos-5") })
		|| StartsWithText(Id, TEXT("minimax-m3"))
		|| ContainsAny(Id, { TEXT("opus-4-8"), TEXT("opus-4-7"), TEXT("opus-4-6"), TEXT("sonnet-4-6") });
}

bool FOrvaneAIAgent::ModelSupportsExtendedThinking(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	// Extended thinking here means the form with a token budget. Models that think only adaptively
	// are taken out first, and the rest follow ModelSupportsThinking. BuildAnthropicBetaHeader
	// depends on this answer through ModelNeedsLegacyThinkingBetas, so a change here also changes
	// the header.
	if (StartsWithText(Id, TEXT("minimax-")) || ContainsAny(Id, { TEXT("mythos-5"), TEXT("opus-4-8"), TEXT("opus-4-7") }))
	{
		return false;
	}
	return ModelSupportsThinking(ModelId);
}

bool FOrvaneAIAgent::ModelNeedsLegacyThinkingBetas(const FString& ModelId)
{
	// The models that take budget thinking are exactly the ones that still need the interleaved beta.
	return ModelSupportsExtendedThinking(ModelId);
}

bool FOrvaneAIAgent::ModelAcceptsSamplingParams(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	if (StartsWithText(Id, TEXT("minimax-")))
	{
		return true;
	}
	// The named models get no temperature even when thinking is off. For other models
	// ApplyModelRequestShape still holds it back while thinking is on.
	return !ContainsAny(Id, { TEXT("mythos-5"), TEXT("opus-4-8"), TEXT("opus-4-7") });
}

bool FOrvaneAIAgent::ModelSupportsEffort(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	if (StartsWithText(Id, TEXT("minimax-")))
	{
		return false;
	}
	// Wider than the list in ModelSupportsExtendedEffortLevels by Opus 4.6 and Sonnet 4.6. Those
	// two take effort up to High, and their requests need the effort beta.
	return ContainsAny(Id, { TEXT("mythos-5"), TEXT("opus-4-8"), TEXT("opus-4-7"), TEXT("opus-4-6"), TEXT("sonnet-4-6") });
}

bool FOrvaneAIAgent::ModelSupportsExtendedEffortLevels(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	if (StartsWithText(Id, TEXT("minimax-")))
	{
		return false;
	}
	return ContainsAny(Id, { TEXT("mythos-5"), TEXT("opus-4-8"), TEXT("opus-4-7") });
}

bool FOrvaneAIAgent::ModelSupportsMidConversationSystem(const FString& ModelId)
{
	return ContainsAny(ModelId.ToLower(), { TEXT("opus-4-8") });
}

bool FOrvaneAIAgent::ModelSupportsFastMode(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	// Has to come before the last test: "gpt-5.4-codex" contains "gpt-5.4" and would otherwise
	// count as fast. The nano test further down stands ahead of it for the same reason.
	if (ContainsAny(Id, { TEXT("codex") }))
	{
		return false;
	}
	if (ContainsAny(Id, { TEXT("opus-4-8"), TEXT("opus-4-6") }) || StartsWithText(Id, TEXT("minimax-m2.7")))
	{
		return true;
	}
	if (ContainsAny(Id, { TEXT("gpt-5.4-nano") }))
	{
		return false;
	}
	return ContainsAny(Id, { TEXT("gpt-5.5"), TEXT("gpt-5.4") });
}

TSharedPtr<FJsonValue> FOrvaneAIAgent::MakeSystemMessage(const FString& Text)
{
	TSharedPtr<FJsonObject> Message = MakeShared<FJsonObject>();
	Message->SetStringField(TEXT("role"), TEXT("system"));
	Message->SetStringField(TEXT("content"), Text);
	return MakeShared<FJsonValueObject>(Message);
}

// -------------------------------------------------------------------------------------------------
// Request shaping

void FOrvaneAIAgent::ApplyModelRequestShape(TSharedPtr<FJsonObject>& Body, const FOrvaneAIAgentConfig& Config, bool& bOutThinkingEnabled, bool& bOutEffortEnabled)
{
	// Both flags are cleared first and set only once the matching field is in Body. They report
	// what the request really holds, not what Config asked for, which is what
	// BuildAnthropicBetaHeader needs, so the body has to be shaped before the header is built.
	bOutThinkingEnabled = false;
	bOutEffortEnabled = false;
	check(Body.IsValid());

	const FString& ModelId = Config.Model;
	const FString LowerId = ModelId.ToLower();
	const bool bMythos = ContainsAny(LowerId, { TEXT("mythos-5") });
	const bool bMinimax = StartsWithText(LowerId, TEXT("minimax-"));

	// Mythos passes even with thinking set to Disabled, because MakeThinking gives it the adaptive
	// form under any setting.
	if ((Config.ThinkingMode != EThinkingMode::Disabled || bMythos) && ModelSupportsThinking(ModelId))
	{
		if (TSharedPtr<FJsonObject> Thinking = MakeThinking(Config, bMythos, bMinimax))
		{
			Body->SetObjectField(TEXT("thinking"), Thinking);
			bOutThinkingEnabled = true;
		}
	}

	// The API refuses sampling parameters alongside thinking.
	if (!bOutThinkingEnabled && ModelAcceptsSamplingParams(ModelId))
	{
		Body->SetNumberField(TEXT("temperature"), (double)Config.Temperature);
	}

	// Effort does not depend on thinking: a supporting model gets it even when thinking is
	// disabled.
	if (ModelSupportsEffort(ModelId))
	{
		TSharedPtr<FJsonObject> OutputConfig = MakeShared<FJsonObject>();
		OutputConfig->SetStringField(TEXT("effort"), EffortLevelToString(EffortLevelForModel(Config)));
		Body->SetObjectField(TEXT("output_config"), OutputConfig);
		bOutEffortEnabled = true;
	}
}

FString FOrvaneAIAgent::BuildAnthropicBetaHeader(const FOrvaneAIAgentConfig& Config, bool bThinkingEnabled, bool bEffortEnabled)
{
	// For Opus 4.6 with thinking and effort both on, the result is
	// "interleaved-thinking-2025-05-14,effort-2025-11-24". For Opus 4.8 it stays empty, since that
	// model needs neither value. The comma is added only when the first value is present.
	FString Value;
	if (bThinkingEnabled && ModelNeedsLegacyThinkingBetas(Config.Model))
	{
		Value = InterleavedThinkingBeta;
	}
	// Models without the extended levels still take effort, but only behind the beta.
	if (bEffortEnabled && !ModelSupportsExtendedEffortLevels(Config.Model))
	{
		if (!Value.IsEmpty())
		{
			Value += TEXT(",");
		}
		Value += EffortBeta;
	}
	return Value;
}

// -------------------------------------------------------------------------------------------------
// Context windows and prices

int32 FOrvaneAIAgent::GetModelContextLimit(const FString& ModelId)
{
	// The suffix is tested before the tables, because the prefix search would ignore it:
	// "claude-opus-4-5-1m" would get 200000 from "claude-opus-4-5" instead of one million.
	if (ModelId.EndsWith(TEXT("-1m"), ESearchCase::IgnoreCase))
	{
		return OneMillionTokenWindow;
	}

	static const TMap<FString, int32> Windows = BuildContextWindowTable();
	if (const int32* Window = Windows.Find(ModelId))
	{
		return *Window;
	}
	// The exact lookup failed, so a dated or suffixed id takes the window of the closest listed
	// model.
	if (const int32* Window = FindWindowByLongestPrefix(Windows, ModelId))
	{
		return *Window;
	}

	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Unknown model '%s', assuming 200K context window"), *ModelId);
	return FallbackContextWindow;
}

FModelCost FOrvaneAIAgent::GetModelCost(const FString& ModelId, bool bFastMode)
{
	const FString LowerId = ModelId.ToLower();
	for (const FPriceRule& Rule : PriceRules)
	{
		if (Rule.Rule.Matches(LowerId))
		{
			// Fast prices need both the caller's flag and a row that has them: Opus 4.6 in fast
			// mode costs { 30, 150, 3, 37.5 }, while Opus 4.7 stays at { 5, 25, 0.5, 6.25 }.
			// ModelSupportsFastMode is not asked here, so bFastMode must say whether the request
			// really ran in fast mode.
			return bFastMode && Rule.bHasFastPrices ? Rule.Fast : Rule.Standard;
		}
	}
	return DefaultPrices;
}
