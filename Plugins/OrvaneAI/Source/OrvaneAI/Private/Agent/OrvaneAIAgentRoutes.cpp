// The tool server's agent routes: a whole agent run as one event stream, answers to the panel run's questions,
// and the stored entries of a chat session. Also the module's hand-over of answers and its agent shut-down.
#include "Module/OrvaneAIModule.h"

#include "Async/Async.h"
#include "CoreGlobals.h"
#include "Dom/JsonObject.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Account/OrvaneAIAuth.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	/** Event types that keep their own name in the stream; every other one is a "step". */
	bool HasOwnStreamName(const FString& Type)
	{
		for (const TCHAR* Name : { TEXT("done"), TEXT("error"), TEXT("plan_ready"), TEXT("text_delta"), TEXT("text_start"), TEXT("text_end") })
		{
			if (Type.Equals(Name, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	/**
	 * Stops a route's run once nobody waits for it: the editor was asked to exit, or the client that sent the
	 * request closed its connection. The run holds the game thread, so a thread of its own looks, and stops the
	 * run the way the panel's stop button does.
	 */
	class FRouteRunWatch
	{
	public:
		FRouteRunWatch(FOrvaneAIAgent& Agent, const TWeakPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe>& Connection)
			: Done(FPlatformProcess::GetSynchEventFromPool(true))
		{
			// A request that came over no connection (an in-process call) has no client to lose.
			const bool bHasClient = Connection.IsValid();
			Watching = Async(EAsyncExecution::Thread, [Done = Done, &Agent, Connection, bHasClient]
			{
				while (!Done->Wait(WatchIntervalMs))
				{
					const TCHAR* Reason = IsEngineExitRequested() ? TEXT("the editor is exiting") : bHasClient && !Connection.IsValid() ? TEXT("its client disconnected") : nullptr;
					if (!Reason) { continue; }
					UE_LOG(LogOrvaneAI, Log, TEXT("Stopping the agent run of /api/v1/agent/run: %s"), Reason);
					Agent.Abort();
					return;
				}
			});
		}

		~FRouteRunWatch()
		{
			Done->Trigger();
			Watching.Wait();
			FPlatformProcess::ReturnSynchEventToPool(Done);
		}

		FRouteRunWatch(const FRouteRunWatch&) = delete;
		FRouteRunWatch& operator=(const FRouteRunWatch&) = delete;

	private:
		// An abort then takes effect within one poll of the model call.
		static constexpr uint32 WatchIntervalMs = 50;
		FEvent* Done;
		TFuture<void> Watching;
	};

	/** The error of a missing provider key for the model; empty when the needed key is there. */
	bool FindMissingKey(const FOrvaneAIAgentConfig& Config, FString& OutMessage)
	{
		if (IsOpenAIModel(Config.Model))
		{
			if (IsCodexModelId(Config.Model) || !Config.OpenAIApiKey.IsEmpty()) { return false; }
			OutMessage = TEXT("No OpenAI API key configured. Open Settings in the Orvane panel (or set the OPENAI_API_KEY environment variable).");
			return true;
		}
		if (IsMinimaxModel(Config.Model))
		{
			if (!Config.MinimaxApiKey.IsEmpty()) { return false; }
			OutMessage = TEXT("No MiniMax API key configured. Open Settings in the Orvane panel (or set the MINIMAX_API_KEY environment variable).");
			return true;
		}
		if (!Config.AnthropicApiKey.IsEmpty()) { return false; }
		OutMessage = TEXT("No Anthropic API key configured. Open Settings in the Orvane panel (or set the ANTHROPIC_API_KEY environment variable).");
		return true;
	}
}

FString FOrvaneAIModule::FormatAgentStreamBlock(const FString& Type, const FString& JsonText)
{
	return FString::Printf(TEXT("event: %s\ndata: %s\n\n"), HasOwnStreamName(Type) ? *Type : TEXT("step"), *JsonText);
}

bool FOrvaneAIModule::HandleAgentRun(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("invalid_json"), TEXT("Failed to parse request body"));
		return true;
	}
	FString Input;
	Body->TryGetStringField(TEXT("input"), Input);
	if (Input.IsEmpty())
	{
		SendError(OnComplete, TEXT("missing_input"), TEXT("Request must include 'input' field"));
		return true;
	}
	if (!OrvaneAIAuth::HasSession())
	{
		SendError(OnComplete, TEXT("no_orvane_session"), TEXT("Sign in to your Orvane account (https://orvane.ai) to use the agent. Open the Orvane panel to sign in."));
		return true;
	}
	FString KeyMessage;
	if (FindMissingKey(Config, KeyMessage))
	{
		SendError(OnComplete, TEXT("no_api_key"), KeyMessage);
		return true;
	}

	FOrvaneAIAgentConfig RunConfig = Config;
	double MaxSteps = 0.0;
	if (Body->TryGetNumberField(TEXT("max_steps"), MaxSteps)) { RunConfig.MaxSteps = FMath::Clamp((int32)FMath::Clamp(MaxSteps, -1.0e9, 1.0e9), 1, 128); }

	FString RequestedSession;
	Body->TryGetStringField(TEXT("session_id"), RequestedSession);
	// A session id names a file: one that could leave the sessions folder is refused rather than run unrecorded.
	if (!RequestedSession.IsEmpty() && !FOrvaneAISessionStorage::IsValidSessionId(RequestedSession))
	{
		SendError(OnComplete, TEXT("invalid_session_id"), TEXT("'session_id' is not a valid session id"));
		return true;
	}
	if (IsSessionBusy(RequestedSession))
	{
		// Refused before anything is armed or written: two runs in one file would interleave their turns.
		TUniquePtr<FHttpServerResponse> Busy = FHttpServerResponse::Create(MakeErrorEnvelope(TEXT("session_busy"), SessionBusyMessage(RequestedSession)), TEXT("application/json"));
		Busy->Code = EHttpServerResponseCodes::Conflict;
		OnComplete(MoveTemp(Busy));
		return true;
	}
	FString Blueprint;
	Body->TryGetStringField(TEXT("blueprint"), Blueprint);
	// The review's baseline; an id with nothing stored yet (also one made here) starts a session with its session_start.
	const FString RunSessionId = ArmDiffSessionForRun(RequestedSession, Blueprint);
	BusySessions.Add(RunSessionId);

	TArray<FString> Blocks;
	FAgentEventDelegate OnEvent;
	OnEvent.BindLambda([&Blocks](const FString& Type, const FString& JsonText) { Blocks.Add(FormatAgentStreamBlock(Type, JsonText)); });

	{
		FOrvaneAIAgent Agent(*this, RunConfig);
		// No interactive user: ask_user answers at once, and waiting here would block the game thread.
		Agent.bUserAvailable = false;
		const FRouteRunWatch Watch(Agent, Request.ConnectionLiveness);
		Agent.RunTask(Input, OnEvent, FString(), RunSessionId);
		CurrentSessionId = Agent.SessionId.IsEmpty() ? RunSessionId : Agent.SessionId;
		NoteChangesOutsideReview(Agent.ChangesOutsideReview);
	}
	BusySessions.Remove(RunSessionId);
	ComputeDiffAndMarkNodes();

	OnComplete(FHttpServerResponse::Create(FString::Join(Blocks, TEXT("")), TEXT("text/event-stream")));
	return true;
}

bool FOrvaneAIModule::HandleAgentAnswer(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_BODY"), TEXT("Request body must be a JSON object with 'question_id' and 'answers'."));
		return true;
	}
	FString QuestionId;
	Body->TryGetStringField(TEXT("question_id"), QuestionId);
	if (QuestionId.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'question_id' is required."));
		return true;
	}
	FString AnswersText;
	const TSharedPtr<FJsonObject>* AnswerObject = nullptr;
	if (Body->TryGetObjectField(TEXT("answers"), AnswerObject))
	{
		FJsonSerializer::Serialize((*AnswerObject).ToSharedRef(), TJsonWriterFactory<>::Create(&AnswersText));
	}
	else
	{
		const TSharedPtr<FJsonValue> Value = Body->TryGetField(TEXT("answers"));
		if (Value.IsValid() && (Value->Type == EJson::String || Value->Type == EJson::Number || Value->Type == EJson::Boolean)) { AnswersText = Value->AsString(); }
	}
	if (!SubmitAgentAnswer(QuestionId, AnswersText))
	{
		SendError(OnComplete, TEXT("NO_PENDING_QUESTION"), TEXT("No agent is currently waiting for an answer to this question_id."));
		return true;
	}
	SendSuccess(OnComplete, nullptr);
	return true;
}

