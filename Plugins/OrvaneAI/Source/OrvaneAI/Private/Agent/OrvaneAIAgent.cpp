#include "Agent/OrvaneAIAgent.h"

#include "Common/OrvaneAIConversationText.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <string_view>

DEFINE_LOG_CATEGORY(LogOrvaneAIAgent);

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
	const TCHAR* const CurrentCodexModel = TEXT("gpt-5.5-codex");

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
	constexpr int32 FallbackContextWindow = 200000;

	struct FContextWindowEntry
	{
		const TCHAR* ModelId;
		int32 Window;
	};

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
		const int32* Best = nullptr;
		int32 BestLength = -1;
		for (const TPair<FString, int32>& Entry : Table)
		{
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
		bool bHasFastPrices;
		FModelCost Fast;
	};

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

	constexpr FModelCost DefaultPrices{ 3, 15, 0.3, 3.75 };

	// ---------------------------------------------------------------------------------------------
	// Reasoning settings

	const TCHAR* const ThinkingModeWords[] = { TEXT("disabled"), TEXT("enabled"), TEXT("adaptive") };
	const TCHAR* const ThinkingModeLabels[] = { TEXT("Off"), TEXT("Budget"), TEXT("Adaptive") };
	const TCHAR* const EffortWords[] = { TEXT("low"), TEXT("medium"), TEXT("high"), TEXT("xhigh"), TEXT("max") };
	const TCHAR* const EffortLabels[] = { TEXT("Low"), TEXT("Medium"), TEXT("High"), TEXT("XHigh"), TEXT("Max") };

	/** Word of an enumerator by its byte value; a value outside the table falls back to the given entry. */
	template <SIZE_T N>
	const TCHAR* WordOf(const TCHAR* const (&Words)[N], uint8 Value, int32 FallbackIndex)
	{
		return Value < N ? Words[Value] : Words[FallbackIndex];
	}

	// ---------------------------------------------------------------------------------------------
	// Request shaping

	// The model API rejects thinking budgets below this.
	constexpr int32 MinThinkingBudgetTokens = 1024;
	const TCHAR* const InterleavedThinkingBeta = TEXT("interleaved-thinking-2025-05-14");
	const TCHAR* const EffortBeta = TEXT("effort-2025-11-24");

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
		const int64 Ceiling = (int64)Config.MaxTokens - 1;
		const int64 Budget = FMath::Max<int64>(FMath::Min<int64>(Config.ThinkingBudgetTokens, Ceiling), MinThinkingBudgetTokens);
		if (Budget >= Config.MaxTokens)
		{
			UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Model '%s': a thinking budget of at least %d tokens does not fit below max_tokens %d; sending the request without extended thinking"),
				*Config.Model, MinThinkingBudgetTokens, Config.MaxTokens);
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
		const bool bSummarizedDisplay = !bExtended && !bMinimax;
		// Mythos only thinks adaptively, whatever the setting.
		if ((Config.ThinkingMode == EThinkingMode::Adaptive || bMythos) && FOrvaneAIAgent::ModelSupportsAdaptiveThinking(ModelId))
		{
			return MakeAdaptiveThinking(bSummarizedDisplay);
		}
		if (bExtended)
		{
			return MakeBudgetThinking(Config);
		}
		UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Model '%s' does not support extended thinking; falling back to adaptive thinking"), *ModelId);
		return MakeAdaptiveThinking(bSummarizedDisplay);
	}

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
	const FString Key = Text.TrimStartAndEnd().ToLower();
	for (const TCHAR* CodexWord : CodexWords)
	{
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
			return ModelId;
		}
	}
	return FString();
}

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
	return ContainsAny(Id, { TEXT("mythos-5") })
		|| StartsWithText(Id, TEXT("minimax-m3"))
		|| ContainsAny(Id, { TEXT("opus-4-8"), TEXT("opus-4-7"), TEXT("opus-4-6"), TEXT("sonnet-4-6") });
}

bool FOrvaneAIAgent::ModelSupportsExtendedThinking(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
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
	return !ContainsAny(Id, { TEXT("mythos-5"), TEXT("opus-4-8"), TEXT("opus-4-7") });
}

