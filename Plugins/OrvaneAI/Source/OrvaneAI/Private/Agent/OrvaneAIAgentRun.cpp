// The agent of one run: its lifecycle and events, the start and end of a run with its session entries and
// telemetry, and the turn loop. The model call, the data files, context compaction and the tool calls each have
// a file of their own.
#include "Agent/OrvaneAIAgent.h"

#include "HAL/Event.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/ScopeLock.h"
#include "Agent/OrvaneAIAgentRunState.h"
#include "Agent/OrvaneAIPlanFile.h"
#include "Common/OrvaneAIToolUseIds.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Account/OrvaneAITelemetry.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

using namespace OrvaneAIAgentJson;
using namespace OrvaneAIAgentShared;

namespace
{
	const TCHAR* const FinalTurnWarning = TEXT("BUDGET \u2014 FINAL TURN NEXT: your next turn is the LAST one you will get. Make any remaining writes/edits and call compile_blueprint to verify NOW. Do not start new investigation.");
	// This text and the no-progress one below are format strings with one %d each, filled by
	// RunTurnLoop with the turns left and the stalled turns so far. A change to their placeholders
	// has to be matched by the arguments there.
	const TCHAR* const BudgetWarning = TEXT("BUDGET: %d working turns remain. Prioritize finishing and verifying (compile_blueprint) over further exploration.");
	const TCHAR* const NoProgressWarning = TEXT("NO PROGRESS: you have made %d turns of tool calls without changing the Blueprint. Stop investigating \u2014 make your best-effort write_blueprint/edit_blueprint now, or call ask_user if a required input is genuinely missing.");
	const TCHAR* const CutOffPlaceholder = TEXT("[Previous response was cut off by the output token limit.]");
	const TCHAR* const ContinuationRequest = TEXT("Your previous response was cut off by the output token limit before you finished. Continue and complete the task now \u2014 make the necessary tool calls. Do not restate your plan or ask for confirmation.");
	const TCHAR* const PrematureEndNudge = TEXT("You described what you would do but made no tool calls, and the Blueprint is unchanged. If you intended to make changes, do them NOW with the appropriate tools in this turn. If you are genuinely finished (e.g. this was a read-only question), say so explicitly.");

	// Matched as plain substrings anywhere in the answer. The trailing space in the short entries
	// keeps them to whole words: "let me " is found in "let me check" but not in "let means".
	const TCHAR* const IntentMarkers[] = { TEXT("i'll "), TEXT("i will "), TEXT("let me "), TEXT("let's "), TEXT("i'm going to "), TEXT("i am going to "),
		TEXT("going to add"), TEXT("going to create"), TEXT("going to wire"), TEXT("now i'll"), TEXT("now i will"), TEXT("next, i"), TEXT("i need to add"),
		TEXT("i need to create"), TEXT("i'll add"), TEXT("i'll create"), TEXT("i'll wire"), TEXT("i'll set") };

	// A hint only, since a finished answer can contain these phrases too. RunTurnLoop acts on a
	// hit only together with its other conditions, such as no tool calls in the answer and no
	// earlier nudge in the run.
	bool TextDescribesPendingAction(const FString& Text)
	{
		const FString Lower = Text.ToLower();
		for (const TCHAR* Marker : IntentMarkers)
		{
			if (Lower.Contains(Marker)) { return true; }
		}
		return false;
	}

	// The sum stops at MaxTokenCount instead of growing past it, so a very long session or an
	// absurd usage figure cannot run the 64-bit counters out of range.
	void AddTokens(int64& Sum, int64 Tokens) { Sum = FMath::Min(Sum + Tokens, MaxTokenCount); }

	/** A count as events, session records and telemetry show it. */
	int32 Shown(int64 Tokens) { return (int32)FMath::Clamp<int64>(Tokens, 0, MAX_int32); }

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
		// Nine digits at most, because 999999999 still fits an int32 while a ten-digit number may
		// not. A sign or a decimal point fails the digit test, so " 4096 " gives 4096, while "-5",
		// "1.5" and an empty text give 0 and end in the warning, as "0" does.
		bool bDigits = !Trimmed.IsEmpty() && Trimmed.Len() <= 9;
		for (const TCHAR Char : Trimmed) { bDigits &= FChar::IsDigit(Char); }
		const int32 Value = bDigits ? LeadingInteger(Trimmed) : 0;
		if (Value > 0) { return Value; }
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Ignoring ORVANEAI_MAX_OUTPUT_TOKENS='%s': not a positive whole number"), *Text.Left(40));
		return {};
	}

}

