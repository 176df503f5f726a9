/*
 * Turns one model call into an Anthropic Messages request and the streamed answer back into a
 * single JSON response, and picks the adapter that serves a given model id. Settings are checked
 * by ValidateRequestSettings, and the same rules make the URL and header builders yield empty text
 * for a value they refuse. BuildRequestBody fills the request shape that GetExtraCurlHeaders
 * needs, so the body comes before the headers. While the answer streams, the decoder gathers
 * pieces in the Current... fields of one open block and moves each finished block into
 * ContentBlocks. BuildResponseJson and HasStreamError are meant for after the last event: until
 * message_stop arrives the stream counts as incomplete.
 */
#include "Providers/OrvaneAIAnthropicProvider.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Common/OrvaneAIEndpointUrl.h"
#include "Providers/OrvaneAIMinimaxProvider.h"
#include "Providers/OrvaneAIOpenAIProvider.h"
#include "Serialization/JsonSerializer.h"

namespace
{
	// Reported through the same out arguments as the server's own error type and message, so a
	// caller handles a cut-off stream and a server error alike.
	const TCHAR* const IncompleteStreamCode = TEXT("incomplete_stream");
	const TCHAR* const IncompleteStreamMessage = TEXT("The response stream ended before its final event (message_stop); the answer is incomplete");

	/** The object under Field, or null when the field is missing or not an object. */
	const FJsonObject* FindObject(const FJsonObject& Parent, const TCHAR* Field)
	{
		// The result points into Parent's own tree and holds no reference: use it only while
		// Parent lives and the field is not replaced.
		const TSharedPtr<FJsonObject>* Object = nullptr;
		return Parent.TryGetObjectField(Field, Object) && Object->IsValid() ? Object->Get() : nullptr;
	}

	/** The field as text; empty when it is missing or cannot be read as text. */
	FString ReadText(const FJsonObject& Object, const TCHAR* Field)
	{
		FString Text;
		Object.TryGetStringField(Field, Text);
		return Text;
	}

	// A new object on each call, so the system block and the marked message block never share one
	// JSON node.
	TSharedPtr<FJsonObject> MakeCacheMarker()
	{
		TSharedPtr<FJsonObject> Marker = MakeShared<FJsonObject>();
		Marker->SetStringField(TEXT("type"), TEXT("ephemeral"));
		return Marker;
	}

	// Covers the C0 range (tab, CR and LF among them), DEL with the C1 range, and the Unicode line
	// and paragraph separators. An ordinary space (0x20) is not included; callers that refuse it
	// test for white space themselves.
	bool IsControlOrLineBreak(TCHAR Char)
	{
		return Char < 0x20 || (Char >= 0x7F && Char <= 0x9F) || Char == 0x2028 || Char == 0x2029;
	}

	/** Lower-case copy of the id: every model-id test of the adapters compares against it. */
	FString LowerId(const FString& ModelId)
	{
		return ModelId.ToLower();
	}
}

// -------------------------------------------------------------------------------------------------
// Factory and model-id tests

bool IsOpenAIModel(const FString& ModelId)
{
	const FString Id = LowerId(ModelId);
	for (const TCHAR* Prefix : { TEXT("gpt-"), TEXT("gpt5"), TEXT("o3"), TEXT("o4"), TEXT("codex") })
	{
		// The case-sensitive compare is enough because the id is already lower case and so are the
		// prefixes: "GPT-4o" becomes "gpt-4o" and matches "gpt-".
		if (Id.StartsWith(Prefix, ESearchCase::CaseSensitive))
		{
			return true;
		}
	}
	return false;
}

// Looks for the word anywhere in the id, not just at the start: "gpt-5-codex" passes here, while
// IsOpenAIModel accepts it for its "gpt-" prefix.
bool IsCodexModelId(const FString& ModelId)
{
	return LowerId(ModelId).Contains(TEXT("codex"), ESearchCase::CaseSensitive);
}

