// The capability matrix: every model class against every predicate, and the system message.
#include "ModelTestSupport.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

using namespace ModelTest;

namespace
{
	struct FCapabilityRow
	{
		std::string ModelId;
		bool bThinking, bAdaptive, bExtendedThinking, bLegacyBetas, bSampling, bEffort, bExtendedEffort, bMidConversationSystem, bFastMode;
	};

	void PrintTo(const FCapabilityRow& Row, std::ostream* Out) { *Out << "'" << Row.ModelId << "'"; }

	constexpr bool Y = true;
	constexpr bool N = false;

	// Columns: thinking, adaptive, extended thinking, legacy betas, sampling, effort, extended effort,
	// mid-conversation system, fast mode.
	const FCapabilityRow CapabilityRows[] = {
		{ "claude-opus-4-8", Y, Y, N, N, N, Y, Y, Y, Y },
		{ "claude-mythos-5", Y, Y, N, N, N, Y, Y, N, N },
		{ "claude-opus-4-7", Y, Y, N, N, N, Y, Y, N, N },
		{ "claude-opus-4-6", Y, Y, Y, Y, Y, Y, N, N, Y },
		{ "claude-sonnet-4-6", Y, Y, Y, Y, Y, Y, N, N, N },
		{ "claude-opus-4-5", Y, N, Y, Y, Y, N, N, N, N },
		{ "claude-sonnet-4-5", Y, N, Y, Y, Y, N, N, N, N },
		{ "claude-sonnet-4-20250514", Y, N, Y, Y, Y, N, N, N, N },
		{ "claude-haiku-4-5-20251001", Y, N, Y, Y, Y, N, N, N, N },
		{ "claude-3-5-sonnet-20241022", N, N, N, N, Y, N, N, N, N },
		{ "claude-3-opus-20240229", N, N, N, N, Y, N, N, N, N },
		{ "MiniMax-M3", Y, Y, N, N, Y, N, N, N, N },
		{ "MiniMax-M2.7", N, N, N, N, Y, N, N, N, Y },
		{ "MiniMax-M2.7-highspeed", N, N, N, N, Y, N, N, N, Y },
		{ "gpt-5.5", Y, N, Y, Y, Y, N, N, N, Y },
		{ "gpt-5.4", Y, N, Y, Y, Y, N, N, N, Y },
		{ "gpt-5.4-mini", Y, N, Y, Y, Y, N, N, N, Y },
		{ "gpt-5.4-nano", Y, N, Y, Y, Y, N, N, N, N },
		{ "gpt-5", Y, N, Y, Y, Y, N, N, N, N },
		{ "gpt-5-mini", Y, N, Y, Y, Y, N, N, N, N },
		{ "gpt-5.5-codex", Y, N, Y, Y, Y, N, N, N, N },
		{ "gpt-5.4-codex", Y, N, Y, Y, Y, N, N, N, N },
		{ "gpt-5.4-mini-codex", Y, N, Y, Y, Y, N, N, N, N },
		{ "gpt-5.3-codex-spark", Y, N, Y, Y, Y, N, N, N, N },
		{ "o3", Y, N, Y, Y, Y, N, N, N, N },
		{ "o4-mini", Y, N, Y, Y, Y, N, N, N, N },
		// Case, suffixes, other MiniMax ids and the empty id.
		{ "CLAUDE-OPUS-4-8", Y, Y, N, N, N, Y, Y, Y, Y },
		{ "claude-opus-4-6-1m", Y, Y, Y, Y, Y, Y, N, N, Y },
		{ "minimax-m3-preview", Y, Y, N, N, Y, N, N, N, N },
		{ "MiniMax-M2.5", N, N, N, N, Y, N, N, N, N },
		{ "minimax-", N, N, N, N, Y, N, N, N, N },
		{ "", Y, N, Y, Y, Y, N, N, N, N },
	};

	class ModelCapabilityTest : public testing::TestWithParam<FCapabilityRow>
	{
	};
}

TEST_P(ModelCapabilityTest, AnswersEveryPredicate)
{
	const FCapabilityRow& Row = GetParam();
	const FString Id = Str(Row.ModelId);
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsThinking(Id), Row.bThinking) << "thinking";
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsAdaptiveThinking(Id), Row.bAdaptive) << "adaptive";
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsExtendedThinking(Id), Row.bExtendedThinking) << "extended thinking";
	EXPECT_EQ(FOrvaneAIAgent::ModelNeedsLegacyThinkingBetas(Id), Row.bLegacyBetas) << "legacy betas";
	EXPECT_EQ(FOrvaneAIAgent::ModelAcceptsSamplingParams(Id), Row.bSampling) << "sampling";
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsEffort(Id), Row.bEffort) << "effort";
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsExtendedEffortLevels(Id), Row.bExtendedEffort) << "extended effort";
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsMidConversationSystem(Id), Row.bMidConversationSystem) << "mid-conversation system";
	EXPECT_EQ(FOrvaneAIAgent::ModelSupportsFastMode(Id), Row.bFastMode) << "fast mode";
	// Every model that may think takes one of the two forms of thinking.
	if (Row.bThinking)
	{
		EXPECT_TRUE(Row.bAdaptive || Row.bExtendedThinking);
	}
}

INSTANTIATE_TEST_SUITE_P(Registry, ModelCapabilityTest, testing::ValuesIn(CapabilityRows));

TEST(SystemMessageTest, HoldsRoleThenContent)
{
	for (const TCHAR* Text : { TEXT("Always include type annotations."), TEXT("") })
	{
		const TSharedPtr<FJsonValue> Message = FOrvaneAIAgent::MakeSystemMessage(Text);
		ASSERT_TRUE(Message.IsValid());
		ASSERT_EQ(Message->Type, EJson::Object);
		const TSharedPtr<FJsonObject> Object = Message->AsObject();
		TArray<FString> Keys;
		Object->Values.GetKeys(Keys);
		ASSERT_EQ(Keys.Num(), 2);
		EXPECT_EQ(Utf8(Keys[0]), "role");
		EXPECT_EQ(Utf8(Keys[1]), "content");
		EXPECT_EQ(Utf8(Object->GetStringField(TEXT("role"))), "system");
		EXPECT_EQ(Utf8(Object->GetStringField(TEXT("content"))), Utf8(Text));
	}
}