bool FOrvaneAIAgent::ModelSupportsEffort(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	if (StartsWithText(Id, TEXT("minimax-")))
	{
		return false;
	}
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
	bOutThinkingEnabled = false;
	bOutEffortEnabled = false;
	check(Body.IsValid());

	const FString& ModelId = Config.Model;
	const FString LowerId = ModelId.ToLower();
	const bool bMythos = ContainsAny(LowerId, { TEXT("mythos-5") });
	const bool bMinimax = StartsWithText(LowerId, TEXT("minimax-"));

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
	if (ModelId.EndsWith(TEXT("-1m"), ESearchCase::IgnoreCase))
	{
		return OneMillionTokenWindow;
	}

	static const TMap<FString, int32> Windows = BuildContextWindowTable();
	if (const int32* Window = Windows.Find(ModelId))
	{
		return *Window;
	}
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
			return bFastMode && Rule.bHasFastPrices ? Rule.Fast : Rule.Standard;
		}
	}
	return DefaultPrices;
}

// -------------------------------------------------------------------------------------------------
// Server-sent event framing

namespace
{
	/**
	 * Length of the "name:" prefix plus the one optional blank behind it when the line is that field, else
	 * INDEX_NONE. Field names match without regard to case; the event-stream format makes the blank optional.
	 */
	int32 FieldValueStart(const TCHAR* Line, int32 Length, std::u16string_view Field)
	{
		const int32 FieldLength = (int32)Field.size();
		if (Length <= FieldLength || Line[FieldLength] != TCHAR(':'))
		{
			return INDEX_NONE;
		}
		for (int32 Index = 0; Index < FieldLength; ++Index)
		{
			const TCHAR Char = Line[Index];
			const TCHAR Lower = (Char >= TCHAR('A') && Char <= TCHAR('Z')) ? TCHAR(Char - TCHAR('A') + TCHAR('a')) : Char;
			if (Lower != Field[Index])
			{
				return INDEX_NONE;
			}
		}
		const int32 ValueStart = FieldLength + 1;
		return (ValueStart < Length && Line[ValueStart] == TCHAR(' ')) ? ValueStart + 1 : ValueStart;
	}
}

void FAnthropicSSEParser::Parse(const TArray<uint8>& AnswerBytes, ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta)
{
	if (AnswerBytes.Num() == 0)
	{
		return;
	}

	// One pass over the decoded text: every line is visited once and only data values are copied.
	const FUTF8ToTCHAR Converted((const ANSICHAR*)AnswerBytes.GetData(), AnswerBytes.Num());
	const std::u16string_view Text(Converted.Get(), (size_t)Converted.Length());
	int32 LineCount = 0;
	size_t LineStart = 0;
	while (LineStart < Text.size())
	{
		size_t LineEnd = Text.find(u'\n', LineStart);
		if (LineEnd == std::u16string_view::npos)
		{
			// The answer did not end with a line feed: its last line ends here all the same.
			LineEnd = Text.size();
		}
		ReadLine(Text.data() + LineStart, (int32)(LineEnd - LineStart), Decoder, OnTextDelta);
		++LineCount;
		LineStart = LineEnd + 1;
	}
	// The empty line behind the final line feed ends the last event, blank line or not.
	ReadLine(Text.data(), 0, Decoder, OnTextDelta);
	++LineCount;

	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Parsed %d SSE lines"), LineCount);
}

void FAnthropicSSEParser::ReadLine(const TCHAR* Line, int32 Length, ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta)
{
	while (Length > 0 && FChar::IsWhitespace(Line[Length - 1]))
	{
		--Length;
	}

	if (Length == 0)
	{
		if (!CurrentData.IsEmpty())
		{
			DispatchEvent(Decoder, OnTextDelta);
		}
		CurrentEventName.Reset();
		CurrentData.Reset();
		return;
	}

	int32 ValueStart = FieldValueStart(Line, Length, u"event");
	if (ValueStart != INDEX_NONE)
	{
		CurrentEventName = FString(Length - ValueStart, Line + ValueStart);
		return;
	}

	ValueStart = FieldValueStart(Line, Length, u"data");
	if (ValueStart != INDEX_NONE)
	{
		if (!CurrentData.IsEmpty())
		{
			CurrentData.AppendChar(TCHAR('\n'));
		}
		CurrentData.Append(Line + ValueStart, Length - ValueStart);
	}
	// Comments (":..."), id and retry lines, and anything else carry nothing the decoders read.
}

void FAnthropicSSEParser::DispatchEvent(ILLMStreamState& Decoder, const TFunction<void(const FString&)>& OnTextDelta)
{
	TSharedPtr<FJsonObject> Data;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ExtractJsonObject(CurrentData)), Data) || !Data.IsValid())
	{
		// An end-of-stream word or any other data that is not an object belongs to no decoder.
		return;
	}
	FString TextDelta;
	if (Decoder.ProcessEvent(CurrentEventName, Data, TextDelta) && OnTextDelta)
	{
		OnTextDelta(TextDelta);
	}
}

