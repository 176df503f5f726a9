// In-process tool dispatch: the agent runs its tool calls through the same handlers as the HTTP routes. Every
// handler runs on the game thread, so a call from the agent's worker is posted there and the worker waits.
#include "Module/OrvaneAIModule.h"
#include "ToolServer/OrvaneAIRequestLimits.h"

#include "Async/Async.h"
#include "Dom/JsonObject.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "Widgets/Docking/SDockTab.h"

#include <atomic>

namespace
{
	FString WrapAsToolError(const FString& Envelope)
	{
		return FString::Printf(TEXT("<tool_use_error>%s</tool_use_error>"), *Envelope);
	}

	/** What a worker gets when the module shut down before its tool call could run. */
	FString ShutDownAnswer()
	{
		return WrapAsToolError(FOrvaneAIModule::MakeErrorEnvelope(TEXT("MODULE_SHUT_DOWN"), TEXT("The editor plugin shut down before the tool call could run")));
	}

	/** What a worker gets when its run was aborted while the call waited for the game thread. */
	FString AbortedAnswer()
	{
		return WrapAsToolError(FOrvaneAIModule::MakeErrorEnvelope(TEXT("ABORTED"), TEXT("The run was aborted before the tool call could finish")));
	}

	// How long a worker sleeps between checks of its abort flag and of the module's liveness.
	constexpr uint32 DirectCallWaitSliceMs = 50;

	FString DecodeUtf8(const TArray<uint8>& Bytes)
	{
		const FUTF8ToTCHAR Converted(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
		return FString(Converted.Length(), Converted.Get());
	}

	bool HoldsFalseSuccess(const FJsonObject& Object);

	bool ValueHoldsFalseSuccess(const TSharedPtr<FJsonValue>& Value)
	{
		if (!Value.IsValid()) { return false; }
		if (Value->Type == EJson::Object) { return HoldsFalseSuccess(*Value->AsObject()); }
		if (Value->Type == EJson::Array)
		{
			for (const TSharedPtr<FJsonValue>& Element : Value->AsArray())
			{
				if (ValueHoldsFalseSuccess(Element)) { return true; }
			}
		}
		return false;
	}

	/** The object, or any object inside it, has a member "success" whose value is the boolean false. */
	bool HoldsFalseSuccess(const FJsonObject& Object)
	{
		for (const auto& Member : Object.Values)
		{
			const TSharedPtr<FJsonValue>& Value = Member.Value;
			if (Value.IsValid() && Value->Type == EJson::Boolean && Member.Key.Equals(TEXT("success"), ESearchCase::CaseSensitive) && !Value->AsBool())
			{
				return true;
			}
			if (ValueHoldsFalseSuccess(Value)) { return true; }
		}
		return false;
	}

	/**
	 * One posted call, shared by the waiting worker and the game-thread task. Whichever way the task ends (it
	 * runs, it finds the module gone, or it is dropped unrun when the engine discards its queue), the worker
	 * is answered exactly once.
	 */
	struct FDirectCall
	{
		FString Result;
		FEvent* Answered = FPlatformProcess::GetSynchEventFromPool(false);
		std::atomic<bool> bAnswered{ false };

		~FDirectCall() { FPlatformProcess::ReturnSynchEventToPool(Answered); }

		void Answer(FString&& Text)
		{
			if (bAnswered.exchange(true)) { return; }
			Result = MoveTemp(Text);
			Answered->Trigger();
		}
	};

	/** The game-thread task of one posted call; a task destroyed without having run answers the shut-down text. */
	class FDirectCallTask
	{
	public:
		FDirectCallTask(FOrvaneAIModule* InModule, FOrvaneAIModule::FToolHandler InHandler, TSharedPtr<FJsonObject> InBody,
			TWeakPtr<uint8, ESPMode::ThreadSafe> InAlive, TSharedRef<FDirectCall, ESPMode::ThreadSafe> InCall)
			: Module(InModule), Handler(InHandler), Body(MoveTemp(InBody)), Alive(MoveTemp(InAlive)), Call(MoveTemp(InCall)) {}
		FDirectCallTask(FDirectCallTask&& Other) = default;
		FDirectCallTask& operator=(FDirectCallTask&&) = delete;
		FDirectCallTask(const FDirectCallTask&) = delete;
		~FDirectCallTask() { if (Call.IsValid()) { Call->Answer(ShutDownAnswer()); } }

		void operator()()
		{
			// The token is tested, not kept: the module may only go away between game-thread tasks.
			// A worker that gave up waiting (abort, shut-down) already has its answer: the call is not run late.
			if (!Call->bAnswered.load())
			{
				if (Alive.Pin().IsValid()) { Call->Answer(Module->ExecuteHandlerDirect(Handler, Body)); }
				else { Call->Answer(ShutDownAnswer()); }
			}
			Call.Reset();
		}

	private:
		FOrvaneAIModule* Module;
		FOrvaneAIModule::FToolHandler Handler;
		TSharedPtr<FJsonObject> Body;
		TWeakPtr<uint8, ESPMode::ThreadSafe> Alive;
		TSharedPtr<FDirectCall, ESPMode::ThreadSafe> Call;
	};
}

bool FOrvaneAIModule::IsFailureEnvelope(const FString& ResultText)
{
	TSharedPtr<FJsonValue> Root;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(ResultText), Root) || !Root.IsValid()) { return false; }
	return ValueHoldsFalseSuccess(Root);
}

