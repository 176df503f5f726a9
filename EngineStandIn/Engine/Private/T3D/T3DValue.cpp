/*
 * Parses T3D property values into a tree of FT3DValue nodes and writes such trees back as text.
 * ParseValueAt and ParseMembers call each other and share one position, which each moves past what
 * it has read. The parser reports no errors: it keeps what it could read and skips stray text up
 * to the next separator. Quoted text stays escaped inside the tree; AsString unescapes it, and
 * AppendText writes it out unchanged. Helpers on top of this handle booleans, object references,
 * localised text literals and guids.
 */
#include "StandIn/T3DValue.h"

#include "Containers/StringConv.h"
#include "Misc/Char.h"
#include "Misc/SecureHash.h"
#include "T3DPinLineWriter.h"

namespace UE::StandIn
{
	namespace
	{
		/** Deeper nesting is read as one bare token, so hostile text cannot exhaust the stack. */
		constexpr int32 MaxNesting = 128;

		bool IsSpace(TCHAR C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }
		// The dot belongs to keys, so `PinType.PinCategory` is read as one key.
		bool IsKeyChar(TCHAR C) { return FChar::IsAlnum(C) || C == '_' || C == '.'; }
		// Identifiers have no dot or slash, so a path in front of a parenthesis isn't taken for a
		// call.
		bool IsIdentifierStart(TCHAR C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
		bool IsIdentifierChar(TCHAR C) { return IsIdentifierStart(C) || FChar::IsDigit(C); }

		void SkipSpaces(const FString& Text, int32& Pos)
		{
			while (Pos < Text.Len() && IsSpace(Text[Pos]))
			{
				++Pos;
			}
		}

		/** Pos on an opening double quote; returns the index of the closing one (or the length when unterminated). */
		int32 FindClosingQuote(const FString& Text, int32 Pos)
		{
			for (int32 I = Pos + 1; I < Text.Len(); ++I)
			{
				if (Text[I] == '\\')
				{
					// Steps over the escaped character, so `\"` doesn't end the string, while in
					// `\\"` the pair is skipped and the quote does.
					++I;
				}
				else if (Text[I] == '"')
				{
					return I;
				}
			}
			return Text.Len();
		}

		// Checks the half-open range from Start up to, but not including, End; an empty range is
		// no identifier.
		bool IsIdentifier(const FString& Text, int32 Start, int32 End)
		{
			if (End <= Start || !IsIdentifierStart(Text[Start]))
			{
				return false;
			}
			for (int32 I = Start + 1; I < End; ++I)
			{
				if (!IsIdentifierChar(Text[I]))
				{
					return false;
				}
			}
			return true;
		}

		// End is exclusive, so Slice(Text, 2, 5) gives the three characters at 2, 3 and 4.
		FString Slice(const FString& Text, int32 Start, int32 End) { return Text.Mid(Start, End - Start); }

		/** Reads `Key =` at Pos when present; leaves Pos unchanged otherwise. */
		bool TryReadKey(const FString& Text, int32& Pos, FString& OutKey, bool& bOutQuoted)
		{
			// Works on a copy of Pos. A quoted value or a plain word looks like a key until the
			// equals sign turns out to be missing, and ParseValueAt must then read it from its
			// start.
			int32 I = Pos;
			int32 KeyStart = I;
			int32 KeyEnd = I;
			bool bQuoted = false;
			if (I < Text.Len() && Text[I] == '"')
			{
				const int32 Close = FindClosingQuote(Text, I);
				if (Close >= Text.Len())
				{
					return false;
				}
				KeyStart = I + 1;
				KeyEnd = Close;
				I = Close + 1;
				bQuoted = true;
			}
			else
			{
				while (I < Text.Len() && IsKeyChar(Text[I]))
				{
					++I;
				}
				KeyEnd = I;
			}
			// An empty key counts only when it was quoted, so `=5` has no key but `""=5` has an
			// empty one.
			if (KeyEnd <= KeyStart && !bQuoted)
			{
				return false;
			}
			SkipSpaces(Text, I);
			if (I >= Text.Len() || Text[I] != '=')
			{
				return false;
			}
			// A quoted key is stored without its quotes but with its escapes. For `PinId=7` at 0
			// the key covers 0 to 5 and Pos ends at 6, on the value.
			OutKey = Slice(Text, KeyStart, KeyEnd);
			bOutQuoted = bQuoted;
			Pos = I + 1;
			return true;
		}

		/** Skips text that follows a member up to the next top-level comma or closing parenthesis. */
		void SkipToSeparator(const FString& Text, int32& Pos)
		{
			// Counts parentheses opened within the skipped text, so commas inside them don't end
			// it. Pos stops on the separator itself, which ParseMembers needs to see.
			int32 Depth = 0;
			while (Pos < Text.Len())
			{
				const TCHAR C = Text[Pos];
				if (C == '"')
				{
					// After an unterminated quote this is one more than the length, which is why
					// the loops compare with < or >= and not for equality.
					Pos = FindClosingQuote(Text, Pos) + 1;
					continue;
				}
				if (C == '(')
				{
					++Depth;
				}
				else if (C == ')')
				{
					if (Depth == 0)
					{
						return;
					}
					--Depth;
				}
				else if (C == ',' && Depth == 0)
				{
					return;
				}
				++Pos;
			}
		}

		FT3DValue ParseValueAt(const FString& Text, int32& Pos, int32 Depth);

		/** Members up to the closing parenthesis; Pos just after the opening one. */
		void ParseMembers(const FString& Text, int32& Pos, FT3DValue& Out, bool bAllowKeys, int32 Depth)
		{
			// Remembers whether a comma came directly before the closing parenthesis, as in
			// `(A,)`.
			bool bLastWasComma = false;
			bool bSeparatorKnown = false;
			while (true)
			{
				SkipSpaces(Text, Pos);
				if (Pos >= Text.Len())
				{
					return; // unterminated: keep what was read
				}
				if (Text[Pos] == ')')
				{
					++Pos;
					// `(,)` has no members, so its comma isn't kept as a trailing one.
					Out.bTrailingComma = bLastWasComma && Out.Items.Num() > 0;
					return;
				}
				if (Text[Pos] == ',')
				{
					// An empty member (",,"): nothing to keep.
					++Pos;
					bLastWasComma = true;
					continue;
				}
				FT3DListItem Item;
				if (bAllowKeys)
				{
					// The result isn't needed: without a key Item.Key stays empty and Pos hasn't
					// moved. Call arguments never get here, so `F(a=b)` has the single argument
					// `a=b`.
					TryReadKey(Text, Pos, Item.Key, Item.bKeyQuoted);
				}
				// An empty value, as in `Key=,`, comes back as empty text without moving Pos; the
				// comma is then consumed below, so the loop still advances.
				Item.Value = ParseValueAt(Text, Pos, Depth + 1);
				Out.Items.Add(MoveTemp(Item));
				bLastWasComma = false;
				SkipSpaces(Text, Pos);
				SkipToSeparator(Text, Pos);
				if (Pos < Text.Len() && Text[Pos] == ',')
				{
					const int32 CommaPos = Pos;
					++Pos;
					SkipSpaces(Text, Pos);
					// The first comma between two members, with the spaces after it, stands for
					// all of them: `F(a, b,c)` records ", ". A comma before the closing
					// parenthesis says nothing about spacing and is passed over.
					if (!bSeparatorKnown && Pos < Text.Len() && Text[Pos] != ')')
					{
						Out.Separator = Slice(Text, CommaPos, Pos);
						bSeparatorKnown = true;
					}
					bLastWasComma = true;
				}
			}
		}

		FString ToDisplayString(const FT3DValue& Value);

		// A missing argument reads as empty text, so a shortened call gives an empty string and
		// not an invalid access.
		FString CallArgument(const FT3DValue& Call, int32 Index)
		{
			return Call.Items.IsValidIndex(Index) ? ToDisplayString(Call.Items[Index].Value) : FString();
		}

		// Argument 0 is the pattern. Named calls continue in name and value pairs, so ("Hi {Who}",
		// "Who", "Ann") gives Hi Ann; a last name without a value is ignored.
		FString FormatArguments(const FT3DValue& Call, bool bNamed)
		{
			FString Result = CallArgument(Call, 0);
			if (bNamed)
			{
				for (int32 I = 1; I + 1 < Call.Items.Num(); I += 2)
				{
					Result.ReplaceInline(*(TEXT("{") + CallArgument(Call, I) + TEXT("}")), *CallArgument(Call, I + 1), ESearchCase::CaseSensitive);
				}
			}
			else
			{
				for (int32 I = 1; I < Call.Items.Num(); ++I)
				{
					// Placeholders count from 0 but their values start at argument 1, so {0} takes
					// argument 1.
					Result.ReplaceInline(*FString::Printf(TEXT("{%d}"), I - 1), *CallArgument(Call, I), ESearchCase::CaseSensitive);
				}
			}
			return Result;
		}

		// Calls in arguments are resolved first, since CallArgument comes back here for each one.
		FString ToDisplayString(const FT3DValue& Value)
		{
			if (Value.Kind != ET3DValueKind::Call)
			{
				return Value.AsString();
			}
			const FString Name = Value.Text.ToUpper();
			if (Name == TEXT("NSLOCTEXT")) { return CallArgument(Value, 2); }
			// LOCTEXT has its source text second. LOCTABLE has its key there, so the key is shown;
			// no string table is looked up.
			if (Name == TEXT("LOCTEXT") || Name == TEXT("LOCTABLE")) { return CallArgument(Value, 1); }
			if (Name == TEXT("LOCGEN_FORMAT_NAMED")) { return FormatArguments(Value, true); }
			if (Name == TEXT("LOCGEN_FORMAT_ORDERED")) { return FormatArguments(Value, false); }
			return CallArgument(Value, 0); // INVTEXT and the number/date generators: their first argument
		}
	}