// -------------------------------------------------------------------------------------------------
// Construction and the operations other threads call

FOrvaneAIAgent::FOrvaneAIAgent(FOrvaneAIModule& InModule, const FOrvaneAIAgentConfig& InConfig)
	: Module(InModule)
	, Config(InConfig)
	, Provider(MakeProviderForModel(InConfig.Model))
{
	// All three are manual-reset events: once triggered they stay signalled until Reset, so a
	// thread that starts to wait after the trigger still gets through. RunTask does the resetting.
	CompletionEvent = FPlatformProcess::GetSynchEventFromPool(true);
	AnswerEvent = FPlatformProcess::GetSynchEventFromPool(true);
	AbortEvent = FPlatformProcess::GetSynchEventFromPool(true);
}

// The events go back to a shared pool, so no other thread may still be using this agent by now.
// HandleAgentRun keeps to this by declaring its watch after the agent: the watch is destroyed
// first and joins its thread.
FOrvaneAIAgent::~FOrvaneAIAgent()
{
	FPlatformProcess::ReturnSynchEventToPool(CompletionEvent);
	FPlatformProcess::ReturnSynchEventToPool(AnswerEvent);
	FPlatformProcess::ReturnSynchEventToPool(AbortEvent);
}

// Meant to be called from another thread while RunTask is busy. It only asks for the stop and
// returns at once; a caller that needs the run to be over follows it with WaitForCompletion, as
// AbortAgent does. The flag is set before the events are triggered, so that whoever they wake can
// find out why.
void FOrvaneAIAgent::Abort()
{
	bAbortRequested.store(true, std::memory_order_relaxed);
	AnswerEvent->Trigger();
	AbortEvent->Trigger();
	// Ending the transfer process makes a model call in progress come back early. The lock covers
	// both the check of the handle and its use, and the second argument ends child processes as
	// well.
	FScopeLock Lock(&ProcessLock);
	if (CurlProcess.IsValid()) { FPlatformProcess::TerminateProc(CurlProcess, true); }
}

// Returns false when the time runs out first. After a run has ended it returns true at once, until
// the next RunTask resets the event.
bool FOrvaneAIAgent::WaitForCompletion(uint32 TimeoutMs)
{
	return CompletionEvent->Wait(TimeoutMs);
}

bool FOrvaneAIAgent::SubmitAnswer(const FString& QuestionId, const FString& AnswersJson)
{
	// The id check and the hand-over happen under one lock, so an answer cannot land on a question
	// that was replaced in between. The answer is stored before the event is triggered, because
	// the woken thread reads it. With no question open, or another id, nothing changes and the
	// caller gets false.
	FScopeLock Lock(&QuestionLock);
	if (PendingQuestionId.IsEmpty() || !PendingQuestionId.Equals(QuestionId, ESearchCase::IgnoreCase)) { return false; }
	PendingAnswer = AnswersJson;
	bAnswerReady = true;
	AnswerEvent->Trigger();
	return true;
}

FString FOrvaneAIAgent::GetPendingQuestionId() const
{
	// Returns a copy made under the lock, as the run may change the id at the same moment. Empty
	// means that no question is open.
	FScopeLock Lock(&QuestionLock);
	return PendingQuestionId;
}

// The listener runs synchronously on the thread that sends the event, so a slow listener holds up
// the run.
void FOrvaneAIAgent::SendEvent(const FString& Type, const FString& JsonText) const
{
	OnEvent.ExecuteIfBound(Type, JsonText);
}

void FOrvaneAIAgent::SendEventObject(const FString& Type, const TSharedPtr<FJsonObject>& Object) const
{
	// Checked before Condense, so that no object is turned into text when nobody listens.
	if (OnEvent.IsBound()) { OnEvent.Execute(Type, Condense(Object)); }
}

// -------------------------------------------------------------------------------------------------
// Start and end of a run

