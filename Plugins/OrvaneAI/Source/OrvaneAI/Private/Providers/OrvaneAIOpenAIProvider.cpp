/*
 * Sends a conversation kept in the Anthropic shape to the OpenAI Responses API and reads its
 * errors back. BuildRequestBody chooses reasoning or temperature, converts the tools and passes
 * the messages through TranslateConversation, which flattens them into input items and then drops
 * outputs left without a call. The endpoint, the headers and the settings check each ask
 * IsCodexModelId, so address and key belong to the same route; they must change together. The
 * adapter keeps no state between calls: environment variables are read anew, and stream decoding
 * belongs to the object from CreateStreamState.
 */
#include "Providers/OrvaneAIOpenAIProvider.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Regex.h"
#include "Providers/OpenAIResponsesSSEParser.h"
#include "Providers/OrvaneAIAnthropicProvider.h"
#include "Serialization/JsonSerializer.h"

DEFINE_LOG_CATEGORY(LogOrvaneAIOpenAIProvider);
DEFINE_LOG_CATEGORY(LogOrvaneAIOpenAIStream);

namespace
{
	const TCHAR* const OpenAIBaseUrlVariable = TEXT("OPENAI_BASE_URL");
	const TCHAR* const OpenAIOrgVariable = TEXT("OPENAI_ORG_ID");
	const TCHAR* const OpenAIProjectVariable = TEXT("OPENAI_PROJECT_ID");
	const TCHAR* const PublicOpenAIBaseUrl = TEXT("https://api.openai.com");
	// The same default as FOrvaneAIAgentConfig::CodexProxyUrl.
	const TCHAR* const DefaultCodexProxyUrl = TEXT("http://127.0.0.1:8080");

	/** The field when it holds a JSON string; empty otherwise. */
	FString ReadString(const FJsonObject& Object, const TCHAR* Field)
	{
		FString Text;
		// The type is checked first because TryGetStringField also turns numbers and booleans into
		// text. A numeric "code" of 429 therefore reads as empty here, not as "429".
		if (Object.HasTypedField<EJson::String>(Field))
		{
			Object.TryGetStringField(Field, Text);
		}
		return Text;
	}

	bool IsOfType(const FJsonObject& Block, const TCHAR* Type)
	{
		// A block with no "type" string compares as empty text, so it matches none of the types
		// asked for and is passed over.
		return ReadString(Block, TEXT("type")).Equals(Type, ESearchCase::IgnoreCase);
	}

