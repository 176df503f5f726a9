// Repair of a conversation's history before it is sent: thinking blocks the API would refuse, tool_use ids used
// twice, and tool calls without their results.
#include "Agent/OrvaneAIAgent.h"

#include "Agent/OrvaneAIAgentShared.h"
#include "Common/OrvaneAIToolUseIds.h"

using namespace OrvaneAIAgentShared;

namespace
{
	bool IsThinkingBlock(const TSharedPtr<FJsonValue>& Value)
	{
		return HasType(Value, TEXT("thinking")) || HasType(Value, TEXT("redacted_thinking"));
	}

	/** Ids of the blocks of one type ("tool_use" ids or "tool_result" tool_use_ids), empty ids skipped, in block order. */
	TArray<FString> BlockIds(const TSharedPtr<FJsonObject>& Message, const TCHAR* Type, const TCHAR* IdField)
	{
		TArray<FString> Ids;
		if (const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message))
		{
			for (const TSharedPtr<FJsonValue>& Block : *Blocks)
			{
				FString Id;
				if (HasType(Block, Type) && Block->AsObject()->TryGetStringField(IdField, Id) && !Id.IsEmpty()) { Ids.Add(Id); }
			}
		}
		return Ids;
	}

	/** A user message that holds no tool result: the user's own text (and images), not the answer to a tool turn. */
	bool IsUsersOwnMessage(const TSharedPtr<FJsonObject>& Message)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message);
		if (!Blocks) { return Message.IsValid() && Message->HasField(TEXT("content")); }
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			if (HasType(Block, TEXT("tool_result"))) { return false; }
		}
		return Blocks->Num() > 0;
	}

	/** Removes the tool_result blocks answering Ids; true when the message has no block left. */
	bool RemoveToolResults(const TSharedPtr<FJsonObject>& Message, const TSet<FString>& Ids)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(Message);
		if (!Blocks) { return false; }
		TArray<TSharedPtr<FJsonValue>> Kept;
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			FString Id;
			const bool bAnswers = HasType(Block, TEXT("tool_result")) && Block->AsObject()->TryGetStringField(TEXT("tool_use_id"), Id) && !Id.IsEmpty() && Ids.Contains(Id);
			if (!bAnswers) { Kept.Add(Block); }
		}
		if (Kept.Num() == 0) { return true; }
		Message->SetArrayField(TEXT("content"), Kept);
		return false;
	}
}

void FOrvaneAIAgent::FilterThinkingFromHistory(TArray<TSharedPtr<FJsonValue>>& Messages)
{
	if (Messages.Num() == 0) { return; }

	const TSharedPtr<FJsonObject> Last = MessageWithRole(Messages.Last(), TEXT("assistant"));
	const TArray<TSharedPtr<FJsonValue>>* LastBlocks = ContentBlocks(Last);
	if (LastBlocks && LastBlocks->Num() > 0)
	{
		int32 Keep = LastBlocks->Num();
		while (Keep > 0 && IsThinkingBlock((*LastBlocks)[Keep - 1])) { --Keep; }
		if (Keep < LastBlocks->Num())
		{
			TArray<TSharedPtr<FJsonValue>> Kept;
			if (Keep > 0)
			{
				for (int32 Index = 0; Index < Keep; ++Index) { Kept.Add((*LastBlocks)[Index]); }
			}
			else
			{
				const TSharedPtr<FJsonObject> Placeholder = MakeShared<FJsonObject>();
				Placeholder->SetStringField(TEXT("type"), TEXT("text"));
				Placeholder->SetStringField(TEXT("text"), TEXT("[No message content]"));
				Kept.Add(MakeShared<FJsonValueObject>(Placeholder));
			}
			Last->SetArrayField(TEXT("content"), Kept);
		}
	}

	for (int32 Index = Messages.Num() - 1; Index >= 0; --Index)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = ContentBlocks(MessageWithRole(Messages[Index], TEXT("assistant")));
		if (!Blocks) { continue; }
		bool bOnlyThinking = true;
		for (const TSharedPtr<FJsonValue>& Block : *Blocks)
		{
			if (Block.IsValid() && Block->Type == EJson::Object && !IsThinkingBlock(Block)) { bOnlyThinking = false; break; }
		}
		if (bOnlyThinking) { Messages.RemoveAt(Index); }
	}
}

void FOrvaneAIAgent::ValidateToolPairing(TArray<TSharedPtr<FJsonValue>>& Messages)
{
	// Pass 1: a tool_use id used again (a provider that numbers each turn's calls afresh, or an exact repeat of an
	// earlier call) gets a fresh id with its result. Every such call really ran: nothing is dropped.
	if (const int32 Renewed = OrvaneAIToolUseIds::RenewReusedIds(Messages))
	{
		UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: gave %d reused tool_use id(s) fresh ids"), Renewed);
	}

	// Pass 2: every assistant message with tool_use must be answered by the user message after it.
	if (Messages.Num() < 2) { return; }
	for (int32 Index = Messages.Num() - 2; Index >= 0; --Index)
	{
		if (Index >= Messages.Num()) { continue; }
		const TSharedPtr<FJsonObject> Assistant = MessageWithRole(Messages[Index], TEXT("assistant"));
		if (!Assistant.IsValid()) { continue; }
		const TSet<FString> Uses(BlockIds(Assistant, TEXT("tool_use"), TEXT("id")));
		if (Uses.Num() == 0) { continue; }
		if (Index + 1 >= Messages.Num())
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant message at index %d \u2014 tool_use at end with no tool_result"), Index);
			Messages.RemoveAt(Index);
			continue;
		}
		const TSharedPtr<FJsonObject> User = MessageWithRole(Messages[Index + 1], TEXT("user"));
		if (!User.IsValid())
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant message at index %d \u2014 next message is not user role"), Index);
			Messages.RemoveAt(Index);
			continue;
		}
		const TSet<FString> Results(BlockIds(User, TEXT("tool_result"), TEXT("tool_use_id")));
		int32 Missing = 0;
		for (const FString& Id : Uses) { Missing += Results.Contains(Id) ? 0 : 1; }
		if (Missing > 0 && IsUsersOwnMessage(User))
		{
			// A turn cut short (a stop mid-turn, a killed editor) is followed by what the user wrote next: the
			// unanswered turn goes, the user's message stays.
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant message at index %d \u2014 %d tool_use without tool_result before the user's message"), Index, Missing);
			Messages.RemoveAt(Index);
			continue;
		}
		if (Missing > 0)
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing assistant+user at index %d,%d \u2014 %d tool_use without matching tool_result"), Index, Index + 1, Missing);
			Messages.RemoveAt(Index + 1);
			Messages.RemoveAt(Index);
			continue;
		}
		TSet<FString> Orphans;
		for (const FString& Id : Results) { if (!Uses.Contains(Id)) { Orphans.Add(Id); } }
		if (Orphans.Num() > 0)
		{
			UE_LOG(LogOrvaneAIAgent, Warning, TEXT("ValidateToolPairing: Removing %d orphaned tool_result blocks at index %d"), Orphans.Num(), Index + 1);
			if (RemoveToolResults(User, Orphans)) { Messages.RemoveAt(Index + 1); }
		}
	}
}