FString FAnthropicSSEParser::ExtractJsonObject(const FString& Data)
{
	int32 Depth = 0;
	bool bInString = false;
	bool bSkipNext = false;
	const int32 Length = Data.Len();
	const TCHAR* Chars = *Data;
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const TCHAR Char = Chars[Index];
		if (bSkipNext)
		{
			bSkipNext = false;
		}
		else if (bInString)
		{
			if (Char == TCHAR('\\'))
			{
				bSkipNext = true;
			}
			else if (Char == TCHAR('"'))
			{
				bInString = false;
			}
		}
		else if (Char == TCHAR('"'))
		{
			bInString = true;
		}
		else if (Char == TCHAR('{'))
		{
			++Depth;
		}
		else if (Char == TCHAR('}') && --Depth == 0)
		{
			return Data.Left(Index + 1);
		}
	}
	return Data;
}

// -------------------------------------------------------------------------------------------------
// Call outcome, retry policy and user-facing errors

EAnthropicCallResult FOrvaneAIAgent::ClassifyCallOutcome(int32 CurlExitCode, int32 HttpStatus, const FString& ErrorType, const FString& ErrorMessage, bool bAborted)
{
	const bool bInvalidRequest = ErrorType.Equals(TEXT("invalid_request_error"), ESearchCase::IgnoreCase);
	if (bAborted) { return EAnthropicCallResult::FatalError; }
	if (bInvalidRequest && ErrorMessage.Contains(TEXT("prompt is too long"))) { return EAnthropicCallResult::PromptTooLong; }
	if (bInvalidRequest && ErrorMessage.Contains(TEXT("max_tokens")) && ErrorMessage.Contains(TEXT("exceed context limit"))) { return EAnthropicCallResult::MaxTokensOverflow; }
	if (ErrorType.Equals(TEXT("insufficient_quota"), ESearchCase::IgnoreCase)) { return EAnthropicCallResult::FatalError; }
	if (ErrorType.Equals(TEXT("context_length_exceeded"), ESearchCase::IgnoreCase)) { return EAnthropicCallResult::MaxTokensOverflow; }
	if (ErrorMessage.Contains(TEXT("maximum context length"))) { return EAnthropicCallResult::MaxTokensOverflow; }
	if ((CurlExitCode == 6 || CurlExitCode == 7) && HttpStatus == 0) { return EAnthropicCallResult::NetworkUnreachable; }
	if (HttpStatus >= 500 || (CurlExitCode != 0 && HttpStatus == 0) || HttpStatus == 408 || HttpStatus == 409 || HttpStatus == 429)
	{
		return EAnthropicCallResult::RetryableError;
	}
	return EAnthropicCallResult::FatalError;
}

int32 FOrvaneAIAgent::GetMaxRetriesForResult(EAnthropicCallResult Result, const FOrvaneAIAgentConfig& InConfig)
{
	return Result == EAnthropicCallResult::NetworkUnreachable ? 1 : InConfig.MaxRetries;
}

double FOrvaneAIAgent::ComputeRetryDelay(int32 Attempt, const FOrvaneAIAgentConfig& InConfig, double RetryAfterSeconds)
{
	double Delay = 0.0;
	if (RetryAfterSeconds > 0.0)
	{
		Delay = RetryAfterSeconds;
	}
	else
	{
		const double Exponential = InConfig.RetryBaseDelayMs * FMath::Pow(2.0, (double)FMath::Max(Attempt, 0));
		const double Base = FMath::Min(Exponential, InConfig.RetryMaxDelayMs) / 1000.0;
		Delay = Base + InConfig.RetryJitter * Base * (double)FMath::FRand();
	}
	return Delay < 0.1 ? 0.1 : Delay;
}

namespace
{
	/** Failures of this editor before anything was sent: advice about keys or prompts would mislead. */
	bool IsLocalCallFailure(const FString& ErrorType)
	{
		return ErrorType.Equals(TEXT("request_files_unwritable"), ESearchCase::IgnoreCase) || ErrorType.Equals(TEXT("invalid_request_settings"), ESearchCase::IgnoreCase);
	}
}

