/*
 * Measures the texts of a tool request and of T3D text, so that an overlong name ends in an error
 * message instead of reaching the engine. For a request body the operations count comes first;
 * then CheckObject and CheckValue call each other down the decoded JSON, extending the field path
 * as they go and gathering errors in one shared result. The T3D scan works on plain text and stops
 * at its first overlong name. No state is kept between calls.
 */
#include "ToolServer/OrvaneAIRequestLimits.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

namespace
{
	using namespace OrvaneAIRequestLimits;

	/** Members whose text is free text that never becomes a name. */
	const TCHAR* const FreeTextMembers[] = {
		TEXT("t3d"), TEXT("value"), TEXT("default_value"), TEXT("default"), TEXT("description"), TEXT("tooltip"), TEXT("text"),
		TEXT("message"), TEXT("note"), TEXT("title"), TEXT("comment"), TEXT("code"), TEXT("content"), TEXT("query"),
		TEXT("pattern"), TEXT("filter"), TEXT("input"), TEXT("prompt"), TEXT("answer"), TEXT("answers"),
	};

	bool IsFreeTextMember(const FString& Key)
	{
		for (const TCHAR* Member : FreeTextMembers)
		{
			if (Key.Equals(Member, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	// Starts at the verb: each caller puts the subject in front, such as a quoted path or "The
	// member name ".
	FString NameTooLong(int32 Length)
	{
		return FString::Printf(TEXT("is too long: %d characters (a name takes at most %d)"), Length, MaxNameLength);
	}

	// Declared ahead because objects and values recurse into each other.
	void CheckValue(const TSharedPtr<FJsonValue>& Value, const FString& Path, int32 Depth, FValidationResult& Result);

	void CheckObject(const FJsonObject& Object, const FString& Path, int32 Depth, FValidationResult& Result)
	{
		for (const auto& Member : Object.Values)
		{
			const FString MemberPath = Path.IsEmpty() ? Member.Key : Path + TEXT(".") + Member.Key;
			if (Member.Key.Len() > MaxNameLength)
			{
				// The path ends in the overlong key itself, so the error shows only its first 64
				// characters. The value under that key is not visited, but its siblings still are.
				Result.AddError(MemberPath.Left(64) + TEXT("..."), TEXT("The member name ") + NameTooLong(Member.Key.Len()));
				continue;
			}
			// Skips the whole value, so anything nested under such a member goes unmeasured too.
			if (IsFreeTextMember(Member.Key)) { continue; }
			CheckValue(Member.Value, MemberPath, Depth + 1, Result);
		}
	}

	void CheckValue(const TSharedPtr<FJsonValue>& Value, const FString& Path, int32 Depth, FValidationResult& Result)
	{
		// The JSON reader caps nesting; this guard only keeps a hand-built object from running deep.
		if (!Value.IsValid() || Depth > 256) { return; }
		switch (Value->Type)
		{
		case EJson::String:
		{
			const FString& Text = Value->AsString();
			if (Text.Len() > MaxNameLength) { Result.AddError(Path, FString::Printf(TEXT("'%s' %s"), *Path, *NameTooLong(Text.Len()))); }
			break;
		}
		case EJson::Array:
		{
			const TArray<TSharedPtr<FJsonValue>>& Elements = Value->AsArray();
			for (int32 Index = 0; Index < Elements.Num(); ++Index)
			{
				// Elements add an index and members add a dot: the name in the fourth operation is
				// reported as operations[3].name.
				CheckValue(Elements[Index], FString::Printf(TEXT("%s[%d]"), *Path, Index), Depth + 1, Result);
			}
			break;
		}
		case EJson::Object:
			CheckObject(*Value->AsObject(), Path, Depth, Result);
			break;
		default:
			break;
		}
	}

	// Slashes, dots and single quotes are not delimiters, so an unquoted path like
	// /Script/Engine.Actor is measured as one token.
	bool IsT3DDelimiter(TCHAR Character)
	{
		return FChar::IsWhitespace(Character) || Character == TEXT('"') || Character == TEXT('(') || Character == TEXT(')')
			|| Character == TEXT(',') || Character == TEXT('=');
	}

	/** Keys whose quoted value becomes a name: Name, PinName, MemberName, FunctionName ... */
	bool IsT3DNameKey(const FString& Key)
	{
		return Key.EndsWith(TEXT("Name"), ESearchCase::IgnoreCase);
	}
}

FValidationResult OrvaneAIRequestLimits::CheckRequestBody(const FJsonObject& Body)
{
	FValidationResult Result;
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	// A missing or non-array "operations" passes on to the walk below. 200 entries are accepted;
	// 201 return at once, without visiting the entries.
	if (Body.TryGetArrayField(TEXT("operations"), Operations) && Operations->Num() > MaxBatchOperations)
	{
		Result.AddError(TEXT("operations"), FString::Printf(TEXT("'operations' holds %d operations; one call takes at most %d (split the batch)"),
			Operations->Num(), MaxBatchOperations));
		return Result;
	}
	CheckObject(Body, FString(), 0, Result);
	return Result;
}

bool OrvaneAIRequestLimits::CannotHoldOverlongText(const TArray<uint8>& Utf8Body)
{
	// A character takes at least one byte, so a longer text needs more bytes than a name may have characters
	// between two quotes (an object key or string is always quoted).
	int32 RunStart = 0;
	for (int32 Index = 0; Index < Utf8Body.Num(); ++Index)
	{
		if (Utf8Body[Index] != '"') { continue; }
		if (Index - RunStart > MaxNameLength) { return false; }
		RunStart = Index + 1;
	}
	return Utf8Body.Num() - RunStart <= MaxNameLength;
}

bool OrvaneAIRequestLimits::CheckT3DNames(const FString& Text, FString& OutError)
{
	const TCHAR* const Begin = *Text;
	const int32 Length = Text.Len();
	FString LastToken;
	FString PendingKey; // the key of the value that comes next ("PinName" after "PinName=")
	int32 Index = 0;
	while (Index < Length)
	{
		const TCHAR Character = Begin[Index];
		if (Character == TEXT('"'))
		{
			int32 End = Index + 1;
			int32 Characters = 0;
			// An escape pair counts as one character: ab\"c takes five units of text but counts as
			// four, and its escaped quote does not end the value.
			for (; End < Length && Begin[End] != TEXT('"'); ++End, ++Characters)
			{
				if (Begin[End] == TEXT('\\') && End + 1 < Length) { ++End; }
			}
			if (Characters > MaxNameLength && IsT3DNameKey(PendingKey))
			{
				OutError = FString::Printf(TEXT("T3D field '%s' %s"), *PendingKey, *NameTooLong(Characters));
				return false;
			}
			PendingKey.Reset();
			LastToken.Reset();
			// Without a closing quote End equals Length, so this steps past the end and the loop
			// finishes.
			Index = End + 1;
			continue;
		}
		if (IsT3DDelimiter(Character))
		{
			// In PinName="Out" the token PinName is in LastToken when '=' arrives and becomes the
			// key for the quoted value. Any other delimiter clears both, so key, '=' and value
			// must touch.
			PendingKey = Character == TEXT('=') ? LastToken : FString();
			LastToken.Reset();
			++Index;
			continue;
		}
		int32 End = Index;
		while (End < Length && !IsT3DDelimiter(Begin[End])) { ++End; }
		// Unquoted text is bounded whatever its key, unlike quoted values, which are refused only
		// under a key ending in Name.
		if (End - Index > MaxNameLength)
		{
			const FString Field = PendingKey.IsEmpty() ? FString(TEXT("(unquoted text)")) : PendingKey;
			OutError = FString::Printf(TEXT("T3D field '%s' %s"), *Field, *NameTooLong(End - Index));
			return false;
		}
		LastToken = FString(End - Index, Begin + Index);
		PendingKey.Reset();
		Index = End;
	}
	return true;
}
