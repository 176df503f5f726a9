/*
 * Replaces configured API keys, and long enough pieces of them, with a marker in text, JSON and
 * raw bytes. The constructor hashes every window of a fixed length in the keys; FindKeyRuns rolls
 * the same hash over a text, and IsKeyWindow confirms a hit by comparing characters. Redact and
 * RedactPieces build their output from the runs found, while error texts also lose whole keys and
 * anything shaped like one. The stream decoder at the end wraps another decoder, redacting the
 * events that go in and the response and errors that come out.
 */
#include "Agent/OrvaneAIKeyRedaction.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include <string_view>

namespace
{
	const TCHAR* const RedactedMarker = TEXT("[REDACTED]");
	// Shorter configured keys are placeholders (the proxy's default), not secrets worth cutting out of every word.
	constexpr int32 MinRedactedKeyLength = 4;
	constexpr int32 MinOpaqueTokenLength = 32;
	constexpr int32 Window = FOrvaneAIKeyRedactor::MinKeyRunLength;
	constexpr uint64 HashBase = 0x100000001B3ull;

	uint64 PowerOfBase(int32 Exponent)
	{
		uint64 Power = 1;
		// Overflow is expected: the hashes are all computed modulo 2^64, so the rolling step stays
		// exact.
		for (int32 Index = 0; Index < Exponent; ++Index) { Power *= HashBase; }
		return Power;
	}

	/** Hash of the window ending at Chars + Window, rolled forward one character at a time by the scans below. */
	uint64 HashOfWindow(const TCHAR* Chars)
	{
		uint64 Hash = 0;
		for (int32 Index = 0; Index < Window; ++Index) { Hash = Hash * HashBase + (uint64)Chars[Index]; }
		return Hash;
	}

	bool IsTokenChar(TCHAR Char)
	{
		// The asterisk counts so that a masked key such as sk-ab****yz stays one token and is
		// judged as a whole.
		return FChar::IsAlnum(Char) || Char == TEXT('-') || Char == TEXT('_') || Char == TEXT('*');
	}

	/** "sk-..." keys (masked echoes included) and long opaque tokens of letters and digits. */
	bool IsKeyShaped(const FString& Token)
	{
		const bool bSecretPrefix = Token.StartsWith(TEXT("sk-"), ESearchCase::IgnoreCase) || Token.StartsWith(TEXT("sk_"), ESearchCase::IgnoreCase);
		if (bSecretPrefix && Token.Len() >= 8) { return true; }
		if (Token.Len() < MinOpaqueTokenLength) { return false; }
		bool bDigit = false;
		bool bLetter = false;
		for (const TCHAR Char : Token) { bDigit |= FChar::IsDigit(Char); bLetter |= FChar::IsAlpha(Char); }
		// Both kinds are required, so a long word or a long number stays readable; a 40-character
		// hex digest with letters and digits is replaced.
		return bDigit && bLetter;
	}

	FString ReplaceKeyShapedTokens(const FString& Text)
	{
		FString Result;
		Result.Reserve(Text.Len());
		for (int32 Index = 0; Index < Text.Len();)
		{
			if (!IsTokenChar(Text[Index])) { Result.AppendChar(Text[Index++]); continue; }
			int32 End = Index;
			while (End < Text.Len() && IsTokenChar(Text[End])) { ++End; }
			const FString Token = Text.Mid(Index, End - Index);
			Result += IsKeyShaped(Token) ? FString(RedactedMarker) : Token;
			Index = End;
		}
		return Result;
	}
}

FOrvaneAIKeyRedactor::FOrvaneAIKeyRedactor(const FOrvaneAIAgentConfig& Config)
{
	// The filter has 1,024 words of 64 bits. The top 10 bits of a hash pick the word and the next
	// 6 the bit, and IsKeyWindow must split the hash the same way.
	WindowFilter.Init(0, 1 << 10);
	for (const FString* Key : { &Config.AnthropicApiKey, &Config.OpenAIApiKey, &Config.MinimaxApiKey, &Config.CodexProxyKey })
	{
		if (Key->Len() < MinRedactedKeyLength) { continue; }
		Keys.Add(*Key);
		// A key of length L gives L - Window + 1 windows. One shorter than Window gives none, so
		// just the whole-key replacements in RedactError and RedactRawBytes act on it.
		for (int32 Start = 0; Start + Window <= Key->Len(); ++Start)
		{
			const uint64 Hash = HashOfWindow(**Key + Start);
			WindowHashes.Add(Hash);
			WindowFilter[(Hash >> 54)] |= 1ull << ((Hash >> 48) & 63);
		}
	}
}

bool FOrvaneAIKeyRedactor::IsKeyWindow(uint64 Hash, const TCHAR* Chars) const
{
	// Cheapest test first: a clear bit proves the hash is not in the set, while a set bit may come
	// from another hash and needs the lookup.
	if (((WindowFilter[Hash >> 54] >> ((Hash >> 48) & 63)) & 1) == 0 || !WindowHashes.Contains(Hash)) { return false; }
	// The cast relies on TCHAR being 16 bits wide.
	const std::u16string_view Needle(reinterpret_cast<const char16_t*>(Chars), Window);
	for (const FString& Key : Keys)
	{
		// Equal hashes don't prove equal text, so the characters themselves decide, case included.
		if (std::u16string_view(reinterpret_cast<const char16_t*>(*Key), (size_t)Key.Len()).find(Needle) != std::u16string_view::npos) { return true; }
	}
	return false;
}