FString FOrvaneAIAgent::RunTask(const FString& UserMessage, const FAgentEventDelegate& InOnEvent, const FString& ImagesJson, const FString& ResumeSessionId)
{
	LoadConfigFiles();
	// An agent may run more than once, so what an earlier run planned is dropped here. A
	// bPlanReady left over from before would end this run as plan_ready after its first tool turn.
	bPlanMode = false;
	bPlanReady = false;
	PlanBody.Empty(); PlanTitle.Empty(); PlanDescription.Empty(); PlanFilePath.Empty(); PlanSlug.Empty();
	Todos.Empty();
	// Reset before any work, so that WaitForCompletion waits for this run and is not answered by
	// the end of the one before.
	CompletionEvent->Reset();
	OnEvent = InOnEvent;
	{
		// Taken because SubmitAnswer may come in from another thread. Once the id is empty, a late
		// answer to an earlier run's question is refused.
		FScopeLock Lock(&QuestionLock);
		PendingQuestionId.Empty();
		PendingAnswer.Empty();
		bAnswerReady = false;
	}
	AnswerEvent->Reset();

	FRunState Run;
	// Points at a local of this method, so that WarnSessionWriteFailed can reach the run without a
	// parameter. It has to be cleared before the method returns.
	CurrentRun = &Run;
	// Reasoning is paid from the same output cap as the answer, so a small cap could be used up
	// before any text or tool call appears. With a cap of 8000 and a minimum of 16000 the run
	// starts at 16000. bOutputFloor makes AdaptOutputBudget keep to that minimum later on.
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

	// This event also goes out for a resumed session, so the listener learns the session id and
	// model either way. The stored entry of the same name is written only when the session has no
	// file yet.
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
			// Only the names are recorded, not the full definitions. A tool that is no object or
			// has no name is passed over.
			FString Name;
			if (Tool.IsValid() && Tool->Type == EJson::Object && Tool->AsObject()->TryGetStringField(TEXT("name"), Name)) { ToolNames.Add(MakeShared<FJsonValueString>(Name)); }
		}
		Entry->SetArrayField(TEXT("tools"), ToolNames);
		AppendSessionEntry(Entry);
	}
	else
	{
		// Loaded before this run's own message is written to the file; the other way round that
		// message would be read back here and then added a second time.
		Run.Messages = FOrvaneAISessionStorage::LoadMessages(SessionId);
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Resumed session %s with %d previous messages"), *SessionId, Run.Messages.Num());
	}

	// The first message: pasted images first, then the text.
	TArray<TSharedPtr<FJsonValue>> ImageBlocks;
	TArray<TSharedPtr<FJsonValue>> Images;
	// Empty or unreadable image JSON is no error: the run goes on with the text alone.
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
	// The content is an array of blocks only when there are images; otherwise it is the plain
	// string.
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
	Run.RequestMessage = ObjectValue(First);
	// Done before the new message joins the history, so the cut cannot remove what the user just
	// asked. The message is passed along only to have its size counted.
	if (!bNewSession) { FitResumedHistoryToWindow(Run, Run.RequestMessage); }
	Run.Messages.Add(Run.RequestMessage);

	const TSharedPtr<FJsonObject> UserEntry = NewEntry(TEXT("user_message"));
	UserEntry->SetStringField(TEXT("content"), UserMessage);
	if (!TargetBlueprint.IsEmpty()) { UserEntry->SetStringField(TEXT("blueprint"), TargetBlueprint); }
	if (Images.Num() > 0) { UserEntry->SetArrayField(TEXT("images"), Images); }
	// Written after a possible compaction record, which holds the history without this message.
	// Read in order, the file then gives the shortened history followed by the new request.
	AppendSessionEntry(UserEntry);
	ReportRunStart(Run, UserMessage);

	// Index 0 in the telemetry went to the user's message in ReportRunStart, so the first answer
	// of the model is number 1.
	Run.MessageIndex = 1;
	// RunTurnLoop compares the step limit only after a turn, so without this check a limit of 0
	// would still allow one model call.
	if (Config.MaxSteps < 1) { EndRun(Run, TEXT("max_steps"), TEXT("max_steps"), Run.FinalText); }
	else { RunTurnLoop(Run); }

	const FString Result = Run.ReturnText;
	// From here on the run's state is dropped piece by piece, since both the run and what the
	// listener refers to may be gone once this method returns. HandleAgentRun's listener, for
	// example, holds a reference to a local array.
	CurrentRun = nullptr;
	OnEvent.Unbind();
	// A stop is cleared when its run ends, not when a run begins: the panel starts a run on a pool thread after it
	// shows the run as busy, and a stop that comes first must still end it.
	bAbortRequested.store(false, std::memory_order_relaxed);
	AbortEvent->Reset();
	// Triggered last, so that a thread released by it finds the run's state already cleared and
	// the stop flag ready for a next run.
	CompletionEvent->Trigger();
	return Result;
}

