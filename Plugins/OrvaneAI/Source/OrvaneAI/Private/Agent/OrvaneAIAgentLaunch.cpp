// Runs started from the chat panel: the launch with its checks, the run job on a pool worker, the relay of the
// agent's events to every panel, the end of a run (the next queued or steering message starts in the same
// session), and the message-queue commands the page reaches through its bridge. Game thread, except the job.
#include "Module/OrvaneAIModule.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Assets/OrvaneAIAssetTools.h"
#include "Account/OrvaneAIAuth.h"
#include "EditorUI/OrvaneAIBridge.h"
#include "Account/OrvaneAIEula.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "EditorUI/SOrvaneAIPanel.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "Widgets/SWindow.h"

namespace
{
	/** Run status a run keeps until its "done" event names another; read at the end of the run. */
	using FRunStatus = TSharedRef<FString, ESPMode::ThreadSafe>;

	/** The provider label of a model whose key is missing; empty when the key the model needs is there. */
	FString MissingProviderKey(const FOrvaneAIAgentConfig& Config)
	{
		// Codex models are tested inside the OpenAI branch: they need the proxy key, yet a missing
		// one is reported under the same "OpenAI" label. A model that neither test recognises
		// falls through to the Anthropic key.
		if (IsOpenAIModel(Config.Model))
		{
			const FString& Key = IsCodexModelId(Config.Model) ? Config.CodexProxyKey : Config.OpenAIApiKey;
			return Key.IsEmpty() ? TEXT("OpenAI") : FString();
		}
		if (IsMinimaxModel(Config.Model)) { return Config.MinimaxApiKey.IsEmpty() ? TEXT("MiniMax") : FString(); }
		return Config.AnthropicApiKey.IsEmpty() ? TEXT("Anthropic") : FString();
	}

	/** The send gate, then the key the configured model needs; false with the refusal's code and text. */
	bool CheckRunCanStart(const FOrvaneAIAgentConfig& Config, FString& OutCode, FString& OutMessage)
	{
		// The gate has already filled both out parameters when it refuses, so they are passed on
		// untouched.
		if (!FOrvaneAIModule::PassesSendGate(OutCode, OutMessage)) { return false; }
		const FString Provider = MissingProviderKey(Config);
		if (Provider.IsEmpty()) { return true; }
		OutCode = TEXT("no_api_key");
		OutMessage = FString::Printf(TEXT("No %s API key configured. Open Settings to add one."), *Provider);
		return false;
	}

	/** The status text of a "done" event's JSON ("status":"..."), found without regard to case. */
	void ReadDoneStatus(const FString& Json, FString& InOutStatus)
	{
		// The marker holds no space around the colon, so only compact JSON matches. In
		// {"status":"aborted"} it starts at 1 and is 10 long, so the value starts at 11, the
		// closing quote is at 18, and Mid(11, 7) gives "aborted". Without the marker or the
		// closing quote the status keeps its earlier value.
		static const FString Marker(TEXT("\"status\":\""));
		const int32 Start = Json.Find(Marker, ESearchCase::IgnoreCase);
		if (Start == INDEX_NONE) { return; }
		const int32 ValueStart = Start + Marker.Len();
		const int32 End = Json.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, ValueStart);
		if (End != INDEX_NONE) { InOutStatus = Json.Mid(ValueStart, End - ValueStart); }
	}
}

FString FOrvaneAIModule::SessionBusyMessage(const FString& SessionId)
{
	return FString::Printf(TEXT("Session %s is in use by another run. Send this message when that run has ended, or in another session."), *SessionId);
}

// The agreement is asked for before the sign-in, so a user who lacks both is told about the
// agreement first. The out parameters are written only on refusal.
bool FOrvaneAIModule::PassesSendGate(FString& OutErrorCode, FString& OutMessage)
{
	if (!OrvaneAIEula::IsAccepted())
	{
		OutErrorCode = TEXT("agreement_required");
		OutMessage = TEXT("Accept the license agreement in the Orvane panel before sending.");
		return false;
	}
	if (!OrvaneAIAuth::HasSession())
	{
		OutErrorCode = TEXT("not_signed_in");
		OutMessage = TEXT("Sign in to Orvane before sending.");
		return false;
	}
	return true;
}