FString FOrvaneAIModule::ExecuteHandlerDirect(FToolHandler Handler, TSharedPtr<FJsonObject> Body, const std::atomic<bool>* bCancelled)
{
	if (IsInGameThread()) { return ExecuteHandlerOnGameThread(Handler, Body); }

	TWeakPtr<uint8, ESPMode::ThreadSafe> Alive = GetAliveToken();
	if (!Alive.Pin().IsValid()) { return ShutDownAnswer(); }

	const TSharedRef<FDirectCall, ESPMode::ThreadSafe> Call = MakeShared<FDirectCall, ESPMode::ThreadSafe>();
	AsyncTask(ENamedThreads::GameThread, FDirectCallTask(this, Handler, MoveTemp(Body), Alive, Call));
	while (!Call->Answered->Wait(DirectCallWaitSliceMs))
	{
		if (!Alive.Pin().IsValid()) { Call->Answer(ShutDownAnswer()); }
		else if (bCancelled && bCancelled->load(std::memory_order_relaxed)) { Call->Answer(AbortedAnswer()); }
	}
	return MoveTemp(Call->Result);
}

FString FOrvaneAIModule::ExecuteHandlerOnGameThread(FToolHandler Handler, TSharedPtr<FJsonObject> Body)
{
	FHttpServerRequest Request;
	if (Body.IsValid())
	{
		const FValidationResult Bounds = OrvaneAIRequestLimits::CheckRequestBody(*Body);
		if (!Bounds.bValid) { return WrapAsToolError(Bounds.ToJsonString()); }
		FString BodyText;
		FJsonSerializer::Serialize(Body.ToSharedRef(), TJsonWriterFactory<>::Create(&BodyText));
		const FTCHARToUTF8 Utf8(*BodyText, BodyText.Len());
		Request.Body.Append(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length());
	}

	// A tool may open or raise an asset editor; a chat tab that was in front goes back to the front afterwards.
	const TSharedPtr<SDockTab> ChatTab = BlueprintEditorChatTab.Pin();
	const bool bChatTabInFront = ChatTab.IsValid() && ChatTab->IsForeground();

	// Shared rather than on this frame: a handler that answered late would otherwise write into a dead frame.
	const TSharedRef<FString> Result = MakeShared<FString>();
	(this->*Handler)(Request, [Result](TUniquePtr<FHttpServerResponse>&& Response)
	{
		if (Response.IsValid()) { *Result = DecodeUtf8(Response->Body); }
	});

	if (bChatTabInFront) { ChatTab->ActivateInParent(ETabActivationCause::SetDirectly); }
	return IsFailureEnvelope(*Result) ? WrapAsToolError(*Result) : *Result;
}