	/** The elements of an array that are non-null JSON objects, in order. */
	TArray<TSharedPtr<FJsonObject>> ObjectElements(const TArray<TSharedPtr<FJsonValue>>& Array)
	{
		TArray<TSharedPtr<FJsonObject>> Objects;
		for (const TSharedPtr<FJsonValue>& Element : Array)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (Element.IsValid() && Element->TryGetObject(Object) && Object->IsValid())
			{
				Objects.Add(*Object);
			}
		}
		return Objects;
	}

	TSharedPtr<FJsonValue> MakeMessageItem(const TCHAR* Role, const FString& Text)
	{
		TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
		Item->SetStringField(TEXT("role"), Role);
		Item->SetStringField(TEXT("content"), Text);
		return MakeShared<FJsonValueObject>(Item);
	}

	// Each known block becomes an item of its own, in block order, so tool results and the user's
	// words keep their sequence. Blocks of other types add nothing.
	void TranslateUserBlocks(const TArray<TSharedPtr<FJsonValue>>& Blocks, TArray<TSharedPtr<FJsonValue>>& OutItems)
	{
		for (const TSharedPtr<FJsonObject>& Block : ObjectElements(Blocks))
		{
			if (IsOfType(*Block, TEXT("tool_result")))
			{
				TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
				Item->SetStringField(TEXT("type"), TEXT("function_call_output"));
				// The id goes over unchanged: TranslateAssistantBlocks sends the same one with the
				// call, and DropOrphanToolOutputs pairs the two by it.
				Item->SetStringField(TEXT("call_id"), ReadString(*Block, TEXT("tool_use_id")));
				Item->SetStringField(TEXT("output"), ReadString(*Block, TEXT("content")));
				OutItems.Add(MakeShared<FJsonValueObject>(Item));
			}
			else if (IsOfType(*Block, TEXT("text")))
			{
				OutItems.Add(MakeMessageItem(TEXT("user"), ReadString(*Block, TEXT("text"))));
			}
		}
	}

	// Goes over the blocks twice, first for text and then for calls. The blocks text "A",
	// tool_use, text "B" become one assistant message "A\nB" followed by one function_call.
	void TranslateAssistantBlocks(const TArray<TSharedPtr<FJsonValue>>& Blocks, TArray<TSharedPtr<FJsonValue>>& OutItems)
	{
		const TArray<TSharedPtr<FJsonObject>> Objects = ObjectElements(Blocks);

		// The API takes the assistant's words as one message ahead of its calls.
		FString Text;
		for (const TSharedPtr<FJsonObject>& Block : Objects)
		{
			if (IsOfType(*Block, TEXT("text")))
			{
				if (!Text.IsEmpty())
				{
					Text += TEXT("\n");
				}
				Text += ReadString(*Block, TEXT("text"));
			}
		}
		if (!Text.IsEmpty())
		{
			OutItems.Add(MakeMessageItem(TEXT("assistant"), Text));
		}

		for (const TSharedPtr<FJsonObject>& Block : Objects)
		{
			if (!IsOfType(*Block, TEXT("tool_use")))
			{
				continue;
			}
			const FString Id = ReadString(*Block, TEXT("id"));
			if (Id.IsEmpty())
			{
				UE_LOG(LogOrvaneAIOpenAIProvider, Error, TEXT("FOpenAIProvider: tool_use block missing 'id' field — skipping (cannot round-trip)"));
				continue;
			}
			const FString Name = ReadString(*Block, TEXT("name"));
			// A call skipped here may still have a tool_result later in the conversation. That
			// output then has no call before it, and DropOrphanToolOutputs removes it as well.
			if (Name.IsEmpty())
			{
				UE_LOG(LogOrvaneAIOpenAIProvider, Error, TEXT("FOpenAIProvider: tool_use block missing 'name' field — skipping"));
				continue;
			}
			const TSharedPtr<FJsonObject>* Input = nullptr;
			const bool bHasInput = Block->TryGetObjectField(TEXT("input"), Input) && Input->IsValid();

			TSharedPtr<FJsonObject> Item = MakeShared<FJsonObject>();
			Item->SetStringField(TEXT("type"), TEXT("function_call"));
			Item->SetStringField(TEXT("call_id"), Id);
			Item->SetStringField(TEXT("name"), Name);
			// The API takes the arguments as JSON text inside a string, not as a nested object. A
			// call without an input object sends "{}".
			Item->SetStringField(TEXT("arguments"), FOpenAIProvider::SerializeJsonObject(bHasInput ? *Input : MakeShared<FJsonObject>()));
			OutItems.Add(MakeShared<FJsonValueObject>(Item));
		}
	}

	/** Drops each function_call_output whose call_id names no function_call before it (ids compare exactly). */
	void DropOrphanToolOutputs(TArray<TSharedPtr<FJsonValue>>& Items)
	{
		// An array searched with an exact comparison, because a TSet of FString ignores case by
		// default and would take "call_A" and "call_a" for the same id.
		TArray<FString> SentCallIds;
		TArray<TSharedPtr<FJsonValue>> Kept;
		Kept.Reserve(Items.Num());
		// Order matters: for output a, call a, output a, the first output is dropped since its
		// call has not been seen yet, and the other two items stay.
		for (const TSharedPtr<FJsonValue>& ItemValue : Items)
		{
			// Dereferenced without a check, which holds because the translation functions above
			// add nothing but object values. Message items carry no "type" and so pass straight
			// through to Kept.
			const FJsonObject& Item = *ItemValue->AsObject();
			const FString CallId = ReadString(Item, TEXT("call_id"));
			if (IsOfType(Item, TEXT("function_call")))
			{
				SentCallIds.Add(CallId);
			}
			else if (IsOfType(Item, TEXT("function_call_output"))
				&& !SentCallIds.ContainsByPredicate([&CallId](const FString& Sent) { return Sent.Equals(CallId, ESearchCase::CaseSensitive); }))
			{
				UE_LOG(LogOrvaneAIOpenAIProvider, Warning, TEXT("FOpenAIProvider: dropping the function_call_output for call '%s' — its function_call is not in the request"), *CallId);
				continue;
			}
			Kept.Add(ItemValue);
		}
		Items = MoveTemp(Kept);
	}

	const TCHAR* EffortWord(EEffortLevel Level)
	{
		switch (Level)
		{
		case EEffortLevel::Low: return TEXT("low");
		case EEffortLevel::Medium: return TEXT("medium");
		// Every level other than Low and Medium is sent as "high", including one added to the enum
		// later.
		default: return TEXT("high");
		}
	}

	// The Responses API wants name, description and parameters directly on the tool, not inside a
	// nested "function" object. A tool without a schema gets an empty parameters object, so the
	// field is always present.
	TSharedPtr<FJsonValue> MakeFunctionTool(const FJsonObject& Tool)
	{
		const TSharedPtr<FJsonObject>* Schema = nullptr;
		const bool bHasSchema = Tool.TryGetObjectField(TEXT("input_schema"), Schema) && Schema->IsValid();

		TSharedPtr<FJsonObject> Function = MakeShared<FJsonObject>();
		Function->SetStringField(TEXT("type"), TEXT("function"));
		Function->SetStringField(TEXT("name"), ReadString(Tool, TEXT("name")));
		Function->SetStringField(TEXT("description"), ReadString(Tool, TEXT("description")));
		Function->SetObjectField(TEXT("parameters"), bHasSchema ? *Schema : MakeShared<FJsonObject>());
		return MakeShared<FJsonValueObject>(Function);
	}

	// This reader and the proxy one below serve both GetEndpointUrl and ValidateRequestSettings,
	// so the address that is validated is the one that is used.
	FString ReadOpenAIBaseUrl()
	{
		const FString FromEnvironment = FPlatformMisc::GetEnvironmentVariable(OpenAIBaseUrlVariable);
		return FromEnvironment.IsEmpty() ? FString(PublicOpenAIBaseUrl) : FromEnvironment;
	}

	FString ReadCodexProxyUrl(const FOrvaneAIAgentConfig& Config)
	{
		return Config.CodexProxyUrl.IsEmpty() ? FString(DefaultCodexProxyUrl) : Config.CodexProxyUrl;
	}

	/**
	 * The first match of a one-group pattern as a whole number. Digits that do not fit an int32 are ignored,
	 * so a hostile or broken message cannot turn into a wrapped or negative count.
	 */
	TOptional<int32> FindBoundedNumber(const TCHAR* Pattern, const FString& Text)
	{
		FRegexMatcher Matcher(FRegexPattern(Pattern), Text);
		if (!Matcher.FindNext())
		{
			return NullOpt;
		}
		int64 Value = 0;
		for (const TCHAR Digit : Matcher.GetCaptureGroup(1))
		{
			if (Digit < TCHAR('0') || Digit > TCHAR('9'))
			{
				return NullOpt; // \d also matches digits of other scripts
			}
			Value = Value * 10 + (Digit - TCHAR('0'));
			// Tested after each digit, not at the end: Value is at most 2147483647 before the next
			// step, so multiplying by ten cannot overflow the int64 however long the number is.
			// "128000" gives 128000, while "2147483648" gives no value.
			if (Value > MAX_int32)
			{
				return NullOpt;
			}
		}
		return (int32)Value;
	}
}

