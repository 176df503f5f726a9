// The agent's decisions that need no run: how a model call's outcome is classified, retried and shown to the
// user, what the turn loop does with an answer, the plan-mode gate and the tools a conversation has discovered.
// The model registry, history repair, compaction and the redaction of keys have files of their own.
#include "Agent/OrvaneAIAgent.h"

#include "Agent/OrvaneAIAgentShared.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

using namespace OrvaneAIAgentShared;

DEFINE_LOG_CATEGORY(LogOrvaneAIAgent);

// -------------------------------------------------------------------------------------------------
// Call outcome, retry policy and user-facing errors

EAnthropicCallResult FOrvaneAIAgent::ClassifyCallOutcome(int32 CurlExitCode, int32 HttpStatus, const FString& ErrorType, const FString& ErrorMessage, bool bAborted)
{
	// The order of the tests below matters, as several conditions can hold for one answer:
	// specific causes that call for another request come before the general status rules.
	const bool bInvalidRequest = ErrorType.Equals(TEXT("invalid_request_error"), ESearchCase::IgnoreCase);
	// An aborted call ends here whatever else it reports, so a cancelled request is not classified
	// as retryable because its connection broke off.
	if (bAborted) { return EAnthropicCallResult::FatalError; }
	if (bInvalidRequest && ErrorMessage.Contains(TEXT("prompt is too long"))) { return EAnthropicCallResult::PromptTooLong; }
	// A request refused for its size is answered like a prompt that is too long: trimmed and sent once more.
	if (IsRequestSizeRefusal(HttpStatus, ErrorType, ErrorMessage)) { return EAnthropicCallResult::PromptTooLong; }
	if (bInvalidRequest && ErrorMessage.Contains(TEXT("max_tokens")) && ErrorMessage.Contains(TEXT("exceed context limit"))) { return EAnthropicCallResult::MaxTokensOverflow; }
	// Has to come before the status rules: an exhausted quota reported with status 429 would
	// otherwise be retried, although waiting does not restore it.
	if (ErrorType.Equals(TEXT("insufficient_quota"), ESearchCase::IgnoreCase)) { return EAnthropicCallResult::FatalError; }
	if (ErrorType.Equals(TEXT("context_length_exceeded"), ESearchCase::IgnoreCase)) { return EAnthropicCallResult::MaxTokensOverflow; }
	if (ErrorMessage.Contains(TEXT("maximum context length"))) { return EAnthropicCallResult::MaxTokensOverflow; }
	// curl codes 6 and 7 mean that the host name could not be resolved or the connection could not
	// be made. Status 0 confirms that no HTTP answer arrived.
	if ((CurlExitCode == 6 || CurlExitCode == 7) && HttpStatus == 0) { return EAnthropicCallResult::NetworkUnreachable; }
	// Covers server errors, transfers that failed before any status, and the statuses for timeout,
	// conflict and rate limit. Other statuses, such as 401 or 404, fall through to FatalError
	// because repeating the same request would not change them.
	if (HttpStatus >= 500 || (CurlExitCode != 0 && HttpStatus == 0) || HttpStatus == 408 || HttpStatus == 409 || HttpStatus == 429)
	{
		return EAnthropicCallResult::RetryableError;
	}
	return EAnthropicCallResult::FatalError;
}

// An unreachable network gets a single retry whatever the configuration says; the other results
// use MaxRetries. The function does not judge whether a result is worth retrying at all.
int32 FOrvaneAIAgent::GetMaxRetriesForResult(EAnthropicCallResult Result, const FOrvaneAIAgentConfig& InConfig)
{
	return Result == EAnthropicCallResult::NetworkUnreachable ? 1 : InConfig.MaxRetries;
}

