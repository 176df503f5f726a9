// Context window management: how much of the window a request occupied, the effective limit, and the compaction
// of a long conversation (old tool results cleared, the middle replaced by the model's summary of it).
#include "Agent/OrvaneAIAgent.h"

#include "Agent/OrvaneAIAgentShared.h"

using namespace OrvaneAIAgentJson;
using namespace OrvaneAIAgentShared;

namespace
{
	const TCHAR* const SummaryFallback = TEXT("[Conversation summarized: earlier turns removed to save context]");
}

int64 FOrvaneAIAgent::ComputeContextInputTokens(const FString& ProviderName, int64 InputTokens, int64 CacheReadTokens, int64 CacheCreationTokens)
{
	// Every provider's decoder reports the cached part apart from the input count (for the price); the
	// request occupied both.
	return FMath::Max<int64>(InputTokens, 0) + FMath::Max<int64>(CacheReadTokens, 0) + FMath::Max<int64>(CacheCreationTokens, 0);
}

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
	const int32 ToClear = Results.Num() - KeepRecent;
	if (ToClear < 1) { return; }
	for (int32 Index = 0; Index < ToClear; ++Index)
	{
		FString Content;
		Results[Index]->TryGetStringField(TEXT("content"), Content);
		Results[Index]->SetStringField(TEXT("content"), FString::Printf(TEXT("[tool result cleared, was %d chars]"), Content.Len()));
	}
	UE_LOG(LogOrvaneAIAgent, Log, TEXT("Microcompacted %d old tool results (kept %d recent)"), ToClear, KeepRecent);
}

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