FUserFacingError FOrvaneAIAgent::BuildUserFacingError(const FAnthropicCallOutcome& Outcome, const FString& ProviderName)
{
	FUserFacingError Error;
	if (Outcome.Result == EAnthropicCallResult::NetworkUnreachable)
	{
		Error.Message = TEXT("Could not reach the Anthropic API. Check your internet connection.");
		Error.Suggestions = { TEXT("Check your internet connection"), TEXT("Verify that api.anthropic.com is reachable from this machine") };
	}
	else if (Outcome.ErrorType.Equals(TEXT("overloaded_error"), ESearchCase::IgnoreCase) || Outcome.HttpStatus == 529)
	{
		const bool bAnthropic = !ProviderName.Equals(TEXT("minimax"), ESearchCase::IgnoreCase) && !ProviderName.Equals(TEXT("openai"), ESearchCase::IgnoreCase);
		const TCHAR* Service = bAnthropic ? TEXT("Claude") : ProviderName.Equals(TEXT("minimax"), ESearchCase::IgnoreCase) ? TEXT("MiniMax") : TEXT("OpenAI");
		Error.Message = FString::Printf(TEXT("%s is overloaded right now. This isn't your fault \u2014 please try again in a moment."), Service);
		Error.Suggestions = { TEXT("Wait a moment and retry") };
		if (bAnthropic) { Error.Suggestions.Add(TEXT("Check status.anthropic.com for ongoing incidents")); }
	}
	else if (Outcome.Result == EAnthropicCallResult::RetryableError)
	{
		Error.Message = Outcome.ErrorMessage;
		Error.Suggestions = { TEXT("Try again later") };
	}
	else if (IsLocalCallFailure(Outcome.ErrorType))
	{
		Error.Message = Outcome.ErrorMessage;
		Error.Suggestions = { TEXT("Fix the problem the message names, then send the message again") };
	}
	else
	{
		Error.Message = Outcome.ErrorMessage;
		Error.Suggestions = { TEXT("Check API key"), TEXT("Reduce prompt size"), TEXT("Try again later") };
	}
	return Error;
}

// -------------------------------------------------------------------------------------------------
// Turn decisions

namespace
{
	bool HasType(const TSharedPtr<FJsonValue>& Value, const TCHAR* Type)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { return false; }
		FString Text;
		return Value->AsObject()->TryGetStringField(TEXT("type"), Text) && Text.Equals(Type, ESearchCase::IgnoreCase);
	}

	bool IsThinkingBlock(const TSharedPtr<FJsonValue>& Value)
	{
		return HasType(Value, TEXT("thinking")) || HasType(Value, TEXT("redacted_thinking"));
	}

	/** The message object when the value is an object with that role; null otherwise. */
	TSharedPtr<FJsonObject> MessageWithRole(const TSharedPtr<FJsonValue>& Value, const TCHAR* Role)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { return nullptr; }
		const TSharedPtr<FJsonObject> Message = Value->AsObject();
		FString Text;
		return Message->TryGetStringField(TEXT("role"), Text) && Text.Equals(Role, ESearchCase::IgnoreCase) ? Message : nullptr;
	}

	const TArray<TSharedPtr<FJsonValue>>* ContentBlocks(const TSharedPtr<FJsonObject>& Message)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
		return Message.IsValid() && Message->TryGetArrayField(TEXT("content"), Blocks) ? Blocks : nullptr;
	}

	/** Ids of the blocks of one type ("tool_use" ids or "tool_result" tool_use_ids), empty ids skipped, in block order. */
	TArray<FString> BlockIds(const TSharedPtr<FJsonObject>& Message, const TCHAR* Type, const TCHAR* IdField)
	{
		TArray<FString> Ids;
		if (const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message))
		{
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				FString Id;
				if (HasType(Block, Type) && Block->AsObject()->TryGetStringField(IdField, Id) && !Id.IsEmpty()) { Ids.Add(Id); }
			}
		}
		return Ids;
	}

	/**
	 * The assistant turns kept so far, by tool_use id, to tell a turn written twice from one that reuses an id. A
	 * turn's text is written only once one of its ids comes up again, and is looked up by hash: a provider that
	 * numbers every turn's calls "call_1" costs one text per turn, not a comparison with every earlier turn.
	 */
	class FRepeatedTurnFinder
	{
	public:
		bool RepeatsAKeptTurn(const TSharedPtr<FJsonObject>& Message, const TArray<FString>& Ids)
		{
			for (const FString& Id : Ids)
			{
				FTurnsOfId* Turns = KeptById.Find(Id);
				if (!Turns) { continue; }
				for (const TSharedPtr<FJsonObject>& Earlier : Turns->NotYetWritten) { Turns->ByText.FindOrAdd(ContentText(Earlier)).Add(ContentText(Earlier)); }
				Turns->NotYetWritten.Empty();
				const FString Text = ContentText(Message);
				// The text map compares without regard to case; a repeat is exact.
				const TArray<FString>* Candidates = Turns->ByText.Find(Text);
				if (Candidates && Candidates->ContainsByPredicate([&Text](const FString& Candidate) { return Candidate.Equals(Text, ESearchCase::CaseSensitive); })) { return true; }
			}
			return false;
		}

		void Keep(const TSharedPtr<FJsonObject>& Message, const TArray<FString>& Ids)
		{
			for (const FString& Id : Ids)
			{
				FTurnsOfId& Turns = KeptById.FindOrAdd(Id);
				if (const FString* Known = Texts.Find(Message.Get())) { Turns.ByText.FindOrAdd(*Known).Add(*Known); }
				else { Turns.NotYetWritten.AddUnique(Message); }
			}
		}

	private:
		struct FTurnsOfId
		{
			TArray<TSharedPtr<FJsonObject>> NotYetWritten;
			TMap<FString, TArray<FString>> ByText;
		};

		FString ContentText(const TSharedPtr<FJsonObject>& Message)
		{
			if (const FString* Known = Texts.Find(Message.Get())) { return *Known; }
			const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message);
			return Texts.Add(Message.Get(), Blocks ? OrvaneAIConversation::TurnTextWithoutIds(*Blocks) : FString());
		}

		TMap<FString, FTurnsOfId> KeptById;
		TMap<const FJsonObject*, FString> Texts;
	};

	/** A user message that holds no tool result: the user's own text (and images), not the answer to a tool turn. */
	bool IsUsersOwnMessage(const TSharedPtr<FJsonObject>& Message)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message);
		if (!Blocks) { return Message.IsValid() && Message->HasField(TEXT("content")); }
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			if (HasType(Block, TEXT("tool_result"))) { return false; }
		}
		return Blocks->Num() > 0;
	}

	/** Removes the tool_result blocks answering Ids; true when the message has no block left. */
	bool RemoveToolResults(const TSharedPtr<FJsonObject>& Message, const TSet<FString>& Ids)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message);
		if (!Blocks) { return false; }
		TArray<TSharedPtr<FJsonValue>> Kept;
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			FString Id;
			const bool bAnswers = HasType(Block, TEXT("tool_result")) && Block->AsObject()->TryGetStringField(TEXT("tool_use_id"), Id) && !Id.IsEmpty() && Ids.Contains(Id);
			if (!bAnswers) { Kept.Add(Block); }
		}
		if (Kept.Num() == 0) { return true; }
		Message->SetArrayField(TEXT("content"), Kept);
		return false;
	}
}

