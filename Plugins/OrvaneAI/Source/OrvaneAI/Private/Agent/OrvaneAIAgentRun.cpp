// The agent of one run: its lifecycle and events, the turn loop, the model call through curl with retries, the
// data files it loads and the compaction of long conversations. Tool calls are in OrvaneAIAgentTools.cpp.
#include "Agent/OrvaneAIAgent.h"

#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Internationalization/Regex.h"
#include "Misc/App.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "Misc/ScopeLock.h"
#include "Modules/ModuleManager.h"
#include "Agent/OrvaneAIAgentRunState.h"
#include "Agent/OrvaneAIEmbeddedConfig.h"
#include "Agent/OrvaneAIPlanFile.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Persistence/OrvaneAIProjectContext.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Account/OrvaneAITelemetry.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

using namespace OrvaneAIAgentJson;

// -------------------------------------------------------------------------------------------------
// JSON helpers shared with the tool dispatch

FString OrvaneAIAgentJson::Condense(const TSharedPtr<FJsonObject>& Object)
{
	FString Text;
	if (Object.IsValid()) { FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text)); }
	return Text;
}

FString OrvaneAIAgentJson::Condense(const TArray<TSharedPtr<FJsonValue>>& Array)
{
	FString Text;
	FJsonSerializer::Serialize(Array, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}

TSharedPtr<FJsonObject> OrvaneAIAgentJson::ParseObject(const FString& Text)
{
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object)) { return nullptr; }
	return Object;
}

TSharedPtr<FJsonValue> OrvaneAIAgentJson::ObjectValue(const TSharedPtr<FJsonObject>& Object)
{
	return MakeShared<FJsonValueObject>(Object);
}

TSharedPtr<FJsonValue> OrvaneAIAgentJson::TextBlock(const FString& Text)
{
	const TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
	Block->SetStringField(TEXT("type"), TEXT("text"));
	Block->SetStringField(TEXT("text"), Text);
	return ObjectValue(Block);
}

TSharedPtr<FJsonValue> OrvaneAIAgentJson::Message(const FString& Role, const TArray<TSharedPtr<FJsonValue>>& Content)
{
	const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("role"), Role);
	Object->SetArrayField(TEXT("content"), Content);
	return ObjectValue(Object);
}

FString OrvaneAIAgentJson::NewUuid()
{
	return FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
}

TSharedPtr<FJsonObject> OrvaneAIAgentJson::NewEntry(const FString& Type, bool bWithUuid)
{
	const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("type"), Type);
	if (bWithUuid) { Entry->SetStringField(TEXT("uuid"), NewUuid()); }
	Entry->SetStringField(TEXT("timestamp"), FDateTime::UtcNow().ToIso8601());
	return Entry;
}

namespace
{
	const TCHAR* const FinalTurnWarning = TEXT("BUDGET \u2014 FINAL TURN NEXT: your next turn is the LAST one you will get. Make any remaining writes/edits and call compile_blueprint to verify NOW. Do not start new investigation.");
	const TCHAR* const BudgetWarning = TEXT("BUDGET: %d working turns remain. Prioritize finishing and verifying (compile_blueprint) over further exploration.");
	const TCHAR* const NoProgressWarning = TEXT("NO PROGRESS: you have made %d turns of tool calls without changing the Blueprint. Stop investigating \u2014 make your best-effort write_blueprint/edit_blueprint now, or call ask_user if a required input is genuinely missing.");
	const TCHAR* const CutOffPlaceholder = TEXT("[Previous response was cut off by the output token limit.]");
	const TCHAR* const ContinuationRequest = TEXT("Your previous response was cut off by the output token limit before you finished. Continue and complete the task now \u2014 make the necessary tool calls. Do not restate your plan or ask for confirmation.");
	const TCHAR* const PrematureEndNudge = TEXT("You described what you would do but made no tool calls, and the Blueprint is unchanged. If you intended to make changes, do them NOW with the appropriate tools in this turn. If you are genuinely finished (e.g. this was a read-only question), say so explicitly.");
	const TCHAR* const SummaryFallback = TEXT("[Conversation summarized: earlier turns removed to save context]");

	const TCHAR* const IntentMarkers[] = { TEXT("i'll "), TEXT("i will "), TEXT("let me "), TEXT("let's "), TEXT("i'm going to "), TEXT("i am going to "),
		TEXT("going to add"), TEXT("going to create"), TEXT("going to wire"), TEXT("now i'll"), TEXT("now i will"), TEXT("next, i"), TEXT("i need to add"),
		TEXT("i need to create"), TEXT("i'll add"), TEXT("i'll create"), TEXT("i'll wire"), TEXT("i'll set") };

	bool TextDescribesPendingAction(const FString& Text)
	{
		const FString Lower = Text.ToLower();
		for (const TCHAR* Marker : IntentMarkers)
		{
			if (Lower.Contains(Marker)) { return true; }
		}
		return false;
	}

	// Largest token count taken from a usage figure: far beyond any context window, small enough that sums of
	// many of them still fit 64 bits.
	constexpr int64 MaxTokenCount = (int64)1 << 53;

	/** A usage count: a missing, negative or non-finite figure is 0, a huge one is capped. */
	int64 TokenField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
	{
		double Value = 0.0;
		if (!Object.IsValid() || !Object->TryGetNumberField(Name, Value) || !(Value > 0.0)) { return 0; }
		return Value >= (double)MaxTokenCount ? MaxTokenCount : (int64)Value;
	}

	void AddTokens(int64& Sum, int64 Tokens) { Sum = FMath::Min(Sum + Tokens, MaxTokenCount); }

	/** A count as events, session records and telemetry show it. */
	int32 Shown(int64 Tokens) { return (int32)FMath::Clamp<int64>(Tokens, 0, MAX_int32); }

	/** Leading decimal digits with an optional sign; 0 when there are none. */
	int32 LeadingInteger(const FString& Text)
	{
		const FString Trimmed = Text.TrimStart();
		int32 Index = 0;
		bool bNegative = false;
		if (Index < Trimmed.Len() && (Trimmed[Index] == TEXT('-') || Trimmed[Index] == TEXT('+'))) { bNegative = Trimmed[Index++] == TEXT('-'); }
		int64 Value = 0;
		while (Index < Trimmed.Len() && FChar::IsDigit(Trimmed[Index]) && Value < MAX_int32) { Value = Value * 10 + (Trimmed[Index++] - TEXT('0')); }
		Value = FMath::Min<int64>(Value, MAX_int32);
		return (int32)(bNegative ? -Value : Value);
	}

	/**
	 * Whether an answer block can go back to the API: a text block with text, a tool_use block with an id and a
	 * name, a thinking block, a redacted_thinking block with its data. Other types are not kept at all.
	 */
	bool IsWellFormedAnswerBlock(const FJsonObject& Block, const FString& Type)
	{
		FString Text;
		if (Type.Equals(TEXT("text"), ESearchCase::IgnoreCase)) { return Block.TryGetStringField(TEXT("text"), Text) && !Text.IsEmpty(); }
		if (Type.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase))
		{
			FString Name;
			return Block.TryGetStringField(TEXT("id"), Text) && !Text.IsEmpty() && Block.TryGetStringField(TEXT("name"), Name) && !Name.IsEmpty();
		}
		if (Type.Equals(TEXT("redacted_thinking"), ESearchCase::IgnoreCase)) { return Block.TryGetStringField(TEXT("data"), Text) && !Text.IsEmpty(); }
		return Type.Equals(TEXT("thinking"), ESearchCase::IgnoreCase);
	}

	/** A positive whole number, or nothing (with a warning) for any other text. */
	TOptional<int32> ReadOutputTokenOverride(const FString& Text)
	{
		const FString Trimmed = Text.TrimStartAndEnd();
		bool bDigits = !Trimmed.IsEmpty() && Trimmed.Len() <= 9;
		for (const TCHAR Char : Trimmed) { bDigits &= FChar::IsDigit(Char); }
		const int32 Value = bDigits ? LeadingInteger(Trimmed) : 0;
		if (Value > 0) { return Value; }
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Ignoring ORVANEAI_MAX_OUTPUT_TOKENS='%s': not a positive whole number"), *Text.Left(40));
		return {};
	}

	/** The folder of the transient files of model calls, and of plans below it. */
	FString ProjectOrvaneDir()
	{
		return FPaths::ConvertRelativePathToFull(FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("OrvaneAI")));
	}

	bool IsSafeCommandLinePiece(const FString& Text)
	{
		for (const TCHAR Char : Text)
		{
			if (Char == TEXT('"') || Char < 0x20 || Char == 0x7f) { return false; }
		}
		return true;
	}
}

// -------------------------------------------------------------------------------------------------
// Construction and the operations other threads call

FOrvaneAIAgent::FOrvaneAIAgent(FOrvaneAIModule& InModule, const FOrvaneAIAgentConfig& InConfig)
	: Module(InModule)
	, Config(InConfig)
	, Provider(MakeProviderForModel(InConfig.Model))
{
	CompletionEvent = FPlatformProcess::GetSynchEventFromPool(true);
	AnswerEvent = FPlatformProcess::GetSynchEventFromPool(true);
	AbortEvent = FPlatformProcess::GetSynchEventFromPool(true);
}

FOrvaneAIAgent::~FOrvaneAIAgent()
{
	FPlatformProcess::ReturnSynchEventToPool(CompletionEvent);
	FPlatformProcess::ReturnSynchEventToPool(AnswerEvent);
	FPlatformProcess::ReturnSynchEventToPool(AbortEvent);
}