// The regular end of a run: metadata first, then a warning about failed writes, the "done" event
// and the telemetry. The text is left in Run.ReturnText, which is where RunTask picks it up, so
// the loop can ignore the return value.
FString FOrvaneAIAgent::EndRun(FRunState& Run, const FString& Status, const FString& StopReason, const FString& ReturnText)
{
	FOrvaneAISessionInfo Info;
	Info.SessionId = SessionId;
	Info.Blueprint = TargetBlueprint;
	Info.Model = Config.Model;
	// The session record knows a finished plan simply as completed; the "done" event below still
	// says plan_ready.
	Info.Status = Status == TEXT("plan_ready") ? FString(TEXT("completed")) : Status;
	Info.StopReason = StopReason;
	Info.CostUsd = TotalCostUsd;
	Info.TurnCount = TurnCount;
	Info.TotalInputTokens = Shown(TotalInputTokens);
	Info.TotalOutputTokens = Shown(TotalOutputTokens);
	FString Failure;
	// Comes before the warning is sent, so that a failure of this very write is reported too.
	if (!FOrvaneAISessionStorage::ReAppendMetadata(SessionId, Info, &Failure)) { WarnSessionWriteFailed(Failure); }
	SendSessionWriteWarning(Run);
	// Status is the "done" status: completed, aborted, plan_ready or max_steps. It comes last, after the record.
	SendEvent(TEXT("done"), FString::Printf(TEXT("{\"type\":\"done\",\"steps\":%d,\"tokens\":%d,\"status\":\"%s\"}"), Run.StepCount, Shown(Run.RunTokens), *Status));
	// Telemetry has its own words: aborted becomes cancelled, and the other ends, max_steps
	// included, count as completed. The stop reason still tells them apart.
	ReportRunEnd(Run, Status == TEXT("aborted") ? TEXT("cancelled") : TEXT("completed"), StopReason, FString());
	Run.ReturnText = ReturnText;
	return ReturnText;
}

// The counterpart of EndRun for a model call that failed for good. It sends an "error" event and
// no "done", so listeners have to take either one as the end. The user sees the worded message
// with suggestions, while telemetry and the return value carry the provider's own text.
FString FOrvaneAIAgent::EndRunWithFailure(FRunState& Run, const FAnthropicCallOutcome& Outcome)
{
	FUserFacingError Error = BuildUserFacingError(Outcome, GetServiceName(), GetEndpointHost());
	// A refused sign-in shows up as status 401 or 403, or only in the error type, so both are
	// looked at. Any other failure of such a model, say a 500, keeps the general message built
	// above.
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
	// The same object serves as the event here and as the session entry further down, so a field
	// added to it shows up in both places.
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
	// A failed write does not stop the run. It is noted through WarnSessionWriteFailed and
	// reported once, at the end.
	FString Failure;
	if (!FOrvaneAISessionStorage::AppendEntry(SessionId, Entry, &Failure)) { WarnSessionWriteFailed(Failure); }
}

void FOrvaneAIAgent::WarnSessionWriteFailed(const FString& Failure)
{
	// The run goes on without its record; the log names the first cause, and the run ends with a warning.
	if (!CurrentRun || !CurrentRun->SessionWriteFailure.IsEmpty()) { return; }
	// A non-empty SessionWriteFailure is what marks the run as having failed a write, so a failure
	// without a text needs this stand-by wording. If it stayed empty, the final warning would not
	// be sent.
	CurrentRun->SessionWriteFailure = Failure.IsEmpty() ? FString(TEXT("an entry could not be written")) : Failure;
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Session %s: %s; the run goes on, but its session file is incomplete"), *SessionId, *CurrentRun->SessionWriteFailure);
}

