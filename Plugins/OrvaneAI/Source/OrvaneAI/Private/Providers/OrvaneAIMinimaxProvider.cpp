/*
 * Builds MiniMax requests in the Anthropic Messages form and maps MiniMax errors into the call
 * outcome. BuildRequestBody swaps in the wire model name but lets the shared agent shaping work
 * from the configuration, while GetEndpointUrl and ValidateRequestSettings read the base address
 * through one helper. No state is kept between calls; each stream gets its own decoder object.
 */
#include "Providers/OrvaneAIMinimaxProvider.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformMisc.h"
#include "Providers/OrvaneAIAnthropicProvider.h"

namespace
{
	const TCHAR* const MinimaxBaseUrlVariable = TEXT("MINIMAX_BASE_URL");
	const TCHAR* const PublicMinimaxBaseUrl = TEXT("https://api.minimax.io/anthropic");

	// An unset variable and an empty one both give the public address. The settings check and the
	// endpoint share this function, so the address that is checked is the one requests go to.
	FString ReadMinimaxBaseUrl()
	{
		const FString FromEnvironment = FPlatformMisc::GetEnvironmentVariable(MinimaxBaseUrlVariable);
		return FromEnvironment.IsEmpty() ? FString(PublicMinimaxBaseUrl) : FromEnvironment;
	}
}

FString FMinimaxProvider::GetName() const
{
	return TEXT("minimax");
}

int32 FMinimaxProvider::CacheTtlSeconds() const
{
	return 300;
}

FString FMinimaxProvider::GetWireModel(const FOrvaneAIAgentConfig& Config)
{
	// Case is ignored, so "minimax-m2.7" is switched too; other ids go out unchanged even in fast
	// mode.
	if (Config.bFastMode && Config.Model.Equals(TEXT("MiniMax-M2.7"), ESearchCase::IgnoreCase))
	{
		return TEXT("MiniMax-M2.7-highspeed");
	}
	return Config.Model;
}

TSharedPtr<FJsonObject> FMinimaxProvider::BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
	const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const
{
	TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
	Body->SetStringField(TEXT("model"), GetWireModel(Config));
	Body->SetNumberField(TEXT("max_tokens"), Config.MaxTokens);
	Body->SetBoolField(TEXT("stream"), true);

	// Shaping judges the configured model, never the wire name.
	bool bThinkingEnabled = false;
	bool bEffortEnabled = false;
	FOrvaneAIAgent::ApplyModelRequestShape(Body, Config, bThinkingEnabled, bEffortEnabled);
	OutShape.bThinkingEnabled = bThinkingEnabled;
	OutShape.bEffortEnabled = bEffortEnabled;

	Body->SetStringField(TEXT("system"), SystemPrompt);
	Body->SetArrayField(TEXT("tools"), Tools);
	Body->SetArrayField(TEXT("messages"), Messages);
	return Body;
}

FString FMinimaxProvider::GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const
{
	FString Base = ReadMinimaxBaseUrl();
	// The empty string tells the caller that there is no usable endpoint, so it must be tested
	// before a request is made.
	if (!OrvaneAIProviderSettings::IsSafeUrl(Base))
	{
		return FString();
	}
	if (Base.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		// A base ending in "/anthropic/" would otherwise give "/anthropic//v1/messages". Only one
		// slash is removed.
		Base.LeftChopInline(1);
	}
	return Base + TEXT("/v1/messages");
}

TArray<FString> FMinimaxProvider::GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const
{
	return { FString::Printf(TEXT("Authorization: Bearer %s"), *OrvaneAIProviderSettings::SendableHeaderValue(Config.MinimaxApiKey)) };
}

TSharedPtr<ILLMStreamState> FMinimaxProvider::CreateStreamState() const
{
	return MakeShared<FAnthropicStreamStateAdapter>();
}

void FMinimaxProvider::ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const
{
	if (!ErrorBody.IsValid())
	{
		return;
	}
	// Stored before the "error" object is looked for, so the caller has the body even when it
	// holds no such object.
	Outcome.Response = ErrorBody;
	const TSharedPtr<FJsonObject>* Error = nullptr;
	if (!ErrorBody->TryGetObjectField(TEXT("error"), Error) || !Error->IsValid())
	{
		return;
	}
	// MiniMax's numeric or textual code says more than its type, so it wins when both are present.
	(*Error)->TryGetStringField(TEXT("type"), Outcome.ErrorType);
	(*Error)->TryGetStringField(TEXT("code"), Outcome.ErrorType);
	(*Error)->TryGetStringField(TEXT("message"), Outcome.ErrorMessage);
}

bool FMinimaxProvider::ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const
{
	// Both checks run before the conclusion, so a bad key does not keep the address from being
	// checked.
	TArray<FString> Problems;
	OrvaneAIProviderSettings::CheckHeaderValue(TEXT("The MiniMax API key"), Config.MinimaxApiKey, Problems);
	OrvaneAIProviderSettings::CheckUrl(MinimaxBaseUrlVariable, ReadMinimaxBaseUrl(), Problems);
	return OrvaneAIProviderSettings::Conclude(Problems, OutProblem);
}