void FOrvaneAIAgent::Abort()
{
	bAbortRequested.store(true, std::memory_order_relaxed);
	AnswerEvent->Trigger();
	AbortEvent->Trigger();
	FScopeLock Lock(&ProcessLock);
	if (CurlProcess.IsValid()) { FPlatformProcess::TerminateProc(CurlProcess, true); }
}

bool FOrvaneAIAgent::WaitForCompletion(uint32 TimeoutMs)
{
	return CompletionEvent->Wait(TimeoutMs);
}

bool FOrvaneAIAgent::SubmitAnswer(const FString& QuestionId, const FString& AnswersJson)
{
	FScopeLock Lock(&QuestionLock);
	if (PendingQuestionId.IsEmpty() || !PendingQuestionId.Equals(QuestionId, ESearchCase::IgnoreCase)) { return false; }
	PendingAnswer = AnswersJson;
	bAnswerReady = true;
	AnswerEvent->Trigger();
	return true;
}

FString FOrvaneAIAgent::GetPendingQuestionId() const
{
	FScopeLock Lock(&QuestionLock);
	return PendingQuestionId;
}

void FOrvaneAIAgent::SendEvent(const FString& Type, const FString& JsonText) const
{
	OnEvent.ExecuteIfBound(Type, JsonText);
}

void FOrvaneAIAgent::SendEventObject(const FString& Type, const TSharedPtr<FJsonObject>& Object) const
{
	if (OnEvent.IsBound()) { OnEvent.Execute(Type, Condense(Object)); }
}

// -------------------------------------------------------------------------------------------------
// Start and end of a run

FString FOrvaneAIAgent::RunTask(const FString& UserMessage, const FAgentEventDelegate& InOnEvent, const FString& ImagesJson, const FString& ResumeSessionId)
{
	LoadConfigFiles();
	bPlanMode = false;
	bPlanReady = false;
	PlanBody.Empty(); PlanTitle.Empty(); PlanDescription.Empty(); PlanFilePath.Empty(); PlanSlug.Empty();
	Todos.Empty();
	CompletionEvent->Reset();
	OnEvent = InOnEvent;
	{
		FScopeLock Lock(&QuestionLock);
		PendingQuestionId.Empty();
		PendingAnswer.Empty();
		bAnswerReady = false;
	}
	AnswerEvent->Reset();

	FRunState Run;
	CurrentRun = &Run;
	if ((Config.ThinkingMode != EThinkingMode::Disabled && ModelSupportsThinking(Config.Model)) || IsOpenAIModel(Config.Model))
	{
		Config.MaxTokens = FMath::Max(Config.MaxTokens, Config.ThinkingMinOutputTokens);
		Run.bOutputFloor = true;
	}
	Run.ClientRunId = NewUuid();
	Run.RunStartTime = FDateTime::UtcNow();
	SessionId = ResumeSessionId.IsEmpty() ? FOrvaneAISessionStorage::CreateSessionId() : ResumeSessionId;
	// A caller may name a session that has nothing stored yet: that run starts it, rather than resuming nothing.
	const bool bNewSession = ResumeSessionId.IsEmpty() || !IFileManager::Get().FileExists(*FOrvaneAISessionStorage::GetSessionFilePath(SessionId));
	TargetBlueprint = ExtractTargetBlueprint(UserMessage);

	const TSharedPtr<FJsonObject> StartEvent = MakeShared<FJsonObject>();
	StartEvent->SetStringField(TEXT("type"), TEXT("session_start"));
	StartEvent->SetStringField(TEXT("session_id"), SessionId);
	StartEvent->SetStringField(TEXT("model"), Config.Model);
	SendEventObject(TEXT("session_start"), StartEvent);

	if (bNewSession)
	{
		const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
		Entry->SetStringField(TEXT("type"), TEXT("session_start"));
		Entry->SetNumberField(TEXT("v"), 1);
		Entry->SetStringField(TEXT("uuid"), NewUuid());
		Entry->SetStringField(TEXT("timestamp"), FDateTime::UtcNow().ToIso8601());
		Entry->SetStringField(TEXT("model"), Config.Model);
		Entry->SetStringField(TEXT("blueprint"), TargetBlueprint);
		Entry->SetNumberField(TEXT("max_steps"), Config.MaxSteps);
		Entry->SetBoolField(TEXT("fast_mode"), Config.bFastMode);
		Entry->SetNumberField(TEXT("thinking_mode"), (int32)Config.ThinkingMode);
		Entry->SetStringField(TEXT("system_prompt"), SystemPrompt);
		TArray<TSharedPtr<FJsonValue>> ToolNames;
		for (const TSharedPtr<FJsonValue>& Tool : CoreTools)
		{
			FString Name;
			if (Tool.IsValid() && Tool->Type == EJson::Object && Tool->AsObject()->TryGetStringField(TEXT("name"), Name)) { ToolNames.Add(MakeShared<FJsonValueString>(Name)); }
		}
		Entry->SetArrayField(TEXT("tools"), ToolNames);
		AppendSessionEntry(Entry);
	}
	else
	{
		Run.Messages = FOrvaneAISessionStorage::LoadMessages(SessionId);
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Resumed session %s with %d previous messages"), *SessionId, Run.Messages.Num());
	}

	// The first message: pasted images first, then the text.
	TArray<TSharedPtr<FJsonValue>> ImageBlocks;
	TArray<TSharedPtr<FJsonValue>> Images;
	if (!ImagesJson.IsEmpty() && FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(ImagesJson), Images))
	{
		for (const TSharedPtr<FJsonValue>& Image : Images)
		{
			if (!Image.IsValid() || Image->Type != EJson::Object) { continue; }
			FString MediaType, Data;
			Image->AsObject()->TryGetStringField(TEXT("media_type"), MediaType);
			Image->AsObject()->TryGetStringField(TEXT("data"), Data);
			const TSharedPtr<FJsonObject> Source = MakeShared<FJsonObject>();
			Source->SetStringField(TEXT("type"), TEXT("base64"));
			Source->SetStringField(TEXT("media_type"), MediaType);
			Source->SetStringField(TEXT("data"), Data);
			const TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
			Block->SetStringField(TEXT("type"), TEXT("image"));
			Block->SetObjectField(TEXT("source"), Source);
			ImageBlocks.Add(ObjectValue(Block));
		}
	}
	const TSharedPtr<FJsonObject> First = MakeShared<FJsonObject>();
	First->SetStringField(TEXT("role"), TEXT("user"));
	if (ImageBlocks.Num() > 0)
	{
		TArray<TSharedPtr<FJsonValue>> Content = ImageBlocks;
		Content.Add(TextBlock(UserMessage));
		First->SetArrayField(TEXT("content"), Content);
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("User message with %d image(s)"), ImageBlocks.Num());
	}
	else
	{
		First->SetStringField(TEXT("content"), UserMessage);
	}
	Run.Messages.Add(ObjectValue(First));

	const TSharedPtr<FJsonObject> UserEntry = NewEntry(TEXT("user_message"));
	UserEntry->SetStringField(TEXT("content"), UserMessage);
	if (!TargetBlueprint.IsEmpty()) { UserEntry->SetStringField(TEXT("blueprint"), TargetBlueprint); }
	if (Images.Num() > 0) { UserEntry->SetArrayField(TEXT("images"), Images); }
	AppendSessionEntry(UserEntry);
	ReportRunStart(Run, UserMessage);

	Run.MessageIndex = 1;
	if (Config.MaxSteps < 1) { EndRun(Run, TEXT("max_steps"), TEXT("max_steps"), Run.FinalText); }
	else { RunTurnLoop(Run); }

	const FString Result = Run.ReturnText;
	CurrentRun = nullptr;
	OnEvent.Unbind();
	// A stop is cleared when its run ends, not when a run begins: the panel starts a run on a pool thread after it
	// shows the run as busy, and a stop that comes first must still end it.
	bAbortRequested.store(false, std::memory_order_relaxed);
	AbortEvent->Reset();
	CompletionEvent->Trigger();
	return Result;
}

FString FOrvaneAIAgent::EndRun(FRunState& Run, const FString& Status, const FString& StopReason, const FString& ReturnText)
{
	FOrvaneAISessionInfo Info;
	Info.SessionId = SessionId;
	Info.Blueprint = TargetBlueprint;
	Info.Model = Config.Model;
	Info.Status = Status == TEXT("plan_ready") ? FString(TEXT("completed")) : Status;
	Info.StopReason = StopReason;
	Info.CostUsd = TotalCostUsd;
	Info.TurnCount = TurnCount;
	Info.TotalInputTokens = Shown(TotalInputTokens);
	Info.TotalOutputTokens = Shown(TotalOutputTokens);
	FString Failure;
	if (!FOrvaneAISessionStorage::ReAppendMetadata(SessionId, Info, &Failure)) { WarnSessionWriteFailed(Failure); }
	SendSessionWriteWarning(Run);
	// Status is the "done" status: completed, aborted, plan_ready or max_steps. It comes last, after the record.
	SendEvent(TEXT("done"), FString::Printf(TEXT("{\"type\":\"done\",\"steps\":%d,\"tokens\":%d,\"status\":\"%s\"}"), Run.StepCount, Shown(Run.RunTokens), *Status));
	ReportRunEnd(Run, Status == TEXT("aborted") ? TEXT("cancelled") : TEXT("completed"), StopReason, FString());
	Run.ReturnText = ReturnText;
	return ReturnText;
}