ETurnDisposition FOrvaneAIAgent::DecideTurnAction(const FString& StopReason, int32 NumToolCalls, int32 ContinuationsUsed, int32 MaxContinuations)
{
	const bool bMaxTokens = StopReason.Equals(TEXT("max_tokens"), ESearchCase::IgnoreCase);
	if (NumToolCalls >= 1)
	{
		return bMaxTokens || StopReason.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase) ? ETurnDisposition::ExecuteTools : ETurnDisposition::Done;
	}
	return bMaxTokens && ContinuationsUsed < MaxContinuations ? ETurnDisposition::ContinueTruncated : ETurnDisposition::Done;
}

bool FOrvaneAIAgent::IsToolResultError(const FString& Result)
{
	return Result.Contains(TEXT("<tool_use_error>")) || Result.Contains(TEXT("\"success\":false")) || Result.Contains(TEXT("\"success\": false"));
}

EMutationOutcome FOrvaneAIAgent::ClassifyMutationOutcome(bool bIsMutation, bool bShortCircuited, bool bIsError)
{
	if (!bIsMutation || bShortCircuited) { return EMutationOutcome::NotAMutation; }
	return bIsError ? EMutationOutcome::FailedRecord : EMutationOutcome::SucceededClear;
}

FString FOrvaneAIAgent::ExtractTargetBlueprint(const FString& UserMessage)
{
	const int32 Open = UserMessage.Find(TEXT("<references>"), ESearchCase::CaseSensitive);
	const int32 Close = UserMessage.Find(TEXT("</references>"), ESearchCase::CaseSensitive);
	const int32 BodyStart = Open + 12;
	if (Open == INDEX_NONE || Close == INDEX_NONE || Close < BodyStart) { return FString(); }

	TArray<FString> Lines;
	UserMessage.Mid(BodyStart, Close - BodyStart).ParseIntoArrayLines(Lines, true);
	FString First;
	for (const FString& RawLine : Lines)
	{
		const FString Line = RawLine.TrimStart();
		if (!Line.StartsWith(TEXT("- blueprint "), ESearchCase::IgnoreCase)) { continue; }
		FString Path = Line.Mid(12);
		int32 Space = INDEX_NONE;
		if (Path.FindChar(TEXT(' '), Space)) { Path.LeftInline(Space); }
		if (Path.IsEmpty()) { continue; }
		if (First.IsEmpty()) { First = Path; }
		if (Line.Contains(TEXT("(focused)"))) { return Path; }
	}
	return First;
}

