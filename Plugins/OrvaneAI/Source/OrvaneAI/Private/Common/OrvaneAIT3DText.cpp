/*
 * Turns T3D and property text into trees of values, working by character index so that no input
 * makes it fail. ForEachEntry cuts the text into lines, sorts each line by its opening words and
 * hands the key and values to the visitor. All value reading ends in ReadValueAt, which takes a
 * quoted string itself, passes lists to ReadMembers and leaves the rest to ReadBareAt; these call
 * one another for nested values, with Depth as the bound. The position is shared by reference, and
 * each reader leaves it on or after the separator that stopped it.
 */
#include "Common/OrvaneAIT3DText.h"

#include "Misc/Char.h"

namespace
{
	using OrvaneAIT3DText::EValueKind;
	using OrvaneAIT3DText::FMember;
	using OrvaneAIT3DText::FValue;

	/** Lists nested deeper than this are read as one bare token, as the importer reads them. */
	constexpr int32 MaxNesting = 128;

	bool IsBlank(TCHAR Character) { return Character == TEXT(' ') || Character == TEXT('\t') || Character == TEXT('\r') || Character == TEXT('\n'); }
	bool IsKeyCharacter(TCHAR Character) { return FChar::IsAlnum(Character) || Character == TEXT('_') || Character == TEXT('.'); }
	// Plain ASCII letters, unlike IsKeyCharacter, whose letters are whatever FChar::IsAlnum
	// accepts.
	bool IsIdentifierStart(TCHAR Character) { return (Character >= TEXT('A') && Character <= TEXT('Z')) || (Character >= TEXT('a') && Character <= TEXT('z')) || Character == TEXT('_'); }
	bool IsIdentifierCharacter(TCHAR Character) { return IsIdentifierStart(Character) || FChar::IsDigit(Character); }

	void SkipBlanks(const FString& Text, int32& Pos)
	{
		while (Pos < Text.Len() && IsBlank(Text[Pos])) { ++Pos; }
	}

	/** Pos on an opening double quote: the index of the closing one, or the length when it is not closed. */
	int32 ClosingQuote(const FString& Text, int32 Pos)
	{
		for (int32 Index = Pos + 1; Index < Text.Len(); ++Index)
		{
			// A backslash takes the next character with it, so in "a\"b" the inner quote does not
			// close the string.
			if (Text[Index] == TEXT('\\')) { ++Index; }
			else if (Text[Index] == TEXT('"')) { return Index; }
		}
		return Text.Len();
	}

	// Tests the half-open range from Start to End; an empty range is no identifier, so a
	// parenthesis that opens a token is not taken for a macro call.
	bool IsIdentifier(const FString& Text, int32 Start, int32 End)
	{
		if (End <= Start || !IsIdentifierStart(Text[Start])) { return false; }
		for (int32 Index = Start + 1; Index < End; ++Index)
		{
			if (!IsIdentifierCharacter(Text[Index])) { return false; }
		}
		return true;
	}

	/** "Key =" at Pos (the key bare or double-quoted): the key, with Pos after the "="; Pos unchanged when there is none. */
	bool TryReadKey(const FString& Text, int32& Pos, FString& OutKey)
	{
		int32 Index = Pos;
		int32 KeyStart = Index;
		int32 KeyEnd = Index;
		bool bQuoted = false;
		if (Index < Text.Len() && Text[Index] == TEXT('"'))
		{
			const int32 Close = ClosingQuote(Text, Index);
			// An opening quote without a closing one is no key. Pos has not moved yet, so the
			// caller can read the same characters as a value.
			if (Close >= Text.Len()) { return false; }
			KeyStart = Index + 1;
			KeyEnd = Close;
			Index = Close + 1;
			bQuoted = true;
		}
		else
		{
			while (Index < Text.Len() && IsKeyCharacter(Text[Index])) { ++Index; }
			KeyEnd = Index;
		}
		// A bare key needs at least one character, but a quoted empty key ("" before "=") is
		// accepted.
		if (KeyEnd <= KeyStart && !bQuoted) { return false; }
		SkipBlanks(Text, Index);
		if (Index >= Text.Len() || Text[Index] != TEXT('=')) { return false; }
		// A quoted key is taken as written between its quotes; its escapes are not resolved.
		OutKey = Text.Mid(KeyStart, KeyEnd - KeyStart);
		Pos = Index + 1;
		return true;
	}