FString FOrvaneAIAgent::EndRunWithFailure(FRunState& Run, const FAnthropicCallOutcome& Outcome)
{
	FUserFacingError Error = BuildUserFacingError(Outcome, Provider->GetName());
	const bool bCodexRejected = Config.Model.Contains(TEXT("codex"))
		&& (Outcome.HttpStatus == 401 || Outcome.HttpStatus == 403 || Outcome.ErrorType.Contains(TEXT("auth")) || Outcome.ErrorType.Contains(TEXT("api_key")));
	if (bCodexRejected)
	{
		Error.Message = TEXT("Codex Proxy rejected the request. Check that OPENAI_BASE_URL points to the proxy and OPENAI_API_KEY matches the proxy dashboard key.");
		Error.Suggestions = { TEXT("Use the Codex Proxy dashboard key, usually qzv"), TEXT("Do not enter a random OpenAI key"),
			TEXT("Fully restart Unreal Editor and the Epic Games Launcher after changing environment variables") };
	}

	const TSharedPtr<FJsonObject> ErrorObject = NewEntry(TEXT("error"));
	ErrorObject->SetStringField(TEXT("error_code"), Outcome.ErrorType);
	ErrorObject->SetStringField(TEXT("message"), Error.Message);
	ErrorObject->SetStringField(TEXT("model"), Config.Model);
	ErrorObject->SetNumberField(TEXT("http_status"), Outcome.HttpStatus);
	TArray<TSharedPtr<FJsonValue>> Suggestions;
	for (const FString& Suggestion : Error.Suggestions) { Suggestions.Add(MakeShared<FJsonValueString>(Suggestion)); }
	ErrorObject->SetArrayField(TEXT("suggestions"), Suggestions);
	SendEventObject(TEXT("error"), ErrorObject);
	const TSharedPtr<FJsonObject> ApiError = MakeShared<FJsonObject>();
	ApiError->SetStringField(TEXT("client_run_id"), Run.ClientRunId);
	ApiError->SetStringField(TEXT("error_type"), Outcome.ErrorType);
	ApiError->SetStringField(TEXT("error_message"), Outcome.ErrorMessage.Left(2000));
	ApiError->SetNumberField(TEXT("http_status"), Outcome.HttpStatus);
	OrvaneAITelemetry::ReportEvent(TEXT("api_error"), ApiError);
	AppendSessionEntry(ErrorObject);

	FOrvaneAISessionInfo Info;
	Info.SessionId = SessionId;
	Info.Blueprint = TargetBlueprint;
	Info.Model = Config.Model;
	Info.Status = TEXT("failed");
	Info.StopReason = Outcome.ErrorType;
	Info.CostUsd = TotalCostUsd;
	Info.TurnCount = TurnCount;
	Info.TotalInputTokens = Shown(TotalInputTokens);
	Info.TotalOutputTokens = Shown(TotalOutputTokens);
	FString Failure;
	if (!FOrvaneAISessionStorage::ReAppendMetadata(SessionId, Info, &Failure)) { WarnSessionWriteFailed(Failure); }
	SendSessionWriteWarning(Run);
	ReportRunEnd(Run, TEXT("failed"), TEXT("error"), Outcome.ErrorMessage);
	Run.ReturnText = Outcome.ErrorMessage;
	return Run.ReturnText;
}

// -------------------------------------------------------------------------------------------------
// Session entries and run telemetry

void FOrvaneAIAgent::AppendSessionEntry(const TSharedPtr<FJsonObject>& Entry)
{
	FString Failure;
	if (!FOrvaneAISessionStorage::AppendEntry(SessionId, Entry, &Failure)) { WarnSessionWriteFailed(Failure); }
}

void FOrvaneAIAgent::WarnSessionWriteFailed(const FString& Failure)
{
	// The run goes on without its record; the log names the first cause, and the run ends with a warning.
	if (!CurrentRun || !CurrentRun->SessionWriteFailure.IsEmpty()) { return; }
	CurrentRun->SessionWriteFailure = Failure.IsEmpty() ? FString(TEXT("an entry could not be written")) : Failure;
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Session %s: %s; the run goes on, but its session file is incomplete"), *SessionId, *CurrentRun->SessionWriteFailure);
}

void FOrvaneAIAgent::SendSessionWriteWarning(const FRunState& Run) const
{
	if (Run.SessionWriteFailure.IsEmpty()) { return; }
	const TSharedPtr<FJsonObject> Warning = MakeShared<FJsonObject>();
	Warning->SetStringField(TEXT("type"), TEXT("warning"));
	Warning->SetStringField(TEXT("code"), TEXT("session_write_failed"));
	Warning->SetStringField(TEXT("session_id"), SessionId);
	Warning->SetStringField(TEXT("message"), TEXT("this conversation could not be saved: ") + Run.SessionWriteFailure);
	SendEventObject(TEXT("warning"), Warning);
}

void FOrvaneAIAgent::ReportRunStart(const FRunState& Run, const FString& UserMessage) const
{
	OrvaneAITelemetry::FRunStartPayload Start;
	Start.ClientRunId = Run.ClientRunId;
	Start.StartedAt = Run.RunStartTime;
	Start.Model = Config.Model;
	Start.SessionId = SessionId;
	Start.InitialPrompt = UserMessage;
	Start.ProjectName = FApp::GetProjectName();
	Start.BlueprintPath = TargetBlueprint;
	OrvaneAITelemetry::ReportRunStarted(Start);

	OrvaneAITelemetry::FRunMessagePayload First;
	First.ClientRunId = Run.ClientRunId;
	First.Idx = 0;
	First.Role = TEXT("user");
	const TSharedPtr<FJsonObject> Content = MakeShared<FJsonObject>();
	Content->SetStringField(TEXT("text"), UserMessage);
	First.Content = ObjectValue(Content);
	OrvaneAITelemetry::ReportRunMessage(First);
}

void FOrvaneAIAgent::ReportRunMessage(const FRunState& Run, int32 Index, const TCHAR* Role, const TArray<TSharedPtr<FJsonValue>>& Blocks, bool bWithUsage) const
{
	OrvaneAITelemetry::FRunMessagePayload Payload;
	Payload.ClientRunId = Run.ClientRunId;
	Payload.Idx = Index;
	Payload.Role = Role;
	const TSharedPtr<FJsonObject> Content = MakeShared<FJsonObject>();
	Content->SetArrayField(TEXT("blocks"), Blocks);
	Payload.Content = ObjectValue(Content);
	if (bWithUsage)
	{
		Payload.Model = Config.Model;
		Payload.InputTokens = Shown(LastCallInputTokens);
		Payload.OutputTokens = Shown(LastCallOutputTokens);
		Payload.CacheReadTokens = Shown(LastCallCacheReadTokens);
		Payload.CacheCreationTokens = Shown(LastCallCacheWriteTokens);
	}
	OrvaneAITelemetry::ReportRunMessage(Payload);
}

void FOrvaneAIAgent::ReportRunEnd(FRunState& Run, const TCHAR* Status, const FString& StopReason, const FString& ErrorMessage)
{
	if (Run.bTelemetryEnded) { return; }
	Run.bTelemetryEnded = true;
	OrvaneAITelemetry::FRunEndPayload End;
	End.ClientRunId = Run.ClientRunId;
	End.EndedAt = FDateTime::UtcNow();
	End.Status = Status;
	End.StopReason = StopReason;
	End.NumSteps = Run.StepCount;
	End.NumToolCalls = Run.ToolCallCount;
	End.InputTokens = Shown(TotalInputTokens);
	End.OutputTokens = Shown(TotalOutputTokens);
	End.CacheReadTokens = Shown(TotalCacheReadTokens);
	End.CacheCreationTokens = Shown(TotalCacheWriteTokens);
	End.CostUsd = TotalCostUsd;
	End.ErrorMessage = ErrorMessage;
	OrvaneAITelemetry::ReportRunEnded(End);
}

// -------------------------------------------------------------------------------------------------
// Turn loop

void FOrvaneAIAgent::RecordUsage(const TSharedPtr<FJsonObject>& Usage)
{
	const int64 In = TokenField(Usage, TEXT("input_tokens"));
	const int64 Out = TokenField(Usage, TEXT("output_tokens"));
	const int64 CacheRead = TokenField(Usage, TEXT("cache_read_input_tokens"));
	const int64 CacheWrite = TokenField(Usage, TEXT("cache_creation_input_tokens"));
	// What the request occupied counts the cached part too, whatever the provider reports it apart for the price.
	const int64 ContextInput = ComputeContextInputTokens(Provider->GetName(), In, CacheRead, CacheWrite);
	LastInputTokens = ContextInput;
	LastCallInputTokens = In;
	LastCallOutputTokens = Out;
	LastCallCacheReadTokens = CacheRead;
	LastCallCacheWriteTokens = CacheWrite;
	AddTokens(TotalInputTokens, In);
	AddTokens(TotalOutputTokens, Out);
	AddTokens(TotalCacheReadTokens, CacheRead);
	AddTokens(TotalCacheWriteTokens, CacheWrite);
	TurnCount += 1;
	const FModelCost Cost = GetModelCost(Config.Model, Config.bFastMode);
	TotalCostUsd = Cost.CostUsd(TotalInputTokens, TotalOutputTokens, TotalCacheReadTokens, TotalCacheWriteTokens);

	const int64 ContextUsed = ContextInput + Out;
	const int32 ContextWindow = GetModelContextLimit(Config.Model);
	ContextPercent = ContextWindow < 1 ? 0.0f : (float)((double)ContextUsed / (double)ContextWindow * 100.0);

	SendEvent(TEXT("token_stats"), FString::Printf(TEXT("{\"type\":\"token_stats\",\"input\":%d,\"output\":%d,\"cache_read\":%d,\"cache_write\":%d,\"cost_usd\":%.6f,\"context_pct\":%.1f,\"turn\":%d,\"ttl_seconds\":%d,\"context_used\":%d,\"context_window\":%d}"),
		Shown(In), Shown(Out), Shown(CacheRead), Shown(CacheWrite), TotalCostUsd, ContextPercent, TurnCount, Provider->CacheTtlSeconds(), Shown(ContextUsed), ContextWindow));

	const TSharedPtr<FJsonObject> Entry = NewEntry(TEXT("token_stats"), false);
	Entry->SetNumberField(TEXT("input"), Shown(In));
	Entry->SetNumberField(TEXT("output"), Shown(Out));
	Entry->SetNumberField(TEXT("cache_read"), Shown(CacheRead));
	Entry->SetNumberField(TEXT("cache_write"), Shown(CacheWrite));
	Entry->SetNumberField(TEXT("cost_usd"), TotalCostUsd);
	Entry->SetNumberField(TEXT("context_pct"), ContextPercent);
	Entry->SetNumberField(TEXT("turn"), TurnCount);
	Entry->SetNumberField(TEXT("ttl_seconds"), Provider->CacheTtlSeconds());
	Entry->SetNumberField(TEXT("context_used"), Shown(ContextUsed));
	Entry->SetNumberField(TEXT("context_window"), ContextWindow);
	AppendSessionEntry(Entry);
}