// -------------------------------------------------------------------------------------------------
// Conversation translation

void FOpenAIProvider::TranslateMessage(const TSharedPtr<FJsonObject>& Message, TArray<TSharedPtr<FJsonValue>>& OutItems)
{
	if (!Message.IsValid())
	{
		return;
	}
	const FString Role = ReadString(*Message, TEXT("role"));
	const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
	// Blocks is set only when "content" is an array, so it may be dereferenced only where
	// bBlockContent is true.
	const bool bBlockContent = Message->TryGetArrayField(TEXT("content"), Blocks);

	if (Role.Equals(TEXT("user"), ESearchCase::IgnoreCase))
	{
		if (Message->HasTypedField<EJson::String>(TEXT("content")))
		{
			OutItems.Add(MakeMessageItem(TEXT("user"), ReadString(*Message, TEXT("content"))));
		}
		else if (bBlockContent)
		{
			TranslateUserBlocks(*Blocks, OutItems);
		}
	}
	else if (Role.Equals(TEXT("assistant"), ESearchCase::IgnoreCase))
	{
		if (bBlockContent)
		{
			TranslateAssistantBlocks(*Blocks, OutItems);
		}
	}
	else
	{
		// A message with no role string ends up here too, logged with an empty role.
		UE_LOG(LogOrvaneAIOpenAIProvider, Warning, TEXT("FOpenAIProvider::TranslateMessage: unknown role '%s' — skipping"), *Role);
	}
}

