// Decoder of the OpenAI Responses API event stream (also spoken by the Codex proxy) into the normalised,
// Anthropic-shaped response. Header only; its log category is defined in OrvaneAIOpenAIProvider.cpp.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Agent/OrvaneAIAgent.h"
#include "Providers/OrvaneAISurrogatePairJoiner.h"
#include "Serialization/JsonSerializer.h"

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAIOpenAIStream, Log, All);

/**
 * Picks its branch by the event name of each frame, never by the "type" inside the data. One text, one
 * arguments and one reasoning buffer serve whichever item is open.
 *
 * Beyond the plain event table:
 * - A stream is complete only with a terminal event ("response.completed", "response.incomplete",
 *   "response.failed" or "error"); without one HasStreamError reports the answer as cut off.
 * - Text that was streamed but not finalised when a terminal event arrives becomes a text block.
 * - A message whose text arrives whole in its done event, with no deltas before it, keeps that text: it
 *   becomes a text block and is handed on as one text delta.
 * - Usage is reported with cached input apart: "input_tokens" is the uncached input and
 *   "cache_read_input_tokens" the cached part, so that no token is priced twice.
 */
class FOpenAIStreamState : public ILLMStreamState
{
public:
	bool ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta) override
	{
		OutTextDelta.Reset();
		if (!Data.IsValid())
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState::ProcessEvent: null Data for event '%s' — skipping"), *EventName);
			return false;
		}
		const FJsonObject& Event = *Data;

		if (IsEvent(EventName, TEXT("response.output_text.delta")))
		{
			return ReadTextDelta(Event, OutTextDelta);
		}
		if (IsEvent(EventName, TEXT("response.output_text.done")))
		{
			return ReadTextDone(Event, OutTextDelta);
		}
		if (IsEvent(EventName, TEXT("response.output_item.added")))
		{
			ReadItemAdded(Event);
		}
		else if (IsEvent(EventName, TEXT("response.function_call_arguments.delta")))
		{
			FString Delta;
			if (Event.TryGetStringField(TEXT("delta"), Delta))
			{
				CurrentArguments += Delta;
			}
			else
			{
				UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: function_call_arguments.delta missing 'delta' — skipping"));
			}
		}
		else if (IsEvent(EventName, TEXT("response.function_call_arguments.done")))
		{
			Event.TryGetStringField(TEXT("arguments"), CurrentArguments);
		}
		else if (IsEvent(EventName, TEXT("response.output_item.done")))
		{
			return ReadItemDone(Event, OutTextDelta);
		}
		else if (IsEvent(EventName, TEXT("response.completed")))
		{
			EndStream(Data);
		}
		else if (IsEvent(EventName, TEXT("response.incomplete")))
		{
			EndStream(Data);
			StopReason = TEXT("max_tokens");
		}
		else if (IsEvent(EventName, TEXT("response.failed")) || IsEvent(EventName, TEXT("error")))
		{
			FailStream(EventName, Data);
		}
		else if (IsEvent(EventName, TEXT("response.reasoning_summary_text.delta")))
		{
			FString Delta;
			if (Event.TryGetStringField(TEXT("delta"), Delta))
			{
				CurrentReasoning += Delta;
				const FString Ready = ReasoningJoiner.Take(Delta);
				if (OnThinkingDelta && !Ready.IsEmpty())
				{
					OnThinkingDelta(Ready);
				}
			}
		}
		else if (IsEvent(EventName, TEXT("response.reasoning_summary_text.done")))
		{
			FinalizeThinkingBlock(Event);
		}
		else
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Log, TEXT("FOpenAIStreamState: unhandled event type '%s' — skipping"), *EventName);
		}
		return false;
	}

	TSharedPtr<FJsonObject> BuildResponseJson() const override
	{
		TSharedPtr<FJsonObject> Usage = MakeShared<FJsonObject>();
		const int32 Cached = FMath::Max(CachedTokens, 0);
		Usage->SetNumberField(TEXT("input_tokens"), (double)FMath::Max<int64>((int64)InputTokens - Cached, 0));
		Usage->SetNumberField(TEXT("output_tokens"), OutputTokens);
		Usage->SetNumberField(TEXT("cache_read_input_tokens"), Cached);
		Usage->SetNumberField(TEXT("cache_creation_input_tokens"), 0);

		TSharedPtr<FJsonObject> Response = MakeShared<FJsonObject>();
		Response->SetArrayField(TEXT("content"), ContentBlocks);
		Response->SetStringField(TEXT("stop_reason"), !StopReason.IsEmpty() ? StopReason : FString(bHasToolUse ? TEXT("tool_use") : TEXT("end_turn")));
		Response->SetObjectField(TEXT("usage"), Usage);
		return Response;
	}

	bool HasStreamError(FString& OutMessage, FString& OutCode) const override
	{
		if (bFailed)
		{
			OutMessage = ErrorMessage;
			OutCode = ErrorCode;
			return true;
		}
		if (!bTerminalEventSeen)
		{
			OutMessage = TEXT("The response stream ended before its final event (response.completed); the answer is incomplete");
			OutCode = TEXT("incomplete_stream");
			return true;
		}
		return false;
	}

	FString CurrentText;
	FString CurrentArguments;
	FString CurrentReasoning;
	TArray<TSharedPtr<FJsonValue>> ContentBlocks;
	bool bHasToolUse = false;
	FString StopReason;
	/** The input count as the API reports it, cached tokens included. */
	int32 InputTokens = 0;
	int32 OutputTokens = 0;
	int32 CachedTokens = 0;
	bool bFailed = false;
	FString ErrorMessage;
	FString ErrorCode;
	/** A terminal event arrived: the stream was not cut off. */
	bool bTerminalEventSeen = false;
	/** Output-text deltas arrived since the last "response.output_text.done". */
	bool bTextPartStreamed = false;
	/** The open message item has produced text, streamed or recovered from a done event. */
	bool bItemHasText = false;
	/** The live text and reasoning pieces, with surrogate pairs kept whole. */
	FSurrogatePairJoiner TextJoiner;
	FSurrogatePairJoiner ReasoningJoiner;

	void FinalizeTextBlock()
	{
		TextJoiner.Reset();
		if (!CurrentText.IsEmpty())
		{
			TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
			Block->SetStringField(TEXT("type"), TEXT("text"));
			Block->SetStringField(TEXT("text"), CurrentText);
			ContentBlocks.Add(MakeShared<FJsonValueObject>(Block));
		}
		CurrentText.Reset();
	}

	void FinalizeFunctionCallBlock(const FString& CallId, const FString& Name, const FString& Arguments)
	{
		TSharedPtr<FJsonObject> Input;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Arguments), Input) || !Input.IsValid())
		{
			Input = MakeShared<FJsonObject>();
			if (!Arguments.IsEmpty())
			{
				UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: failed to parse function_call arguments as JSON — using empty input. args='%s'"), *Arguments.Left(200));
			}
		}
		TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
		Block->SetStringField(TEXT("type"), TEXT("tool_use"));
		Block->SetStringField(TEXT("id"), CallId);
		Block->SetStringField(TEXT("name"), Name);
		Block->SetObjectField(TEXT("input"), Input);
		ContentBlocks.Add(MakeShared<FJsonValueObject>(Block));
		bHasToolUse = true;
		CurrentArguments.Reset();
	}

	void ExtractUsage(const TSharedPtr<FJsonObject>& Data)
	{
		const FJsonObject* Response = Data.IsValid() ? FindObject(*Data, TEXT("response")) : nullptr;
		const FJsonObject* Usage = Response ? FindObject(*Response, TEXT("usage")) : nullptr;
		if (!Usage)
		{
			return;
		}
		Usage->TryGetNumberField(TEXT("input_tokens"), InputTokens);
		Usage->TryGetNumberField(TEXT("output_tokens"), OutputTokens);
		if (const FJsonObject* Details = FindObject(*Usage, TEXT("input_tokens_details")))
		{
			Details->TryGetNumberField(TEXT("cached_tokens"), CachedTokens);
		}
	}

	void ExtractStreamError(const TSharedPtr<FJsonObject>& Data)
	{
		if (!Data.IsValid())
		{
			return;
		}
		const FJsonObject* Response = FindObject(*Data, TEXT("response"));
		ReadErrorCandidate(Response ? FindObject(*Response, TEXT("error")) : nullptr);
		if (ErrorMessage.IsEmpty())
		{
			ReadErrorCandidate(FindObject(*Data, TEXT("error")));
		}
		if (ErrorMessage.IsEmpty())
		{
			// The bare form of an "error" event carries its code and message at the root.
			ReadErrorCandidate(Data.Get());
		}
	}