	FT3DValue FT3DValue::MakeBare(const FString& Token)
	{
		FT3DValue Value;
		Value.Text = Token;
		return Value;
	}

	FT3DValue FT3DValue::MakeString(const FString& Unescaped)
	{
		return MakeQuotedRaw(EscapeT3DString(Unescaped));
	}

	// Raw must already be escaped, since AppendText puts it between quotes as it is; a plain quote
	// in it would end the string early when read again.
	FT3DValue FT3DValue::MakeQuotedRaw(const FString& Raw)
	{
		FT3DValue Value;
		Value.Kind = ET3DValueKind::Quoted;
		Value.Text = Raw;
		return Value;
	}

	FT3DValue FT3DValue::MakeList()
	{
		FT3DValue Value;
		Value.Kind = ET3DValueKind::List;
		Value.Separator = TEXT(",");
		return Value;
	}

	FString FT3DValue::AsString() const
	{
		switch (Kind)
		{
		case ET3DValueKind::Quoted: return UnescapeT3DString(Text);
		case ET3DValueKind::Bare: return Text;
		default: return ToText();
		}
	}

	// Only an empty quoted string is none; a quoted "None" is real text. Lists and calls are not
	// none even when they have no members.
	bool FT3DValue::IsNone() const
	{
		if (Kind == ET3DValueKind::Quoted)
		{
			return Text.IsEmpty();
		}
		return Kind == ET3DValueKind::Bare && (Text.IsEmpty() || Text.Equals(TEXT("None"), ESearchCase::IgnoreCase));
	}

