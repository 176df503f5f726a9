/*
 * Reads text made of nested Begin Object and End Object lines into a tree of FT3DBlock, and writes
 * such a tree back as text. Reading splits the text into lines and moves one shared line index
 * through them while ParseBlockBody calls itself for nested blocks. A block keeps properties,
 * pins, custom lines and children in separate arrays, and its Entries list holds a kind and an
 * array index for each, in order of arrival. The writer walks Entries, so mixed kinds come out in
 * the order they were read or added. Values stay raw, with their quotes and escapes, until a
 * caller asks for the parsed form.
 */
#include "StandIn/T3DDocument.h"

#include "StandIn/EdGraphPinText.h"

#include "Misc/Char.h"

namespace UE::StandIn
{
	namespace
	{
		bool IsSpace(TCHAR C) { return C == ' ' || C == '\t'; }

		/** Lines without their ends; CR LF, lone LF and lone CR all end a line. */
		TArray<FString> SplitLines(const FString& Text)
		{
			TArray<FString> Lines;
			int32 Start = 0;
			const int32 Len = Text.Len();
			for (int32 I = 0; I < Len; ++I)
			{
				const TCHAR C = Text[I];
				if (C == '\n' || C == '\r')
				{
					Lines.Add(Text.Mid(Start, I - Start));
					// CR LF must count as one end, or each such line would be followed by an empty
					// one. In "a\r\nb" the CR is at 1, the LF at 2 is skipped, and the next line
					// starts at 3.
					if (C == '\r' && I + 1 < Len && Text[I + 1] == '\n')
					{
						++I;
					}
					Start = I + 1;
				}
			}
			// Text that ends with a line end adds no empty last line.
			if (Start < Len)
			{
				Lines.Add(Text.Mid(Start));
			}
			return Lines;
		}

		/** Position after the words, or INDEX_NONE. A space in Words stands for any run of white space. */
		int32 MatchWords(const FString& Line, const TCHAR* Words)
		{
			int32 Pos = 0;
			for (const TCHAR* W = Words; *W; ++W)
			{
				if (*W == ' ')
				{
					if (Pos >= Line.Len() || !IsSpace(Line[Pos]))
					{
						return INDEX_NONE;
					}
					while (Pos < Line.Len() && IsSpace(Line[Pos]))
					{
						++Pos;
					}
					continue;
				}
				if (Pos >= Line.Len() || FChar::ToUpperAscii(Line[Pos]) != FChar::ToUpperAscii(*W))
				{
					return INDEX_NONE;
				}
				++Pos;
			}
			// The words must end at white space or at the end of the line, so "Begin Objects" is
			// no match for "Begin Object". "Begin  Object Name=A", with two spaces, matches and
			// gives 13, just past "Object".
			if (Pos < Line.Len() && !IsSpace(Line[Pos]))
			{
				return INDEX_NONE;
			}
			return Pos;
		}

		/** Reads a header value: quoted, or a token up to white space (single-quoted parts may hold spaces). */
		int32 ScanAttributeValue(const FString& Line, int32 Pos)
		{
			int32 I = Pos;
			while (I < Line.Len() && !IsSpace(Line[I]))
			{
				const TCHAR C = Line[I];
				if (C == '"' || C == '\'')
				{
					int32 Close = I + 1;
					while (Close < Line.Len() && Line[Close] != C)
					{
						// A backslash hides the next character only between double quotes. The
						// step of two can pass the end of the line, which is why the result is
						// clamped below; an unclosed quote takes the rest of the line.
						Close += (C == '"' && Line[Close] == '\\') ? 2 : 1;
					}
					I = FMath::Min(Close + 1, Line.Len());
					continue;
				}
				++I;
			}
			return I;
		}