// Returns half-open ranges in ascending order that neither overlap nor touch, which Redact and
// RedactPieces depend on when they copy the text between them.
TArray<FOrvaneAIKeyRedactor::FRun> FOrvaneAIKeyRedactor::FindKeyRuns(const FString& Text) const
{
	TArray<FRun> Runs;
	const int32 Length = Text.Len();
	if (WindowHashes.Num() == 0 || Length < Window) { return Runs; }
	static const uint64 LeadingWeight = PowerOfBase(Window - 1);
	const TCHAR* Chars = *Text;
	uint64 Hash = HashOfWindow(Chars);
	for (int32 Start = 0;; ++Start)
	{
		if (IsKeyWindow(Hash, Chars + Start))
		{
			// A text can be JSON itself (a tool call's arguments): a backslash that escapes the run's first
			// character goes with the run, so the marker never follows a lone escape and the text still parses.
			int32 Backslashes = 0;
			while (Start - Backslashes > 0 && Chars[Start - Backslashes - 1] == TCHAR('\\')) { ++Backslashes; }
			// An odd count means the last backslash escapes the run's first character. With three,
			// the first two are an escaped backslash and the run starts one earlier; with two it
			// does not move.
			const int32 RunStart = Start - (Backslashes % 2);
			// Overlapping or touching windows form one run, which becomes one marker.
			if (Runs.Num() > 0 && Runs.Last().End >= RunStart) { Runs.Last().End = Start + Window; }
			else { Runs.Add({ RunStart, Start + Window }); }
		}
		if (Start + Window >= Length) { break; }
		// Takes out the character leaving on the left and brings in the next on the right. The end
		// test has to come first, or this would read past the text.
		Hash = (Hash - (uint64)Chars[Start] * LeadingWeight) * HashBase + (uint64)Chars[Start + Window];
	}
	return Runs;
}

FString FOrvaneAIKeyRedactor::Redact(const FString& Text, ERule Rule) const
{
	const TArray<FRun> Runs = FindKeyRuns(Text);
	FString Out;
	if (Runs.Num() == 0) { Out = Text; }
	else
	{
		Out.Reserve(Text.Len());
		int32 Copied = 0;
		for (const FRun& Run : Runs)
		{
			Out.AppendChars(*Text + Copied, Run.Start - Copied);
			Out += RedactedMarker;
			Copied = Run.End;
		}
		Out.AppendChars(*Text + Copied, Text.Len() - Copied);
	}
	// The marker survives the second pass: its letters form a token of 8 characters without a key
	// prefix.
	return Rule == ERule::ErrorText ? RedactError(Out) : Out;
}

FString FOrvaneAIKeyRedactor::RedactError(const FString& Text) const
{
	FString Out = Text;
	for (const FString& Key : Keys) { Out.ReplaceInline(*Key, RedactedMarker, ESearchCase::CaseSensitive); }
	return ReplaceKeyShapedTokens(Out);
}

// Returns the same pointer when nothing has to be replaced. Objects are edited in place and also
// come back as the same pointer, so the array branch builds a new array only when an item was
// swapped for another.
TSharedPtr<FJsonValue> FOrvaneAIKeyRedactor::RedactValue(const TSharedPtr<FJsonValue>& Value, ERule Rule) const
{
	if (!Value.IsValid()) { return Value; }
	switch (Value->Type)
	{
	case EJson::String:
	{
		const FString Text = Value->AsString();
		FString Redacted = Redact(Text, Rule);
		return Redacted.Equals(Text, ESearchCase::CaseSensitive) ? Value : MakeShared<FJsonValueString>(MoveTemp(Redacted));
	}
	case EJson::Object:
		RedactJson(Value->AsObject(), Rule);
		return Value;
	case EJson::Array:
	{
		TArray<TSharedPtr<FJsonValue>> Items = Value->AsArray();
		bool bChanged = false;
		for (TSharedPtr<FJsonValue>& Item : Items)
		{
			TSharedPtr<FJsonValue> Redacted = RedactValue(Item, Rule);
			bChanged |= Redacted != Item;
			Item = MoveTemp(Redacted);
		}
		return bChanged ? MakeShared<FJsonValueArray>(MoveTemp(Items)) : Value;
	}
	default:
		return Value;
	}
}

void FOrvaneAIKeyRedactor::RedactJson(const TSharedPtr<FJsonObject>& Object, ERule Rule) const
{
	if (!Object.IsValid() || Keys.Num() == 0) { return; }
	bool bNameChanged = false;
	for (TPair<FString, TSharedPtr<FJsonValue>>& Field : Object->Values)
	{
		Field.Value = RedactValue(Field.Value, Rule);
		bNameChanged |= !Redact(Field.Key, Rule).Equals(Field.Key, ESearchCase::CaseSensitive);
	}
	if (!bNameChanged) { return; }
	// A key written as a field name: the fields are set again under their redacted names, in their order.
	TMap<FString, TSharedPtr<FJsonValue>> Renamed;
	// Two names that become equal after redaction leave one field, holding the later value.
	for (TPair<FString, TSharedPtr<FJsonValue>>& Field : Object->Values) { Renamed.Add(Redact(Field.Key, Rule), MoveTemp(Field.Value)); }
	Object->Values = MoveTemp(Renamed);
}