void FOrvaneAIAgent::AdaptOutputBudget(FRunState& Run, const TArray<FOrvaneAIToolCall>& Calls)
{
	if (!Config.bAdaptiveOutputTokens) { return; }
	bool bWrote = false;
	bool bRead = false;
	static const TCHAR* const ReadTools[] = { TEXT("read_blueprint"), TEXT("compile_blueprint"), TEXT("discover_tools"), TEXT("manage_blueprint"), TEXT("manage_components"), TEXT("manage_state_machine") };
	for (const FOrvaneAIToolCall& Call : Calls)
	{
		bWrote |= Call.Name.Equals(TEXT("write_blueprint"), ESearchCase::IgnoreCase);
		for (const TCHAR* Name : ReadTools) { bRead |= Call.Name.Equals(Name, ESearchCase::IgnoreCase); }
	}
	int32 Value = bWrote ? Config.AdaptiveWriteOutputTokens : bRead ? Config.AdaptiveReadOutputTokens : Config.AdaptiveBaseOutputTokens;
	if (Run.bOutputFloor) { Value = FMath::Max(Value, Config.ThinkingMinOutputTokens); }
	const FString Override = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANEAI_MAX_OUTPUT_TOKENS"));
	if (!Override.IsEmpty())
	{
		if (const TOptional<int32> Tokens = ReadOutputTokenOverride(Override)) { Value = Tokens.GetValue(); }
	}
	if (Value != Config.MaxTokens)
	{
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Adaptive max_tokens: %d -> %d"), Config.MaxTokens, Value);
		Config.MaxTokens = Value;
	}
}

void FOrvaneAIAgent::CheckContext(FRunState& Run)
{
	const int32 Effective = GetEffectiveContextLimit();
	if (!ShouldTrimConversation()) { return; }
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Approaching context limit (%lld input tokens, effective limit ~%d). Starting compaction."), (long long)LastInputTokens, Effective);
	MicrocompactToolResults(Run.Messages, 2);
	if (LastInputTokens > (int32)FMath::FloorToFloat(0.95f * (float)Effective))
	{
		TrimConversation(Run.Messages, true);
		ValidateToolPairing(Run.Messages);
	}
}

void FOrvaneAIAgent::AppendToolResults(FRunState& Run, const TArray<TSharedPtr<FJsonValue>>& ResultBlocks)
{
	Run.Messages.Add(Message(TEXT("user"), ResultBlocks));
	const TSharedPtr<FJsonObject> ResultEntry = NewEntry(TEXT("tool_result_message"));
	ResultEntry->SetArrayField(TEXT("results"), ResultBlocks);
	AppendSessionEntry(ResultEntry);
	ReportRunMessage(Run, Run.MessageIndex + 1, TEXT("tool_result"), ResultBlocks, false);
}