	/** Moves Pos over what follows a member up to the next top-level comma or closing parenthesis. */
	void SkipToSeparator(const FString& Text, int32& Pos)
	{
		int32 Depth = 0;
		while (Pos < Text.Len())
		{
			const TCHAR Character = Text[Pos];
			// An unclosed quote leaves Pos one past the length, which is why callers compare with
			// "<" or ">=" and not with equality.
			if (Character == TEXT('"')) { Pos = ClosingQuote(Text, Pos) + 1; continue; }
			if (Character == TEXT('(')) { ++Depth; }
			else if (Character == TEXT(')')) { if (Depth == 0) { return; } --Depth; }
			else if (Character == TEXT(',') && Depth == 0) { return; }
			++Pos;
		}
	}

	// Declared ahead because lists and calls hold values, and values can be lists or calls.
	FValue ReadValueAt(const FString& Text, int32& Pos, int32 Depth);

	/** Members up to the closing parenthesis; Pos just after the opening one. */
	void ReadMembers(const FString& Text, int32& Pos, FValue& Out, bool bKeyed, int32 Depth)
	{
		while (true)
		{
			SkipBlanks(Text, Pos);
			// A list cut off by the end of the text keeps the members read so far.
			if (Pos >= Text.Len()) { return; }
			if (Text[Pos] == TEXT(')')) { ++Pos; return; }
			// Extra commas add no empty members: "(A=1,,B=2)" gives two members, A and B.
			if (Text[Pos] == TEXT(',')) { ++Pos; continue; }
			// The reference stays good through the nested read, which adds to the member's own
			// list and not to Out.Members.
			FMember& Member = Out.Members.AddDefaulted_GetRef();
			if (bKeyed) { TryReadKey(Text, Pos, Member.Key); }
			Member.Value = ReadValueAt(Text, Pos, Depth + 1);
			SkipBlanks(Text, Pos);
			// Whatever follows a complete value, such as the x in ("a" x, 3), is dropped, so that
			// the next member starts cleanly. A closing parenthesis is left for the next pass to
			// consume.
			SkipToSeparator(Text, Pos);
			if (Pos < Text.Len() && Text[Pos] == TEXT(',')) { ++Pos; }
		}
	}

	/** A bare token up to the next top-level comma or closing parenthesis; quoted sections and parentheses belong to it. */
	FValue ReadBareAt(const FString& Text, int32& Pos, int32 Depth)
	{
		FValue Value;
		const int32 Start = Pos;
		int32 Nesting = 0;
		int32 Index = Pos;
		while (Index < Text.Len())
		{
			const TCHAR Character = Text[Index];
			if (Character == TEXT('"')) { Index = ClosingQuote(Text, Index) + 1; continue; }
			// Single quotes enclose object paths, as in Texture2D'/Game/A.A'. Commas and
			// parentheses inside them do not end the token, and a backslash has no special meaning
			// there.
			if (Character == TEXT('\''))
			{
				int32 Close = Index + 1;
				while (Close < Text.Len() && Text[Close] != TEXT('\'')) { ++Close; }
				Index = Close + 1;
				continue;
			}
			if (Character == TEXT('('))
			{
				// A name directly followed by "(" is a call. NSLOCTEXT("a","b","c") gives the text
				// NSLOCTEXT and three positional members, while "1(2)" stays one bare token
				// because it does not start as an identifier.
				if (Nesting == 0 && Depth < MaxNesting && IsIdentifier(Text, Start, Index))
				{
					Value.Kind = EValueKind::Call;
					Value.Text = Text.Mid(Start, Index - Start);
					Pos = Index + 1;
					ReadMembers(Text, Pos, Value, false, Depth);
					return Value;
				}
				++Nesting;
			}
			else if (Character == TEXT(')'))
			{
				// This parenthesis closes the list around the token, so it is left for
				// ReadMembers.
				if (Nesting == 0) { break; }
				--Nesting;
			}
			else if (Character == TEXT(',') && Nesting == 0) { break; }
			++Index;
		}
		// Skipping an unclosed quote can put Index one past the end.
		Index = FMath::Min(Index, Text.Len());
		int32 End = Index;
		// Blanks before the separator are not part of the token, yet Pos still moves to the
		// separator itself.
		while (End > Start && IsBlank(Text[End - 1])) { --End; }
		Value.Text = Text.Mid(Start, End - Start);
		Pos = Index;
		return Value;
	}