void FOrvaneAIModule::BroadcastAgentEvent(const FString& Type, const TSharedRef<FJsonObject>& Event)
{
	// The "window.x &&" guard, used in the other broadcasts too, makes the call do nothing in a
	// page that has not defined the handler.
	BroadcastJS(FString::Printf(TEXT("window.onAgentEvent && window.onAgentEvent(%s, %s)"), *UOrvaneAIBridge::ToJsString(Type), *UOrvaneAIBridge::ToCompactJson(Event)));
}

// A refusal reaches the page as an "error" event through the same handler as a run's own events.
// The HTTP status is 0 because no request was made, and the code is sent under two field names.
void FOrvaneAIModule::BroadcastLaunchRefusal(const FString& ErrorCode, const FString& Message)
{
	UE_LOG(LogOrvaneAI, Warning, TEXT("Message not sent (%s): %s"), *ErrorCode, *Message);
	const TSharedRef<FJsonObject> Error = MakeShared<FJsonObject>();
	Error->SetStringField(TEXT("type"), TEXT("error"));
	Error->SetNumberField(TEXT("http_status"), 0);
	Error->SetStringField(TEXT("model"), Config.Model);
	Error->SetStringField(TEXT("error_code"), ErrorCode);
	Error->SetStringField(TEXT("code"), ErrorCode);
	Error->SetStringField(TEXT("message"), Message);
	Error->SetArrayField(TEXT("suggestions"), TArray<TSharedPtr<FJsonValue>>());
	BroadcastAgentEvent(TEXT("error"), Error);
}

// All refusals come before the first change of state, so a refused message leaves no busy session
// and no new session id behind. False means that the refusal has already been broadcast, so
// callers need not report it again.
bool FOrvaneAIModule::LaunchAgent(const FString& UserText, const FString& ImagesJson, const FString& SessionId, const FString& RefsJson)
{
	if (bAgentRunning)
	{
		BroadcastLaunchRefusal(TEXT("agent_busy"), TEXT("Orvane is still working on the previous message, so this one was not sent. Queue it or steer the run instead."));
		return false;
	}
	if (!SessionId.IsEmpty() && !FOrvaneAISessionStorage::IsValidSessionId(SessionId))
	{
		BroadcastLaunchRefusal(TEXT("invalid_session_id"), TEXT("The chat session id is not valid."));
		return false;
	}
	FString RefusalCode, RefusalMessage;
	if (!CheckRunCanStart(Config, RefusalCode, RefusalMessage))
	{
		BroadcastLaunchRefusal(RefusalCode, RefusalMessage);
		return false;
	}

	// May still be empty when there is no current session either; an id is then created below,
	// once the checks have passed.
	FString RunSessionId = SessionId.IsEmpty() ? CurrentSessionId : SessionId;
	if (IsSessionBusy(RunSessionId))
	{
		// Two runs in one file would interleave their turns: the next resume would see two questions, then two answers.
		BroadcastLaunchRefusal(TEXT("session_busy"), SessionBusyMessage(RunSessionId));
		return false;
	}

	// No early return follows this line: from here the run is started, and HandleRunEnded clears
	// the flag.
	bAgentRunning = true;
	TArray<FString> BlueprintPaths;
	const FString References = OrvaneAIAssetTools::BuildReferencesBlock(RefsJson, BlueprintPaths);
	// The model gets the references in front of the text, while the panels are shown only what the
	// user typed.
	const FString Message = References + UserText;
	BroadcastJS(FString::Printf(TEXT("window.onUserMessageBroadcast && window.onUserMessageBroadcast(%s)"), *UOrvaneAIBridge::ToJsString(UserText)));

	if (RunSessionId.IsEmpty())
	{
		RunSessionId = FOrvaneAISessionStorage::CreateSessionId();
		CurrentSessionId = RunSessionId;
	}
	BusySessions.Add(RunSessionId);
	// Kept apart from CurrentSessionId because the agent may end under another id; the one marked
	// busy here is the one that must be released.
	PanelRunSessionId = RunSessionId;
	if (BlueprintPaths.Num() > 0)
	{
		// A run on referenced Blueprints starts a fresh review; anim graphs are not part of this baseline.
		StartFreshReview(RunSessionId);
		// The snapshots are taken before the job starts, so they show the graphs as they were
		// before the run's edits.
		for (const FString& Path : BlueprintPaths) { TakeGraphSnapshot(RunSessionId, Path, TEXT("EventGraph")); }
	}
	BroadcastJS(TEXT("window.onAgentStarted && window.onAgentStarted()"));

	// The agent gets a copy of the settings, so a change made on the game thread does not reach
	// into a job that is running.
	const TSharedPtr<FOrvaneAIAgent, ESPMode::ThreadSafe> Agent = MakeShared<FOrvaneAIAgent, ESPMode::ThreadSafe>(*this, FOrvaneAIAgentConfig(Config));
	Agent->bUserAvailable = true;
	CurrentAgent = Agent;
	StartRunJob(Agent, Message, ImagesJson, RunSessionId);
	return true;
}