// Finds keys that are split over several strings by scanning them joined, then rewrites each
// string. With pieces of 10, 10 and 15 characters and a run [8,30), the first keeps 8 characters
// and gets the marker, the second becomes empty and the third keeps its last 5.
void FOrvaneAIKeyRedactor::RedactPieces(const TArray<FString*>& Pieces) const
{
	FString Joined;
	for (const FString* Piece : Pieces) { Joined += *Piece; }
	const TArray<FRun> Runs = FindKeyRuns(Joined);
	if (Runs.Num() == 0) { return; }
	int32 PieceStart = 0;
	int32 RunIndex = 0;
	for (FString* Piece : Pieces)
	{
		const int32 PieceEnd = PieceStart + Piece->Len();
		FString Out;
		for (int32 At = PieceStart; At < PieceEnd;)
		{
			while (RunIndex < Runs.Num() && Runs[RunIndex].End <= At) { ++RunIndex; }
			if (RunIndex < Runs.Num() && Runs[RunIndex].Start <= At)
			{
				// The marker goes with the piece where the run begins; the rest of the run is left out.
				if (Runs[RunIndex].Start == At) { Out += RedactedMarker; }
				At = FMath::Min(Runs[RunIndex].End, PieceEnd);
				continue;
			}
			const int32 Until = RunIndex < Runs.Num() ? FMath::Min(Runs[RunIndex].Start, PieceEnd) : PieceEnd;
			Out.AppendChars(*Joined + At, Until - At);
			At = Until;
		}
		*Piece = MoveTemp(Out);
		PieceStart = PieceEnd;
	}
}

// Looks for the UTF-8 form of each whole key, so the bytes need not be valid text; partial keys
// are not searched for here.
void FOrvaneAIKeyRedactor::RedactRawBytes(TArray<uint8>& Bytes) const
{
	const FTCHARToUTF8 Marker(RedactedMarker);
	for (const FString& Key : Keys)
	{
		const FTCHARToUTF8 Utf8Key(*Key, Key.Len());
		const std::string_view Needle(Utf8Key.Get(), (size_t)Utf8Key.Length());
		// Built anew for each key, because an earlier key may have replaced Bytes.
		std::string_view Haystack(reinterpret_cast<const char*>(Bytes.GetData()), (size_t)Bytes.Num());
		if (Haystack.find(Needle) == std::string_view::npos) { continue; }
		TArray<uint8> Redacted;
		Redacted.Reserve(Bytes.Num());
		for (size_t Found; (Found = Haystack.find(Needle)) != std::string_view::npos; Haystack.remove_prefix(Found + Needle.size()))
		{
			Redacted.Append(reinterpret_cast<const uint8*>(Haystack.data()), (int32)Found);
			Redacted.Append(reinterpret_cast<const uint8*>(Marker.Get()), Marker.Length());
		}
		Redacted.Append(reinterpret_cast<const uint8*>(Haystack.data()), (int32)Haystack.size());
		// Haystack points into the old buffer, so the swap waits until the tail has been copied.
		Bytes = MoveTemp(Redacted);
	}
}

// -------------------------------------------------------------------------------------------------
// The redacting decoder

FKeyRedactingStreamState::FKeyRedactingStreamState(TSharedPtr<ILLMStreamState> InInner, const FOrvaneAIKeyRedactor& InRedactor)
	: Inner(MoveTemp(InInner))
	, Redactor(InRedactor)
{
	check(Inner.IsValid());
}

bool FKeyRedactingStreamState::ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta)
{
	// Data is changed in place before the inner decoder reads it, so what that decoder accumulates
	// is already redacted.
	Redactor.RedactJson(Data);
	return Inner->ProcessEvent(Redactor.Redact(EventName), Data, OutTextDelta);
}

TSharedPtr<FJsonObject> FKeyRedactingStreamState::BuildResponseJson() const
{
	const TSharedPtr<FJsonObject> Response = Inner->BuildResponseJson();
	// A key spread over several events shows up only once the decoder has joined their text, so
	// the finished response is scanned again.
	Redactor.RedactJson(Response);
	return Response;
}

bool FKeyRedactingStreamState::HasStreamError(FString& OutMessage, FString& OutCode) const
{
	if (!Inner->HasStreamError(OutMessage, OutCode)) { return false; }
	// Error texts get the stricter rule, which also catches masked echoes and keys that are not
	// configured here.
	OutMessage = Redactor.Redact(OutMessage, FOrvaneAIKeyRedactor::ERule::ErrorText);
	OutCode = Redactor.Redact(OutCode, FOrvaneAIKeyRedactor::ERule::ErrorText);
	return true;
}