bool IsMinimaxModel(const FString& ModelId)
{
	return LowerId(ModelId).StartsWith(TEXT("minimax-"), ESearchCase::CaseSensitive);
}

// Anthropic is the fallback: an empty or unknown id ends there too. The prefixes of the two tests
// do not overlap, so their order does not affect the choice. The caller owns the new provider.
TUniquePtr<ILLMProvider> MakeProviderForModel(const FString& ModelId)
{
	if (IsOpenAIModel(ModelId))
	{
		return MakeUnique<FOpenAIProvider>();
	}
	if (IsMinimaxModel(ModelId))
	{
		return MakeUnique<FMinimaxProvider>();
	}
	return MakeUnique<FAnthropicProvider>();
}

// -------------------------------------------------------------------------------------------------
// Header and URL values

namespace OrvaneAIProviderSettings
{
	FString TrimHeaderValue(const FString& Value)
	{
		return Value.TrimStartAndEnd();
	}

	// Judges the trimmed value, because that is what gets sent: a key pasted with a line feed at
	// its end passes, one with a line feed in the middle fails. An empty value passes.
	bool IsSafeHeaderValue(const FString& Value)
	{
		for (const TCHAR Char : TrimHeaderValue(Value))
		{
			if (IsControlOrLineBreak(Char))
			{
				return false;
			}
		}
		return true;
	}

	// Nothing is trimmed here, unlike header values, so even a leading blank refuses the URL. An
	// empty URL passes this test and is left to OrvaneAIEndpointUrl::IsAllowed.
	bool HasOnlyUrlCharacters(const FString& Url)
	{
		for (const TCHAR Char : Url)
		{
			if (IsControlOrLineBreak(Char) || FChar::IsWhitespace(Char) || Char == TCHAR('"') || Char == TCHAR('\''))
			{
				return false;
			}
		}
		return true;
	}

	bool IsSafeUrl(const FString& Url)
	{
		return HasOnlyUrlCharacters(Url) && OrvaneAIEndpointUrl::IsAllowed(Url);
	}

	FString SendableHeaderValue(const FString& Value)
	{
		// A value that could split the header file into further lines is never written.
		return IsSafeHeaderValue(Value) ? TrimHeaderValue(Value) : FString();
	}

	void CheckHeaderValue(const TCHAR* SettingName, const FString& Value, TArray<FString>& InOutProblems)
	{
		if (!IsSafeHeaderValue(Value))
		{
			InOutProblems.Add(FString::Printf(TEXT("%s contains a line break or another control character and cannot be sent in a request header; enter it again without them."), SettingName));
		}
	}

	// Adds at most one problem per URL: the endpoint rule is asked only once the characters are in
	// order.
	void CheckUrl(const TCHAR* SettingName, const FString& Url, TArray<FString>& InOutProblems)
	{
		if (!HasOnlyUrlCharacters(Url))
		{
			InOutProblems.Add(FString::Printf(TEXT("%s contains quotes, white space or a control character and cannot be used as the endpoint URL; set it to a plain URL."), SettingName));
		}
		else if (!OrvaneAIEndpointUrl::IsAllowed(Url))
		{
			InOutProblems.Add(OrvaneAIEndpointUrl::DescribeRefusal(SettingName));
		}
	}

	// OutProblem is written only on failure. Each problem is a full sentence, so a blank between
	// them is enough to make one message.
	bool Conclude(const TArray<FString>& Problems, FString& OutProblem)
	{
		if (Problems.IsEmpty())
		{
			return true;
		}
		OutProblem = FString::Join(Problems, TEXT(" "));
		return false;
	}
}

// -------------------------------------------------------------------------------------------------
// Stream decoder

