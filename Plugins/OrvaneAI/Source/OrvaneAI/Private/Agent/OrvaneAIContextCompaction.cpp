// Context window management: how much of the window a request occupied, the effective limit, and the compaction
// of a long conversation (old tool results cleared, the middle replaced by the model's summary of it).
#include "Agent/OrvaneAIAgent.h"

#include "Agent/OrvaneAIAgentRunState.h"
#include "Agent/OrvaneAIAgentShared.h"

using namespace OrvaneAIAgentJson;
using namespace OrvaneAIAgentShared;

namespace
{
	const TCHAR* const SummaryFallback = TEXT("[Conversation summarized: earlier turns removed to save context]");
	const TCHAR* const LeftOutNote = TEXT("[Earlier turns of this session were left out to fit the model's context window.]");

	/** Characters a token stands for in the estimate, and what one image costs whatever its size. */
	constexpr int64 CharsPerToken = 4;
	constexpr int64 TokensPerImage = 1600;

	/** The slice [Start, End) of the conversation. */
	TArray<TSharedPtr<FJsonValue>> Slice(const TArray<TSharedPtr<FJsonValue>>& Messages, int32 Start, int32 End)
	{
		TArray<TSharedPtr<FJsonValue>> Part;
		for (int32 Index = Start; Index < End; ++Index) { Part.Add(Messages[Index]); }
		return Part;
	}

	/** A message whose "content" is a plain text. */
	TSharedPtr<FJsonValue> TextMessage(const TCHAR* Role, const TCHAR* Text)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("role"), Role);
		Object->SetStringField(TEXT("content"), Text);
		return MakeShared<FJsonValueObject>(Object);
	}

	// A null or non-object value is simply not an answer, so the loops below can test raw history
	// entries without checking them first.
	bool IsAssistantMessage(const TSharedPtr<FJsonValue>& Value)
	{
		FString Role;
		return Value.IsValid() && Value->Type == EJson::Object && Value->AsObject()->TryGetStringField(TEXT("role"), Role) && Role.Equals(TEXT("assistant"), ESearchCase::IgnoreCase);
	}
}

// Counts the condensed text at four characters a token, takes out the encoded data of images and
// adds a flat cost for each image instead. With 8,000 characters, 6,000 of them image data, that
// is 2,000 / 4 + 1,600 = 2,100 tokens.
int64 FOrvaneAIAgent::EstimateTokens(const TArray<TSharedPtr<FJsonValue>>& Messages)
{
	// A rough measure, taken before any request is sent: the text as it goes on the wire, an image at its flat cost.
	int64 Chars = Condense(Messages).Len();
	int64 Images = 0;
	for (const TSharedPtr<FJsonValue>& Value : Messages)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = Value.IsValid() && Value->Type == EJson::Object ? ContentBlocks(Value->AsObject()) : nullptr;
		if (!Blocks) { continue; }
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			const TSharedPtr<FJsonObject>* Source = nullptr;
			FString Data;
			if (!HasType(Block, TEXT("image"))) { continue; }
			++Images;
			if (Block->AsObject()->TryGetObjectField(TEXT("source"), Source) && (*Source)->TryGetStringField(TEXT("data"), Data)) { Chars -= Data.Len(); }
		}
	}
	return FMath::Max<int64>(Chars, 0) / CharsPerToken + Images * TokensPerImage;
}

// Adds the three counts, treating a negative one as zero so that it can't lower the sum. An input
// of 1,200 with 30,000 read from the cache gives 31,200.
int64 FOrvaneAIAgent::ComputeContextInputTokens(const FString& ProviderName, int64 InputTokens, int64 CacheReadTokens, int64 CacheCreationTokens)
{
	// Every provider's decoder reports the cached part apart from the input count (for the price); the
	// request occupied both.
	return FMath::Max<int64>(InputTokens, 0) + FMath::Max<int64>(CacheReadTokens, 0) + FMath::Max<int64>(CacheCreationTokens, 0);
}