		void ParseAttributes(const FString& Line, int32 Pos, FT3DBlock& Block)
		{
			while (Pos < Line.Len())
			{
				while (Pos < Line.Len() && IsSpace(Line[Pos]))
				{
					++Pos;
				}
				const int32 KeyStart = Pos;
				while (Pos < Line.Len() && Line[Pos] != '=' && !IsSpace(Line[Pos]))
				{
					++Pos;
				}
				if (Pos >= Line.Len() || Line[Pos] != '=' || Pos == KeyStart)
				{
					// At a space the scan returns Pos unchanged, so the step of at least one is
					// what keeps this loop from standing still.
					Pos = FMath::Max(ScanAttributeValue(Line, Pos), Pos + 1); // a stray word: skipped
					continue;
				}
				// A repeated key is stored again, and FindAttribute then returns the first one.
				FT3DAttribute& Attribute = Block.Attributes.AddDefaulted_GetRef();
				Attribute.Key = Line.Mid(KeyStart, Pos - KeyStart);
				const int32 ValueStart = Pos + 1;
				Pos = ScanAttributeValue(Line, ValueStart);
				Attribute.RawValue = Line.Mid(ValueStart, Pos - ValueStart);
			}
		}

		// Line must not be empty, as its first character is read unchecked. "Links(2)=(A=1)" gives
		// the name Links, index 2 and raw value "(A=1)". On false, Out may be partly filled and
		// should be dropped.
		bool ParsePropertyLine(const FString& Line, FT3DProperty& Out)
		{
			int32 Pos = 0;
			if (Line[0] == '"')
			{
				int32 Close = 1;
				while (Close < Line.Len() && Line[Close] != '"')
				{
					++Close;
				}
				if (Close >= Line.Len())
				{
					return false;
				}
				Out.Name = Line.Mid(1, Close - 1);
				Out.bNameQuoted = true;
				Pos = Close + 1;
			}
			else
			{
				while (Pos < Line.Len() && Line[Pos] != '=' && Line[Pos] != '(' && Line[Pos] != '[' && !IsSpace(Line[Pos]))
				{
					++Pos;
				}
				Out.Name = Line.Left(Pos);
			}
			if (Out.Name.IsEmpty())
			{
				return false;
			}
			if (Pos < Line.Len() && (Line[Pos] == '(' || Line[Pos] == '['))
			{
				const TCHAR Close = Line[Pos] == '(' ? ')' : ']';
				int32 End = Pos + 1;
				while (End < Line.Len() && Line[End] != Close)
				{
					++End;
				}
				int32 Index = 0;
				// An index that is not a number, or is negative, rejects the whole line. Both
				// bracket forms are accepted, but AppendT3DEntryLine writes only round ones.
				if (End >= Line.Len() || !LexTryParseString(Index, *Line.Mid(Pos + 1, End - Pos - 1).TrimStartAndEnd()) || Index < 0)
				{
					return false;
				}
				Out.Index = Index;
				Pos = End + 1;
			}
			while (Pos < Line.Len() && IsSpace(Line[Pos]))
			{
				++Pos;
			}
			if (Pos >= Line.Len() || Line[Pos] != '=')
			{
				return false;
			}
			Out.RawValue = Line.Mid(Pos + 1).TrimStartAndEnd();
			return true;
		}

		void ParseCustomLine(const FString& Line, int32 Pos, FT3DBlock& Block)
		{
			while (Pos < Line.Len() && IsSpace(Line[Pos]))
			{
				++Pos;
			}
			int32 KindEnd = Pos;
			while (KindEnd < Line.Len() && !IsSpace(Line[KindEnd]) && Line[KindEnd] != '(')
			{
				++KindEnd;
			}
			const FString Kind = Line.Mid(Pos, KindEnd - Pos);
			const FString Body = Line.Mid(KindEnd).TrimStartAndEnd();
			FT3DPinRecord Pin;
			// A pin whose body does not parse falls through and is kept as a custom line, so its
			// text is still written back.
			if (Kind == TEXT("Pin") && ParseT3DPinRecord(Body, Pin))
			{
				Block.AddPin(MoveTemp(Pin));
				return;
			}
			Block.AddCustomLine(Kind, Body);
		}

		/** Blocks nested deeper than any paste are skipped, so hostile text cannot exhaust the stack. */
		constexpr int32 MaxBlockNesting = 64;