FString FOrvaneAIAgent::EscapeEventText(const FString& Text)
{
	// The JSON writer escapes every control character, which hand-made replacement lists miss.
	FString Quoted;
	const TArray<TSharedPtr<FJsonValue>> One = { MakeShared<FJsonValueString>(Text) };
	FJsonSerializer::Serialize(One, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Quoted));
	return Quoted.Mid(2, Quoted.Len() - 4); // without the ["  and  "]
}

namespace
{
	const TCHAR* const RedactedMarker = TEXT("[REDACTED]");
	// Shorter configured keys are placeholders (the proxy's default), not secrets worth cutting out of every word.
	constexpr int32 MinRedactedKeyLength = 4;
	constexpr int32 MinOpaqueTokenLength = 32;

	bool IsTokenChar(TCHAR Char)
	{
		return FChar::IsAlnum(Char) || Char == TEXT('-') || Char == TEXT('_') || Char == TEXT('*');
	}

	/** The keys a request may carry, long enough to be worth cutting out wherever they appear. */
	TArray<const FString*> ConfiguredKeys(const FOrvaneAIAgentConfig& InConfig)
	{
		TArray<const FString*> Keys;
		for (const FString* Key : { &InConfig.AnthropicApiKey, &InConfig.OpenAIApiKey, &InConfig.MinimaxApiKey, &InConfig.CodexProxyKey })
		{
			if (Key->Len() >= MinRedactedKeyLength) { Keys.Add(Key); }
		}
		return Keys;
	}

	/** "sk-..." keys (masked echoes included) and long opaque tokens of letters and digits. */
	bool IsKeyShaped(const FString& Token)
	{
		const bool bSecretPrefix = Token.StartsWith(TEXT("sk-"), ESearchCase::IgnoreCase) || Token.StartsWith(TEXT("sk_"), ESearchCase::IgnoreCase);
		if (bSecretPrefix && Token.Len() >= 8) { return true; }
		if (Token.Len() < MinOpaqueTokenLength) { return false; }
		bool bDigit = false;
		bool bLetter = false;
		for (const TCHAR Char : Token) { bDigit |= FChar::IsDigit(Char); bLetter |= FChar::IsAlpha(Char); }
		return bDigit && bLetter;
	}
}

FString FOrvaneAIAgent::RedactSecrets(const FString& Text, const FOrvaneAIAgentConfig& InConfig)
{
	FString Out = Text;
	for (const FString* Key : ConfiguredKeys(InConfig)) { Out.ReplaceInline(**Key, RedactedMarker, ESearchCase::CaseSensitive); }
	FString Result;
	Result.Reserve(Out.Len());
	for (int32 Index = 0; Index < Out.Len();)
	{
		if (!IsTokenChar(Out[Index])) { Result.AppendChar(Out[Index++]); continue; }
		int32 End = Index;
		while (End < Out.Len() && IsTokenChar(Out[End])) { ++End; }
		const FString Token = Out.Mid(Index, End - Index);
		Result += IsKeyShaped(Token) ? FString(RedactedMarker) : Token;
		Index = End;
	}
	return Result;
}

void FOrvaneAIAgent::RedactConfiguredKeys(TArray<uint8>& Answer, const FOrvaneAIAgentConfig& InConfig)
{
	const FTCHARToUTF8 Marker(RedactedMarker);
	for (const FString* Key : ConfiguredKeys(InConfig))
	{
		const FTCHARToUTF8 Utf8Key(**Key, Key->Len());
		const std::string_view Needle(Utf8Key.Get(), (size_t)Utf8Key.Length());
		std::string_view Haystack(reinterpret_cast<const char*>(Answer.GetData()), (size_t)Answer.Num());
		if (Haystack.find(Needle) == std::string_view::npos) { continue; }
		TArray<uint8> Redacted;
		Redacted.Reserve(Answer.Num());
		for (size_t Found; (Found = Haystack.find(Needle)) != std::string_view::npos; Haystack.remove_prefix(Found + Needle.size()))
		{
			Redacted.Append(reinterpret_cast<const uint8*>(Haystack.data()), (int32)Found);
			Redacted.Append(reinterpret_cast<const uint8*>(Marker.Get()), Marker.Length());
		}
		Redacted.Append(reinterpret_cast<const uint8*>(Haystack.data()), (int32)Haystack.size());
		Answer = MoveTemp(Redacted);
	}
}

