// Thinking modes and effort levels: words, labels, parsers and the fallbacks of out-of-range values.
#include "ModelTestSupport.h"

using namespace ModelTest;

TEST(ReasoningSettingsTest, ThinkingModeWordsAndLabels)
{
	struct FRow { uint8 Value; const char* Word; const char* Label; };
	const FRow Rows[] = {
		{ 0, "disabled", "Off" },
		{ 1, "enabled", "Budget" },
		{ 2, "adaptive", "Adaptive" },
		{ 3, "adaptive", "Adaptive" },
		{ 255, "adaptive", "Adaptive" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Value);
		EXPECT_EQ(Utf8(FOrvaneAIAgent::ThinkingModeToString((EThinkingMode)Row.Value)), Row.Word);
		EXPECT_EQ(Utf8(FOrvaneAIAgent::GetThinkingModeDisplayName((EThinkingMode)Row.Value)), Row.Label);
	}
}

TEST(ReasoningSettingsTest, EffortLevelWordsAndLabels)
{
	struct FRow { uint8 Value; const char* Word; const char* Label; };
	const FRow Rows[] = {
		{ 0, "low", "Low" },
		{ 1, "medium", "Medium" },
		{ 2, "high", "High" },
		{ 3, "xhigh", "XHigh" },
		{ 4, "max", "Max" },
		{ 5, "high", "High" },
		{ 255, "high", "High" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Value);
		EXPECT_EQ(Utf8(FOrvaneAIAgent::EffortLevelToString((EEffortLevel)Row.Value)), Row.Word);
		EXPECT_EQ(Utf8(FOrvaneAIAgent::GetEffortLevelDisplayName((EEffortLevel)Row.Value)), Row.Label);
	}
}

TEST(ReasoningSettingsTest, ThinkingModeParserReadsSynonymsAndTakesAnythingElseAsAdaptive)
{
	struct FRow { const char* Text; EThinkingMode Mode; };
	const FRow Rows[] = {
		{ "disabled", EThinkingMode::Disabled },
		{ "Disabled", EThinkingMode::Disabled },
		{ "OFF", EThinkingMode::Disabled },
		{ "  none\t", EThinkingMode::Disabled },
		{ "enabled", EThinkingMode::Enabled },
		{ "Enabled", EThinkingMode::Enabled },
		{ "BUDGET", EThinkingMode::Enabled },
		{ "adaptive", EThinkingMode::Adaptive },
		{ "auto", EThinkingMode::Adaptive },
		{ "on", EThinkingMode::Adaptive },
		{ "true", EThinkingMode::Adaptive },
		{ "", EThinkingMode::Adaptive },
		{ "dis abled", EThinkingMode::Adaptive },
		{ "offline", EThinkingMode::Adaptive },
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(FOrvaneAIAgent::StringToThinkingMode(Str(Row.Text)), Row.Mode) << "'" << Row.Text << "'";
	}
}

TEST(ReasoningSettingsTest, EffortParserReadsWholeWordsOnly)
{
	struct FRow { const char* Text; TOptional<EEffortLevel> Level; };
	const FRow Rows[] = {
		{ "low", EEffortLevel::Low },
		{ "Medium", EEffortLevel::Medium },
		{ "HIGH", EEffortLevel::High },
		{ " XHIGH\n", EEffortLevel::XHigh },
		{ "max", EEffortLevel::Max },
		{ "x-high", NullOpt },
		{ "x high", NullOpt },
		{ "highest", NullOpt },
		{ "maximum", NullOpt },
		{ "minimal", NullOpt },
		{ "", NullOpt },
	};
	for (const FRow& Row : Rows)
	{
		const TOptional<EEffortLevel> Parsed = FOrvaneAIAgent::StringToEffortLevel(Str(Row.Text));
		EXPECT_EQ(Parsed.IsSet(), Row.Level.IsSet()) << "'" << Row.Text << "'";
		if (Parsed.IsSet() && Row.Level.IsSet())
		{
			EXPECT_EQ(Parsed.GetValue(), Row.Level.GetValue()) << "'" << Row.Text << "'";
		}
	}
}

TEST(ReasoningSettingsTest, EveryWordWrittenReadsBackAsItsValue)
{
	for (uint8 Value = 0; Value <= (uint8)EThinkingMode::Adaptive; ++Value)
	{
		EXPECT_EQ(FOrvaneAIAgent::StringToThinkingMode(FOrvaneAIAgent::ThinkingModeToString((EThinkingMode)Value)), (EThinkingMode)Value);
	}
	for (uint8 Value = 0; Value <= (uint8)EEffortLevel::Max; ++Value)
	{
		const TOptional<EEffortLevel> Parsed = FOrvaneAIAgent::StringToEffortLevel(FOrvaneAIAgent::EffortLevelToString((EEffortLevel)Value));
		ASSERT_TRUE(Parsed.IsSet());
		EXPECT_EQ(Parsed.GetValue(), (EEffortLevel)Value);
	}
}