bool FAnthropicStreamState::ProcessEvent(const FAnthropicSSEEvent& Event, FString& OutTextDelta)
{
	// Cleared before any early return, so text from an earlier event cannot be taken for this
	// one's.
	OutTextDelta.Reset();
	if (!Event.Data.IsValid())
	{
		return false;
	}
	const FJsonObject& Data = *Event.Data;
	const FString& Name = Event.EventName;

	if (Name.Equals(TEXT("message_start"), ESearchCase::IgnoreCase))
	{
		// Set before the usage is read, so a message_start without usage still lets block events
		// through.
		bMessageStarted = true;
		ReadMessageStart(Data);
	}
	else if (Name.Equals(TEXT("content_block_start"), ESearchCase::IgnoreCase))
	{
		// Only the start event needs this gate. Deltas and stops are held back by OpenBlockIndex,
		// which the decoder sets nowhere but in ReadBlockStart.
		if (!bMessageStarted)
		{
			UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Stream: content_block_start before message_start ignored"));
			return false;
		}
		ReadBlockStart(Data);
	}
	else if (Name.Equals(TEXT("content_block_delta"), ESearchCase::IgnoreCase))
	{
		// The block check runs first, so a delta for another block changes neither the buffers nor
		// the joiners.
		return IsForOpenBlock(Data, Name) && ReadBlockDelta(Data, OutTextDelta);
	}
	else if (Name.Equals(TEXT("content_block_stop"), ESearchCase::IgnoreCase))
	{
		if (IsForOpenBlock(Data, Name)) { FinalizeCurrentBlock(); }
	}
	else if (Name.Equals(TEXT("message_delta"), ESearchCase::IgnoreCase))
	{
		FinalizeOpenBlockAtMessageEnd();
		ReadMessageDelta(Data);
	}
	else if (Name.Equals(TEXT("message_stop"), ESearchCase::IgnoreCase))
	{
		FinalizeOpenBlockAtMessageEnd();
		// Set here alone. A stream that merely stops arriving leaves it false, and HasStreamError
		// then reports the answer as incomplete.
		bStreamComplete = true;
	}
	else if (Name.Equals(TEXT("error"), ESearchCase::IgnoreCase))
	{
		ReadStreamError(Data);
	}
	// Any other name (the keep-alive ping among them) carries nothing to decode.
	return false;
}

// Runs at both message_delta and message_stop. The second call normally finds nothing to do, since
// finalizing sets OpenBlockIndex back to INDEX_NONE and so no block is added twice.
void FAnthropicStreamState::FinalizeOpenBlockAtMessageEnd()
{
	// A block whose stop named another index still ends with the message rather than vanish.
	if (OpenBlockIndex != INDEX_NONE) { FinalizeCurrentBlock(); }
}

// An event without an index is taken to mean whichever block is open. With block 1 open, a delta
// for index 2 is dropped, while one with no index is accepted. With no block open, both are
// dropped.
bool FAnthropicStreamState::IsForOpenBlock(const FJsonObject& Data, const FString& EventName) const
{
	double Index = 0.0;
	const bool bHasIndex = Data.TryGetNumberField(TEXT("index"), Index);
	if (OpenBlockIndex == INDEX_NONE || (bHasIndex && (int32)Index != OpenBlockIndex))
	{
		UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Stream: %s for block %d ignored (no such block is open)"), *EventName, bHasIndex ? (int32)Index : -1);
		return false;
	}
	return true;
}

// Takes the input-side counts only; the output count comes later, in ReadMessageDelta.
void FAnthropicStreamState::ReadMessageStart(const FJsonObject& Data)
{
	const FJsonObject* Message = FindObject(Data, TEXT("message"));
	const FJsonObject* Usage = Message ? FindObject(*Message, TEXT("usage")) : nullptr;
	if (!Usage)
	{
		return;
	}
	Usage->TryGetNumberField(TEXT("input_tokens"), InputTokens);
	Usage->TryGetNumberField(TEXT("cache_read_input_tokens"), CacheReadInputTokens);
	Usage->TryGetNumberField(TEXT("cache_creation_input_tokens"), CacheCreationInputTokens);
}