void FOrvaneAIAgent::RunTurnLoop(FRunState& Run)
{
	while (true)
	{
		if (bAbortRequested.load(std::memory_order_relaxed))
		{
			EndRun(Run, TEXT("aborted"), TEXT("aborted"), Run.FinalText);
			return;
		}

		UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("--- Turn %d ---"), Run.TurnIndex + 1);
		bool bTextStarted = false;
		FTextCallback OnTextDelta, OnThinkingDone, OnThinkingDelta;
		if (OnEvent.IsBound())
		{
			OnTextDelta = [this, &bTextStarted](const FString& Piece)
			{
				if (!bTextStarted)
				{
					bTextStarted = true;
					SendEvent(TEXT("text_start"), TEXT("{\"type\":\"text_start\"}"));
				}
				SendEvent(TEXT("text_delta"), FString::Printf(TEXT("{\"type\":\"text_delta\",\"text\":\"%s\"}"), *EscapeEventText(Piece)));
			};
			OnThinkingDone = [this](const FString& Text) { SendEvent(TEXT("thinking"), FString::Printf(TEXT("{\"type\":\"thinking\",\"text\":\"%s\"}"), *EscapeEventText(Text))); };
			OnThinkingDelta = [this](const FString& Text) { SendEvent(TEXT("thinking_delta"), FString::Printf(TEXT("{\"type\":\"thinking_delta\",\"text\":\"%s\"}"), *EscapeEventText(Text))); };
		}

		if (Config.ThinkingMode != EThinkingMode::Disabled) { FilterThinkingFromHistory(Run.Messages); }
		ValidateToolPairing(Run.Messages);
		ComposeToolsArray(Run.Messages);
		FAnthropicCallOutcome Outcome = CallLLMWithRetry(Run.Messages, OnTextDelta, OnThinkingDone, OnThinkingDelta);
		if (bTextStarted) { SendEvent(TEXT("text_end"), TEXT("{\"type\":\"text_end\"}")); }

		if (Outcome.Result == EAnthropicCallResult::PromptTooLong)
		{
			TrimConversation(Run.Messages);
			ValidateToolPairing(Run.Messages);
			ComposeToolsArray(Run.Messages);
			Outcome = CallLLMWithRetry(Run.Messages, OnTextDelta, OnThinkingDone, OnThinkingDelta);
			SendEvent(TEXT("text_end"), TEXT("{\"type\":\"text_end\"}"));
		}

		if (Outcome.Result != EAnthropicCallResult::Success || !Outcome.Response.IsValid())
		{
			if (bAbortRequested.load(std::memory_order_relaxed)) { EndRun(Run, TEXT("aborted"), TEXT("aborted"), Run.FinalText); }
			else
			{
				if (Outcome.Result == EAnthropicCallResult::Success)
				{
					// A success without a response cannot be read; it is reported like any failed call.
					Outcome.Result = EAnthropicCallResult::FatalError;
					Outcome.ErrorType = TEXT("invalid_response");
					Outcome.ErrorMessage = TEXT("The model returned no response");
				}
				EndRunWithFailure(Run, Outcome);
			}
			return;
		}

		const TSharedPtr<FJsonObject> Response = Outcome.Response;
		const TSharedPtr<FJsonObject>* Usage = nullptr;
		if (Response->TryGetObjectField(TEXT("usage"), Usage))
		{
			RecordUsage(*Usage);
			AddTokens(Run.RunTokens, LastCallInputTokens + LastCallOutputTokens);
		}

		TArray<TSharedPtr<FJsonValue>> AnswerBlocks;
		TArray<FOrvaneAIToolCall> ToolCalls;
		FString AnswerText;
		const TArray<TSharedPtr<FJsonValue>>* Content = nullptr;
		if (Response->TryGetArrayField(TEXT("content"), Content))
		{
			for (const TSharedPtr<FJsonValue>& Block : *Content)
			{
				if (!Block.IsValid() || Block->Type != EJson::Object) { continue; }
				const TSharedPtr<FJsonObject> Object = Block->AsObject();
				FString Type;
				Object->TryGetStringField(TEXT("type"), Type);
				if (!IsWellFormedAnswerBlock(*Object, Type))
				{
					UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Left a malformed '%s' block out of the assistant message"), *Type);
					continue;
				}
				if (Type.Equals(TEXT("thinking"), ESearchCase::IgnoreCase) || Type.Equals(TEXT("redacted_thinking"), ESearchCase::IgnoreCase)) { AnswerBlocks.Add(Block); }
				else if (Type.Equals(TEXT("text"), ESearchCase::IgnoreCase))
				{
					AnswerBlocks.Add(Block);
					Object->TryGetStringField(TEXT("text"), AnswerText);
				}
				else if (Type.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase))
				{
					AnswerBlocks.Add(Block);
					FOrvaneAIToolCall Call;
					Object->TryGetStringField(TEXT("id"), Call.Id);
					Object->TryGetStringField(TEXT("name"), Call.Name);
					const TSharedPtr<FJsonObject>* Input = nullptr;
					if (Object->TryGetObjectField(TEXT("input"), Input)) { Call.Input = *Input; }
					ToolCalls.Add(Call);
				}
			}
		}
		Run.FinalText = AnswerText;
		if (!AnswerText.IsEmpty()) { UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Assistant: %s"), *AnswerText.Left(200)); }
		ReportRunMessage(Run, Run.MessageIndex, TEXT("assistant"), AnswerBlocks, true);
		FString StopReason;
		Response->TryGetStringField(TEXT("stop_reason"), StopReason);

		const ETurnDisposition Disposition = DecideTurnAction(StopReason, ToolCalls.Num(), Run.ContinuationsUsed, Config.MaxOutputContinuations);
		if (Disposition == ETurnDisposition::ExecuteTools)
		{
			Run.Messages.Add(Message(TEXT("assistant"), AnswerBlocks));
			const TSharedPtr<FJsonObject> Entry = NewEntry(TEXT("assistant_message"));
			Entry->SetArrayField(TEXT("content"), AnswerBlocks);
			AppendSessionEntry(Entry);

			Run.bTurnProgress = false;
			TArray<TSharedPtr<FJsonValue>> ResultBlocks;
			for (const FOrvaneAIToolCall& Call : ToolCalls)
			{
				if (bAbortRequested.load(std::memory_order_relaxed))
				{
					// The assistant message is already stored: every call in it gets a result, so the next run of this
					// session reads back a whole turn and the user's next message follows it untouched.
					for (int32 Rest = ResultBlocks.Num(); Rest < ToolCalls.Num(); ++Rest) { ResultBlocks.Add(ObjectValue(NotRunResultBlock(ToolCalls[Rest].Id))); }
					AppendToolResults(Run, ResultBlocks);
					EndRun(Run, TEXT("aborted"), TEXT("aborted"), Run.FinalText);
					return;
				}
				ResultBlocks.Add(ObjectValue(RunToolCall(Run, Call)));
			}
			Run.NoProgressTurns = Run.bTurnProgress ? 0 : Run.NoProgressTurns + 1;

			if (!bPlanReady)
			{
				TArray<FString> Warnings;
				const int32 Remaining = Config.MaxSteps - Run.TurnIndex - 1;
				if (Remaining == 1) { Warnings.Add(FinalTurnWarning); }
				if (Remaining >= 2 && Remaining <= 5) { Warnings.Add(FString::Printf(BudgetWarning, Remaining)); }
				if (Run.NoProgressTurns >= 3) { Warnings.Add(FString::Printf(NoProgressWarning, Run.NoProgressTurns)); }
				if (Warnings.Num() > 0) { ResultBlocks.Add(TextBlock(TEXT("[orchestrator] ") + FString::Join(Warnings, TEXT(" ")))); }
			}
			AppendToolResults(Run, ResultBlocks);

			if (bPlanReady)
			{
				SendEventObject(TEXT("plan_ready"), FOrvaneAIPlanFile::BuildPlanReadyEvent(PlanTitle, PlanDescription, PlanBody, Todos, PlanFilePath, PlanSlug));
				EndRun(Run, TEXT("plan_ready"), TEXT("plan_ready"), PlanBody);
				return;
			}
			AdaptOutputBudget(Run, ToolCalls);
			CheckContext(Run);
			Run.ContinuationsUsed = 0;
			Run.MessageIndex += 2;
		}
		else if (Disposition == ETurnDisposition::ContinueTruncated)
		{
			Run.ContinuationsUsed += 1;
			TArray<TSharedPtr<FJsonValue>> Blocks = AnswerBlocks;
			bool bOnlyThinking = true;
			for (const TSharedPtr<FJsonValue>& Block : Blocks)
			{
				FString Type;
				Block->AsObject()->TryGetStringField(TEXT("type"), Type);
				bOnlyThinking &= Type.Equals(TEXT("thinking"), ESearchCase::IgnoreCase) || Type.Equals(TEXT("redacted_thinking"), ESearchCase::IgnoreCase);
			}
			if (bOnlyThinking) { Blocks.Add(TextBlock(CutOffPlaceholder)); }
			Run.Messages.Add(Message(TEXT("assistant"), Blocks));
			const TSharedPtr<FJsonObject> Entry = NewEntry(TEXT("assistant_message"));
			Entry->SetBoolField(TEXT("truncated"), true);
			Entry->SetArrayField(TEXT("content"), Blocks);
			AppendSessionEntry(Entry);
			Run.Messages.Add(Message(TEXT("user"), { TextBlock(ContinuationRequest) }));
			const TSharedPtr<FJsonObject> Synthetic = NewEntry(TEXT("user_message"));
			Synthetic->SetBoolField(TEXT("synthetic"), true);
			Synthetic->SetStringField(TEXT("content"), ContinuationRequest);
			AppendSessionEntry(Synthetic);
			const int32 M = Config.MaxTokens;
			Config.MaxTokens = FMath::Max(M, FMath::Min(2 * M, Config.ContinuationMaxOutputTokens));
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Turn truncated at output cap before a tool call; continuing (%d/%d), max_tokens -> %d"), Run.ContinuationsUsed, Config.MaxOutputContinuations, Config.MaxTokens);
			Run.MessageIndex += 1;
		}
		else
		{
			const bool bNudge = !Run.bNudgeUsed && !Run.bMutationAttempted && !bPlanMode && StopReason.Equals(TEXT("end_turn"), ESearchCase::IgnoreCase)
				&& ToolCalls.Num() == 0 && !AnswerText.IsEmpty() && TextDescribesPendingAction(AnswerText);
			if (bNudge)
			{
				Run.Messages.Add(Message(TEXT("assistant"), AnswerBlocks));
				Run.Messages.Add(Message(TEXT("user"), { TextBlock(PrematureEndNudge) }));
				UE_LOG(LogOrvaneAIAgent, Log, TEXT("R6: nudged premature end_turn (action described, none taken)"));
				Run.bNudgeUsed = true;
				Run.MessageIndex += 1;
			}
			else
			{
				if (AnswerBlocks.Num() > 0)
				{
					const TSharedPtr<FJsonObject> Entry = NewEntry(TEXT("assistant_message"));
					Entry->SetArrayField(TEXT("content"), AnswerBlocks);
					AppendSessionEntry(Entry);
				}
				EndRun(Run, TEXT("completed"), StopReason, Run.FinalText);
				return;
			}
		}

		Run.TurnIndex += 1;
		if (Run.TurnIndex >= Config.MaxSteps)
		{
			EndRun(Run, TEXT("max_steps"), TEXT("max_steps"), Run.FinalText);
			return;
		}
	}
}

// -------------------------------------------------------------------------------------------------
// Model call through curl

namespace
{
	/** The transient files of one model call; every name begins with one of RequestFilePrefixes. */
	struct FRequestFiles
	{
		FString Body;
		FString Headers;
		FString Response;

		explicit FRequestFiles(const FString& Folder)
		{
			// Calls of the panel's run and of the tool server's run may overlap: each call names its own files.
			const FString CallTag = FGuid::NewGuid().ToString(EGuidFormats::DigitsLower).Left(12);
			Body = FPaths::Combine(Folder, FString::Printf(TEXT("request_body_%s.json"), *CallTag));
			Headers = FPaths::Combine(Folder, FString::Printf(TEXT("request_headers_%s.txt"), *CallTag));
			Response = FPaths::Combine(Folder, FString::Printf(TEXT("response_sse_%s.txt"), *CallTag));
		}

		void DeleteAll() const
		{
			for (const FString* Path : { &Body, &Headers, &Response }) { IFileManager::Get().Delete(**Path, false, true, true); }
		}
	};

	const TCHAR* const RequestFilePrefixes[] = { TEXT("request_body_"), TEXT("request_headers_"), TEXT("response_sse_") };

	/**
	 * Both request files complete and owner-only (the headers hold the key, the body the conversation), and an
	 * empty owner-only response file: curl writes into the file it finds, so the answer is never readable by others.
	 * They are new files of this call only and gone when it ends, so they are not flushed to disk: that would cost
	 * every step of a run more than its curl.
	 */
	bool WriteRequestFiles(const FRequestFiles& Files, const FString& BodyText, const FString& HeaderLines)
	{
		const std::string BodyBytes = OrvaneAIPrivateFiles::ToUtf8(BodyText);
		const std::string HeaderBytes = OrvaneAIPrivateFiles::ToUtf8(HeaderLines);
		return OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Files.Body), BodyBytes.data(), BodyBytes.size())
			&& OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Files.Headers), HeaderBytes.data(), HeaderBytes.size())
			&& OrvaneAIPrivateFiles::WriteNewPrivateFile(OrvaneAIPrivateFiles::ToUtf8(Files.Response), "", 0);
	}

	/**
	 * Program and arguments that start curl. Where the system has setpriv, curl is started through it with a
	 * parent-death signal, so a call does not outlive an editor that was killed while it waited.
	 */
	void CurlCommand(const FString& CurlArgs, FString& OutProgram, FString& OutArgs)
	{
		static const bool bHasSetpriv = FPaths::FileExists(TEXT("/usr/bin/setpriv"));
		OutProgram = bHasSetpriv ? TEXT("/usr/bin/setpriv") : TEXT("/usr/bin/curl");
		OutArgs = bHasSetpriv ? TEXT("--pdeathsig KILL -- /usr/bin/curl ") + CurlArgs : CurlArgs;
	}

	/** What the decoder reported while the answer was decoded, held back until the answer is known to be good. */
	struct FHeldStreamEvent
	{
		enum class EKind : uint8 { Text, ThinkingDone, ThinkingDelta } Kind;
		FString Text;
	};

	void ReplayHeldStreamEvents(const TArray<FHeldStreamEvent>& Held, const FOrvaneAIAgent::FTextCallback& OnText, const FOrvaneAIAgent::FTextCallback& OnThinkingDone,
		const FOrvaneAIAgent::FTextCallback& OnThinkingDelta)
	{
		for (const FHeldStreamEvent& Event : Held)
		{
			switch (Event.Kind)
			{
			case FHeldStreamEvent::EKind::Text: OnText(Event.Text); break;
			case FHeldStreamEvent::EKind::ThinkingDone: OnThinkingDone(Event.Text); break;
			case FHeldStreamEvent::EKind::ThinkingDelta: OnThinkingDelta(Event.Text); break;
			}
		}
	}
}

