// Helpers that several of the agent's files share (declared in OrvaneAIAgentShared.h).
#include "Agent/OrvaneAIAgentShared.h"

#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

// -------------------------------------------------------------------------------------------------
// JSON helpers shared with the tool dispatch

FString OrvaneAIAgentJson::Condense(const TSharedPtr<FJsonObject>& Object)
{
	FString Text;
	if (Object.IsValid()) { FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text)); }
	return Text;
}

FString OrvaneAIAgentJson::Condense(const TArray<TSharedPtr<FJsonValue>>& Array)
{
	FString Text;
	FJsonSerializer::Serialize(Array, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}

TSharedPtr<FJsonObject> OrvaneAIAgentJson::ParseObject(const FString& Text)
{
	TSharedPtr<FJsonObject> Object;
	// Text that is not a JSON object gives null. Callers use that as a test: RunToolCall and
	// HandleAskUserTool fall back to sending the text as a plain string.
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object)) { return nullptr; }
	return Object;
}

TSharedPtr<FJsonValue> OrvaneAIAgentJson::ObjectValue(const TSharedPtr<FJsonObject>& Object)
{
	// The value shares the object instead of copying it, so fields set on the object afterwards
	// show up in the value too.
	return MakeShared<FJsonValueObject>(Object);
}

TSharedPtr<FJsonValue> OrvaneAIAgentJson::TextBlock(const FString& Text)
{
	const TSharedPtr<FJsonObject> Block = MakeShared<FJsonObject>();
	Block->SetStringField(TEXT("type"), TEXT("text"));
	Block->SetStringField(TEXT("text"), Text);
	return ObjectValue(Block);
}

TSharedPtr<FJsonValue> OrvaneAIAgentJson::Message(const FString& Role, const TArray<TSharedPtr<FJsonValue>>& Content)
{
	const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("role"), Role);
	Object->SetArrayField(TEXT("content"), Content);
	return ObjectValue(Object);
}

FString OrvaneAIAgentJson::NewUuid()
{
	return FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
}

TSharedPtr<FJsonObject> OrvaneAIAgentJson::NewEntry(const FString& Type, bool bWithUuid)
{
	const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("type"), Type);
	if (bWithUuid) { Entry->SetStringField(TEXT("uuid"), NewUuid()); }
	Entry->SetStringField(TEXT("timestamp"), FDateTime::UtcNow().ToIso8601());
	return Entry;
}

// -------------------------------------------------------------------------------------------------
// Blocks of a message and counts of an answer

namespace OrvaneAIAgentShared
{
	bool HasType(const TSharedPtr<FJsonValue>& Value, const TCHAR* Type)
	{
		// The type is tested first because AsObject is only meaningful on a value that really
		// holds an object.
		if (!Value.IsValid() || Value->Type != EJson::Object) { return false; }
		FString Text;
		return Value->AsObject()->TryGetStringField(TEXT("type"), Text) && Text.Equals(Type, ESearchCase::IgnoreCase);
	}

	/** The message object when the value is an object with that role; null otherwise. */
	TSharedPtr<FJsonObject> MessageWithRole(const TSharedPtr<FJsonValue>& Value, const TCHAR* Role)
	{
		if (!Value.IsValid() || Value->Type != EJson::Object) { return nullptr; }
		const TSharedPtr<FJsonObject> Message = Value->AsObject();
		FString Text;
		return Message->TryGetStringField(TEXT("role"), Text) && Text.Equals(Role, ESearchCase::IgnoreCase) ? Message : nullptr;
	}

	// The returned pointer leads into the message's own array. It is good only while the message
	// lives and its "content" field is not replaced.
	const TArray<TSharedPtr<FJsonValue>>* ContentBlocks(const TSharedPtr<FJsonObject>& Message)
	{
		const TArray<TSharedPtr<FJsonValue>>* Blocks = nullptr;
		return Message.IsValid() && Message->TryGetArrayField(TEXT("content"), Blocks) ? Blocks : nullptr;
	}

	/** A usage count: a missing, negative or non-finite figure is 0, a huge one is capped. */
	int64 TokenField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
	{
		double Value = 0.0;
		// Written as !(Value > 0.0) so that NaN is turned away as well; a test for Value <= 0.0
		// would let it through.
		if (!Object.IsValid() || !Object->TryGetNumberField(Name, Value) || !(Value > 0.0)) { return 0; }
		// The comparison is made in double before the cast, because converting a double outside
		// the int64 range is undefined. A figure of 1e300 gives 2^53.
		return Value >= (double)MaxTokenCount ? MaxTokenCount : (int64)Value;
	}

	/** Leading decimal digits with an optional sign; 0 when there are none. */
	int32 LeadingInteger(const FString& Text)
	{
		const FString Trimmed = Text.TrimStart();
		int32 Index = 0;
		bool bNegative = false;
		// The sign is consumed whichever it is, and only '-' sets the flag: "+7" and "7" both give
		// 7.
		if (Index < Trimmed.Len() && (Trimmed[Index] == TEXT('-') || Trimmed[Index] == TEXT('+'))) { bNegative = Trimmed[Index++] == TEXT('-'); }
		int64 Value = 0;
		// The loop stops at the first non-digit, so "12abc" gives 12. It also stops once Value
		// reaches MAX_int32, so the last multiplication by ten still fits in 64 bits however long
		// the number is.
		while (Index < Trimmed.Len() && FChar::IsDigit(Trimmed[Index]) && Value < MAX_int32) { Value = Value * 10 + (Trimmed[Index++] - TEXT('0')); }
		// For "-99999999999" the loop ends at 9999999999, which is cut to 2147483647 and then
		// negated. The lowest result is therefore -2147483647, and the cast cannot overflow.
		Value = FMath::Min<int64>(Value, MAX_int32);
		return (int32)(bNegative ? -Value : Value);
	}
}