// Returns seconds, although the configured delays are milliseconds. With a base of 500 ms, a
// maximum of 8000 ms and a jitter of 0.25, attempt 3 gives 500 * 8 = 4000 ms, so 4 to 5 seconds;
// attempt 5 would be 16000 ms, is capped at 8000 and gives 8 to 10. Jitter is added after the cap
// and can exceed it.
double FOrvaneAIAgent::ComputeRetryDelay(int32 Attempt, const FOrvaneAIAgentConfig& InConfig, double RetryAfterSeconds)
{
	double Delay = 0.0;
	if (RetryAfterSeconds > 0.0)
	{
		// A delay requested by the server is used as it is, without cap or jitter; only the lower
		// bound of 0.1 seconds still applies.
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

bool FOrvaneAIAgent::IsRequestSizeRefusal(int32 HttpStatus, const FString& ErrorType, const FString& ErrorMessage)
{
	// 413 from any provider (Anthropic's "request_too_large", OpenAI's content size limit, a gateway's plain page),
	// and MiniMax's answer to a conversation over its window ("invalid params, context window exceeds limit").
	return HttpStatus == 413 || ErrorType.Equals(TEXT("request_too_large"), ESearchCase::IgnoreCase)
		|| ErrorMessage.Contains(TEXT("context window exceeds limit"));
}

bool FOrvaneAIAgent::IsConnectionFailure(const FString& ErrorType)
{
	return ErrorType.Equals(ConnectionErrorType, ESearchCase::IgnoreCase) || ErrorType.Equals(StreamCutErrorType, ESearchCase::IgnoreCase);
}

// Any name not listed, the empty one included, is shown as Anthropic. IsAnthropicService builds on
// this fallback, so a new service needs a line here or its users get Anthropic's host and status
// page as advice.
FString FOrvaneAIAgent::GetServiceDisplayName(const FString& ServiceName)
{
	if (ServiceName.Equals(TEXT("openai"), ESearchCase::IgnoreCase)) { return TEXT("OpenAI"); }
	if (ServiceName.Equals(TEXT("minimax"), ESearchCase::IgnoreCase)) { return TEXT("MiniMax"); }
	if (ServiceName.Equals(TEXT("codex"), ESearchCase::IgnoreCase)) { return TEXT("Codex Proxy"); }
	return TEXT("Anthropic");
}

namespace
{
	/** Failures of this editor before anything was sent: advice about keys or prompts would mislead. */
	bool IsLocalCallFailure(const FString& ErrorType)
	{
		return ErrorType.Equals(TEXT("request_files_unwritable"), ESearchCase::IgnoreCase) || ErrorType.Equals(TEXT("invalid_request_settings"), ESearchCase::IgnoreCase);
	}

	bool IsAnthropicService(const FString& ServiceName)
	{
		return FOrvaneAIAgent::GetServiceDisplayName(ServiceName) == TEXT("Anthropic");
	}
}

// Chooses the message by the first matching cause, from specific to general. Overload and
// connection failures can also be classified as RetryableError, so they must be tested before it
// or their own advice would never appear.
FUserFacingError FOrvaneAIAgent::BuildUserFacingError(const FAnthropicCallOutcome& Outcome, const FString& ServiceName, const FString& EndpointHost)
{
	FUserFacingError Error;
	const FString Service = GetServiceDisplayName(ServiceName);
	// The default host is filled in for Anthropic only. For another service without a given host
	// it stays empty, and the advice names the service instead.
	const FString Host = !EndpointHost.IsEmpty() ? EndpointHost : IsAnthropicService(ServiceName) ? FString(TEXT("api.anthropic.com")) : FString();
	const FString CheckHost = Host.IsEmpty() ? FString::Printf(TEXT("Verify that the %s endpoint is reachable from this machine"), *Service)
		: FString::Printf(TEXT("Verify that %s is reachable from this machine"), *Host);
	if (Outcome.Result == EAnthropicCallResult::NetworkUnreachable)
	{
		Error.Message = FString::Printf(TEXT("Could not reach the %s API. Check your internet connection."), *Service);
		Error.Suggestions = { TEXT("Check your internet connection"), CheckHost };
	}
	else if (Outcome.ErrorType.Equals(TEXT("overloaded_error"), ESearchCase::IgnoreCase) || Outcome.HttpStatus == 529)
	{
		const bool bAnthropic = IsAnthropicService(ServiceName);
		Error.Message = FString::Printf(TEXT("%s is overloaded right now. This isn't your fault \u2014 please try again in a moment."), bAnthropic ? TEXT("Claude") : *Service);
		Error.Suggestions = { TEXT("Wait a moment and retry") };
		if (bAnthropic) { Error.Suggestions.Add(TEXT("Check status.anthropic.com for ongoing incidents")); }
	}
	else if (IsConnectionFailure(Outcome.ErrorType))
	{
		// The connection failed or dropped: nothing about keys or the prompt's size.
		Error.Message = Outcome.ErrorMessage;
		Error.Suggestions = { TEXT("Check your internet connection"), CheckHost, TEXT("Try again later") };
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

ETurnDisposition FOrvaneAIAgent::DecideTurnAction(const FString& StopReason, int32 NumToolCalls, int32 ContinuationsUsed, int32 MaxContinuations)
{
	// Hitting the token limit is handled in two ways. With tool calls present they are executed;
	// without any, the text is continued until the allowance is used up. With a maximum of 3, a
	// truncated answer after 2 continuations is continued and one after 3 ends the turn.
	const bool bMaxTokens = StopReason.Equals(TEXT("max_tokens"), ESearchCase::IgnoreCase);
	if (NumToolCalls >= 1)
	{
		// Tool calls are not executed under any other stop reason; the turn then ends even though
		// calls are present.
		return bMaxTokens || StopReason.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase) ? ETurnDisposition::ExecuteTools : ETurnDisposition::Done;
	}
	return bMaxTokens && ContinuationsUsed < MaxContinuations ? ETurnDisposition::ContinueTruncated : ETurnDisposition::Done;
}

// Searches the text instead of parsing it, so a marker counts wherever it appears in the result.
// JSON is recognised with no space or one space after the colon, the two forms listed.
bool FOrvaneAIAgent::IsToolResultError(const FString& Result)
{
	return Result.Contains(TEXT("<tool_use_error>")) || Result.Contains(TEXT("\"success\":false")) || Result.Contains(TEXT("\"success\": false"));
}

// A short-circuited call counts as no mutation even when it carries an error, so it neither
// records a failure nor clears an earlier one.
EMutationOutcome FOrvaneAIAgent::ClassifyMutationOutcome(bool bIsMutation, bool bShortCircuited, bool bIsError)
{
	if (!bIsMutation || bShortCircuited) { return EMutationOutcome::NotAMutation; }
	return bIsError ? EMutationOutcome::FailedRecord : EMutationOutcome::SucceededClear;
}

// Reads the lines between the references tags and returns the path marked "(focused)", or else the
// first blueprint path. From "- blueprint /Game/A" and "- blueprint /Game/B (focused)" it returns
// /Game/B. Without a complete tag pair or a usable line the result is empty.
FString FOrvaneAIAgent::ExtractTargetBlueprint(const FString& UserMessage)
{
	const int32 Open = UserMessage.Find(TEXT("<references>"), ESearchCase::CaseSensitive);
	const int32 Close = UserMessage.Find(TEXT("</references>"), ESearchCase::CaseSensitive);
	// 12 is the length of "<references>". When the tag is missing this value is meaningless, and
	// the next line returns before it is used.
	const int32 BodyStart = Open + 12;
	if (Open == INDEX_NONE || Close == INDEX_NONE || Close < BodyStart) { return FString(); }

	TArray<FString> Lines;
	UserMessage.Mid(BodyStart, Close - BodyStart).ParseIntoArrayLines(Lines, true);
	FString First;
	for (const FString& RawLine : Lines)
	{
		const FString Line = RawLine.TrimStart();
		if (!Line.StartsWith(TEXT("- blueprint "), ESearchCase::IgnoreCase)) { continue; }
		// "- blueprint " is also 12 characters long. The path ends at the first space, which drops
		// a trailing "(focused)"; a path containing spaces would be cut there.
		FString Path = Line.Mid(12);
		int32 Space = INDEX_NONE;
		if (Path.FindChar(TEXT(' '), Space)) { Path.LeftInline(Space); }
		if (Path.IsEmpty()) { continue; }
		if (First.IsEmpty()) { First = Path; }
		if (Line.Contains(TEXT("(focused)"))) { return Path; }
	}
	return First;
}

// Returns the escaped text without surrounding quotes, so the caller has to supply them when
// building JSON.
FString FOrvaneAIAgent::EscapeEventText(const FString& Text)
{
	// The JSON writer escapes every control character, which hand-made replacement lists miss.
	FString Quoted;
	const TArray<TSharedPtr<FJsonValue>> One = { MakeShared<FJsonValueString>(Text) };
	// The condensed policy is required: the cut below counts on exactly two characters at each
	// end, and a pretty printer would add line breaks. For a"b the writer gives ["a\"b"], 8
	// characters, and Mid(2, 4) leaves a\"b.
	FJsonSerializer::Serialize(One, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Quoted));
	return Quoted.Mid(2, Quoted.Len() - 4); // without the ["  and  "]
}

// -------------------------------------------------------------------------------------------------
// Plan-mode gate and tool discovery (the parts without an agent)

bool FOrvaneAIAgent::IsToolAllowedInPlanMode(const FString& ToolName)
{
	// A list of what is permitted, so a tool missing from it, a newly added one included, is
	// refused in plan mode until its name is entered here.
	static const TCHAR* const Allowed[] = { TEXT("read_blueprint"), TEXT("read_material"), TEXT("read_widget"), TEXT("search_assets"),
		TEXT("get_references"), TEXT("inspect_class"), TEXT("search_nodes"), TEXT("read_source"), TEXT("read_logs"), TEXT("discover_tools"),
		TEXT("enter_plan_mode"), TEXT("exit_plan_mode"), TEXT("update_todos") };
	for (const TCHAR* Name : Allowed)
	{
		if (ToolName.Equals(Name, ESearchCase::IgnoreCase)) { return true; }
	}
	return false;
}

// Rebuilds the set from the conversation itself: each discover_tools call in an assistant message
// contributes the tool it asked for. Nothing is stored between calls, so a request that has been
// removed from the messages no longer counts.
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
			// The name comes from the model's own input, so one that matches no known tool is
			// dropped, as is a missing one. Repeated requests collapse in the set.
			if (KnownToolNames.Contains(ToolName)) { Names.Add(ToolName); }
		}
	}
	return Names;
}