void FOrvaneAIAgent::SweepStaleRequestFiles()
{
	const FString Folder = ProjectOrvaneDir();
	TArray<FString> Names;
	IFileManager::Get().FindFiles(Names, *Folder, TEXT("*"));
	int32 Removed = 0;
	for (const FString& Name : Names)
	{
		for (const TCHAR* Prefix : RequestFilePrefixes)
		{
			if (Name.StartsWith(Prefix, ESearchCase::CaseSensitive))
			{
				Removed += OrvaneAIPrivateFiles::RemoveFile(FPaths::Combine(Folder, Name)) ? 1 : 0;
				break;
			}
		}
	}
	if (Removed > 0) { UE_LOG(LogOrvaneAIAgent, Log, TEXT("Removed %d request file(s) left behind by an earlier editor session"), Removed); }
}

FAnthropicCallOutcome FOrvaneAIAgent::CallLLMOnce(const TArray<TSharedPtr<FJsonValue>>& Messages, FTextCallback OnTextDelta, FTextCallback OnThinkingDone, FTextCallback OnThinkingDelta)
{
	FAnthropicCallOutcome Outcome;

	// Keys and URLs go into a header file and a quoted argument; a value that could break out of either
	// is refused before anything is written or started.
	FString Problem;
	if (!Provider->ValidateRequestSettings(Config, Problem))
	{
		UE_LOG(LogOrvaneAIAgent, Error, TEXT("Request settings refused: %s"), *Problem);
		Outcome.ErrorType = TEXT("invalid_request_settings");
		Outcome.ErrorMessage = Problem;
		return Outcome;
	}

	FLLMRequestShape Shape;
	const TSharedPtr<FJsonObject> Body = Provider->BuildRequestBody(Config, Messages, ActiveTools, SystemPrompt, Shape);
	const FString BodyText = Condense(Body);
	UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("LLM request body length: %d"), BodyText.Len());

	const TSharedPtr<ILLMStreamState> Decoder = Provider->CreateStreamState();
	check(Decoder.IsValid());
	TArray<FHeldStreamEvent> Held;
	if (OnThinkingDone) { Decoder->OnThinkingDone = [&Held](const FString& Text) { Held.Add({ FHeldStreamEvent::EKind::ThinkingDone, Text }); }; }
	if (OnThinkingDelta) { Decoder->OnThinkingDelta = [&Held](const FString& Text) { Held.Add({ FHeldStreamEvent::EKind::ThinkingDelta, Text }); }; }
	TFunction<void(const FString&)> HoldText;
	if (OnTextDelta) { HoldText = [&Held](const FString& Text) { Held.Add({ FHeldStreamEvent::EKind::Text, Text }); }; }

	const FString Folder = ProjectOrvaneDir();
	IFileManager::Get().MakeDirectory(*Folder, true);
	const FRequestFiles Files(Folder);
	const FString HeaderLines = FString::Join(Provider->GetExtraCurlHeaders(Config, Shape), TEXT("\n")) + TEXT("\n");
	// curl must never post a torn body or a header file without the key: the call fails here instead.
	if (!WriteRequestFiles(Files, BodyText, HeaderLines))
	{
		Files.DeleteAll();
		UE_LOG(LogOrvaneAIAgent, Error, TEXT("Failed to write the request files of a model call to %s"), *Folder);
		Outcome.ErrorType = TEXT("request_files_unwritable");
		Outcome.ErrorMessage = FString::Printf(TEXT("Could not write the request files of the model call to %s. Check that the folder is writable and the disk has free space."), *Folder);
		return Outcome;
	}

	const FString Url = Provider->GetEndpointUrl(Config);
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Running curl..."));
	const FString CurlArgs = FString::Printf(TEXT("-sS --no-buffer --connect-timeout 10 --max-time 300 -X POST \"%s\" -H \"Content-Type: application/json\" -H \"@%s\" -d \"@%s\" -o \"%s\" -w \"%%{http_code}\""),
		*Url, *Files.Headers, *Files.Body, *Files.Response);
	FString Program, Args;
	CurlCommand(CurlArgs, Program, Args);

	FString Output;
	int32 ReturnCode = -1;
	bool bStarted = false;
	const bool bSafeLine = !Url.IsEmpty() && IsSafeCommandLinePiece(Url) && IsSafeCommandLinePiece(Folder);
	if (!bSafeLine) { UE_LOG(LogOrvaneAIAgent, Error, TEXT("Refusing to start curl: the endpoint URL or the project folder cannot be passed safely")); }
	void* ReadPipe = nullptr;
	void* WritePipe = nullptr;
	if (bSafeLine && FPlatformProcess::CreatePipe(ReadPipe, WritePipe))
	{
		FProcHandle Process = FPlatformProcess::CreateProc(*Program, *Args, false, true, true, nullptr, 0, nullptr, WritePipe, nullptr);
		if (Process.IsValid())
		{
			bStarted = true;
			{
				FScopeLock Lock(&ProcessLock);
				CurlProcess = Process;
				// An abort that came before the handle was stored had nothing to stop.
				if (bAbortRequested.load(std::memory_order_relaxed)) { FPlatformProcess::TerminateProc(Process, true); }
			}
			// The wait ends as curl exits, or when Abort terminates it; curl writes only the status code to the
			// pipe (the answer goes to the response file), so the pipe never fills while nobody reads it.
			FPlatformProcess::WaitForProc(Process);
			Output += FPlatformProcess::ReadPipe(ReadPipe);
			FPlatformProcess::GetProcReturnCode(Process, &ReturnCode);
			{
				FScopeLock Lock(&ProcessLock);
				CurlProcess.Reset();
			}
			FPlatformProcess::CloseProc(Process);
		}
		FPlatformProcess::ClosePipe(ReadPipe, WritePipe);
	}

	const FString StatusText = Output.TrimStartAndEnd();
	const int32 HttpStatus = StatusText.Len() > 0 && FChar::IsDigit(StatusText[0]) ? LeadingInteger(StatusText) : 0;
	const bool bAborted = bAbortRequested.load(std::memory_order_relaxed);
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("curl done: exit=%d, http=%d, exec=%d, aborted=%d"), ReturnCode, HttpStatus, bStarted ? 1 : 0, bAborted ? 1 : 0);

	TArray<uint8> ResponseBytes;
	OrvaneAIPrivateFiles::ReadRegularFile(Files.Response, ResponseBytes, MAX_int32);
	Files.DeleteAll();
	// Providers echo the key in some errors: it leaves the answer before anything decodes, logs or stores it.
	RedactConfiguredKeys(ResponseBytes, Config);
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Response: %d bytes"), ResponseBytes.Num());
	const FUTF8ToTCHAR Decoded(reinterpret_cast<const ANSICHAR*>(ResponseBytes.GetData()), ResponseBytes.Num());
	if (ResponseBytes.Num() > 0 && HttpStatus == 200)
	{
		TArray<uint8> Framed = ResponseBytes;
		if (Framed.Last() != '\n') { Framed.Add('\n'); }
		FAnthropicSSEParser Parser;
		Parser.Parse(Framed, *Decoder, HoldText);
	}

	Outcome.HttpStatus = HttpStatus;
	if (HttpStatus == 200 && ReturnCode == 0)
	{
		FString StreamMessage, StreamCode;
		if (Decoder->HasStreamError(StreamMessage, StreamCode))
		{
			Outcome.Result = EAnthropicCallResult::RetryableError;
			Outcome.ErrorType = StreamCode.IsEmpty() ? FString(TEXT("stream_error")) : RedactSecrets(StreamCode, Config);
			Outcome.ErrorMessage = StreamMessage.IsEmpty() ? FString(TEXT("The model provider returned a failed response mid-stream")) : RedactSecrets(StreamMessage, Config);
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("API call returned 200 with an in-stream error (type=%s): %s"), *Outcome.ErrorType, *Outcome.ErrorMessage.Left(300));
			// An abort that cut the stream short is not retried.
			if (bAborted) { Outcome.Result = EAnthropicCallResult::FatalError; }
			return Outcome;
		}
		Outcome.Result = bAborted ? EAnthropicCallResult::FatalError : EAnthropicCallResult::Success;
		Outcome.Response = Decoder->BuildResponseJson();
		FString Stop = TEXT("null");
		if (Outcome.Response.IsValid()) { Outcome.Response->TryGetStringField(TEXT("stop_reason"), Stop); }
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("API call success, response valid=%d, stop_reason=%s"), Outcome.Response.IsValid() ? 1 : 0, *Stop);
		const TSharedPtr<FJsonObject>* Usage = nullptr;
		if (Outcome.Response.IsValid() && Outcome.Response->TryGetObjectField(TEXT("usage"), Usage))
		{
			UE_LOG(LogOrvaneAIAgent, Log, TEXT("Tokens: input=%lld output=%lld cache_read=%lld cache_write=%lld"), (long long)TokenField(*Usage, TEXT("input_tokens")), (long long)TokenField(*Usage, TEXT("output_tokens")),
				(long long)TokenField(*Usage, TEXT("cache_read_input_tokens")), (long long)TokenField(*Usage, TEXT("cache_creation_input_tokens")));
		}
		if (Outcome.Result == EAnthropicCallResult::Success) { ReplayHeldStreamEvents(Held, OnTextDelta, OnThinkingDone, OnThinkingDelta); }
		return Outcome;
	}

	if (bAborted)
	{
		// The run was stopped: no failure of the provider, so nothing of it is logged or reported as an error.
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Model call stopped: the run was aborted"));
		Outcome.Result = ClassifyCallOutcome(ReturnCode, HttpStatus, FString(), FString(), true);
		Outcome.ErrorMessage = TEXT("Aborted");
		return Outcome;
	}

	// Masked echoes and other key-shaped tokens of an error answer go too.
	const FString ResponseText = RedactSecrets(FString(Decoded.Length(), Decoded.Get()), Config);
	UE_LOG(LogOrvaneAIAgent, Error, TEXT("LLM API returned status %d (curl exit %d): %s"), HttpStatus, ReturnCode, *ResponseText.Left(2000));
	if (const TSharedPtr<FJsonObject> ErrorBody = ParseObject(ResponseText)) { Provider->ParseErrorBody(ErrorBody, Outcome); }
	if (Outcome.ErrorMessage.IsEmpty() && ReturnCode != 0)
	{
		Outcome.ErrorMessage = TEXT("Could not connect to Anthropic API \u2014 check your internet connection");
		if (Outcome.ErrorType.IsEmpty()) { Outcome.ErrorType = TEXT("connection_error"); }
	}
	Outcome.Result = ClassifyCallOutcome(ReturnCode, HttpStatus, Outcome.ErrorType, Outcome.ErrorMessage, bAborted);
	if (Outcome.Result == EAnthropicCallResult::MaxTokensOverflow)
	{
		FRegexMatcher Matcher(FRegexPattern(TEXT("(\\d+)\\s*\\+\\s*\\d+\\s*>\\s*(\\d+)")), Outcome.ErrorMessage);
		if (Matcher.FindNext())
		{
			Outcome.OverflowInputTokens = LeadingInteger(Matcher.GetCaptureGroup(1));
			Outcome.OverflowContextLimit = LeadingInteger(Matcher.GetCaptureGroup(2));
		}
	}
	return Outcome;
}