void FAnthropicStreamState::ReadBlockStart(const FJsonObject& Data)
{
	// Kept in a local until the buffers are reset below. For any other block type it stays empty,
	// which clears data left in CurrentRedactedData.
	FString RedactedData;
	if (const FJsonObject* Block = FindObject(Data, TEXT("content_block")))
	{
		CurrentBlockType = ReadText(*Block, TEXT("type"));
		if (CurrentBlockType.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase))
		{
			CurrentToolId = ReadText(*Block, TEXT("id"));
			CurrentToolName = ReadText(*Block, TEXT("name"));
		}
		else if (CurrentBlockType.Equals(TEXT("redacted_thinking"), ESearchCase::IgnoreCase))
		{
			// The encrypted thinking arrives whole in the start event and must go back to the API unchanged.
			RedactedData = ReadText(*Block, TEXT("data"));
		}
	}
	CurrentText.Reset();
	CurrentToolInputJson.Reset();
	CurrentThinking.Reset();
	CurrentSignature.Reset();
	CurrentRedactedData = MoveTemp(RedactedData);
	// Half a surrogate pair held back from an earlier block must not be joined to the first piece
	// of this one.
	TextJoiner.Reset();
	ThinkingJoiner.Reset();
	double Index = 0.0;
	// A missing index becomes 0 rather than INDEX_NONE, which would mean that no block is open and
	// cause the block's deltas to be ignored.
	OpenBlockIndex = Data.TryGetNumberField(TEXT("index"), Index) ? (int32)Index : 0;
}

bool FAnthropicStreamState::ReadBlockDelta(const FJsonObject& Data, FString& OutTextDelta)
{
	const FJsonObject* Delta = FindObject(Data, TEXT("delta"));
	if (!Delta)
	{
		return false;
	}
	const FString DeltaType = ReadText(*Delta, TEXT("type"));
	if (DeltaType.Equals(TEXT("text_delta"), ESearchCase::IgnoreCase))
	{
		const FString Piece = ReadText(*Delta, TEXT("text"));
		// The stored text takes the raw piece, the live text goes through the joiner. If a piece
		// ends with the first half of an emoji, only the live output waits for the second half;
		// the final block has every unit in order.
		CurrentText += Piece;
		OutTextDelta = TextJoiner.Take(Piece);
		// A piece held back whole gives false, so the caller is not handed an empty update.
		return !FSurrogatePairJoiner::IsHeldWhole(Piece, OutTextDelta);
	}
	if (DeltaType.Equals(TEXT("input_json_delta"), ESearchCase::IgnoreCase))
	{
		// The pieces are fragments that need not parse alone, such as {"pa followed by th":"x"}.
		// They are only joined here; FinalizeCurrentBlock parses the whole.
		CurrentToolInputJson += ReadText(*Delta, TEXT("partial_json"));
	}
	else if (DeltaType.Equals(TEXT("thinking_delta"), ESearchCase::IgnoreCase))
	{
		const FString Thinking = ReadText(*Delta, TEXT("thinking"));
		CurrentThinking += Thinking;
		const FString Ready = ThinkingJoiner.Take(Thinking);
		// Thinking leaves through the callback and never through OutTextDelta, which keeps it out
		// of the visible answer. The callback is optional, and calling an unbound TFunction is an
		// error, hence the test.
		if (OnThinkingDelta && !FSurrogatePairJoiner::IsHeldWhole(Thinking, Ready))
		{
			OnThinkingDelta(Ready);
		}
	}
	else if (DeltaType.Equals(TEXT("signature_delta"), ESearchCase::IgnoreCase))
	{
		// Replaces rather than appends, unlike the other deltas: the signature is taken as one
		// whole value.
		CurrentSignature = ReadText(*Delta, TEXT("signature"));
	}
	return false;
}