TArray<TSharedPtr<FJsonValue>> FOpenAIProvider::TranslateConversation(const TArray<TSharedPtr<FJsonValue>>& Messages)
{
	TArray<TSharedPtr<FJsonValue>> Items;
	for (const TSharedPtr<FJsonValue>& Message : Messages)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Message.IsValid() && Message->TryGetObject(Object) && Object->IsValid())
		{
			TranslateMessage(*Object, Items);
		}
		else
		{
			UE_LOG(LogOrvaneAIOpenAIProvider, Warning, TEXT("FOpenAIProvider::BuildRequestBody: skipping non-object message value"));
		}
	}
	// Runs once over the finished list, because a call comes from an assistant message and its
	// output from a later user message; a single message cannot show whether the pair is complete.
	DropOrphanToolOutputs(Items);
	return Items;
}

FString FOpenAIProvider::SerializeJsonObject(const TSharedPtr<FJsonObject>& Object)
{
	if (!Object.IsValid())
	{
		return TEXT("{}");
	}
	FString Text;
	FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}

// -------------------------------------------------------------------------------------------------
// Adapter

FString FOpenAIProvider::GetName() const
{
	return TEXT("openai");
}

int32 FOpenAIProvider::CacheTtlSeconds() const
{
	return 300;
}

bool FOpenAIProvider::IsReasoningModel(const FString& ModelId)
{
	const FString Id = ModelId.ToLower();
	// Lowercased once, so the case-sensitive prefix tests below accept any spelling: "O3-mini"
	// matches "o3". Only the beginning counts, so "gpt-4o" matches none of them.
	for (const TCHAR* Prefix : { TEXT("gpt-5"), TEXT("gpt5"), TEXT("o1"), TEXT("o3"), TEXT("o4"), TEXT("codex") })
	{
		if (Id.StartsWith(Prefix, ESearchCase::CaseSensitive))
		{
			return true;
		}
	}
	return false;
}

FString FOpenAIProvider::GetWireModel(const FString& ModelId)
{
	// The suffix is six characters long: "gpt-5-codex" is sent as "gpt-5". An id with the word
	// elsewhere, such as "codex-mini", is sent as it stands.
	return ModelId.EndsWith(TEXT("-codex"), ESearchCase::IgnoreCase) ? ModelId.LeftChop(6) : ModelId;
}

TSharedPtr<FJsonObject> FOpenAIProvider::BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
	const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const
{
	// Judged by the configured id, as the route is, and not by the shortened wire name.
	const bool bReasoning = IsReasoningModel(Config.Model);

	TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
	Body->SetStringField(TEXT("model"), GetWireModel(Config.Model));
	Body->SetBoolField(TEXT("stream"), true);
	Body->SetNumberField(TEXT("max_output_tokens"), Config.MaxTokens);
	Body->SetStringField(TEXT("instructions"), SystemPrompt);
	Body->SetStringField(TEXT("tool_choice"), TEXT("auto"));
	// A request carries either the reasoning settings or a temperature, not both, since reasoning
	// models may refuse a temperature.
	if (bReasoning)
	{
		TSharedPtr<FJsonObject> Reasoning = MakeShared<FJsonObject>();
		Reasoning->SetStringField(TEXT("effort"), EffortWord(Config.EffortLevel));
		Reasoning->SetStringField(TEXT("summary"), TEXT("auto"));
		Body->SetObjectField(TEXT("reasoning"), Reasoning);
	}
	else
	{
		Body->SetNumberField(TEXT("temperature"), (double)Config.Temperature);
	}

	TArray<TSharedPtr<FJsonValue>> FunctionTools;
	for (const TSharedPtr<FJsonObject>& Tool : ObjectElements(Tools))
	{
		FunctionTools.Add(MakeFunctionTool(*Tool));
	}
	Body->SetArrayField(TEXT("tools"), FunctionTools);
	Body->SetArrayField(TEXT("input"), TranslateConversation(Messages));

	// The caller learns the shape from these flags: a reasoning request is reported as effort, and
	// thinking stays false whatever the model.
	OutShape.bThinkingEnabled = false;
	OutShape.bEffortEnabled = bReasoning;
	return Body;
}

FString FOpenAIProvider::GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const
{
	// The route is chosen by the configured id, because the wire name has already lost the
	// "-codex" ending.
	const FString Base = IsCodexModelId(Config.Model) ? ReadCodexProxyUrl(Config) : ReadOpenAIBaseUrl();
	if (!OrvaneAIProviderSettings::IsSafeUrl(Base))
	{
		// An empty result means that the address was refused; no path is added to it, so the
		// caller can test for it.
		return FString();
	}
	return Base + TEXT("/v1/responses");
}