FAnthropicCallOutcome FOrvaneAIAgent::CallLLMWithRetry(const TArray<TSharedPtr<FJsonValue>>& Messages, FTextCallback OnTextDelta, FTextCallback OnThinkingDone, FTextCallback OnThinkingDelta)
{
	FAnthropicCallOutcome Outcome;
	if (Config.MaxRetries < 0)
	{
		UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s)"), Config.MaxRetries, 0, TEXT(""));
		return Outcome;
	}
	for (int32 Attempt = 0;; )
	{
		if (bAbortRequested.load(std::memory_order_relaxed))
		{
			Outcome.Result = EAnthropicCallResult::FatalError;
			Outcome.ErrorMessage = TEXT("Aborted");
			return Outcome;
		}
		if (Attempt > 0)
		{
			const double Delay = Outcome.Result == EAnthropicCallResult::NetworkUnreachable ? 1.0 : ComputeRetryDelay(Attempt - 1, Config, Outcome.RetryAfterSeconds);
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Retrying API call (attempt %d/%d) after %.1fs delay (status=%d, type=%s)"), Attempt, Config.MaxRetries, Delay, Outcome.HttpStatus, *Outcome.ErrorType);
			// Abort sets the event, so a long back-off never holds an aborted run.
			AbortEvent->Wait((uint32)FMath::Min(Delay * 1000.0, 4.0e9));
			if (bAbortRequested.load(std::memory_order_relaxed)) { continue; }
		}
		Outcome = CallLLMOnce(Messages, OnTextDelta, OnThinkingDone, OnThinkingDelta);
		switch (Outcome.Result)
		{
		case EAnthropicCallResult::Success:
		case EAnthropicCallResult::PromptTooLong:
		case EAnthropicCallResult::FatalError:
			return Outcome;
		case EAnthropicCallResult::MaxTokensOverflow:
		{
			const int32 Room = Outcome.OverflowContextLimit - Outcome.OverflowInputTokens;
			if (Room < 4000)
			{
				Outcome.Result = EAnthropicCallResult::FatalError;
				Outcome.ErrorMessage = TEXT("Context window exhausted: not enough room for output");
				return Outcome;
			}
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("MaxTokens overflow, reducing from %d to %d"), Config.MaxTokens, Room - 1000);
			Config.MaxTokens = Room - 1000;
			if (Attempt >= Config.MaxRetries)
			{
				UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s)"), Config.MaxRetries, Outcome.HttpStatus, *Outcome.ErrorType);
				return Outcome;
			}
			break;
		}
		default:
		{
			const int32 Budget = GetMaxRetriesForResult(Outcome.Result, Config);
			if (Attempt >= Budget)
			{
				UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s, result=%d)"), Budget, Outcome.HttpStatus, *Outcome.ErrorType, (int32)Outcome.Result);
				return Outcome;
			}
			if (Attempt >= Config.MaxRetries)
			{
				UE_LOG(LogOrvaneAIAgent, Error, TEXT("API call failed after %d retries (last status=%d, type=%s)"), Config.MaxRetries, Outcome.HttpStatus, *Outcome.ErrorType);
				return Outcome;
			}
			break;
		}
		}
		++Attempt;
	}
}

// -------------------------------------------------------------------------------------------------
// Shipped data files and system prompt

FString FOrvaneAIAgent::ResolvePluginDir() const
{
	if (!PluginDirOverride.IsEmpty()) { return PluginDirOverride; }
	FString Dir = FModuleManager::Get().GetModuleFilename(TEXT("OrvaneAI"));
	for (int32 Level = 0; Level < 3; ++Level) { Dir = FPaths::GetPath(Dir); }
	return Dir;
}

void FOrvaneAIAgent::LoadConfigFiles()
{
	if (bConfigFilesLoaded) { return; }
	const FString ConfigDir = FPaths::Combine(ResolvePluginDir(), TEXT("Config"));
	auto Load = [&ConfigDir](const TCHAR* Name, FString& OutText, FString& OutPath)
	{
		OutPath = FPaths::Combine(ConfigDir, Name);
		return OrvaneAIEmbeddedConfig::LoadConfigFile(Name, OutPath, OutText);
	};

	FString Path, Text;
	SystemPrompt.Empty();
	if (!Load(TEXT("system_prompt.txt"), SystemPrompt, Path)) { UE_LOG(LogOrvaneAIAgent, Error, TEXT("Failed to load system prompt from %s"), *Path); }
	for (const TCHAR* Extra : { TEXT("system_prompt_errors.txt"), TEXT("system_prompt_tips.txt") })
	{
		if (Load(Extra, Text, Path)) { SystemPrompt += TEXT("\n\n") + Text; }
	}
	if (!Load(TEXT("compact_prompt.txt"), CompactPrompt, Path)) { UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Failed to load compact prompt from %s"), *Path); }

	FString ContextFileName, Context;
	if (FOrvaneAIProjectContext::LoadContextFile(FPaths::ProjectDir(), ContextFileName, Context))
	{
		SystemPrompt += TEXT("\n\n## Project Context\n") + Context;
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Loaded project context from %s"), *ContextFileName);
	}

	CoreTools.Empty();
	if (!Load(TEXT("tools_core.json"), Text, Path)) { UE_LOG(LogOrvaneAIAgent, Error, TEXT("Failed to load core tools from %s"), *Path); }
	else if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), CoreTools)) { CoreTools.Empty(); }

	struct FToolFile { const TCHAR* Name; const TCHAR* Kind; };
	static const FToolFile ToolFiles[] = { { TEXT("tools_extended.json"), TEXT("extended") }, { TEXT("tools_project.json"), TEXT("project") },
		{ TEXT("tools_material.json"), TEXT("material") }, { TEXT("tools_widget.json"), TEXT("widget") }, { TEXT("tools_discovery.json"), TEXT("discovery") } };
	for (const FToolFile& File : ToolFiles)
	{
		if (!Load(File.Name, Text, Path))
		{
			if (FCString::Strcmp(File.Kind, TEXT("extended")) == 0) { UE_LOG(LogOrvaneAIAgent, Log, TEXT("No extended tools file found at %s (this is OK)"), *Path); }
			continue;
		}
		TArray<TSharedPtr<FJsonValue>> Schemas;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Schemas)) { continue; }
		for (const TSharedPtr<FJsonValue>& Schema : Schemas)
		{
			FString Name;
			if (!Schema.IsValid() || Schema->Type != EJson::Object || !Schema->AsObject()->TryGetStringField(TEXT("name"), Name) || Name.IsEmpty()) { continue; }
			ExtendedToolSchemas.Add(Name, Schema);
			UE_LOG(LogOrvaneAIAgent, Log, TEXT("Registered %s tool: %s"), File.Kind, *Name);
		}
	}
	bConfigFilesLoaded = true;
}

// -------------------------------------------------------------------------------------------------
// Context window management

int32 FOrvaneAIAgent::GetEffectiveContextLimit() const
{
	return GetModelContextLimit(Config.Model) - FMath::Min(Config.MaxTokens, 20000);
}

bool FOrvaneAIAgent::ShouldTrimConversation() const
{
	return LastInputTokens > (int32)FMath::FloorToFloat(Config.CompactionThreshold * (float)GetEffectiveContextLimit());
}