	FValue ReadValueAt(const FString& Text, int32& Pos, int32 Depth)
	{
		SkipBlanks(Text, Pos);
		FValue Value;
		if (Pos >= Text.Len()) { return Value; }
		if (Text[Pos] == TEXT('"'))
		{
			const int32 Close = ClosingQuote(Text, Pos);
			Value.Kind = EValueKind::Quoted;
			// With no closing quote, Close is the text length and the string takes all that is
			// left.
			Value.Text = Text.Mid(Pos + 1, Close - Pos - 1).ReplaceEscapedCharWithChar();
			Pos = FMath::Min(Close + 1, Text.Len());
			return Value;
		}
		// The outermost list has depth 0, so 128 nested lists are opened and the one below them
		// falls through to a bare token. This bounds the recursion.
		if (Text[Pos] == TEXT('(') && Depth < MaxNesting)
		{
			Value.Kind = EValueKind::List;
			++Pos;
			// Members of a list may carry keys; the arguments of a call are read without looking
			// for them.
			ReadMembers(Text, Pos, Value, true, Depth);
			return Value;
		}
		return ReadBareAt(Text, Pos, Depth);
	}

	/** The lines of a text; CR LF, lone LF and lone CR all end a line. */
	TArray<FString> SplitLines(const FString& Text)
	{
		TArray<FString> Lines;
		int32 Start = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Character = Text[Index];
			if (Character != TEXT('\n') && Character != TEXT('\r')) { continue; }
			Lines.Add(Text.Mid(Start, Index - Start));
			// CR LF is one line end; without this step it would add an empty line.
			if (Character == TEXT('\r') && Index + 1 < Text.Len() && Text[Index + 1] == TEXT('\n')) { ++Index; }
			Start = Index + 1;
		}
		if (Start < Text.Len()) { Lines.Add(Text.Mid(Start)); }
		return Lines;
	}

	/** The position after the words (a blank in Words stands for any run of blanks), or INDEX_NONE. */
	int32 MatchWords(const FString& Line, const TCHAR* Words)
	{
		int32 Pos = 0;
		for (const TCHAR* Word = Words; *Word; ++Word)
		{
			if (*Word == TEXT(' '))
			{
				if (Pos >= Line.Len() || !IsBlank(Line[Pos])) { return INDEX_NONE; }
				SkipBlanks(Line, Pos);
				continue;
			}
			if (Pos >= Line.Len() || FChar::ToUpper(Line[Pos]) != FChar::ToUpper(*Word)) { return INDEX_NONE; }
			++Pos;
		}
		// The words must end at a blank or at the line's end, so "End Objects" does not match "End
		// Object".
		return Pos < Line.Len() && !IsBlank(Line[Pos]) ? INDEX_NONE : Pos;
	}

	/** The kind word of a "CustomProperties" line after the blanks at InOutStart (moved onto it); the index after it. */
	int32 ReadCustomKind(const FString& Line, int32& InOutStart)
	{
		SkipBlanks(Line, InOutStart);
		int32 KindEnd = InOutStart;
		// The kind also ends at a parenthesis, so "Pin(" and "Pin (" both give Pin.
		while (KindEnd < Line.Len() && !IsBlank(Line[KindEnd]) && Line[KindEnd] != TEXT('(')) { ++KindEnd; }
		return KindEnd;
	}

	/** A "Begin Object" attribute's value: quoted, or a token up to a blank whose quoted parts may hold blanks. */
	int32 ScanAttributeValue(const FString& Line, int32 Pos)
	{
		int32 Index = Pos;
		while (Index < Line.Len() && !IsBlank(Line[Index]))
		{
			const TCHAR Quote = Line[Index];
			if (Quote != TEXT('"') && Quote != TEXT('\'')) { ++Index; continue; }
			int32 Close = Index + 1;
			// A backslash escapes inside double quotes but not inside single ones. The step of two
			// can pass the end, hence the clamp below.
			while (Close < Line.Len() && Line[Close] != Quote) { Close += (Quote == TEXT('"') && Line[Close] == TEXT('\\')) ? 2 : 1; }
			Index = FMath::Min(Close + 1, Line.Len());
		}
		return Index;
	}

	void VisitAttributes(const FString& Line, int32 Pos, TFunctionRef<void(const FString&, const FValue&)> Visit)
	{
		while (Pos < Line.Len())
		{
			SkipBlanks(Line, Pos);
			const int32 KeyStart = Pos;
			while (Pos < Line.Len() && Line[Pos] != TEXT('=') && !IsBlank(Line[Pos])) { ++Pos; }
			if (Pos >= Line.Len() || Line[Pos] != TEXT('=') || Pos == KeyStart)
			{
				// A word without "=" is skipped as a whole, quoted parts included. The Max
				// guarantees progress where the scan stops at once, on a blank or at the end.
				Pos = FMath::Max(ScanAttributeValue(Line, Pos), Pos + 1);
				continue;
			}
			const FString Key = Line.Mid(KeyStart, Pos - KeyStart);
			const int32 ValueStart = Pos + 1;
			Pos = ScanAttributeValue(Line, ValueStart);
			Visit(Key, OrvaneAIT3DText::ReadValue(Line.Mid(ValueStart, Pos - ValueStart)));
		}
	}

	/** A property line's name (quoted or bare, an index in parentheses or brackets after it) and where its value starts. */
	bool ReadPropertyName(const FString& Line, FString& OutName, int32& OutValueStart)
	{
		int32 Pos = 0;
		// The line must not be empty; ForEachEntry drops empty lines before calling.
		if (Line[0] == TEXT('"'))
		{
			int32 Close = 1;
			while (Close < Line.Len() && Line[Close] != TEXT('"')) { ++Close; }
			if (Close >= Line.Len()) { return false; }
			OutName = Line.Mid(1, Close - 1);
			Pos = Close + 1;
		}
		else
		{
			while (Pos < Line.Len() && Line[Pos] != TEXT('=') && Line[Pos] != TEXT('(') && Line[Pos] != TEXT('[') && !IsBlank(Line[Pos])) { ++Pos; }
			OutName = Line.Left(Pos);
		}
		if (OutName.IsEmpty()) { return false; }
		if (Pos < Line.Len() && (Line[Pos] == TEXT('(') || Line[Pos] == TEXT('[')))
		{
			// The index is skipped and not returned, so "Name(0)=" and "Name(1)=" both give the
			// key Name.
			const TCHAR Close = Line[Pos] == TEXT('(') ? TEXT(')') : TEXT(']');
			while (Pos < Line.Len() && Line[Pos] != Close) { ++Pos; }
			++Pos;
		}
		SkipBlanks(Line, Pos);
		// Prose normally ends here, as no "=" follows its first word.
		if (Pos >= Line.Len() || Line[Pos] != TEXT('=')) { return false; }
		OutValueStart = Pos + 1;
		return true;
	}
}

