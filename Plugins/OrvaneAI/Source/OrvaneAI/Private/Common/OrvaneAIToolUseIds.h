// Tool-use ids of a conversation made unique. Some providers number the calls of every turn afresh ("call_1" each
// turn), and a turn may repeat an earlier call word for word (compile after each edit): both calls really ran, so
// neither may be taken for a copy of the other and dropped. A reused id gets a fresh one, in its tool_use block
// and in the tool_result that answers it, so that every call keeps its own result. The agent's history repair
// and turn loop and the session replay share this rule. Header only: the agent's rules are built into targets
// that carry no session store.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

namespace OrvaneAIToolUseIds
{
	/** The value's object when it is an object whose "type" is Type (any case); null otherwise. */
	inline TSharedPtr<FJsonObject> BlockOfType(const TSharedPtr<FJsonValue>& Value, const TCHAR* Type)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FString BlockType;
		if (!Value.IsValid() || !Value->TryGetObject(Object) || !Object || !(*Object).IsValid()) { return nullptr; }
		return (*Object)->TryGetStringField(TEXT("type"), BlockType) && BlockType.Equals(Type, ESearchCase::IgnoreCase) ? *Object : nullptr;
	}

	/** The message's object when it has that role (any case) and a "content" array; null otherwise. */
	inline TSharedPtr<FJsonObject> MessageWithBlocks(const TSharedPtr<FJsonValue>& Value, const TCHAR* Role)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FString MessageRole;
		const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
		if (!Value.IsValid() || !Value->TryGetObject(Object) || !Object || !(*Object).IsValid()) { return nullptr; }
		const bool bRole = (*Object)->TryGetStringField(TEXT("role"), MessageRole) && MessageRole.Equals(Role, ESearchCase::IgnoreCase);
		return bRole && (*Object)->TryGetArrayField(TEXT("content"), Blocks) ? *Object : nullptr;
	}

	/** Id followed by "_2", "_3", ...: the first that no id taken so far uses (ids compare without regard to case). */
	inline FString FreshId(const FString& Id, const TSet<FString>& Taken)
	{
		for (int32 Number = 2;; ++Number)
		{
			FString Candidate = FString::Printf(TEXT("%s_%d"), *Id, Number);
			if (!Taken.Contains(Candidate)) { return Candidate; }
		}
	}

	/** A copy of the block with one string field set to Value; the block itself may be shared and stays as it is. */
	inline TSharedPtr<FJsonValue> WithField(const TSharedPtr<FJsonObject>& Block, const TCHAR* Field, const FString& Value)
	{
		const TSharedPtr<FJsonObject> Copy = MakeShared<FJsonObject>(*Block);
		Copy->SetStringField(Field, Value);
		return MakeShared<FJsonValueObject>(Copy);
	}

	/**
	 * Gives every tool_use id that an earlier block of the conversation already used (in any letter case, also
	 * within the same turn) a fresh id, and renames the tool_result of the user message right after that turn
	 * which answers it: the k-th result for an id answers the k-th call of the turn that used it. Nothing is
	 * dropped. The same conversation always gets the same ids, so a renamed history stays stable from call to
	 * call. Changed messages get a new "content" array with copies of the changed blocks. Returns how many ids
	 * were renewed.
	 */
	inline int32 RenewReusedIds(TArray<TSharedPtr<FJsonValue>>& Messages)
	{
		struct FUse
		{
			FString Original;
			FString Final;
			bool bAnswered = false;
		};
		TSet<FString> Taken;
		int32 Renewed = 0;
		for (int32 Index = 0; Index < Messages.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject> Assistant = MessageWithBlocks(Messages[Index], TEXT("assistant"));
			if (!Assistant.IsValid()) { continue; }
			TArray<TSharedPtr<FJsonValue>> Blocks = Assistant->GetArrayField(TEXT("content"));
			TArray<FUse> Uses;
			bool bRenamed = false;
			for (TSharedPtr<FJsonValue>& Block : Blocks)
			{
				const TSharedPtr<FJsonObject> Use = BlockOfType(Block, TEXT("tool_use"));
				FString Id;
				if (!Use.IsValid() || !Use->TryGetStringField(TEXT("id"), Id) || Id.IsEmpty()) { continue; }
				FString Final = Id;
				if (Taken.Contains(Id))
				{
					Final = FreshId(Id, Taken);
					Block = WithField(Use, TEXT("id"), Final);
					bRenamed = true;
					++Renewed;
				}
				Taken.Add(Final);
				Uses.Add({ Id, Final });
			}
			if (!bRenamed) { continue; }
			Assistant->SetArrayField(TEXT("content"), Blocks);

			const TSharedPtr<FJsonObject> Answer = Messages.IsValidIndex(Index + 1) ? MessageWithBlocks(Messages[Index + 1], TEXT("user")) : nullptr;
			if (!Answer.IsValid()) { continue; }
			TArray<TSharedPtr<FJsonValue>> Results = Answer->GetArrayField(TEXT("content"));
			bool bResultRenamed = false;
			for (TSharedPtr<FJsonValue>& Block : Results)
			{
				const TSharedPtr<FJsonObject> Result = BlockOfType(Block, TEXT("tool_result"));
				FString Id;
				if (!Result.IsValid() || !Result->TryGetStringField(TEXT("tool_use_id"), Id) || Id.IsEmpty()) { continue; }
				FUse* Use = Uses.FindByPredicate([&Id](const FUse& Candidate) { return !Candidate.bAnswered && Candidate.Original.Equals(Id, ESearchCase::IgnoreCase); });
				if (!Use) { continue; }
				Use->bAnswered = true;
				if (Use->Final.Equals(Id, ESearchCase::CaseSensitive)) { continue; }
				Block = WithField(Result, TEXT("tool_use_id"), Use->Final);
				bResultRenamed = true;
			}
			if (bResultRenamed) { Answer->SetArrayField(TEXT("content"), Results); }
		}
		return Renewed;
	}
}