// RunTask holds a pool worker until the run is over, and whatever touches the module is posted
// back to the game thread. The job holds its own reference to the agent, so the agent outlives a
// reset of CurrentAgent.
void FOrvaneAIModule::StartRunJob(const TSharedPtr<FOrvaneAIAgent, ESPMode::ThreadSafe>& Agent, const FString& Message, const FString& ImagesJson, const FString& SessionId)
{
	// The tasks below capture a bare "this"; each one pins this token first and does nothing once
	// the module's token is gone.
	const TWeakPtr<uint8, ESPMode::ThreadSafe> Alive = GetAliveToken();
	const FRunStatus Status = MakeShared<FString, ESPMode::ThreadSafe>(TEXT("completed"));
	Async(EAsyncExecution::ThreadPool, [this, Alive, Agent, Message, ImagesJson, SessionId, Status]
	{
		FAgentEventDelegate Relay;
		Relay.BindLambda([this, Alive, Status](const FString& Type, const FString& Json)
		{
			if (Type.Equals(TEXT("done"), ESearchCase::IgnoreCase)) { ReadDoneStatus(Json, *Status); }
			AsyncTask(ENamedThreads::GameThread, [this, Alive, Type, Json]
			{
				if (Alive.Pin().IsValid()) { HandleRunEvent(Type, Json); }
			});
		});
		Agent->RunTask(Message, Relay, ImagesJson, SessionId);
		// The agent's own session id takes precedence; the requested one serves when the agent has
		// set none.
		const FString EndedSessionId = Agent->SessionId.IsEmpty() ? SessionId : Agent->SessionId;
		// Posted after RunTask has returned, so events relayed before that are queued ahead of the
		// end.
		AsyncTask(ENamedThreads::GameThread, [this, Alive, EndedSessionId, Status]
		{
			if (Alive.Pin().IsValid()) { HandleRunEnded(EndedSessionId, *Status); }
		});
	});
}

void FOrvaneAIModule::HandleRunEvent(const FString& Type, const FString& Json)
{
	BroadcastJS(FString::Printf(TEXT("window.onAgentEvent && window.onAgentEvent(%s, %s)"), *UOrvaneAIBridge::ToJsString(Type), *UOrvaneAIBridge::ToPageJson(Json)));
}