void FAnthropicStreamState::ReadMessageDelta(const FJsonObject& Data)
{
	if (const FJsonObject* Delta = FindObject(Data, TEXT("delta")))
	{
		Delta->TryGetStringField(TEXT("stop_reason"), StopReason);
	}
	if (const FJsonObject* Usage = FindObject(Data, TEXT("usage")))
	{
		// Assigned, not added, because the API reports a running total: 10 followed by 25 means 25
		// output tokens. An event without the field keeps the last count.
		Usage->TryGetNumberField(TEXT("output_tokens"), OutputTokens);
	}
}

void FAnthropicStreamState::ReadStreamError(const FJsonObject& Data)
{
	// Set before the body is looked at, so an error event with no readable details still fails the
	// stream.
	bStreamFailed = true;
	if (const FJsonObject* Error = FindObject(Data, TEXT("error")))
	{
		Error->TryGetStringField(TEXT("type"), StreamErrorType);
		Error->TryGetStringField(TEXT("message"), StreamErrorMessage);
	}
	else
	{
		// The flat form, with the message beside the event's other fields, supplies no error type;
		// StreamErrorType stays as it was.
		Data.TryGetStringField(TEXT("message"), StreamErrorMessage);
	}
}

// Writes the type names as literals instead of copying CurrentBlockType, because the comparisons
// ignore case and the stored block should have the API's spelling. The "type" field also serves as
// the sign that the kind was recognised: without it the block is not added.
void FAnthropicStreamState::FinalizeCurrentBlock()
{
	TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
	if (CurrentBlockType.Equals(TEXT("text"), ESearchCase::IgnoreCase))
	{
		Block->SetStringField(TEXT("type"), TEXT("text"));
		Block->SetStringField(TEXT("text"), CurrentText);
	}
	else if (CurrentBlockType.Equals(TEXT("tool_use"), ESearchCase::IgnoreCase))
	{
		// No input pieces is a tool called without arguments; pieces that do not form an object count the same.
		TSharedPtr<FJsonObject> Input;
		// Parsing waits until the block ends because only then is the text complete. An empty
		// buffer fails to parse and so becomes an empty object, which keeps "input" an object in
		// every tool_use block.
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(CurrentToolInputJson), Input) || !Input.IsValid())
		{
			Input = MakeShared<FJsonObject>();
		}
		Block->SetStringField(TEXT("type"), TEXT("tool_use"));
		Block->SetStringField(TEXT("id"), CurrentToolId);
		Block->SetStringField(TEXT("name"), CurrentToolName);
		Block->SetObjectField(TEXT("input"), Input);
	}
	else if (CurrentBlockType.Equals(TEXT("thinking"), ESearchCase::IgnoreCase))
	{
		Block->SetStringField(TEXT("type"), TEXT("thinking"));
		Block->SetStringField(TEXT("thinking"), CurrentThinking);
		// Left out altogether when none arrived, so the block never carries an empty signature.
		if (!CurrentSignature.IsEmpty())
		{
			Block->SetStringField(TEXT("signature"), CurrentSignature);
		}
		if (OnThinkingDone)
		{
			// Must come before ClearBlock, which empties the very string passed here. The callback
			// gets the full raw thinking, whatever the joiner may still be holding back.
			OnThinkingDone(CurrentThinking);
		}
	}
	else if (CurrentBlockType.Equals(TEXT("redacted_thinking"), ESearchCase::IgnoreCase))
	{
		Block->SetStringField(TEXT("type"), TEXT("redacted_thinking"));
		Block->SetStringField(TEXT("data"), CurrentRedactedData);
	}
	// A block of a kind this decoder does not know has no type: it is never part of the answer.
	if (Block->HasField(TEXT("type"))) { ContentBlocks.Add(MakeShared<FJsonValueObject>(Block)); }
	else { UE_LOG(LogOrvaneAIAgent, Verbose, TEXT("Stream: block of type '%s' left out of the answer"), *CurrentBlockType); }
	// Also done for an unknown block, so its remains cannot leak into the next one and the end of
	// the message does not finalize it again.
	ClearBlock();
}

