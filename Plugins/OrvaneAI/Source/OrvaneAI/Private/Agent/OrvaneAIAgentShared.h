// Helpers that several of the agent's files share: the JSON builders of messages and session entries, the
// blocks of a message, and the counts read from an answer.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

namespace OrvaneAIAgentJson
{
	/** Condensed JSON (no white space) of an object. */
	FString Condense(const TSharedPtr<FJsonObject>& Object);
	FString Condense(const TArray<TSharedPtr<FJsonValue>>& Array);
	TSharedPtr<FJsonObject> ParseObject(const FString& Text);
	TSharedPtr<FJsonValue> ObjectValue(const TSharedPtr<FJsonObject>& Object);
	/** A text block {"type":"text","text":Text}. */
	TSharedPtr<FJsonValue> TextBlock(const FString& Text);
	/** {"role":Role,"content":Content}. */
	TSharedPtr<FJsonValue> Message(const FString& Role, const TArray<TSharedPtr<FJsonValue>>& Content);
	/** 36 lower-case hexadecimal digits with hyphens. */
	FString NewUuid();
	/** A session entry begun with "type", "uuid" and "timestamp". */
	TSharedPtr<FJsonObject> NewEntry(const FString& Type, bool bWithUuid = true);
}

namespace OrvaneAIAgentShared
{
	/** The value is an object whose "type" is Type (any case). */
	bool HasType(const TSharedPtr<FJsonValue>& Value, const TCHAR* Type);
	/** The message object when the value is an object with that role; null otherwise. */
	TSharedPtr<FJsonObject> MessageWithRole(const TSharedPtr<FJsonValue>& Value, const TCHAR* Role);
	/** The message's "content" array; null when it has none. */
	const TArray<TSharedPtr<FJsonValue>>* ContentBlocks(const TSharedPtr<FJsonObject>& Message);

	// Largest token count taken from a usage figure: far beyond any context window, small enough that sums of
	// many of them still fit 64 bits.
	constexpr int64 MaxTokenCount = (int64)1 << 53;

	/** A usage count: a missing, negative or non-finite figure is 0, a huge one is capped at MaxTokenCount. */
	int64 TokenField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name);
	/** Leading decimal digits with an optional sign, capped to int32; 0 when there are none. */
	int32 LeadingInteger(const FString& Text);
}