const FValue* OrvaneAIT3DText::FValue::Find(const TCHAR* Key) const
{
	// Arguments of a call have no keys, so there is nothing to find in them. Where a key occurs
	// twice in a list, the first one wins.
	if (Kind != EValueKind::List) { return nullptr; }
	for (const FMember& Member : Members)
	{
		if (Member.Key.Equals(Key, ESearchCase::IgnoreCase)) { return &Member.Value; }
	}
	return nullptr;
}

const FString& OrvaneAIT3DText::FValue::AsText() const
{
	// A lasting empty string, since the function returns a reference.
	static const FString Empty;
	return Kind == EValueKind::Bare || Kind == EValueKind::Quoted ? Text : Empty;
}

OrvaneAIT3DText::FValue OrvaneAIT3DText::ReadValue(const FString& Text, int32& Pos)
{
	return ReadValueAt(Text, Pos, 0);
}

OrvaneAIT3DText::FValue OrvaneAIT3DText::ReadValue(const FString& Text)
{
	int32 Pos = 0;
	return ReadValueAt(Text, Pos, 0);
}

void OrvaneAIT3DText::ReadValues(const FString& Text, int32 Pos, TArray<FValue>& OutValues)
{
	while (true)
	{
		SkipBlanks(Text, Pos);
		if (Pos >= Text.Len()) { return; }
		const int32 Before = Pos;
		// Unlike in a list, a leading comma yields an empty bare value: ",a" gives two values,
		// "a," just one.
		OutValues.Add(ReadValueAt(Text, Pos, 0));
		SkipBlanks(Text, Pos);
		SkipToSeparator(Text, Pos);
		// A separator left over (a comma, or a parenthesis closing nothing) starts the next value.
		if (Pos < Text.Len() && (Text[Pos] == TEXT(',') || Text[Pos] == TEXT(')'))) { ++Pos; }
		// Each pass must end further on than it began, or the loop would not finish.
		if (Pos <= Before) { ++Pos; }
	}
}