// Undoes what LaunchAgent set up, then chains the next message. The running flag and the busy mark
// must be cleared before LaunchQueuedMessage, because LaunchAgent refuses while either stands.
// CurrentSessionId is set first, as the next run starts in it.
void FOrvaneAIModule::HandleRunEnded(const FString& SessionId, const FString& Status)
{
	CurrentSessionId = SessionId;
	BroadcastJS(FString::Printf(TEXT("window.onSessionIdAssigned && window.onSessionIdAssigned(%s)"), *UOrvaneAIBridge::ToJsString(SessionId)));
	bAgentRunning = false;
	// Read before the reset below drops this reference to the agent.
	if (CurrentAgent.IsValid()) { NoteChangesOutsideReview(CurrentAgent->ChangesOutsideReview); }
	CurrentAgent.Reset();
	BusySessions.Remove(PanelRunSessionId);
	PanelRunSessionId.Reset();
	ComputeDiffAndMarkNodes();

	// Picked before the panels are told, so they learn whether another run follows. With two
	// messages queued behind a run, the first two ends go without a desktop notification and only
	// the third can raise one.
	const TOptional<FQueuedMessage> Next = MessageQueue.PickNext();
	NotifyPanelsAgentStopped(Next.IsSet());
	if (!Next.IsSet())
	{
		NotifyAgentRunComplete(Status);
		return;
	}
	BroadcastQueueState();
	LaunchQueuedMessage(*Next);
}

bool FOrvaneAIModule::LaunchQueuedMessage(const FQueuedMessage& Message)
{
	if (LaunchAgent(Message.Text, Message.ImagesJson, CurrentSessionId, Message.RefsJson)) { return true; }
	// Never lost and never retried in a loop: it waits at the front of the queue (a steer too, where Remove, Edit
	// and "Steer now" reach it) until the user sends, steers or edits.
	MessageQueue.ReturnUnlaunched(Message);
	BroadcastQueueState();
	// HandleRunEnded may have told the panels that another run was about to start; this corrects
	// it after a refusal.
	NotifyPanelsAgentStopped(false);
	return false;
}

void FOrvaneAIModule::NotifyPanelsAgentStopped(bool bNextLaunches)
{
	// The loop walks a copy, so a panel that changes the list while being notified does not
	// disturb it.
	for (SOrvaneAIPanel* Panel : TArray<SOrvaneAIPanel*>(Panels))
	{
		if (Panel) { Panel->NotifyAgentStopped(bNextLaunches); }
	}
}

// An aborted run ends without toast, window flash or sound. Reaching the step limit gets the
// failure icon and sound.
void FOrvaneAIModule::NotifyAgentRunComplete(const FString& Status)
{
	check(IsInGameThread());
	if (Status.Equals(TEXT("aborted"), ESearchCase::IgnoreCase)) { return; }
	const bool bStepLimit = Status.Equals(TEXT("max_steps"), ESearchCase::IgnoreCase);

	FNotificationInfo Info(FText::FromString(bStepLimit ? TEXT("Orvane \u2014 stopped at step limit") : TEXT("Orvane \u2014 generation complete")));
	Info.ExpireDuration = 4.0f;
	Info.bUseSuccessFailIcons = true;
	Info.bFireAndForget = true;
	if (const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info))
	{
		Item->SetCompletionState(bStepLimit ? SNotificationItem::CS_Fail : SNotificationItem::CS_Success);
	}

	if (FSlateApplication::IsInitialized())
	{
		TSharedPtr<SWindow> Window = FSlateApplication::Get().GetActiveTopLevelWindow();
		// With no active window, the search takes the first panel that sits in one; the loop ends
		// as soon as a window is found.
		for (int32 Index = 0; !Window.IsValid() && Index < Panels.Num(); ++Index)
		{
			if (Panels[Index]) { Window = FSlateApplication::Get().FindWidgetWindow(Panels[Index]->AsShared()); }
		}
		if (Window.IsValid()) { Window->DrawAttention(FWindowDrawAttentionParameters(EWindowDrawAttentionRequestType::UntilActivated)); }
	}

	if (GEditor)
	{
		GEditor->PlayEditorSound(bStepLimit ? TEXT("/Engine/EditorSounds/Notifications/CompileFailed_Cue.CompileFailed_Cue")
			: TEXT("/Engine/EditorSounds/Notifications/CompileSuccess_Cue.CompileSuccess_Cue"));
	}
}