// Replaces the text of old tool results with a short note, keeping the newest KeepRecent. The
// blocks themselves stay, tool_use_id included, so every tool call still has its answer. The JSON
// objects are edited in place, and anyone else holding the same pointers sees the change.
void FOrvaneAIAgent::MicrocompactToolResults(TArray<TSharedPtr<FJsonValue>>& Messages, int32 KeepRecent)
{
	TArray<TSharedPtr<FJsonObject>> Results;
	for (const TSharedPtr<FJsonValue>& Value : Messages)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { continue; }
		if (const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Value->AsObject()))
		{
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				if (HasType(Block, TEXT("tool_result"))) { Results.Add(Block->AsObject()); }
			}
		}
	}
	// Results is in conversation order, so the oldest come first: with 7 results and KeepRecent 2,
	// the entries 0 to 4 are cleared.
	const int32 ToClear = Results.Num() - KeepRecent;
	if (ToClear < 1) { return; }
	for (int32 Index = 0; Index < ToClear; ++Index)
	{
		FString Content;
		// Content that is not a plain string leaves Content empty; it is replaced all the same and
		// noted as 0 chars.
		Results[Index]->TryGetStringField(TEXT("content"), Content);
		Results[Index]->SetStringField(TEXT("content"), FString::Printf(TEXT("[tool result cleared, was %d chars]"), Content.Len()));
	}
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Microcompacted %d old tool results (kept %d recent)"), ToClear, KeepRecent);
}

int32 FOrvaneAIAgent::GetEffectiveContextLimit() const
{
	// Room for the answer is taken off the window, but at most 20,000 tokens of it. With a window
	// of 200,000, MaxTokens 8,000 leaves 192,000 and MaxTokens 32,000 leaves 180,000.
	return GetModelContextLimit(Config.Model) - FMath::Min(Config.MaxTokens, 20000);
}

bool FOrvaneAIAgent::ShouldTrimConversation() const
{
	// The comparison is strict: at a threshold of 0.75 and a limit of 180,000, a request of
	// 135,000 tokens does not trim and one of 135,001 does.
	return LastInputTokens > (int32)FMath::FloorToFloat(Config.CompactionThreshold * (float)GetEffectiveContextLimit());
}

// Splits the conversation into groups that begin at assistant messages, keeps the first message
// and the last two groups, and puts a summary in place of what lies between. False means no
// messages were removed, though older tool results may already have been cleared by then.
// OutSummary is written only on success.
bool FOrvaneAIAgent::TrimConversation(TArray<TSharedPtr<FJsonValue>>& Messages, bool bKeepWithoutSummary, FString* OutSummary)
{
	if (Messages.Num() < 6) { return false; }
	MicrocompactToolResults(Messages, 2);

	// Covers the messages from StartIndex up to but not including EndIndex.
	struct FMessageGroup { int32 StartIndex; int32 EndIndex; int32 ToolUseCount; };
	// The first message is a group of its own. Seven messages that alternate from the user give
	// the groups [0,1), [1,3), [3,5) and [5,7).
	TArray<FMessageGroup> Groups = { { 0, 1, 0 } };
	int32 Start = 1;
	for (int32 Index = 1; Index < Messages.Num(); ++Index)
	{
		// Without the Index > Start test, an assistant message at index 1 would add an empty
		// group.
		if (IsAssistantMessage(Messages[Index]) && Index > Start)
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
	// The first group and the last two are kept, so four is the smallest number that leaves
	// something to drop.
	if (G < 4) { return false; }

	int32 DroppedToolCalls = 0;
	TArray<TSharedPtr<FJsonValue>> Dropped;
	// Groups 1 to G - 3 are the middle. With the four groups of seven messages this is group 1
	// alone, and the result is the first message, the summary and messages 3 to 6.
	for (int32 GroupIndex = 1; GroupIndex <= G - 3; ++GroupIndex)
	{
		DroppedToolCalls += Groups[GroupIndex].ToolUseCount;
		for (int32 Index = Groups[GroupIndex].StartIndex; Index < Groups[GroupIndex].EndIndex; ++Index) { Dropped.Add(Messages[Index]); }
	}
	bool bUsable = false;
	const FString Summary = SummarizeDropped(Dropped, bUsable);
	// When the caller does not ask to keep the conversation, the fallback text takes the place of
	// the summary and the middle is dropped anyway.
	if (!bUsable && bKeepWithoutSummary)
	{
		// Dropping the middle without its summary loses the work it holds: the conversation stays as it is, and the
		// next threshold tries again (a request the provider then refuses as too long is trimmed all the same).
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("No usable summary; keeping the conversation (%d messages) until a later turn"), Messages.Num());
		return false;
	}
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("AI summarization of %d dropped groups (%d tool calls) complete"), G - 3, DroppedToolCalls);

	TArray<TSharedPtr<FJsonValue>> Kept = { Messages[0] };
	const TSharedPtr<FJsonObject> SummaryMessage = MakeShared<FJsonObject>();
	SummaryMessage->SetStringField(TEXT("role"), TEXT("user"));
	SummaryMessage->SetStringField(TEXT("content"), Summary);
	Kept.Add(ObjectValue(SummaryMessage));
	// The request this run answers stays word for word: in a resumed session it lies in the middle, not first.
	const TSharedPtr<FJsonValue> Request = CurrentRun ? CurrentRun->RequestMessage : nullptr;
	// Contains compares pointers, so RequestMessage must be the same JSON value that sits in
	// Messages. A request that is the first message or lies in the tail is not in Dropped and is
	// not added twice.
	if (Request.IsValid() && Dropped.Contains(Request)) { Kept.Add(Request); }
	// The tail begins at an assistant message, because every group from index 2 on does; tool
	// calls in it therefore keep the results that follow them.
	for (int32 Index = Groups[G - 2].StartIndex; Index < Messages.Num(); ++Index) { Kept.Add(Messages[Index]); }
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Trimmed conversation: dropped %d groups (%d tool calls), %d -> %d messages"), G - 3, DroppedToolCalls, Messages.Num(), Kept.Num());
	Messages = MoveTemp(Kept);
	if (OutSummary) { *OutSummary = Summary; }
	return true;
}