	// Returns the first member with this key, ignoring case. The pointer leads into Items, so
	// adding members can invalidate it.
	const FT3DValue* FT3DValue::FindMember(const TCHAR* Key) const
	{
		if (Kind != ET3DValueKind::List)
		{
			return nullptr;
		}
		for (const FT3DListItem& Item : Items)
		{
			if (Item.Key.Equals(Key, ESearchCase::IgnoreCase))
			{
				return &Item.Value;
			}
		}
		return nullptr;
	}

	// Kind isn't checked or changed, so this is for values made with MakeList. Taking Value by
	// copy means the argument exists on its own before Items may reallocate.
	void FT3DValue::AddMember(const FString& Key, FT3DValue Value)
	{
		FT3DListItem& Item = Items.AddDefaulted_GetRef();
		Item.Key = Key;
		Item.Value = MoveTemp(Value);
	}

	void FT3DValue::AddElement(FT3DValue Value)
	{
		Items.AddDefaulted_GetRef().Value = MoveTemp(Value);
	}

	FString FT3DValue::ToText() const
	{
		FString Out;
		AppendText(Out);
		return Out;
	}

	void FT3DValue::AppendText(FString& Out) const
	{
		switch (Kind)
		{
		case ET3DValueKind::Bare:
			Out += Text;
			return;
		case ET3DValueKind::Quoted:
			Out += TEXT('"');
			Out += Text;
			Out += TEXT('"');
			return;
		case ET3DValueKind::List:
		case ET3DValueKind::Call:
			break;
		}
		const bool bList = Kind == ET3DValueKind::List;
		if (!bList)
		{
			Out += Text;
		}
		Out += TEXT('(');
		for (int32 I = 0; I < Items.Num(); ++I)
		{
			if (I > 0)
			{
				// Lists are written with a plain comma whatever the input had, while calls keep
				// their recorded separator, so `NSLOCTEXT("a", "b", "c")` comes back with its
				// spaces.
				Out += bList ? FString(TEXT(",")) : Separator;
			}
			const FT3DListItem& Item = Items[I];
			// The flag keeps a quoted empty key, which would otherwise lose its `""=`.
			if (!Item.Key.IsEmpty() || Item.bKeyQuoted)
			{
				if (Item.bKeyQuoted) { Out += TEXT('"'); }
				Out += Item.Key;
				if (Item.bKeyQuoted) { Out += TEXT('"'); }
				Out += TEXT('=');
			}
			Item.Value.AppendText(Out);
		}
		if (bList && bTrailingComma && Items.Num() > 0)
		{
			Out += TEXT(',');
		}
		Out += TEXT(')');
	}