// Called by both ways of ending a run, after their last write, so one warning covers the whole run
// however many entries were lost.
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
	// The usage figures come from the LastCall fields, so this may be asked for only after
	// RecordUsage has taken in the same response. Tool results have no usage of their own and
	// leave the fields out.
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
	// Lets one end report per run through, whichever path gets here first.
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
	// Two views of one call: LastInputTokens is the space the request took up, cached part
	// included, and is what CheckContext compares with the limit. The LastCall fields keep the
	// provider's separate figures for telemetry.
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
	// Worked out afresh from the running totals instead of adding up the price of each call. It
	// therefore prices all tokens counted so far at the rates of the current model and mode.
	TotalCostUsd = Cost.CostUsd(TotalInputTokens, TotalOutputTokens, TotalCacheReadTokens, TotalCacheWriteTokens);

	const int64 ContextUsed = ContextInput + Out;
	const int32 ContextWindow = GetModelContextLimit(Config.Model);
	// The answer counts too, because it becomes part of the next request. With 48000 tokens of
	// input, 2000 of output and a window of 200000 this gives 25.0. An unknown window of 0 gives 0
	// instead of a division by zero.
	ContextPercent = ContextWindow < 1 ? 0.0f : (float)((double)ContextUsed / (double)ContextWindow * 100.0);

	// The same figures go to the session entry below, field by field, so a new one has to be added
	// in both places. Shown turns the 64-bit counts into the int32 that %d expects.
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
	// Sets the output cap of the next turn from the calls of this one. When switched off, the cap
	// stays as it is, including one raised after a cut-off answer.
	if (!Config.bAdaptiveOutputTokens) { return; }
	bool bWrote = false;
	bool bRead = false;
	static const TCHAR* const ReadTools[] = { TEXT("read_blueprint"), TEXT("compile_blueprint"), TEXT("discover_tools"), TEXT("manage_blueprint"), TEXT("manage_components"), TEXT("manage_state_machine") };
	for (const FOrvaneAIToolCall& Call : Calls)
	{
		bWrote |= Call.Name.Equals(TEXT("write_blueprint"), ESearchCase::IgnoreCase);
		for (const TCHAR* Name : ReadTools) { bRead |= Call.Name.Equals(Name, ESearchCase::IgnoreCase); }
	}
	// One write outweighs any number of reads in the same turn, and a turn with neither gets the
	// base value. So read_blueprint together with write_blueprint gives the write cap.
	int32 Value = bWrote ? Config.AdaptiveWriteOutputTokens : bRead ? Config.AdaptiveReadOutputTokens : Config.AdaptiveBaseOutputTokens;
	if (Run.bOutputFloor) { Value = FMath::Max(Value, Config.ThinkingMinOutputTokens); }
	const FString Override = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANEAI_MAX_OUTPUT_TOKENS"));
	// Applied last, so a valid override also beats the minimum kept for reasoning. It is looked up
	// again on each call, and an invalid one leaves the value chosen above.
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
	// Compaction goes in two steps. Past the first threshold only tool results are shortened; the
	// conversation itself is trimmed only above 95 percent of the limit. With a limit of 160000
	// that second step starts beyond about 152000 input tokens. The count is the provider's figure
	// for the last request.
	const int32 Effective = GetEffectiveContextLimit();
	if (!ShouldTrimConversation()) { return; }
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Approaching context limit (%lld input tokens, effective limit ~%d). Starting compaction."), (long long)LastInputTokens, Effective);
	MicrocompactToolResults(Run.Messages, 2);
	FString Summary;
	if (LastInputTokens > (int32)FMath::FloorToFloat(0.95f * (float)Effective) && TrimConversation(Run.Messages, true, &Summary))
	{
		// Cutting messages can part a tool call from its result, which the API refuses. The
		// pairing is put right before the record is written, so that the stored list is the one
		// the run goes on with.
		ValidateToolPairing(Run.Messages);
		RecordCompaction(Run, TEXT("context_limit"), Summary);
	}
}