// Shortens the history without calling the model: a small head, a note that turns were left out,
// then the newest turns that fit. Returns false, changing nothing, when the estimate is already
// within the budget. If even the newest turn is too large, no turn is kept and the note, with or
// without the head, is what remains.
bool FOrvaneAIAgent::CutHistoryToFit(TArray<TSharedPtr<FJsonValue>>& Messages, int64 BudgetTokens)
{
	if (EstimateTokens(Messages) <= BudgetTokens) { return false; }
	// The head (what came before the first answer: the session's first request, an earlier summary) stays when it
	// is small; then whole turns from the newest back, each an answer with the results that follow it.
	int32 FirstAnswer = 0;
	while (FirstAnswer < Messages.Num() && !IsAssistantMessage(Messages[FirstAnswer])) { ++FirstAnswer; }
	TArray<TSharedPtr<FJsonValue>> Kept = Slice(Messages, 0, FirstAnswer);
	// The head may take a quarter of the budget, so that an oversized first request can't crowd
	// out the recent turns. With 40,000 tokens, a head above 10,000 goes.
	if (EstimateTokens(Kept) > BudgetTokens / 4) { Kept.Reset(); }
	// The note has the user role, so the assistant message that opens the tail follows a user
	// message even when the head was dropped.
	Kept.Add(TextMessage(TEXT("user"), LeftOutNote));
	int64 Used = EstimateTokens(Kept);

	int32 TailStart = Messages.Num();
	for (int32 End = Messages.Num(); End > FirstAnswer;)
	{
		int32 TurnStart = End - 1;
		// Steps back over the results to the answer they belong to. The message at FirstAnswer is
		// an assistant message, so this ends on one.
		while (TurnStart > FirstAnswer && !IsAssistantMessage(Messages[TurnStart])) { --TurnStart; }
		const int64 Turn = EstimateTokens(Slice(Messages, TurnStart, End));
		// Stops at the first turn that does not fit instead of trying older, smaller ones: the
		// kept tail has to be unbroken up to the newest message.
		if (Used + Turn > BudgetTokens) { break; }
		Used += Turn;
		TailStart = TurnStart;
		End = TurnStart;
	}
	const int32 Before = Messages.Num();
	Kept.Append(Slice(Messages, TailStart, Messages.Num()));
	UE_LOG(LogOrvaneAIAgent, Warning, TEXT("Left out %d of %d messages to fit about %lld tokens"), Before - (Messages.Num() - TailStart), Before, (long long)BudgetTokens);
	Messages = MoveTemp(Kept);
	return true;
}

// Gives the text without telling whether it is a real summary; a caller that must know uses
// SummarizeDropped.
FString FOrvaneAIAgent::SummarizeConversation(const TArray<TSharedPtr<FJsonValue>>& DroppedMessages)
{
	bool bUsable = false;
	return SummarizeDropped(DroppedMessages, bUsable);
}