		/** Reads the lines of a block after its Begin Object line, up to its End Object. */
		void ParseBlockBody(const TArray<FString>& Lines, int32& LineIndex, FT3DBlock& Block, int32 Depth)
		{
			while (LineIndex < Lines.Num())
			{
				const FString Line = Lines[LineIndex++].TrimStartAndEnd();
				if (Line.IsEmpty())
				{
					continue;
				}
				if (const int32 After = MatchWords(Line, TEXT("Begin Object")); After != INDEX_NONE)
				{
					if (Depth < MaxBlockNesting)
					{
						// The reference stays valid during the recursion because that call adds
						// only to Child, never to this block's Children.
						FT3DBlock& Child = Block.AddChild();
						ParseAttributes(Line, After, Child);
						ParseBlockBody(Lines, LineIndex, Child, Depth + 1);
					}
					continue;
				}
				if (MatchWords(Line, TEXT("End Object")) != INDEX_NONE)
				{
					Block.bTerminated = true;
					return;
				}
				if (const int32 After = MatchWords(Line, TEXT("CustomProperties")); After != INDEX_NONE)
				{
					ParseCustomLine(Line, After, Block);
					continue;
				}
				FT3DProperty Property;
				if (ParsePropertyLine(Line, Property))
				{
					// The entry takes the count before the property is added, which is the index
					// the property will get.
					Block.Entries.Add({ ET3DEntryKind::Property, Block.Properties.Num() });
					Block.Properties.Add(MoveTemp(Property));
				}
			}
			// The lines ran out before an End Object. AppendT3DBlock then leaves the closing line
			// out too.
			Block.bTerminated = false;
		}

		void AppendIndent(int32 Depth, FString& Out)
		{
			// Four spaces a level, copied in runs of up to 16: depth 5 needs 20, written as 16 and
			// then 4.
			static const TCHAR Spaces[] = TEXT("                ");
			for (int32 Left = Depth * 4; Left > 0; Left -= 16)
			{
				Out.AppendChars(Spaces, FMath::Min(Left, 16));
			}
		}
	}

	// The pointer leads into Attributes, so adding an attribute may invalidate it.
	const FString* FT3DBlock::FindAttribute(const TCHAR* Key) const
	{
		for (const FT3DAttribute& Attribute : Attributes)
		{
			if (Attribute.Key.Equals(Key, ESearchCase::IgnoreCase))
			{
				return &Attribute.RawValue;
			}
		}
		return nullptr;
	}

	// A missing attribute and an empty one both give an empty string; use FindAttribute to tell
	// them apart.
	FString FT3DBlock::GetAttribute(const TCHAR* Key) const
	{
		const FString* Raw = FindAttribute(Key);
		return Raw ? ParseT3DValue(*Raw).AsString() : FString();
	}

	// RawValue is written out as given, so the caller supplies any quotes. An existing attribute
	// keeps its place and the spelling of its key.
	void FT3DBlock::SetAttribute(const FString& Key, const FString& RawValue)
	{
		for (FT3DAttribute& Attribute : Attributes)
		{
			if (Attribute.Key.Equals(Key, ESearchCase::IgnoreCase))
			{
				Attribute.RawValue = RawValue;
				return;
			}
		}
		Attributes.Add({ Key, RawValue });
	}

	const FT3DProperty* FT3DBlock::FindProperty(const TCHAR* Name, int32 Index) const
	{
		for (const FT3DProperty& Property : Properties)
		{
			if (Property.Index == Index && Property.Name.Equals(Name, ESearchCase::IgnoreCase))
			{
				return &Property;
			}
		}
		return nullptr;
	}

	// Returns the raw text, not parsed as in GetAttribute. Fallback is for a missing property
	// only; one with an empty value returns empty.
	FString FT3DBlock::GetPropertyValue(const TCHAR* Name, const FString& Fallback) const
	{
		const FT3DProperty* Property = FindProperty(Name);
		return Property ? Property->RawValue : Fallback;
	}

	void FT3DBlock::AddProperty(const FString& Name, const FString& RawValue, int32 Index)
	{
		Entries.Add({ ET3DEntryKind::Property, Properties.Num() });
		FT3DProperty& Property = Properties.AddDefaulted_GetRef();
		Property.Name = Name;
		Property.Index = Index;
		Property.RawValue = RawValue;
	}

	void FT3DBlock::AddPin(FT3DPinRecord Pin)
	{
		Entries.Add({ ET3DEntryKind::Pin, Pins.Num() });
		Pins.Add(MoveTemp(Pin));
	}

	// Only the address is kept, so the pin must outlive the block's last write.
	void FT3DBlock::AddLivePin(const UEdGraphPin& Pin)
	{
		Entries.Add({ ET3DEntryKind::LivePin, LivePins.Num() });
		LivePins.Add(&Pin);
	}