void FOrvaneAIAgent::TrimAfterRefusal(FRunState& Run)
{
	// The provider refused the request as it stands: here alone the middle may go without a summary.
	FString Summary;
	// The pairing check runs even when nothing could be trimmed, but a compaction is recorded only
	// when the history did change.
	const bool bTrimmed = TrimConversation(Run.Messages, false, &Summary);
	ValidateToolPairing(Run.Messages);
	if (bTrimmed) { RecordCompaction(Run, TEXT("request_refused"), Summary); }
}

void FOrvaneAIAgent::FitResumedHistoryToWindow(FRunState& Run, const TSharedPtr<FJsonValue>& Request)
{
	const int32 Effective = GetEffectiveContextLimit();
	// What every request carries besides the history: the system prompt, the core tools and this run's message.
	const int64 Fixed = (SystemPrompt.Len() + Condense(CoreTools).Len()) / 4 + EstimateTokens({ Request });
	// Sizes are estimates, at four characters to a token for the fixed part: 40000 characters of
	// prompt and tools count as 10000 tokens. The provider's own count is not known before the
	// first call.
	const int64 History = EstimateTokens(Run.Messages);
	if (History + Fixed <= Effective) { return; }
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Session %s: the resumed history (about %lld tokens) does not fit the usable window of %d tokens; cutting it before the first call"),
		*SessionId, (long long)History, Effective);
	// Cut to below the compaction threshold, so that the run has room to work before it compacts again.
	const int64 Budget = FMath::Max<int64>((int64)FMath::FloorToFloat(Config.CompactionThreshold * (float)Effective) - Fixed, 0);
	// Shortening tool results comes first, as it keeps the messages themselves; the cut then
	// removes what still does not fit. With a window of 160000, a threshold of 0.8 and 12000 fixed
	// tokens the budget is 116000. If the fixed part alone exceeds the threshold, the budget is 0
	// and not negative.
	MicrocompactToolResults(Run.Messages, 2);
	CutHistoryToFit(Run.Messages, Budget);
	ValidateToolPairing(Run.Messages);
	RecordCompaction(Run, TEXT("resumed_over_window"), FString());
}

void FOrvaneAIAgent::RecordCompaction(const FRunState& Run, const TCHAR* Reason, const FString& Summary)
{
	// The entry holds the complete message list as it stands now, not just what changed, so it has
	// to be written after the pairing was checked. The summary field is left out when no summary
	// was made.
	const TSharedPtr<FJsonObject> Entry = NewEntry(FOrvaneAISessionStorage::CompactionEntryType);
	Entry->SetStringField(TEXT("reason"), Reason);
	if (!Summary.IsEmpty()) { Entry->SetStringField(TEXT("summary"), Summary); }
	Entry->SetArrayField(TEXT("messages"), Run.Messages);
	AppendSessionEntry(Entry);
}

void FOrvaneAIAgent::KeepToolTurn(FRunState& Run, TArray<TSharedPtr<FJsonValue>>& AnswerBlocks, TArray<FOrvaneAIToolCall>& Calls)
{
	// Has to run before the tools do: each result refers to its call by id, and ids may still
	// change here. That is why the caller's blocks and calls are both passed in to be updated.
	const TSharedPtr<FJsonValue> Answer = Message(TEXT("assistant"), AnswerBlocks);
	Run.Messages.Add(Answer);
	// Providers that number each turn's calls afresh, and calls that repeat an earlier one: each keeps its own id.
	if (OrvaneAIToolUseIds::RenewReusedIds(Run.Messages) > 0)
	{
		// The ids were renewed inside the message, so the blocks are read back from it; otherwise
		// the session entry would keep the old ones.
		AnswerBlocks = Answer->AsObject()->GetArrayField(TEXT("content"));
		int32 CallIndex = 0;
		for (const TSharedPtr<FJsonValue>& Block : AnswerBlocks)
		{
			// RunTurnLoop adds one call for each tool_use block it keeps, in the same order, so
			// the nth such block belongs to the nth call. Text and thinking blocks in between do
			// not move the index.
			if (HasType(Block, TEXT("tool_use")) && Calls.IsValidIndex(CallIndex)) { Block->AsObject()->TryGetStringField(TEXT("id"), Calls[CallIndex++].Id); }
		}
	}
	const TSharedPtr<FJsonObject> Entry = NewEntry(TEXT("assistant_message"));
	Entry->SetArrayField(TEXT("content"), AnswerBlocks);
	AppendSessionEntry(Entry);
}