// Message queue ------------------------------------------------------------------------------------------------

void FOrvaneAIModule::BroadcastQueueState()
{
	BroadcastJS(FString::Printf(TEXT("window.onQueueState && window.onQueueState(%s)"), *UOrvaneAIBridge::ToPageJson(MessageQueue.ToJson())));
}

// While a run is active the message waits for HandleRunEnded; otherwise it starts at once, and
// LaunchAgent reports any refusal.
void FOrvaneAIModule::EnqueueUserMessage(const FString& Text, const FString& RefsJson, const FString& ImagesJson)
{
	if (!bAgentRunning)
	{
		LaunchAgent(Text, ImagesJson, CurrentSessionId, RefsJson);
		return;
	}
	MessageQueue.Enqueue(Text, RefsJson, ImagesJson);
	BroadcastQueueState();
}

// During a run the text is not launched here: it is stored as a steer, the run is aborted, and
// HandleRunEnded picks the next message. It must be stored before the abort, so that the end of
// the run finds it.
void FOrvaneAIModule::SteerNow(const FString& Text, const FString& RefsJson, const FString& ImagesJson)
{
	if (!bAgentRunning)
	{
		LaunchAgent(Text, ImagesJson, CurrentSessionId, RefsJson);
		return;
	}
	// A steer that could not start must not stop the run it was meant to replace.
	FString RefusalCode, RefusalMessage;
	if (!CheckRunCanStart(Config, RefusalCode, RefusalMessage))
	{
		BroadcastLaunchRefusal(RefusalCode, RefusalMessage);
		return;
	}
	MessageQueue.PromoteToSteer(FQueuedMessage{ FOrvaneAIMessageQueue::MakeId(), Text, RefsJson, ImagesJson });
	BroadcastQueueState();
	AbortAgent();
}

void FOrvaneAIModule::SteerQueued(const FString& Id)
{
	if (bAgentRunning)
	{
		// An id no longer in the queue must return here; otherwise the run would be aborted with
		// nothing to replace it.
		if (MessageQueue.FindIndex(Id) == INDEX_NONE) { return; }
		FString RefusalCode, RefusalMessage;
		if (!CheckRunCanStart(Config, RefusalCode, RefusalMessage))
		{
			BroadcastLaunchRefusal(RefusalCode, RefusalMessage);
			return;
		}
		MessageQueue.PromoteQueuedToSteer(Id);
		BroadcastQueueState();
		AbortAgent();
		return;
	}
	// With no run to end, HandleRunEnded will not come to pick a message, so that happens here.
	// The start checks are left to LaunchAgent, and LaunchQueuedMessage returns the message to the
	// queue on refusal.
	if (!MessageQueue.PromoteQueuedToSteer(Id)) { return; }
	const TOptional<FQueuedMessage> Next = MessageQueue.PickNext();
	BroadcastQueueState();
	if (Next.IsSet()) { LaunchQueuedMessage(*Next); }
}

// As with the move and edit below, the pages get a new queue state only when the queue reports
// that it took the change.
void FOrvaneAIModule::RemoveQueued(const FString& Id)
{
	if (MessageQueue.Remove(Id)) { BroadcastQueueState(); }
}

void FOrvaneAIModule::MoveQueued(const FString& Id, int32 NewIndex)
{
	if (MessageQueue.Move(Id, NewIndex)) { BroadcastQueueState(); }
}

void FOrvaneAIModule::EditQueued(const FString& Id, const FString& NewText)
{
	if (MessageQueue.Edit(Id, NewText)) { BroadcastQueueState(); }
}