	void FT3DBlock::AddCustomLine(const FString& Kind, const FString& Body)
	{
		Entries.Add({ ET3DEntryKind::Custom, CustomLines.Num() });
		CustomLines.Add({ Kind, Body });
	}

	// The returned reference may dangle after the next AddChild on the same block, since the array
	// can move when it grows.
	FT3DBlock& FT3DBlock::AddChild()
	{
		Entries.Add({ ET3DEntryKind::Block, Children.Num() });
		return Children.AddDefaulted_GetRef();
	}

	TArray<FT3DBlock> ReadT3DDocument(const FString& Text)
	{
		const TArray<FString> Lines = SplitLines(Text);
		TArray<FT3DBlock> Blocks;
		int32 LineIndex = 0;
		while (LineIndex < Lines.Num())
		{
			const FString Line = Lines[LineIndex++].TrimStartAndEnd();
			const int32 After = MatchWords(Line, TEXT("Begin Object"));
			if (After == INDEX_NONE)
			{
				continue; // text between blocks, and stray End Object lines
			}
			FT3DBlock& Block = Blocks.AddDefaulted_GetRef();
			ParseAttributes(Line, After, Block);
			ParseBlockBody(Lines, LineIndex, Block, 0);
		}
		return Blocks;
	}

	// Adds neither indent nor line end; AppendT3DBlock puts those around it.
	void AppendT3DEntryLine(const FT3DBlock& Block, const FT3DEntry& Entry, FString& Out)
	{
		switch (Entry.Kind)
		{
		case ET3DEntryKind::Property:
		{
			const FT3DProperty& Property = Block.Properties[Entry.Index];
			if (Property.bNameQuoted) { Out += TEXT('"'); }
			Out += Property.Name;
			if (Property.bNameQuoted) { Out += TEXT('"'); }
			if (Property.Index != INDEX_NONE)
			{
				Out += FString::Printf(TEXT("(%d)"), Property.Index);
			}
			Out += TEXT('=');
			Out += Property.RawValue;
			break;
		}
		case ET3DEntryKind::Pin:
			Out += TEXT("CustomProperties Pin ");
			AppendT3DPinRecord(Block.Pins[Entry.Index], Out);
			break;
		case ET3DEntryKind::LivePin:
			Out += TEXT("CustomProperties Pin ");
			AppendT3DPinLine(*Block.LivePins[Entry.Index], Out);
			break;
		case ET3DEntryKind::Custom:
			Out += TEXT("CustomProperties ");
			Out += Block.CustomLines[Entry.Index].Kind;
			Out += TEXT(' ');
			Out += Block.CustomLines[Entry.Index].Body;
			break;
		// A child block is more than one line, so AppendT3DBlock handles it by recursion before it
		// would get here.
		case ET3DEntryKind::Block:
			break;
		}
	}

	void AppendT3DBlock(const FT3DBlock& Block, int32 Depth, FString& Out)
	{
		AppendIndent(Depth, Out);
		Out += TEXT("Begin Object");
		for (const FT3DAttribute& Attribute : Block.Attributes)
		{
			Out += TEXT(' ');
			Out += Attribute.Key;
			Out += TEXT('=');
			Out += Attribute.RawValue;
		}
		Out += TEXT('\n');
		for (const FT3DEntry& Entry : Block.Entries)
		{
			if (Entry.Kind == ET3DEntryKind::Block)
			{
				AppendT3DBlock(Block.Children[Entry.Index], Depth + 1, Out);
				continue;
			}
			AppendIndent(Depth + 1, Out);
			AppendT3DEntryLine(Block, Entry, Out);
			Out += TEXT('\n');
		}
		if (Block.bTerminated)
		{
			AppendIndent(Depth, Out);
			Out += TEXT("End Object\n");
		}
	}

	FString WriteT3DDocument(const TArray<FT3DBlock>& Blocks)
	{
		FString Out;
		for (const FT3DBlock& Block : Blocks)
		{
			AppendT3DBlock(Block, 0, Out);
		}
		return Out;
	}

	// Matching starts at the first character, so leading white space in the line makes it fail.
	bool T3DLineStartsWith(const FString& TrimmedLine, const TCHAR* Words)
	{
		return MatchWords(TrimmedLine, Words) != INDEX_NONE;
	}
}