void FOrvaneAIAgent::AppendToolResults(FRunState& Run, const TArray<TSharedPtr<FJsonValue>>& ResultBlocks)
{
	// All results of a turn go into one user message, as the API expects them right after the
	// assistant message with the calls.
	Run.Messages.Add(Message(TEXT("user"), ResultBlocks));
	const TSharedPtr<FJsonObject> ResultEntry = NewEntry(TEXT("tool_result_message"));
	ResultEntry->SetArrayField(TEXT("results"), ResultBlocks);
	AppendSessionEntry(ResultEntry);
	// The assistant message of this turn was reported under MessageIndex, so the results take the
	// next number. The first tool turn thus uses 1 and 2, and the loop moves on by 2.
	ReportRunMessage(Run, Run.MessageIndex + 1, TEXT("tool_result"), ResultBlocks, false);
}

void FOrvaneAIAgent::RunTurnLoop(FRunState& Run)
{
	// One pass is one turn with the model. The loop is left only by a return, each time after
	// EndRun or EndRunWithFailure has set the return text and sent the final event.
	while (true)
	{
		// Also catches a stop that came before the run began, so no model call is made for it.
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
			// bTextStarted is captured by reference and lives for one pass only, so the callback
			// must not be kept beyond it. The start event waits for the first piece of text, so a
			// turn made up of tool calls alone opens no text.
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
		// The history may have just been loaded, trimmed or filtered, so the pairing is checked
		// right before each request is built from it.
		ValidateToolPairing(Run.Messages);
		ComposeToolsArray(Run.Messages);
		FAnthropicCallOutcome Outcome = CallLLMWithRetry(Run.Messages, OnTextDelta, OnThinkingDone, OnThinkingDelta);
		if (bTextStarted) { SendEvent(TEXT("text_end"), TEXT("{\"type\":\"text_end\"}")); }

		// A refused prompt gets one more try per turn with a trimmed history. If that is refused
		// as well, the result is no success and the run ends as failed below. The tools are
		// composed again because they depend on the messages.
		if (Outcome.Result == EAnthropicCallResult::PromptTooLong)
		{
			TrimAfterRefusal(Run);
			ComposeToolsArray(Run.Messages);
			Outcome = CallLLMWithRetry(Run.Messages, OnTextDelta, OnThinkingDone, OnThinkingDelta);
			SendEvent(TEXT("text_end"), TEXT("{\"type\":\"text_end\"}"));
		}

		if (Outcome.Result != EAnthropicCallResult::Success || !Outcome.Response.IsValid())
		{
			// A stop ends the transfer process, which makes the call look failed. The flag is
			// therefore checked first, so that a stop is not shown to the user as an error.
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
					// Each text block replaces the one before, so an answer with several keeps the
					// last as its text. AnswerBlocks still holds them all.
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
		// Overwritten on every turn, so a run that is stopped or reaches its limit returns the
		// text of its latest answer, which is empty if that answer held only tool calls.
		Run.FinalText = AnswerText;
		if (!AnswerText.IsEmpty()) { UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Assistant: %s"), *AnswerText.Left(200)); }
		ReportRunMessage(Run, Run.MessageIndex, TEXT("assistant"), AnswerBlocks, true);
		FString StopReason;
		Response->TryGetStringField(TEXT("stop_reason"), StopReason);

		const ETurnDisposition Disposition = DecideTurnAction(StopReason, ToolCalls.Num(), Run.ContinuationsUsed, Config.MaxOutputContinuations);
		if (Disposition == ETurnDisposition::ExecuteTools)
		{
			KeepToolTurn(Run, AnswerBlocks, ToolCalls);

			// Both flags describe a single turn and are set afresh before its calls run. Neutral
			// starts as true, so a turn counts as stalled only after something in it has cleared
			// that flag.
			Run.bTurnProgress = false;
			Run.bTurnNeutral = true;
			TArray<TSharedPtr<FJsonValue>> ResultBlocks;
			for (const FOrvaneAIToolCall& Call : ToolCalls)
			{
				// Checked before each call, so a stop takes effect between two tools. With three
				// calls and a stop after the first, one result exists and the loop below fills in
				// places 1 and 2.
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
			// A turn that only asked the user or noted the plan neither resets the count nor adds to it.
			const bool bStalledTurn = !Run.bTurnProgress && !Run.bTurnNeutral;
			if (Run.bTurnProgress) { Run.NoProgressTurns = 0; }
			else if (bStalledTurn) { Run.NoProgressTurns += 1; }

			if (!bPlanReady)
			{
				TArray<FString> Warnings;
				// Turns left after this one. With a limit of 10, the fifth turn (index 4) leaves 5
				// and brings the first budget warning, and the ninth leaves 1 and brings the final
				// one. The tenth leaves 0 and gets neither, as no further turn would read it.
				const int32 Remaining = Config.MaxSteps - Run.TurnIndex - 1;
				if (Remaining == 1) { Warnings.Add(FinalTurnWarning); }
				if (Remaining >= 2 && Remaining <= 5) { Warnings.Add(FString::Printf(BudgetWarning, Remaining)); }
				// From the third stalled turn on, the warning comes with each further one until a
				// turn makes progress. A neutral turn brings no warning, though the count stays.
				if (bStalledTurn && Run.NoProgressTurns >= 3) { Warnings.Add(FString::Printf(NoProgressWarning, Run.NoProgressTurns)); }
				// Added behind the results, because tool results have to come first in a user
				// message. Being part of the same blocks, the warning is stored in the session as
				// well.
				if (Warnings.Num() > 0) { ResultBlocks.Add(TextBlock(TEXT("[orchestrator] ") + FString::Join(Warnings, TEXT(" ")))); }
			}
			AppendToolResults(Run, ResultBlocks);

			// Reached after the results were stored, so a session that ends with a plan holds a
			// whole turn and can be resumed. The plan's text becomes the return value.
			if (bPlanReady)
			{
				SendEventObject(TEXT("plan_ready"), FOrvaneAIPlanFile::BuildPlanReadyEvent(PlanTitle, PlanDescription, PlanBody, Todos, PlanFilePath, PlanSlug));
				EndRun(Run, TEXT("plan_ready"), TEXT("plan_ready"), PlanBody);
				return;
			}
			AdaptOutputBudget(Run, ToolCalls);
			CheckContext(Run);
			// The allowance is for cut-offs in a row; a turn that reached its tools gives the full
			// number back.
			Run.ContinuationsUsed = 0;
			Run.MessageIndex += 2;
		}
		else if (Disposition == ETurnDisposition::ContinueTruncated)
		{
			Run.ContinuationsUsed += 1;
			TArray<TSharedPtr<FJsonValue>> Blocks = AnswerBlocks;
			// Starts as true, so an answer of which no block was kept also gets the placeholder.
			// Without it the assistant message would have no content or nothing but thinking.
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
			// Marks the request as written by the program, so that it can be told apart from what
			// the user typed.
			Synthetic->SetBoolField(TEXT("synthetic"), true);
			Synthetic->SetStringField(TEXT("content"), ContinuationRequest);
			AppendSessionEntry(Synthetic);
			const int32 M = Config.MaxTokens;
			// Doubles the cap up to the configured maximum and never lowers it. From 8000 with a
			// maximum of 32000 it goes to 16000, then 32000, and stays there; a cap already at
			// 40000 is kept.
			Config.MaxTokens = FMath::Max(M, FMath::Min(2 * M, Config.ContinuationMaxOutputTokens));
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Turn truncated at output cap before a tool call; continuing (%d/%d), max_tokens -> %d"), Run.ContinuationsUsed, Config.MaxOutputContinuations, Config.MaxTokens);
			// Goes up by one only: the answer was reported to telemetry, the request to continue
			// was not.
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
				// An answer without any usable block leaves no entry, since an empty assistant
				// message could not be sent again on resume.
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

		// Tool turns, continuations and the nudge all get here, so each of them uses up a step.
		Run.TurnIndex += 1;
		// With a limit of 1, a first turn that calls tools still runs them and stores their
		// results, but the model gets no turn to respond to them.
		if (Run.TurnIndex >= Config.MaxSteps)
		{
			EndRun(Run, TEXT("max_steps"), TEXT("max_steps"), Run.FinalText);
			return;
		}
	}
}