// -------------------------------------------------------------------------------------------------
// History repair

void FOrvaneAIAgent::FilterThinkingFromHistory(TArray<TSharedPtr<FJsonValue>>& Messages)
{
	if (Messages.Num() == 0) { return; }

	const TSharedPtr<FJsonObject> Last = MessageWithRole(Messages.Last(), TEXT("assistant"));
	const TArray<TSharedPtr<FJsonValue>>* LastBlocks = ContentBlocks(Last);
	if (LastBlocks && LastBlocks->Num() > 0)
	{
		int32 Keep = LastBlocks->Num();
		while (Keep > 0 && IsThinkingBlock((*LastBlocks)[Keep - 1])) { --Keep; }
		if (Keep < LastBlocks->Num())
		{
			TArray<TSharedPtr<FJsonValue>> Kept;
			if (Keep > 0)
			{
				for (int32 Index = 0; Index < Keep; ++Index) { Kept.Add((*LastBlocks)[Index]); }
			}
			else
			{
				const TSharedPtr<FJsonObject> Placeholder = MakeShared<FJsonObject>();
				Placeholder->SetStringField(TEXT("type"), TEXT("text"));
				Placeholder->SetStringField(TEXT("text"), TEXT("[No message content]"));
				Kept.Add(MakeShared<FJsonValueObject>(Placeholder));
			}
			Last->SetArrayField(TEXT("content"), Kept);
		}
	}

	for (int32 Index = Messages.Num() - 1; Index >= 0; --Index)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(MessageWithRole(Messages[Index], TEXT("assistant")));
		if (!Blocks) { continue; }
		bool bOnlyThinking = true;
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			if (Block.IsValid() && Block->Type == EJson::Object && !IsThinkingBlock(Block)) { bOnlyThinking = false; break; }
		}
		if (bOnlyThinking) { Messages.RemoveAt(Index); }
	}
}

void FOrvaneAIAgent::ValidateToolPairing(TArray<TSharedPtr<FJsonValue>>& Messages)
{
	// Pass 1: an assistant message that repeats an earlier one exactly is a duplicate turn. A shared id alone
	// proves nothing: some providers number the calls of every turn afresh.
	FRepeatedTurnFinder Earlier;
	for (int32 Index = 0; Index < Messages.Num();)
	{
		const TSharedPtr<FJsonObject> Assistant = MessageWithRole(Messages[Index], TEXT("assistant"));
		if (!Assistant.IsValid()) { ++Index; continue; }
		const TArray<FString> Ids = BlockIds(Assistant, TEXT("tool_use"), TEXT("id"));
		if (!Earlier.RepeatsAKeptTurn(Assistant, Ids))
		{
			Earlier.Keep(Assistant, Ids);
			++Index;
			continue;
		}
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: dropping duplicate assistant message at index %d (%d tool_use id(s) already seen)"), Index, Ids.Num());
		Messages.RemoveAt(Index);
		if (Messages.IsValidIndex(Index))
		{
			const TSharedPtr<FJsonObject> User = MessageWithRole(Messages[Index], TEXT("user"));
			if (ContentBlocks(User) && RemoveToolResults(User, TSet<FString>(Ids))) { Messages.RemoveAt(Index); }
		}
	}

	// Pass 2: every assistant message with tool_use must be answered by the user message after it.
	if (Messages.Num() < 2) { return; }
	for (int32 Index = Messages.Num() - 2; Index >= 0; --Index)
	{
		if (Index >= Messages.Num()) { continue; }
		const TSharedPtr<FJsonObject> Assistant = MessageWithRole(Messages[Index], TEXT("assistant"));
		if (!Assistant.IsValid()) { continue; }
		const TSet<FString> Uses(BlockIds(Assistant, TEXT("tool_use"), TEXT("id")));
		if (Uses.Num() == 0) { continue; }
		if (Index + 1 >= Messages.Num())
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant message at index %d \u2014 tool_use at end with no tool_result"), Index);
			Messages.RemoveAt(Index);
			continue;
		}
		const TSharedPtr<FJsonObject> User = MessageWithRole(Messages[Index + 1], TEXT("user"));
		if (!User.IsValid())
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant message at index %d \u2014 next message is not user role"), Index);
			Messages.RemoveAt(Index);
			continue;
		}
		const TSet<FString> Results(BlockIds(User, TEXT("tool_result"), TEXT("tool_use_id")));
		int32 Missing = 0;
		for (const FString& Id : Uses) { Missing += Results.Contains(Id) ? 0 : 1; }
		if (Missing > 0 && IsUsersOwnMessage(User))
		{
			// A turn cut short (a stop mid-turn, a killed editor) is followed by what the user wrote next: the
			// unanswered turn goes, the user's message stays.
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant message at index %d \u2014 %d tool_use without tool_result before the user's message"), Index, Missing);
			Messages.RemoveAt(Index);
			continue;
		}
		if (Missing > 0)
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant+user at index %d,%d \u2014 %d tool_use without matching tool_result"), Index, Index + 1, Missing);
			Messages.RemoveAt(Index + 1);
			Messages.RemoveAt(Index);
			continue;
		}
		TSet<FString> Orphans;
		for (const FString& Id : Results) { if (!Uses.Contains(Id)) { Orphans.Add(Id); } }
		if (Orphans.Num() > 0)
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing %d orphaned tool_result blocks at index %d"), Orphans.Num(), Index + 1);
			if (RemoveToolResults(User, Orphans)) { Messages.RemoveAt(Index + 1); }
		}
	}
}