TArray<FString> FOpenAIProvider::GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const
{
	using namespace OrvaneAIProviderSettings;
	// Must follow the same test as GetEndpointUrl, or the OpenAI key would be sent to the proxy
	// and the proxy key to OpenAI.
	const FString& Key = IsCodexModelId(Config.Model) ? Config.CodexProxyKey : Config.OpenAIApiKey;
	TArray<FString> Lines;
	Lines.Add(FString::Printf(TEXT("Authorization: Bearer %s"), *SendableHeaderValue(Key)));

	const FString Organization = SendableHeaderValue(FPlatformMisc::GetEnvironmentVariable(OpenAIOrgVariable));
	// The organization and project lines are optional: with an empty value the header is left out
	// instead of being sent blank. Both apply to either route.
	if (!Organization.IsEmpty())
	{
		Lines.Add(FString::Printf(TEXT("OpenAI-Organization: %s"), *Organization));
	}
	const FString Project = SendableHeaderValue(FPlatformMisc::GetEnvironmentVariable(OpenAIProjectVariable));
	if (!Project.IsEmpty())
	{
		Lines.Add(FString::Printf(TEXT("OpenAI-Project: %s"), *Project));
	}
	return Lines;
}

TSharedPtr<ILLMStreamState> FOpenAIProvider::CreateStreamState() const
{
	// A new object for each call, so half-decoded events of one stream cannot run into the next.
	return MakeShared<FOpenAIStreamState>();
}

void FOpenAIProvider::ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const
{
	if (!ErrorBody.IsValid())
	{
		return;
	}
	const TSharedPtr<FJsonObject>* ErrorObject = nullptr;
	if (!ErrorBody->TryGetObjectField(TEXT("error"), ErrorObject) || !ErrorObject->IsValid())
	{
		UE_LOG(LogOrvaneAIOpenAIProvider, Warning, TEXT("FOpenAIProvider::ParseErrorBody: no 'error' object in response body"));
		return;
	}
	const FJsonObject& Error = **ErrorObject;
	const FString Message = ReadString(Error, TEXT("message"));
	const FString Type = ReadString(Error, TEXT("type"));
	const FString Code = ReadString(Error, TEXT("code"));

	Outcome.ErrorMessage = Message;
	// The code is the more specific of the two, so it wins. When both are empty, ErrorType keeps
	// the value the caller gave it.
	if (!Code.IsEmpty())
	{
		Outcome.ErrorType = Code;
	}
	else if (!Type.IsEmpty())
	{
		Outcome.ErrorType = Type;
	}

	// An overflow is recognised by its code or, failing that, by the wording of the message, so
	// errors that lack the code still yield the counts.
	if (Code.Equals(TEXT("context_length_exceeded"), ESearchCase::IgnoreCase) || Message.ToLower().Contains(TEXT("maximum context length"), ESearchCase::CaseSensitive))
	{
		// Limit and input size are read independently, and a number that is not found leaves its
		// field untouched. "maximum context length is 128000 tokens" sets the limit to 128000.
		if (const TOptional<int32> Limit = FindBoundedNumber(TEXT("maximum context length is (\\d+)"), Message))
		{
			Outcome.OverflowContextLimit = *Limit;
		}
		if (const TOptional<int32> Input = FindBoundedNumber(TEXT("resulted in (\\d+) tokens"), Message))
		{
			Outcome.OverflowInputTokens = *Input;
		}
	}
}

bool FOpenAIProvider::ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const
{
	using namespace OrvaneAIProviderSettings;
	// Only the settings of the chosen route are checked, so a missing OpenAI key does not matter
	// to a Codex model. The organization and project values are checked for both, as both routes
	// send them.
	TArray<FString> Problems;
	if (IsCodexModelId(Config.Model))
	{
		CheckHeaderValue(TEXT("The Codex proxy key"), Config.CodexProxyKey, Problems);
		CheckUrl(TEXT("ORVANEAI_CODEX_PROXY_URL"), ReadCodexProxyUrl(Config), Problems);
	}
	else
	{
		CheckHeaderValue(TEXT("The OpenAI API key"), Config.OpenAIApiKey, Problems);
		CheckUrl(OpenAIBaseUrlVariable, ReadOpenAIBaseUrl(), Problems);
	}
	CheckHeaderValue(OpenAIOrgVariable, FPlatformMisc::GetEnvironmentVariable(OpenAIOrgVariable), Problems);
	CheckHeaderValue(OpenAIProjectVariable, FPlatformMisc::GetEnvironmentVariable(OpenAIProjectVariable), Problems);
	return Conclude(Problems, OutProblem);
}