// Resetting OpenBlockIndex is what makes late deltas and stops for this block be ignored. Finished
// blocks, token counts and the stop reason belong to the whole message and stay.
void FAnthropicStreamState::ClearBlock()
{
	OpenBlockIndex = INDEX_NONE;
	CurrentBlockType.Reset();
	CurrentText.Reset();
	CurrentToolInputJson.Reset();
	CurrentToolId.Reset();
	CurrentToolName.Reset();
	CurrentThinking.Reset();
	CurrentSignature.Reset();
	CurrentRedactedData.Reset();
}

TSharedPtr<FJsonObject> FAnthropicStreamState::BuildResponseJson() const
{
	TSharedPtr<FJsonObject> Usage = MakeShared<FJsonObject>();
	Usage->SetNumberField(TEXT("input_tokens"), InputTokens);
	Usage->SetNumberField(TEXT("output_tokens"), OutputTokens);
	Usage->SetNumberField(TEXT("cache_read_input_tokens"), CacheReadInputTokens);
	Usage->SetNumberField(TEXT("cache_creation_input_tokens"), CacheCreationInputTokens);

	TSharedPtr<FJsonObject> Response = MakeShared<FJsonObject>();
	// Holds finished blocks only; a block still open is missing. The array is copied but its
	// elements are shared, so a change to a block object shows in the decoder's ContentBlocks as
	// well.
	Response->SetArrayField(TEXT("content"), ContentBlocks);
	Response->SetStringField(TEXT("stop_reason"), StopReason);
	Response->SetObjectField(TEXT("usage"), Usage);
	return Response;
}

bool FAnthropicStreamState::HasStreamError(FString& OutMessage, FString& OutCode) const
{
	// Checked before completeness: a stream that fails usually lacks message_stop too, and the
	// server's reason must win over the general message.
	if (bStreamFailed)
	{
		OutMessage = StreamErrorMessage;
		OutCode = StreamErrorType;
		return true;
	}
	if (!bStreamComplete)
	{
		OutMessage = IncompleteStreamMessage;
		OutCode = IncompleteStreamCode;
		return true;
	}
	return false;
}

FAnthropicStreamStateAdapter::FAnthropicStreamStateAdapter()
{
	// The forwarders look the callbacks up at each call, so callbacks bound after construction take effect.
	State.OnThinkingDelta = [this](const FString& Thinking)
	{
		// State's own callback is bound from construction on, so its test always passes. This one
		// decides whether anybody listens.
		if (OnThinkingDelta)
		{
			OnThinkingDelta(Thinking);
		}
	};
	State.OnThinkingDone = [this](const FString& Thinking)
	{
		if (OnThinkingDone)
		{
			OnThinkingDone(Thinking);
		}
	};
}

bool FAnthropicStreamStateAdapter::ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta)
{
	return State.ProcessEvent(FAnthropicSSEEvent{ EventName, Data }, OutTextDelta);
}

TSharedPtr<FJsonObject> FAnthropicStreamStateAdapter::BuildResponseJson() const
{
	return State.BuildResponseJson();
}

bool FAnthropicStreamStateAdapter::HasStreamError(FString& OutMessage, FString& OutCode) const
{
	return State.HasStreamError(OutMessage, OutCode);
}

// -------------------------------------------------------------------------------------------------
// Adapter

FString FAnthropicProvider::GetName() const
{
	return TEXT("anthropic");
}

int32 FAnthropicProvider::CacheTtlSeconds() const
{
	// Five minutes, the default lifetime of an "ephemeral" cache entry; MakeCacheMarker asks for
	// no other. Change the two together.
	return 300;
}