bool FOrvaneAIModule::HandleGetSession(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString Id;
	for (const auto& Pair : Request.QueryParams)
	{
		if (Pair.Key.Equals(TEXT("id"), ESearchCase::IgnoreCase)) { Id = Pair.Value; break; }
	}
	if (Id.IsEmpty())
	{
		SendError(OnComplete, TEXT("missing_id"), TEXT("Request must include an 'id' query parameter"));
		return true;
	}
	TArray<TSharedPtr<FJsonValue>> Entries;
	if (FOrvaneAISessionStorage::IsValidSessionId(Id))
	{
		for (const TSharedPtr<FJsonObject>& Entry : FOrvaneAISessionStorage::LoadAllEntries(Id)) { Entries.Add(MakeShared<FJsonValueObject>(Entry)); }
	}
	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("session_id"), Id);
	Data->SetNumberField(TEXT("count"), Entries.Num());
	Data->SetArrayField(TEXT("entries"), Entries);
	SendSuccess(OnComplete, Data);
	return true;
}

bool FOrvaneAIModule::SubmitAgentAnswer(const FString& QuestionId, const FString& AnswersJson)
{
	return CurrentAgent.IsValid() && CurrentAgent->SubmitAnswer(QuestionId, AnswersJson);
}

void FOrvaneAIModule::AbortAgent()
{
	if (!CurrentAgent.IsValid()) { return; }
	const TSharedPtr<FOrvaneAIAgent, ESPMode::ThreadSafe> Agent = CurrentAgent;
	Agent->Abort();
	if (!Agent->WaitForCompletion(5000)) { UE_LOG(LogOrvaneAI, Warning, TEXT("Agent did not exit within 5s of abort \u2014 proceeding")); }
}