	FT3DValue ParseT3DValue(const FString& Text, int32& Pos)
	{
		return ParseValueAt(Text, Pos, 0);
	}

	namespace
	{
	// Reads one value at Pos. Depth counts the lists and calls around it and limits the recursion.
	FT3DValue ParseValueAt(const FString& Text, int32& Pos, int32 Depth)
	{
		SkipSpaces(Text, Pos);
		FT3DValue Value;
		if (Pos >= Text.Len())
		{
			return Value;
		}
		if (Text[Pos] == '"')
		{
			const int32 Close = FindClosingQuote(Text, Pos);
			Value.Kind = ET3DValueKind::Quoted;
			Value.Text = Slice(Text, Pos + 1, Close);
			// An unterminated string runs to the end of the text; the clamp keeps Pos from passing
			// it.
			Pos = FMath::Min(Close + 1, Text.Len());
			return Value;
		}
		if (Text[Pos] == '(' && Depth < MaxNesting)
		{
			// When the depth limit is reached this branch is skipped and the scan below takes the
			// group as text, counting its parentheses without recursion.
			Value = FT3DValue::MakeList();
			++Pos;
			ParseMembers(Text, Pos, Value, true, Depth);
			return Value;
		}

		// A bare token runs to the next top-level comma or closing parenthesis; quoted sections (the
		// '...' of object references, "..." inside them) and parenthesised parts belong to it.
		const int32 Start = Pos;
		int32 Nesting = 0;
		int32 I = Pos;
		while (I < Text.Len())
		{
			const TCHAR C = Text[I];
			if (C == '"')
			{
				I = FindClosingQuote(Text, I) + 1;
				continue;
			}
			if (C == '\'')
			{
				// Commas and parentheses between single quotes belong to an object path. A
				// backslash has no special meaning here, unlike in double quotes.
				int32 Close = I + 1;
				while (Close < Text.Len() && Text[Close] != '\'')
				{
					++Close;
				}
				I = Close + 1;
				continue;
			}
			if (C == '(')
			{
				// A call needs the parenthesis right after a name that starts the token.
				// `INVTEXT("a")` is a call; `Foo (a)` has a space in between and stays bare text.
				if (Nesting == 0 && Depth < MaxNesting && IsIdentifier(Text, Start, I))
				{
					Value.Kind = ET3DValueKind::Call;
					Value.Text = Slice(Text, Start, I);
					Pos = I + 1;
					ParseMembers(Text, Pos, Value, false, Depth);
					return Value;
				}
				++Nesting;
			}
			else if (C == ')')
			{
				// This parenthesis closes the surrounding list, so it is left for ParseMembers.
				if (Nesting == 0)
				{
					break;
				}
				--Nesting;
			}
			else if (C == ',' && Nesting == 0)
			{
				break;
			}
			++I;
		}
		I = FMath::Min(I, Text.Len());
		int32 End = I;
		while (End > Start && IsSpace(Text[End - 1]))
		{
			--End;
		}
		// Trailing spaces are cut from the token, but Pos moves past them to the separator.
		Value.Text = Slice(Text, Start, End);
		Pos = I;
		return Value;
	}

	} // namespace