// OutShape must be handed to GetExtraCurlHeaders for the same request, so that the beta header
// agrees with the body. The message objects are shared with the caller and are edited in place
// when the cache marker is set.
TSharedPtr<FJsonObject> FAnthropicProvider::BuildRequestBody(const FOrvaneAIAgentConfig& Config, const TArray<TSharedPtr<FJsonValue>>& Messages,
	const TArray<TSharedPtr<FJsonValue>>& Tools, const FString& SystemPrompt, FLLMRequestShape& OutShape) const
{
	TSharedPtr<FJsonObject> Body = MakeShared<FJsonObject>();
	Body->SetStringField(TEXT("model"), Config.Model);
	Body->SetNumberField(TEXT("max_tokens"), Config.MaxTokens);
	Body->SetBoolField(TEXT("stream"), true);

	bool bThinkingEnabled = false;
	bool bEffortEnabled = false;
	FOrvaneAIAgent::ApplyModelRequestShape(Body, Config, bThinkingEnabled, bEffortEnabled);
	OutShape.bThinkingEnabled = bThinkingEnabled;
	OutShape.bEffortEnabled = bEffortEnabled;

	// Sent as an array with one block instead of a plain string, because only a block can carry
	// cache_control. The API orders its cached prefix as tools, system, messages, so this marker
	// covers the tools as well.
	TSharedPtr<FJsonObject> SystemBlock = MakeShared<FJsonObject>();
	SystemBlock->SetStringField(TEXT("type"), TEXT("text"));
	SystemBlock->SetStringField(TEXT("text"), SystemPrompt);
	SystemBlock->SetObjectField(TEXT("cache_control"), MakeCacheMarker());
	Body->SetArrayField(TEXT("system"), { MakeShared<FJsonValueObject>(SystemBlock) });

	Body->SetArrayField(TEXT("tools"), Tools);
	if (!Messages.IsEmpty())
	{
		PlaceCacheBreakpoint(Messages);
	}
	Body->SetArrayField(TEXT("messages"), Messages);
	return Body;
}

// The array is const, but the JSON objects behind it are changed. If the first of three messages
// still has a marker from an earlier build, it is removed and the third message's last block gets
// one. Moving the marker to the end lets the cached prefix grow with the conversation.
void FAnthropicProvider::PlaceCacheBreakpoint(const TArray<TSharedPtr<FJsonValue>>& Messages)
{
	// Clean slate first, so that repeated builds over one conversation never pile up markers.
	for (const TSharedPtr<FJsonValue>& Message : Messages)
	{
		const TSharedPtr<FJsonObject>* MessageObject = nullptr;
		TArray<TSharedPtr<FJsonValue>>* Content = nullptr;
		// Plain string content is skipped, since it has no block that could hold a marker.
		if (!Message.IsValid() || !Message->TryGetObject(MessageObject) || !(*MessageObject)->TryGetArrayField(TEXT("content"), Content))
		{
			continue;
		}
		for (const TSharedPtr<FJsonValue>& Block : *Content)
		{
			const TSharedPtr<FJsonObject>* BlockObject = nullptr;
			if (Block.IsValid() && Block->TryGetObject(BlockObject))
			{
				(*BlockObject)->RemoveField(TEXT("cache_control"));
			}
		}
	}

	const TSharedPtr<FJsonObject>* LastMessage = nullptr;
	if (Messages.IsEmpty() || !Messages.Last().IsValid() || !Messages.Last()->TryGetObject(LastMessage))
	{
		return;
	}
	TArray<TSharedPtr<FJsonValue>>* Content = nullptr;
	FString TextContent;
	if ((*LastMessage)->TryGetArrayField(TEXT("content"), Content))
	{
		const TSharedPtr<FJsonObject>* LastBlock = nullptr;
		// Empty content, or a last element that is not an object, leaves the messages without a
		// marker; the request is still valid without one.
		if (!Content->IsEmpty() && Content->Last().IsValid() && Content->Last()->TryGetObject(LastBlock))
		{
			(*LastBlock)->SetObjectField(TEXT("cache_control"), MakeCacheMarker());
		}
	}
	else if ((*LastMessage)->HasTypedField<EJson::String>(TEXT("content")) && (*LastMessage)->TryGetStringField(TEXT("content"), TextContent))
	{
		// A string cannot carry a marker, so "hi" is rewritten as an array with one text block
		// "hi". The message keeps that form, and the next build clears its marker through the
		// array path. The type is tested before the read because TryGetStringField would also
		// accept a number.
		TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
		Block->SetStringField(TEXT("type"), TEXT("text"));
		Block->SetStringField(TEXT("text"), TextContent);
		Block->SetObjectField(TEXT("cache_control"), MakeCacheMarker());
		(*LastMessage)->SetArrayField(TEXT("content"), { MakeShared<FJsonValueObject>(Block) });
	}
}

