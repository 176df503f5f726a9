// How the history repair and the session replay tell an assistant turn written twice from a turn that only reuses a
// tool_use id. Header only: the agent's rules are built into targets that carry no session store.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace OrvaneAIConversation
{
	/**
	 * The turn's content blocks as condensed JSON with the tool_use ids left out: two turns whose ids match (in any
	 * letter case) repeat each other exactly when these texts are equal, letter case included.
	 */
	inline FString TurnTextWithoutIds(const TArray<TSharedPtr<FJsonValue>>& Blocks)
	{
		TArray<TSharedPtr<FJsonValue>> Compared;
		Compared.Reserve(Blocks.Num());
		for (const TSharedPtr<FJsonValue>& Block : Blocks)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (!Block.IsValid() || !Block->TryGetObject(Object) || !Object || !(*Object)->HasField(TEXT("id")))
			{
				Compared.Add(Block);
				continue;
			}
			const TSharedPtr<FJsonObject> WithoutId = MakeShared<FJsonObject>(**Object);
			WithoutId->RemoveField(TEXT("id"));
			Compared.Add(MakeShared<FJsonValueObject>(WithoutId));
		}
		FString Text;
		FJsonSerializer::Serialize(Compared, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Text;
	}
}