	FT3DValue ParseT3DValue(const FString& Text)
	{
		int32 Pos = 0;
		return ParseT3DValue(Text, Pos);
	}

	FString EscapeT3DString(const FString& Text)
	{
		// The check must report every character that the replacement changes; one it missed would
		// be written unescaped.
		if (!PinLine::NeedsT3DEscape(*Text, Text.Len()))
		{
			return Text; // most texts have nothing to escape
		}
		return Text.ReplaceCharWithEscapedChar();
	}

	FString UnescapeT3DString(const FString& Text)
	{
		return Text.ReplaceEscapedCharWithChar();
	}

	namespace
	{
		void AppendQuotedT3DString(const FString& Text, FString& Out)
		{
			Out += TEXT('"');
			if (PinLine::NeedsT3DEscape(*Text, Text.Len())) { Out += Text.ReplaceCharWithEscapedChar(); }
			else { Out += Text; }
			Out += TEXT('"');
		}
	}

	FString QuoteT3DString(const FString& Text)
	{
		FString Out;
		Out.Reserve(Text.Len() + 2);
		AppendQuotedT3DString(Text, Out);
		return Out;
	}

	// Returns false for an unknown word and leaves OutValue alone, so a caller can put its default
	// there first.
	bool ParseT3DBool(const FString& Text, bool& OutValue)
	{
		const FString Word = Text.TrimStartAndEnd().TrimQuotes();
		static const TCHAR* const TrueWords[] = { TEXT("true"), TEXT("yes"), TEXT("on"), TEXT("1") };
		static const TCHAR* const FalseWords[] = { TEXT("false"), TEXT("no"), TEXT("off"), TEXT("0") };
		for (const TCHAR* W : TrueWords)
		{
			if (Word.Equals(W, ESearchCase::IgnoreCase)) { OutValue = true; return true; }
		}
		for (const TCHAR* W : FalseWords)
		{
			if (Word.Equals(W, ESearchCase::IgnoreCase)) { OutValue = false; return true; }
		}
		return false;
	}