// -------------------------------------------------------------------------------------------------
// Context window management (the parts without a model call)

int64 FOrvaneAIAgent::ComputeContextInputTokens(const FString& ProviderName, int64 InputTokens, int64 CacheReadTokens, int64 CacheCreationTokens)
{
	// Every provider's decoder reports the cached part apart from the input count (for the price); the
	// request occupied both.
	return FMath::Max<int64>(InputTokens, 0) + FMath::Max<int64>(CacheReadTokens, 0) + FMath::Max<int64>(CacheCreationTokens, 0);
}

void FOrvaneAIAgent::MicrocompactToolResults(TArray<TSharedPtr<FJsonValue>>& Messages, int32 KeepRecent)
{
	TArray<TSharedPtr<FJsonObject>> Results;
	for (const TSharedPtr<FJsonValue>& Value : Messages)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { continue; }
		if (const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Value->AsObject()))
		{
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				if (HasType(Block, TEXT("tool_result"))) { Results.Add(Block->AsObject()); }
			}
		}
	}
	const int32 ToClear = Results.Num() - KeepRecent;
	if (ToClear < 1) { return; }
	for (int32 Index = 0; Index < ToClear; ++Index)
	{
		FString Content;
		Results[Index]->TryGetStringField(TEXT("content"), Content);
		Results[Index]->SetStringField(TEXT("content"), FString::Printf(TEXT("[tool result cleared, was %d chars]"), Content.Len()));
	}
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Microcompacted %d old tool results (kept %d recent)"), ToClear, KeepRecent);
}

// -------------------------------------------------------------------------------------------------
// Plan-mode gate and tool discovery (the parts without an agent)

bool FOrvaneAIAgent::IsToolAllowedInPlanMode(const FString& ToolName)
{
	static const TCHAR* const Allowed[] = { TEXT("read_blueprint"), TEXT("read_material"), TEXT("read_widget"), TEXT("search_assets"),
		TEXT("get_references"), TEXT("inspect_class"), TEXT("search_nodes"), TEXT("read_source"), TEXT("read_logs"), TEXT("discover_tools"),
		TEXT("enter_plan_mode"), TEXT("exit_plan_mode"), TEXT("update_todos") };
	for (const TCHAR* Name : Allowed)
	{
		if (ToolName.Equals(Name, ESearchCase::IgnoreCase)) { return true; }
	}
	return false;
}

TSet<FString> FOrvaneAIAgent::ExtractDiscoveredToolNames(const TArray<TSharedPtr<FJsonValue>>& Messages, const TSet<FString>& KnownToolNames)
{
	TSet<FString> Names;
	for (const TSharedPtr<FJsonValue>& Value : Messages)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(MessageWithRole(Value, TEXT("assistant")));
		if (!Blocks) { continue; }
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			if (!HasType(Block, TEXT("tool_use"))) { continue; }
			const TSharedPtr<FJsonObject> Use = Block->AsObject();
			FString Name;
			const TSharedPtr<FJsonObject>* Input = nullptr;
			if (!Use->TryGetStringField(TEXT("name"), Name) || !Name.Equals(TEXT("discover_tools"), ESearchCase::IgnoreCase)) { continue; }
			if (!Use->TryGetObjectField(TEXT("input"), Input)) { continue; }
			FString ToolName;
			(*Input)->TryGetStringField(TEXT("tool_name"), ToolName);
			if (KnownToolNames.Contains(ToolName)) { Names.Add(ToolName); }
		}
	}
	return Names;
}