void FOrvaneAIAgent::TrimConversation(TArray<TSharedPtr<FJsonValue>>& Messages, bool bKeepWithoutSummary)
{
	if (Messages.Num() < 6) { return; }
	MicrocompactToolResults(Messages, 2);

	struct FMessageGroup { int32 StartIndex; int32 EndIndex; int32 ToolUseCount; };
	TArray<FMessageGroup> Groups = { { 0, 1, 0 } };
	int32 Start = 1;
	for (int32 Index = 1; Index < Messages.Num(); ++Index)
	{
		FString Role;
		const bool bAssistant = Messages[Index].IsValid() && Messages[Index]->Type == EJson::Object
			&& Messages[Index]->AsObject()->TryGetStringField(TEXT("role"), Role) && Role.Equals(TEXT("assistant"), ESearchCase::IgnoreCase);
		if (bAssistant && Index > Start)
		{
			Groups.Add({ Start, Index, 0 });
			Start = Index;
		}
	}
	if (Start < Messages.Num()) { Groups.Add({ Start, Messages.Num(), 0 }); }
	for (FMessageGroup& Group : Groups)
	{
		for (int32 Index = Group.StartIndex; Index < Group.EndIndex; ++Index)
		{
			const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
			if (!Messages[Index].IsValid() || Messages[Index]->Type != EJson::Object || !Messages[Index]->AsObject()->TryGetArrayField(TEXT("content"), Blocks)) { continue; }
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				FString Type;
				if (Block.IsValid() && Block->Type == EJson::Object && Block->AsObject()->TryGetStringField(TEXT("type"), Type) && Type.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase)) { ++Group.ToolUseCount; }
			}
		}
	}
	const int32 G = Groups.Num();
	if (G < 4) { return; }

	int32 DroppedToolCalls = 0;
	TArray<TSharedPtr<FJsonValue>> Dropped;
	for (int32 GroupIndex = 1; GroupIndex <= G - 3; ++GroupIndex)
	{
		DroppedToolCalls += Groups[GroupIndex].ToolUseCount;
		for (int32 Index = Groups[GroupIndex].StartIndex; Index < Groups[GroupIndex].EndIndex; ++Index) { Dropped.Add(Messages[Index]); }
	}
	bool bSummaryCallFailed = false;
	const FString Summary = SummarizeDropped(Dropped, bSummaryCallFailed);
	if (bSummaryCallFailed && bKeepWithoutSummary)
	{
		// Dropping the middle without its summary loses the work it holds; the next turn tries again.
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Summarization failed; keeping the conversation (%d messages) until a later turn"), Messages.Num());
		return;
	}
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("AI summarization of %d dropped groups (%d tool calls) complete"), G - 3, DroppedToolCalls);

	TArray<TSharedPtr<FJsonValue>> Kept = { Messages[0] };
	const TSharedPtr<FJsonObject> SummaryMessage = MakeShared<FJsonObject>();
	SummaryMessage->SetStringField(TEXT("role"), TEXT("user"));
	SummaryMessage->SetStringField(TEXT("content"), Summary);
	Kept.Add(ObjectValue(SummaryMessage));
	for (int32 Index = Groups[G - 2].StartIndex; Index < Messages.Num(); ++Index) { Kept.Add(Messages[Index]); }
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Trimmed conversation: dropped %d groups (%d tool calls), %d -> %d messages"), G - 3, DroppedToolCalls, Messages.Num(), Kept.Num());
	Messages = MoveTemp(Kept);
}

FString FOrvaneAIAgent::SummarizeConversation(const TArray<TSharedPtr<FJsonValue>>& DroppedMessages)
{
	bool bCallFailed = false;
	return SummarizeDropped(DroppedMessages, bCallFailed);
}

FString FOrvaneAIAgent::SummarizeDropped(const TArray<TSharedPtr<FJsonValue>>& DroppedMessages, bool& bOutCallFailed)
{
	bOutCallFailed = false;
	if (CompactPrompt.IsEmpty())
	{
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("No compact prompt loaded, using fallback summary"));
		return SummaryFallback;
	}
	const FString TruncatedSuffix = TEXT("\n...[truncated for summary]");
	TArray<TSharedPtr<FJsonValue>> Transcript;
	for (const TSharedPtr<FJsonValue>& Value : DroppedMessages)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { Transcript.Add(Value); continue; }
		const TSharedPtr<FJsonObject> Original = Value->AsObject();
		FString Role, Text;
		Original->TryGetStringField(TEXT("role"), Role);
		const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
		if (Original->TryGetArrayField(TEXT("content"), Blocks))
		{
			TArray<TSharedPtr<FJsonValue>> NewBlocks;
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				if (!Block.IsValid() || Block->Type != EJson::Object) { NewBlocks.Add(Block); continue; }
				const TSharedPtr<FJsonObject> Object = Block->AsObject();
				FString Type, Content;
				Object->TryGetStringField(TEXT("type"), Type);
				if (Type.Equals(TEXT("thinking"), ESearchCase::IgnoreCase) || Type.Equals(TEXT("redacted_thinking"), ESearchCase::IgnoreCase)) { continue; }
				if (Type.Equals(TEXT("tool_result"), ESearchCase::IgnoreCase) && Object->TryGetStringField(TEXT("content"), Content) && Content.Len() > 2000)
				{
					const TSharedPtr<FJsonObject> Cut = MakeShared<FJsonObject>();
					FString UseId;
					Object->TryGetStringField(TEXT("tool_use_id"), UseId);
					Cut->SetStringField(TEXT("type"), TEXT("tool_result"));
					Cut->SetStringField(TEXT("tool_use_id"), UseId);
					Cut->SetStringField(TEXT("content"), Content.Left(2000) + TruncatedSuffix);
					if (Object->HasField(TEXT("is_error"))) { Cut->SetField(TEXT("is_error"), Object->TryGetField(TEXT("is_error"))); }
					NewBlocks.Add(ObjectValue(Cut));
					continue;
				}
				NewBlocks.Add(Block);
			}
			Transcript.Add(Message(Role, NewBlocks));
		}
		else if (Original->TryGetStringField(TEXT("content"), Text) && Text.Len() > 3000)
		{
			const TSharedPtr<FJsonObject> Cut = MakeShared<FJsonObject>();
			Cut->SetStringField(TEXT("role"), Role);
			Cut->SetStringField(TEXT("content"), Text.Left(3000) + TruncatedSuffix);
			Transcript.Add(ObjectValue(Cut));
		}
		else
		{
			Transcript.Add(Value);
		}
	}

	auto PlainMessage = [](const TCHAR* Role, const TCHAR* Text)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("role"), Role);
		Object->SetStringField(TEXT("content"), Text);
		return ObjectValue(Object);
	};
	TArray<TSharedPtr<FJsonValue>> Request = { PlainMessage(TEXT("user"), TEXT("Summarize the following Blueprint editing conversation. The conversation messages follow.")) };
	bool bLastIsUser = true;
	for (const TSharedPtr<FJsonValue>& Value : Transcript)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { continue; }
		FString Role;
		Value->AsObject()->TryGetStringField(TEXT("role"), Role);
		const bool bUser = Role.Equals(TEXT("user"), ESearchCase::IgnoreCase);
		if (bUser && bLastIsUser) { Request.Add(PlainMessage(TEXT("assistant"), TEXT("[continued]"))); }
		if (Role.Equals(TEXT("assistant"), ESearchCase::IgnoreCase) && !bLastIsUser) { Request.Add(PlainMessage(TEXT("user"), TEXT("[continued]"))); }
		Request.Add(Value);
		bLastIsUser = bUser;
	}
	if (!bLastIsUser) { Request.Add(PlainMessage(TEXT("user"), TEXT("Now provide the summary."))); }

	const FString SavedPrompt = SystemPrompt;
	const int32 SavedMaxTokens = Config.MaxTokens;
	const EThinkingMode SavedThinking = Config.ThinkingMode;
	SystemPrompt = CompactPrompt;
	Config.MaxTokens = 4000;
	Config.ThinkingMode = EThinkingMode::Disabled;
	const FAnthropicCallOutcome Outcome = CallLLMOnce(Request, nullptr, nullptr, nullptr);
	SystemPrompt = SavedPrompt;
	Config.MaxTokens = SavedMaxTokens;
	Config.ThinkingMode = SavedThinking;

	if (Outcome.Result != EAnthropicCallResult::Success || !Outcome.Response.IsValid())
	{
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Summarization API call failed, using fallback"));
		bOutCallFailed = true;
		return SummaryFallback;
	}
	FString Text;
	const TArray<TSharedPtr<FJsonValue>>* Content = nullptr;
	if (Outcome.Response->TryGetArrayField(TEXT("content"), Content))
	{
		for (const TSharedPtr<FJsonValue>& Block : *Content)
		{
			FString Type;
			if (Block.IsValid() && Block->Type == EJson::Object && Block->AsObject()->TryGetStringField(TEXT("type"), Type) && Type.Equals(TEXT("text"), ESearchCase::IgnoreCase))
			{
				Block->AsObject()->TryGetStringField(TEXT("text"), Text);
				break;
			}
		}
	}
	const int32 AnalysisStart = Text.Find(TEXT("<analysis>"), ESearchCase::IgnoreCase);
	const int32 AnalysisEnd = Text.Find(TEXT("</analysis>"), ESearchCase::IgnoreCase);
	if (AnalysisStart != INDEX_NONE && AnalysisEnd != INDEX_NONE)
	{
		Text = Text.Left(AnalysisStart) + Text.Mid(AnalysisEnd + 11);
	}
	Text.ReplaceInline(TEXT("<summary>"), TEXT(""), ESearchCase::IgnoreCase);
	Text.ReplaceInline(TEXT("</summary>"), TEXT(""), ESearchCase::IgnoreCase);
	Text.TrimStartAndEndInline();
	if (Text.IsEmpty()) { return SummaryFallback; }
	return FString::Printf(TEXT("This conversation was summarized to stay within the model's context limit. The summary below covers earlier turns:\n\n%s\n\nRecent messages are preserved verbatim below."), *Text);
}