private:
	static bool IsEvent(const FString& EventName, const TCHAR* Name)
	{
		return EventName.Equals(Name, ESearchCase::IgnoreCase);
	}

	static const FJsonObject* FindObject(const FJsonObject& Parent, const TCHAR* Field)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		return Parent.TryGetObjectField(Field, Object) && Object->IsValid() ? Object->Get() : nullptr;
	}

	static FString ReadText(const FJsonObject& Object, const TCHAR* Field)
	{
		FString Text;
		Object.TryGetStringField(Field, Text);
		return Text;
	}

	static bool IsItemOfType(const FJsonObject& Item, const TCHAR* Type)
	{
		return ReadText(Item, TEXT("type")).Equals(Type, ESearchCase::IgnoreCase);
	}

	bool ReadTextDelta(const FJsonObject& Event, FString& OutTextDelta)
	{
		FString Piece;
		if (!Event.TryGetStringField(TEXT("delta"), Piece))
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: response.output_text.delta missing 'delta' field — skipping"));
			return false;
		}
		CurrentText += Piece;
		bTextPartStreamed = true;
		bItemHasText = true;
		OutTextDelta = TextJoiner.Take(Piece);
		return !FSurrogatePairJoiner::IsHeldWhole(Piece, OutTextDelta);
	}

	bool ReadTextDone(const FJsonObject& Event, FString& OutTextDelta)
	{
		const bool bRecovered = !bTextPartStreamed && CurrentText.IsEmpty() && RecoverText(ReadText(Event, TEXT("text")), OutTextDelta);
		bTextPartStreamed = false;
		FinalizeTextBlock();
		return bRecovered;
	}

	void ReadItemAdded(const FJsonObject& Event)
	{
		const FJsonObject* Item = FindObject(Event, TEXT("item"));
		if (!Item)
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: response.output_item.added missing 'item' — skipping"));
			return;
		}
		bItemHasText = false;
		if (IsItemOfType(*Item, TEXT("function_call")))
		{
			CurrentArguments.Reset();
		}
	}

	bool ReadItemDone(const FJsonObject& Event, FString& OutTextDelta)
	{
		const FJsonObject* Item = FindObject(Event, TEXT("item"));
		if (!Item)
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: response.output_item.done missing 'item' — skipping"));
			return false;
		}
		if (IsItemOfType(*Item, TEXT("function_call")))
		{
			CompleteFunctionCall(*Item);
			return false;
		}
		if (!IsItemOfType(*Item, TEXT("message")))
		{
			return false;
		}
		const bool bRecovered = !bItemHasText && CurrentText.IsEmpty() && RecoverText(JoinOutputText(*Item), OutTextDelta);
		FinalizeTextBlock();
		bItemHasText = false;
		bTextPartStreamed = false;
		return bRecovered;
	}

	/** Takes text that arrived whole, without deltas, as the open text; false when there is none. */
	bool RecoverText(const FString& Text, FString& OutTextDelta)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		CurrentText = Text;
		OutTextDelta = Text;
		bItemHasText = true;
		return true;
	}

	static FString JoinOutputText(const FJsonObject& Item)
	{
		FString Text;
		const TArray<TSharedPtr<FJsonValue>>* Parts = nullptr;
		if (!Item.TryGetArrayField(TEXT("content"), Parts))
		{
			return Text;
		}
		for (const TSharedPtr<FJsonValue>& Part : *Parts)
		{
			const TSharedPtr<FJsonObject>* PartObject = nullptr;
			if (Part.IsValid() && Part->TryGetObject(PartObject) && PartObject->IsValid() && IsItemOfType(**PartObject, TEXT("output_text")))
			{
				Text += ReadText(**PartObject, TEXT("text"));
			}
		}
		return Text;
	}

	void CompleteFunctionCall(const FJsonObject& Item)
	{
		const FString CallId = ReadText(Item, TEXT("call_id"));
		const FString Name = ReadText(Item, TEXT("name"));
		if (CallId.IsEmpty())
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: output_item.done function_call missing call_id — skipping"));
			return;
		}
		if (Name.IsEmpty())
		{
			UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: output_item.done function_call missing name — skipping"));
			return;
		}
		const FString ItemArguments = ReadText(Item, TEXT("arguments"));
		FinalizeFunctionCallBlock(CallId, Name, ItemArguments.IsEmpty() ? CurrentArguments : ItemArguments);
	}

	void FinalizeThinkingBlock(const FJsonObject& Event)
	{
		ReasoningJoiner.Reset();
		Event.TryGetStringField(TEXT("text"), CurrentReasoning);
		if (OnThinkingDone && !CurrentReasoning.IsEmpty())
		{
			OnThinkingDone(CurrentReasoning);
		}
		TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
		Block->SetStringField(TEXT("type"), TEXT("thinking"));
		Block->SetStringField(TEXT("thinking"), CurrentReasoning);
		ContentBlocks.Add(MakeShared<FJsonValueObject>(Block));
		CurrentReasoning.Reset();
	}

	/** A terminal event that is not a failure: text still open becomes a block, then usage is read. */
	void EndStream(const TSharedPtr<FJsonObject>& Data)
	{
		bTerminalEventSeen = true;
		FinalizeTextBlock();
		ExtractUsage(Data);
	}

	void FailStream(const FString& EventName, const TSharedPtr<FJsonObject>& Data)
	{
		bTerminalEventSeen = true;
		FinalizeTextBlock();
		bFailed = true;
		ExtractStreamError(Data);
		StopReason = TEXT("end_turn");
		UE_LOG(LogOrvaneAIOpenAIStream, Warning, TEXT("FOpenAIStreamState: terminal error event '%s' (code='%s'): %s"),
			*EventName, *ErrorCode, ErrorMessage.IsEmpty() ? TEXT("<no message>") : *ErrorMessage.Left(300));
	}

	void ReadErrorCandidate(const FJsonObject* Candidate)
	{
		if (!Candidate)
		{
			return;
		}
		const FString Message = ReadText(*Candidate, TEXT("message"));
		const FString Code = ReadText(*Candidate, TEXT("code"));
		if (!Message.IsEmpty())
		{
			ErrorMessage = Message;
		}
		if (!Code.IsEmpty())
		{
			ErrorCode = Code;
		}
	}
};