FString FAnthropicProvider::GetEndpointUrl(const FOrvaneAIAgentConfig& Config) const
{
	// Empty text stands for a refused URL, so the caller must not start a request with it;
	// ValidateRequestSettings supplies the reason.
	if (!OrvaneAIProviderSettings::IsSafeUrl(Config.AnthropicBaseUrl))
	{
		return FString();
	}
	return FString::Printf(TEXT("%s/v1/messages"), *Config.AnthropicBaseUrl);
}

TArray<FString> FAnthropicProvider::GetExtraCurlHeaders(const FOrvaneAIAgentConfig& Config, const FLLMRequestShape& Shape) const
{
	TArray<FString> Lines;
	// The line is added even when the key was refused, then with an empty value.
	Lines.Add(FString::Printf(TEXT("x-api-key: %s"), *OrvaneAIProviderSettings::SendableHeaderValue(Config.AnthropicApiKey)));
	Lines.Add(TEXT("anthropic-version: 2023-06-01"));
	const FString Beta = FOrvaneAIAgent::BuildAnthropicBetaHeader(Config, Shape.bThinkingEnabled, Shape.bEffortEnabled);
	if (!Beta.IsEmpty())
	{
		Lines.Add(FString::Printf(TEXT("anthropic-beta: %s"), *Beta));
	}
	return Lines;
}

TSharedPtr<ILLMStreamState> FAnthropicProvider::CreateStreamState() const
{
	// One decoder per answer: nothing resets its counts, finished blocks or completion flag, so a
	// second stream would mix with the first.
	return MakeShared<FAnthropicStreamStateAdapter>();
}

void FAnthropicProvider::ParseErrorBody(const TSharedPtr<FJsonObject>& ErrorBody, FAnthropicCallOutcome& Outcome) const
{
	if (!ErrorBody.IsValid())
	{
		return;
	}
	// The whole body is kept even if it has no "error" object. Fields that are missing leave the
	// outcome's type and message as the caller set them.
	Outcome.Response = ErrorBody;
	if (const FJsonObject* Error = FindObject(*ErrorBody, TEXT("error")))
	{
		Error->TryGetStringField(TEXT("type"), Outcome.ErrorType);
		Error->TryGetStringField(TEXT("message"), Outcome.ErrorMessage);
	}
}

// Both checks run before the verdict, so a bad key and a bad URL are reported together. An empty
// key is no problem here, as only unsendable characters are looked for.
bool FAnthropicProvider::ValidateRequestSettings(const FOrvaneAIAgentConfig& Config, FString& OutProblem) const
{
	TArray<FString> Problems;
	OrvaneAIProviderSettings::CheckHeaderValue(TEXT("The Anthropic API key"), Config.AnthropicApiKey, Problems);
	OrvaneAIProviderSettings::CheckUrl(TEXT("The Anthropic base URL"), Config.AnthropicBaseUrl, Problems);
	return OrvaneAIProviderSettings::Conclude(Problems, OutProblem);
}