	// Accepts `Class'Path'`, a plain path, and either of them in double quotes. The outputs are
	// written only on success, and a plain path gives an empty class path.
	bool ParseT3DObjectReference(const FString& Raw, FString& OutClassPath, FString& OutObjectPath)
	{
		FString Text = Raw.TrimStartAndEnd();
		if (Text.Len() >= 2 && Text[0] == '"' && Text[Text.Len() - 1] == '"')
		{
			Text = Text.Mid(1, Text.Len() - 2).TrimStartAndEnd();
		}
		FString ClassPath;
		FString ObjectPath = Text;
		int32 Quote = INDEX_NONE;
		if (Text.FindChar('\'', Quote))
		{
			// The length test catches a lone quote at the end, as in `A'`, which would otherwise
			// serve as both the opening and the closing one.
			if (Text.Len() < Quote + 2 || Text[Text.Len() - 1] != '\'')
			{
				return false;
			}
			ClassPath = Text.Left(Quote).TrimStartAndEnd();
			// The 2 stands for the two single quotes: `C'A.B'` has length 6 and its quote at 1, so
			// 3 characters are taken from 2, giving A.B.
			ObjectPath = Text.Mid(Quote + 1, Text.Len() - Quote - 2).TrimStartAndEnd();
			if (ObjectPath.Len() >= 2 && ObjectPath[0] == '"' && ObjectPath[ObjectPath.Len() - 1] == '"')
			{
				ObjectPath = ObjectPath.Mid(1, ObjectPath.Len() - 2);
			}
		}
		// A double quote still present here means the quoting was uneven, so the text is refused.
		if (ObjectPath.IsEmpty() || ObjectPath.Equals(TEXT("None"), ESearchCase::IgnoreCase) || ObjectPath.Contains(TEXT("\"")))
		{
			return false;
		}
		OutClassPath = ClassPath;
		OutObjectPath = ObjectPath;
		return true;
	}

	// Writes the quoted form that ParseT3DObjectReference reads. An empty path becomes None, which
	// that function refuses.
	FString MakeT3DObjectReference(const FString& ClassPath, const FString& ObjectPath)
	{
		if (ObjectPath.IsEmpty())
		{
			return TEXT("None");
		}
		if (ClassPath.IsEmpty())
		{
			return TEXT("\"") + ObjectPath + TEXT("\"");
		}
		return TEXT("\"") + ClassPath + TEXT("'") + ObjectPath + TEXT("'\"");
	}

	FString T3DTextLiteralToString(const FString& Raw)
	{
		return ToDisplayString(ParseT3DValue(Raw));
	}

	FString MakeT3DTextLiteral(const FString& Namespace, const FString& Key, const FString& Source)
	{
		// Without a key the text can't be looked up for translation, so it is written as invariant
		// text and Namespace is dropped.
		if (Key.IsEmpty())
		{
			return TEXT("INVTEXT(") + QuoteT3DString(Source) + TEXT(")");
		}
		FString Out;
		Out.Reserve(Namespace.Len() + Key.Len() + Source.Len() + 20);
		Out += TEXT("NSLOCTEXT(");
		AppendQuotedT3DString(Namespace, Out);
		Out += TEXT(", ");
		AppendQuotedT3DString(Key, Out);
		Out += TEXT(", ");
		AppendQuotedT3DString(Source, Out);
		Out += TEXT(")");
		return Out;
	}

	// Fails on empty text only. Other text that isn't a guid is hashed, so true doesn't mean the
	// text was a guid, only that OutGuid is the same each time for the same text.
	bool ParseT3DGuid(const FString& Text, FGuid& OutGuid)
	{
		const FString Trimmed = Text.TrimStartAndEnd().TrimQuotes();
		if (Trimmed.IsEmpty())
		{
			return false;
		}
		if (FGuid::Parse(Trimmed, OutGuid))
		{
			return true;
		}
		// Upper case makes the id independent of case, so `Node.Pin_1` and `node.pin_1` give the
		// same guid.
		const FTCHARToUTF8 Utf8(*Trimmed.ToUpper());
		uint8 Hash[FSHA1::DigestSize];
		FSHA1::HashBuffer(Utf8.Get(), (uint64)Utf8.Length(), Hash);
		// Joins four bytes with the first one highest, so 01 02 03 04 becomes 0x01020304 on every
		// platform. Four words use 16 of the 20 hash bytes. Changing this changes the derived ids.
		auto Word = [&Hash](int32 At) { return (uint32)Hash[At] << 24 | (uint32)Hash[At + 1] << 16 | (uint32)Hash[At + 2] << 8 | (uint32)Hash[At + 3]; };
		OutGuid = FGuid(Word(0), Word(4), Word(8), Word(12));
		return true;
	}
}