// Shortens the dropped messages into a transcript, makes the roles alternate, leaves out the
// oldest until the request fits, asks the model under temporary settings and strips the tags from
// its answer. Every failure returns the fallback text with bOutUsable false; the flag turns true
// just before the final return.
FString FOrvaneAIAgent::SummarizeDropped(const TArray<TSharedPtr<FJsonValue>>& DroppedMessages, bool& bOutUsable)
{
	bOutUsable = false;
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
					// The shortened result is a new object because the original still belongs to
					// the conversation, which may be kept if no summary comes back. A result of
					// 5,000 characters goes in as its first 2,000 plus the suffix, with its id and
					// error flag carried over.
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

	TArray<TSharedPtr<FJsonValue>> Request = { TextMessage(TEXT("user"), TEXT("Summarize the following Blueprint editing conversation. The conversation messages follow.")) };
	// Starts true because the opening request is itself a user message.
	bool bLastIsUser = true;
	for (const TSharedPtr<FJsonValue>& Value : Transcript)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { continue; }
		FString Role;
		Value->AsObject()->TryGetStringField(TEXT("role"), Role);
		const bool bUser = Role.Equals(TEXT("user"), ESearchCase::IgnoreCase);
		// Fillers keep user and assistant messages alternating. Two user messages A and B right
		// after the opening become opening, filler, A, filler, B.
		if (bUser && bLastIsUser) { Request.Add(TextMessage(TEXT("assistant"), TEXT("[continued]"))); }
		if (Role.Equals(TEXT("assistant"), ESearchCase::IgnoreCase) && !bLastIsUser) { Request.Add(TextMessage(TEXT("user"), TEXT("[continued]"))); }
		Request.Add(Value);
		bLastIsUser = bUser;
	}
	if (!bLastIsUser) { Request.Add(TextMessage(TEXT("user"), TEXT("Now provide the summary."))); }
	// A summarising request must fit the window itself: the oldest of the dropped turns give way first.
	const int64 RequestRoom = (int64)GetModelContextLimit(Config.Model) - 4000 - (CompactPrompt.Len() / CharsPerToken);
	TArray<int64> Costs;
	int64 Total = 0;
	// Costs gets one entry per message at the same index as in Request, which the next loop relies
	// on to subtract the right amounts.
	for (const TSharedPtr<FJsonValue>& Value : Request) { Total += Costs.Add_GetRef(EstimateTokens({ Value })); }
	int32 LeftOut = 0;
	// The opening request at index 0 and the last two messages are never left out, so of 10
	// messages at most 7 go, even if the rest is still over the room.
	while (Request.Num() - LeftOut > 3 && Total > RequestRoom) { Total -= Costs[1 + LeftOut++]; }
	if (LeftOut > 0)
	{
		Request.RemoveAt(1, LeftOut);
		// The transcript must still begin with an answer after the opening request.
		if (!IsAssistantMessage(Request[1])) { Request.Insert(TextMessage(TEXT("assistant"), TEXT("[continued]")), 1); }
		UE_LOG(LogOrvaneAIAgent, Log, TEXT("Summarising request: left out the oldest %d messages to fit the window"), LeftOut);
	}

	// The call takes no prompt or limits as arguments, so the members are swapped around it. They
	// are put back before the outcome is looked at, since the failure branch returns early.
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
				// The first text block is taken as the whole answer; later blocks are ignored.
				break;
			}
		}
	}
	const int32 AnalysisStart = Text.Find(TEXT("<analysis>"), ESearchCase::IgnoreCase);
	const int32 AnalysisEnd = Text.Find(TEXT("</analysis>"), ESearchCase::IgnoreCase);
	if (AnalysisStart != INDEX_NONE && AnalysisEnd != INDEX_NONE)
	{
		// 11 is the length of the closing tag. An answer with an analysis followed by
		// <summary>Done</summary> ends up as "Done".
		Text = Text.Left(AnalysisStart) + Text.Mid(AnalysisEnd + 11);
	}
	Text.ReplaceInline(TEXT("<summary>"), TEXT(""), ESearchCase::IgnoreCase);
	Text.ReplaceInline(TEXT("</summary>"), TEXT(""), ESearchCase::IgnoreCase);
	Text.TrimStartAndEndInline();
	if (Text.IsEmpty())
	{
		// Empty text, an analysis without a summary, thinking only: nothing that could stand in for the turns.
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("The summarising call answered no summary, using fallback"));
		return SummaryFallback;
	}
	bOutUsable = true;
	return FString::Printf(TEXT("This conversation was summarized to stay within the model's context limit. The summary below covers earlier turns:\n\n%s\n\nRecent messages are preserved verbatim below."), *Text);
}