void OrvaneAIT3DText::ForEachEntry(const FString& Text, TFunctionRef<void(const FString& Key, const FValue& Value)> Visit)
{
	for (const FString& RawLine : SplitLines(Text))
	{
		const FString Line = RawLine.TrimStartAndEnd();
		if (Line.IsEmpty() || MatchWords(Line, TEXT("End Object")) != INDEX_NONE) { continue; }
		if (const int32 After = MatchWords(Line, TEXT("Begin Object")); After != INDEX_NONE)
		{
			VisitAttributes(Line, After, Visit);
			continue;
		}
		TArray<FValue> Values;
		FString Key;
		if (int32 KindStart = MatchWords(Line, TEXT("CustomProperties")); KindStart != INDEX_NONE)
		{
			const int32 KindEnd = ReadCustomKind(Line, KindStart);
			Key = Line.Mid(KindStart, KindEnd - KindStart);
			// For "CustomProperties Pin (A=1)" the key is Pin and the single value is the list
			// holding A.
			ReadValues(Line, KindEnd, Values);
		}
		else
		{
			int32 ValueStart = 0;
			if (!ReadPropertyName(Line, Key, ValueStart)) { continue; }
			ReadValues(Line, ValueStart, Values);
		}
		// A property with several top-level values is visited once per value; "Name=" with nothing
		// after it is not visited at all.
		for (const FValue& Value : Values) { Visit(Key, Value); }
	}
}

bool OrvaneAIT3DText::ReadPinRecord(const FString& Line, FValue& OutBody)
{
	const FString Trimmed = Line.TrimStartAndEnd();
	int32 KindStart = MatchWords(Trimmed, TEXT("CustomProperties"));
	if (KindStart == INDEX_NONE) { return false; }
	const int32 KindEnd = ReadCustomKind(Trimmed, KindStart);
	if (!Trimmed.Mid(KindStart, KindEnd - KindStart).Equals(TEXT("Pin"), ESearchCase::IgnoreCase)) { return false; }
	OutBody = ReadValue(Trimmed.Mid(KindEnd));
	// OutBody has already been written here, even when the result is false because the body is not
	// a list.
	return OutBody.Kind == EValueKind::List;
}

bool OrvaneAIT3DText::LineStartsWith(const FString& TrimmedLine, const TCHAR* Words)
{
	return MatchWords(TrimmedLine, Words) != INDEX_NONE;
}
