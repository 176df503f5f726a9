// T3D stripping for export_t3d and the read-back of an import: exported node text without what a reader does not
// need (hidden pins, pin fields that restate their default, tool tips, export paths, comment bubble lines), a
// large text on a few threads.
#include "Module/OrvaneAIModule.h"

#include "Async/Async.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
	/** A fixed text with its length. */
	struct FFixedText
	{
		const TCHAR* Text;
		int32 Len;
	};

	template <int32 Size>
	constexpr FFixedText Fixed(const TCHAR (&Text)[Size]) { return FFixedText { Text, Size - 1 }; }

	/**
	 * Pin-line fields that only restate a default; removed from stripped pin lines. Listed in the order the editor
	 * writes them: the stripper expects the ones after the last it met.
	 */
	constexpr FFixedText DefaultFieldTokens[] = {
		Fixed(TEXT("PinType.PinSubCategory=\"\"")), Fixed(TEXT("PinType.PinSubCategoryObject=None")), Fixed(TEXT("PinType.PinSubCategoryMemberReference=()")),
		Fixed(TEXT("PinType.PinValueType=()")), Fixed(TEXT("PinType.ContainerType=None")), Fixed(TEXT("PinType.bIsReference=False")),
		Fixed(TEXT("PinType.bIsConst=False")), Fixed(TEXT("PinType.bIsWeakPointer=False")), Fixed(TEXT("PinType.bIsUObjectWrapper=False")),
		Fixed(TEXT("PinType.bSerializeAsSinglePrecisionFloat=False")), Fixed(TEXT("DefaultObject=None")),
		Fixed(TEXT("PersistentGuid=00000000000000000000000000000000")), Fixed(TEXT("bHidden=False")), Fixed(TEXT("bNotConnectable=False")),
		Fixed(TEXT("bDefaultValueIsReadOnly=False")), Fixed(TEXT("bDefaultValueIsIgnored=False")), Fixed(TEXT("bAdvancedView=False")),
		Fixed(TEXT("bOrphanedPin=False")), Fixed(TEXT("bOverridePinName=False")),
	};
	constexpr int32 DefaultFieldTokenCount = UE_ARRAY_COUNT(DefaultFieldTokens);

	const TCHAR* const DisabledNodeComment = TEXT("This node is disabled and will not be called.");

	/** A line of the text being stripped, or a part of one: the stripping copies only what it keeps. */
	struct FTextView
	{
		const TCHAR* Text = nullptr;
		int32 Len = 0;

		FTextView Left(int32 Count) const { return FTextView { Text, Count }; }
		FTextView Mid(int32 Start, int32 Count) const { return FTextView { Text + Start, Count }; }
	};

	/** Index of the closing double quote at or after From that no backslash escapes, or INDEX_NONE. */
	int32 FindClosingQuote(FTextView Line, int32 From)
	{
		for (int32 Index = From; Index < Line.Len; ++Index)
		{
			if (Line.Text[Index] == TEXT('"') && (Index == 0 || Line.Text[Index - 1] != TEXT('\\'))) { return Index; }
		}
		return INDEX_NONE;
	}

	/**
	 * End of a field's value starting at ValueStart: after its closing quote, or at the first "," or ")" outside
	 * quoted strings and bracketed parts, so NSLOCTEXT("K2Node", "true", "true") stays whole.
	 */
	int32 FieldValueEnd(FTextView Line, int32 ValueStart)
	{
		const TCHAR* const Chars = Line.Text;
		if (ValueStart < Line.Len && Chars[ValueStart] == TEXT('"'))
		{
			const int32 Close = FindClosingQuote(Line, ValueStart + 1);
			return Close == INDEX_NONE ? Line.Len : Close + 1;
		}
		int32 Depth = 0;
		for (int32 Index = ValueStart; Index < Line.Len; ++Index)
		{
			const TCHAR Character = Chars[Index];
			// One test for most characters: the four that matter all lie between '"' and ','.
			if (uint32(Character - TEXT('"')) > uint32(TEXT(',') - TEXT('"'))) { continue; }
			if (Character == TEXT('"'))
			{
				const int32 Close = FindClosingQuote(Line, Index + 1);
				if (Close == INDEX_NONE) { return Line.Len; }
				Index = Close;
			}
			else if (Character == TEXT('(')) { ++Depth; }
			else if (Character == TEXT(')') && Depth > 0) { --Depth; }
			else if (Depth == 0 && (Character == TEXT(',') || Character == TEXT(')'))) { return Index; }
		}
		return Line.Len;
	}

	/** Whether the Count characters at Text are Pattern's first Count characters, ASCII case ignored. */
	bool EqualsIgnoringCase(const TCHAR* Text, const TCHAR* Pattern, int32 Count)
	{
		// Exported text is written in the pattern's own case: an exact match is settled by one block compare.
		if (std::equal(Text, Text + Count, Pattern)) { return true; }
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (FChar::ToLowerAscii(Text[Index]) != FChar::ToLowerAscii(Pattern[Index])) { return false; }
		}
		return true;
	}

	bool EqualsIgnoringCase(FTextView A, FTextView B)
	{
		return A.Len == B.Len && EqualsIgnoringCase(A.Text, B.Text, A.Len);
	}

	/** Line starts with Prefix (a literal), case ignored. */
	template <int32 Size>
	bool StartsWithIgnoringCase(FTextView Line, const TCHAR (&Prefix)[Size])
	{
		return Line.Len >= Size - 1 && EqualsIgnoringCase(Line.Text, Prefix, Size - 1);
	}

	bool IsBlankCharacter(TCHAR Character)
	{
		return Character == TEXT(' ') || Character == TEXT('\t') || Character == TEXT('\r') || Character == TEXT('\n');
	}

	FTextView TrimEnd(FTextView Text)
	{
		while (Text.Len > 0 && FChar::IsWhitespace(Text.Text[Text.Len - 1])) { --Text.Len; }
		return Text;
	}

	/**
	 * A case-ignoring search for one ASCII pattern. Every line of an export is searched, so the window moves on by
	 * the last character it covers (Horspool), not by one.
	 */
	class FCaseIgnoringSearch
	{
	public:
		explicit FCaseIgnoringSearch(const TCHAR* InPattern)
			: Pattern(InPattern)
		{
			const int32 PatternLen = Pattern.Len();
			for (int32& Entry : Shift) { Entry = PatternLen; }
			for (int32 Index = 0; Index + 1 < PatternLen; ++Index) { Shift[FChar::ToLowerAscii(Pattern[Index]) & 127] = PatternLen - 1 - Index; }
			LastOfPattern = FChar::ToLowerAscii(Pattern[PatternLen - 1]);
		}

		/** Where the pattern first lies wholly inside Text[From, To); INDEX_NONE when it does not. */
		int32 Find(FTextView Text, int32 From, int32 To) const
		{
			const int32 PatternLen = Pattern.Len();
			for (int32 Index = From; Index + PatternLen <= To;)
			{
				const TCHAR Last = FChar::ToLowerAscii(Text.Text[Index + PatternLen - 1]);
				if (Last == LastOfPattern && EqualsIgnoringCase(Text.Text + Index, *Pattern, PatternLen)) { return Index; }
				Index += Last < 128 ? Shift[Last] : PatternLen;
			}
			return INDEX_NONE;
		}

		bool IsIn(FTextView Text) const { return Find(Text, 0, Text.Len) != INDEX_NONE; }

	private:
		FString Pattern;
		int32 Shift[128];
		TCHAR LastOfPattern;
	};

	constexpr int32 ExportPathLen = 11;

	/** The editor's own path of the object: a line is cut where it starts, wherever that is. */
	const FCaseIgnoringSearch& ExportPathSearch()
	{
		static const FCaseIgnoringSearch Search(TEXT("ExportPath="));
		return Search;
	}

	/** One field of a pin record, without the blanks around it. */
	struct FFieldView : FTextView
	{
		/** The whole field is Expected (case ignored), or with bNameOnly its name is, followed by "=". */
		bool Is(const FString& Expected, bool bNameOnly) const
		{
			const int32 Count = Expected.Len();
			if (bNameOnly ? (Len <= Count || Text[Count] != TEXT('=')) : Len != Count) { return false; }
			return EqualsIgnoringCase(Text, *Expected, Count);
		}

		/** The value after "=", without its quotes when quoted. */
		FTextView Value() const
		{
			int32 Equals = 0;
			while (Equals < Len && Text[Equals] != TEXT('=')) { ++Equals; }
			const FTextView Raw { Text + Equals + 1, FMath::Max(Len - Equals - 1, 0) };
			if (Raw.Len == 0 || Raw.Text[0] != TEXT('"')) { return Raw; }
			const int32 Close = FindClosingQuote(Raw, 1);
			return Close == INDEX_NONE ? FTextView() : Raw.Mid(1, Close - 1);
		}
	};

	/** The whole field is one of the default tokens, case ignored. */
	bool IsDefaultToken(const FFieldView& Field)
	{
		// Most fields have a length no token has.
		static const uint64 TokenLengths = [] {
			uint64 Lengths = 0;
			for (const FFixedText& Token : DefaultFieldTokens) { Lengths |= 1ull << FMath::Min(Token.Len, 63); }
			return Lengths;
		}();
		if (((TokenLengths >> FMath::Min(Field.Len, 63)) & 1) == 0) { return false; }
		for (const FFixedText& Token : DefaultFieldTokens)
		{
			if (Token.Len == Field.Len && EqualsIgnoringCase(Field.Text, Token.Text, Token.Len)) { return true; }
		}
		return false;
	}

	/** A field the stripped line may keep; an autogenerated default goes when it equals the default. */
	struct FPinField
	{
		FFieldView View;
		bool bAutogenerated = false;
	};

	/** What stripping needs of one pin record, gathered while it is split into fields: the text up to "(", the kept fields, ")". */
	struct FPinRecord
	{
		int32 Open = INDEX_NONE;
		int32 Close = INDEX_NONE;
		TArray<FPinField> Kept;
		bool bHidden = false;
		bool bAdvanced = false;
		bool bLinked = false;
		/** The values of the first field of each name; empty when there is none. */
		bool bHasDefault = false;
		FTextView DefaultValue;
		bool bHasAutogenerated = false;
		FTextView AutogeneratedValue;

		/** Empty for the next line; the field list keeps its memory. */
		void Reset()
		{
			Open = Close = INDEX_NONE;
			Kept.Reset();
			bHidden = bAdvanced = bLinked = bHasDefault = bHasAutogenerated = false;
			DefaultValue = AutogeneratedValue = FTextView();
		}

		void Add(const FFieldView& Field)
		{
			static const FString Hidden = TEXT("bHidden=True");
			static const FString Advanced = TEXT("bAdvancedView=True");
			static const FString LinkedTo = TEXT("LinkedTo");
			static const FString Default = TEXT("DefaultValue");
			static const FString ToolTip = TEXT("PinToolTip");
			static const FString FriendlyName = TEXT("PinFriendlyName");
			static const FString Autogenerated = TEXT("AutogeneratedDefaultValue");
			if (Field.Len == 0) { return; }
			bool bAutogenerated = false;
			bool bDropped = false;
			// Each name the stripping looks at is told by its first letter.
			switch (FChar::ToLowerAscii(Field.Text[0]))
			{
			case TEXT('a'):
				bAutogenerated = Field.Is(Autogenerated, true);
				if (bAutogenerated && !bHasAutogenerated) { AutogeneratedValue = Field.Value(); bHasAutogenerated = true; }
				break;
			case TEXT('b'):
				bHidden = bHidden || Field.Is(Hidden, false);
				bAdvanced = bAdvanced || Field.Is(Advanced, false);
				break;
			case TEXT('d'):
				if (!bHasDefault && Field.Is(Default, true)) { DefaultValue = Field.Value(); bHasDefault = true; }
				break;
			case TEXT('l'):
				bLinked = bLinked || Field.Is(LinkedTo, true);
				break;
			case TEXT('p'):
				bDropped = Field.Is(ToolTip, true) || Field.Is(FriendlyName, true);
				break;
			default:
				break;
			}
			if (!bDropped && !IsDefaultToken(Field)) { Kept.Add(FPinField { Field, bAutogenerated }); }
		}
	};

	/** The default token the editor would write at Start, looked for among the few after the last one met; INDEX_NONE when none is there. */
	int32 MatchDefaultToken(FTextView Line, int32 Start, int32 Expected)
	{
		const TCHAR First = Line.Text[Start];
		for (int32 Token = Expected; Token < FMath::Min(Expected + 4, DefaultFieldTokenCount); ++Token)
		{
			const FFixedText& Text = DefaultFieldTokens[Token];
			if (First != Text.Text[0] || Start + Text.Len >= Line.Len) { continue; }
			const TCHAR After = Line.Text[Start + Text.Len];
			if ((After == TEXT(',') || After == TEXT(')')) && std::memcmp(Line.Text + Start, Text.Text, Text.Len * sizeof(TCHAR)) == 0) { return Token; }
		}
		return INDEX_NONE;
	}

	enum class EPinSplit { Split, Unclosed, ExportPathFound };

	/**
	 * Splits a pin record at commas outside quotes and brackets, in one pass. A field that is exactly the default
	 * token the editor writes there is dropped without being read, which is most of a line. With bFindExportPath
	 * the rest of the line is searched for the export path (OutExportPath): a default token holds none, and none can
	 * reach into one across the comma, bracket or quote around it.
	 */
	EPinSplit SplitPinRecord(FTextView Line, bool bFindExportPath, FPinRecord& OutRecord, int32& OutExportPath)
	{
		OutRecord.Reset();
		OutExportPath = INDEX_NONE;
		int32 Searched = 0;
		const auto FoundExportPathBefore = [&](int32 To) {
			if (bFindExportPath && To - Searched >= ExportPathLen) { OutExportPath = ExportPathSearch().Find(Line, Searched, To); }
			Searched = FMath::Max(Searched, To);
			return OutExportPath != INDEX_NONE;
		};
		const TCHAR* const Chars = Line.Text;
		for (int32 Index = 0; Index < Line.Len && OutRecord.Open == INDEX_NONE; ++Index) { if (Chars[Index] == TEXT('(')) { OutRecord.Open = Index; } }
		if (OutRecord.Open == INDEX_NONE) { return FoundExportPathBefore(Line.Len) ? EPinSplit::ExportPathFound : EPinSplit::Unclosed; }
		int32 ExpectedToken = 0;
		for (int32 Start = OutRecord.Open + 1; Start < Line.Len;)
		{
			if (Chars[Start] == TEXT(')'))
			{
				OutRecord.Close = Start;
				return FoundExportPathBefore(Line.Len) ? EPinSplit::ExportPathFound : EPinSplit::Split;
			}
			const int32 Token = MatchDefaultToken(Line, Start, ExpectedToken);
			if (Token != INDEX_NONE)
			{
				if (FoundExportPathBefore(Start)) { return EPinSplit::ExportPathFound; }
				const int32 End = Start + DefaultFieldTokens[Token].Len;
				Searched = End;
				ExpectedToken = Token + 1;
				Start = Chars[End] == TEXT(',') ? End + 1 : End;
				continue;
			}
			const int32 End = FieldValueEnd(Line, Start);
			int32 First = Start;
			int32 Last = End;
			while (First < Last && IsBlankCharacter(Chars[First])) { ++First; }
			while (Last > First && IsBlankCharacter(Chars[Last - 1])) { --Last; }
			FFieldView Field;
			Field.Text = Chars + First;
			Field.Len = Last - First;
			OutRecord.Add(Field);
			Start = End < Line.Len && Chars[End] == TEXT(',') ? End + 1 : End;
		}
		return FoundExportPathBefore(Line.Len) ? EPinSplit::ExportPathFound : EPinSplit::Unclosed;
	}

	/** Which kinds of loose punctuation a pin line holds; each is tightened by its own pass. */
	struct FLoosePunctuation
	{
		bool bCommaRun = false;   // ",,"
		bool bSpaceRun = false;   // "  "
		bool bCommaClose = false; // ",)"
		bool bOpenSpace = false;  // "( "

		explicit FLoosePunctuation(const TCHAR* Chars, int32 Len)
		{
			// Each pattern is two of " ", "(", ")" and ",": every second character is one of any pair's, and its
			// neighbours tell the rest. A pin line is read twice as fast so.
			const auto IsPunctuation = [](TCHAR C) { return uint32(C - TEXT(' ')) <= uint32(TEXT(',') - TEXT(' ')) && ((0x1301u >> (C - TEXT(' '))) & 1) != 0; };
			for (int32 Index = 1; Index < Len; Index += 2)
			{
				if (!IsPunctuation(Chars[Index])) { continue; }
				Note(Chars[Index - 1], Chars[Index]);
				if (Index + 1 < Len) { Note(Chars[Index], Chars[Index + 1]); }
			}
		}

		void Note(TCHAR Current, TCHAR Next)
		{
			bCommaRun = bCommaRun || (Current == TEXT(',') && Next == TEXT(','));
			bCommaClose = bCommaClose || (Current == TEXT(',') && Next == TEXT(')'));
			bSpaceRun = bSpaceRun || (Current == TEXT(' ') && Next == TEXT(' '));
			bOpenSpace = bOpenSpace || (Current == TEXT('(') && Next == TEXT(' '));
		}

		bool Any() const { return bCommaRun || bSpaceRun || bCommaClose || bOpenSpace; }
	};

	/**
	 * Characters dropped from Chars in place while Drop(Previous, Current, Next) says so, comparing the text as the
	 * pass found it; returns the new length.
	 */
	template <typename FDropTest>
	int32 DropCharacters(TCHAR* Chars, int32 Len, FDropTest Drop)
	{
		int32 Written = 0;
		TCHAR Previous = 0;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR Current = Chars[Index];
			const TCHAR Next = Index + 1 < Len ? Chars[Index + 1] : TCHAR(0);
			if (!Drop(Previous, Current, Next)) { Chars[Written++] = Current; }
			Previous = Current;
		}
		return Written;
	}

	/**
	 * The pin line Out holds from Start, its loose punctuation tightened: runs of commas and of spaces become one,
	 * then a comma before ")" and a space after "(" go. A pass whose pattern the line does not hold would change
	 * nothing (none makes another's), so only the needed ones run. The editor writes "LinkedTo=(Node Pin,)": most
	 * linked pins need the comma pass.
	 */
	void CompactPinLine(FString& Out, int32 Start)
	{
		const int32 Len = Out.Len() - Start;
		const FLoosePunctuation Loose(*Out + Start, Len);
		if (!Loose.Any()) { return; }
		TArray<TCHAR> Line;
		Line.Append(*Out + Start, Len);
		int32 Kept = Len;
		if (Loose.bCommaRun) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR Previous, TCHAR Current, TCHAR) { return Current == TEXT(',') && Previous == TEXT(','); }); }
		if (Loose.bSpaceRun) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR Previous, TCHAR Current, TCHAR) { return Current == TEXT(' ') && Previous == TEXT(' '); }); }
		if (Loose.bCommaClose) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR, TCHAR Current, TCHAR Next) { return Current == TEXT(',') && Next == TEXT(')'); }); }
		if (Loose.bOpenSpace) { Kept = DropCharacters(Line.GetData(), Kept, [](TCHAR Previous, TCHAR Current, TCHAR) { return Current == TEXT(' ') && Previous == TEXT('('); }); }
		Out.RemoveAt(Start, Len);
		Out.AppendChars(Line.GetData(), Kept);
	}

	/**
	 * The pin line, compacted, appended to Out with its line feed, or nothing when the whole pin goes. The record is
	 * split into fields once: a field is dropped whole (tool tip, friendly name, a restated default), never cut by a
	 * text search inside a value.
	 */
	void AppendStrippedPinLine(FTextView Line, FPinRecord& Record, FString& Out)
	{
		int32 ExportPath = INDEX_NONE;
		EPinSplit Split = SplitPinRecord(Line, /*bFindExportPath=*/true, Record, ExportPath);
		if (Split == EPinSplit::ExportPathFound)
		{
			Line = TrimEnd(Line.Left(ExportPath));
			Split = SplitPinRecord(Line, /*bFindExportPath=*/false, Record, ExportPath);
		}
		const int32 LineStart = Out.Len();
		if (Split == EPinSplit::Unclosed)
		{
			static const FCaseIgnoringSearch HiddenSearch(TEXT("bHidden=True"));
			if (HiddenSearch.IsIn(Line)) { return; }
			Out.AppendChars(Line.Text, Line.Len);
			CompactPinLine(Out, LineStart);
			Out += TEXT('\n');
			return;
		}
		if (Record.bHidden) { return; }
		const bool bDefaultIsAutogenerated = EqualsIgnoringCase(Record.DefaultValue, Record.AutogeneratedValue);
		if (Record.bAdvanced && !Record.bLinked && bDefaultIsAutogenerated) { return; }
		const bool bDropAutogenerated = Record.DefaultValue.Len > 0 && bDefaultIsAutogenerated;
		Out.AppendChars(Line.Text, Record.Open + 1);
		bool bFirst = true;
		for (const FPinField& Field : Record.Kept)
		{
			if (bDropAutogenerated && Field.bAutogenerated) { continue; }
			if (!bFirst) { Out += TEXT(','); }
			Out.AppendChars(Field.View.Text, Field.View.Len);
			bFirst = false;
		}
		Out.AppendChars(Line.Text + Record.Close, Line.Len - Record.Close);
		CompactPinLine(Out, LineStart);
		Out += TEXT('\n');
	}

	/**
	 * Index of the first Unit (below 256) in Text[From, To), or To. Lines are found by memchr over the bytes, many
	 * times faster than a loop over the characters: a byte hit counts only where the whole character matches.
	 */
	int32 FindCharacter(const TCHAR* Text, int32 From, int32 To, TCHAR Unit)
	{
		const char* const Bytes = reinterpret_cast<const char*>(Text);
		const size_t End = size_t(To) * sizeof(TCHAR);
		for (size_t At = size_t(From) * sizeof(TCHAR); At < End;)
		{
			const char* const Hit = static_cast<const char*>(std::memchr(Bytes + At, int(Unit), End - At));
			if (!Hit) { break; }
			const size_t Index = size_t(Hit - Bytes) / sizeof(TCHAR);
			if (Text[Index] == Unit) { return int32(Index); }
			At = size_t(Hit - Bytes) + 1;
		}
		return To;
	}
}

namespace
{
	/** The lines of Text[Begin, End) stripped, appended to Out. */
	void StripLines(const TCHAR* Text, int32 Begin, int32 End, FString& Out)
	{
		// One pass: lines and fields are views into the text; only what is kept is copied, once.
		FPinRecord Record;
		int32 NextFeed = -1;
		int32 NextReturn = -1;
		for (int32 LineStart = Begin; LineStart < End;)
		{
			if (NextFeed < LineStart) { NextFeed = FindCharacter(Text, LineStart, End, TEXT('\n')); }
			if (NextReturn < LineStart) { NextReturn = FindCharacter(Text, LineStart, End, TEXT('\r')); }
			const int32 LineEnd = FMath::Min(NextFeed, NextReturn);
			int32 First = LineStart;
			int32 Last = LineEnd;
			LineStart = LineEnd + 1;
			while (First < Last && IsBlankCharacter(Text[First])) { ++First; }
			while (Last > First && IsBlankCharacter(Text[Last - 1])) { --Last; }
			if (First == Last) { continue; }
			FTextView Line { Text + First, Last - First };
			// The export path never starts within "CustomProperties Pin": a pin line stays one when cut.
			if (StartsWithIgnoringCase(Line, TEXT("CustomProperties Pin")))
			{
				AppendStrippedPinLine(Line, Record, Out);
				continue;
			}
			const int32 ExportPath = ExportPathSearch().Find(Line, 0, Line.Len);
			if (ExportPath != INDEX_NONE) { Line = TrimEnd(Line.Left(ExportPath)); }

			if (StartsWithIgnoringCase(Line, TEXT("bCommentBubblePinned=")) || StartsWithIgnoringCase(Line, TEXT("bCommentBubbleVisible="))) { continue; }
			static const FCaseIgnoringSearch DisabledCommentSearch(DisabledNodeComment);
			if (StartsWithIgnoringCase(Line, TEXT("NodeComment=")) && DisabledCommentSearch.IsIn(Line)) { continue; }
			if (StartsWithIgnoringCase(Line, TEXT("AdvancedPinDisplay="))) { continue; }
			Out += TEXT("   ");
			Out.AppendChars(Line.Text, Line.Len);
			Out += TEXT('\n');
		}
	}

	/**
	 * A large text in chunks of whole lines, each stripped by whichever thread takes it first: this one and a few
	 * workers. Lines do not depend on each other, so the chunks joined in order are the text stripped in one go.
	 * This thread takes chunks too and waits only for chunks a worker has begun, never for a worker to start.
	 */
	FString StripLinesInChunks(const FString& T3D, int32 ChunkLength)
	{
		struct FShared
		{
			TArray<int32> Bounds; // chunk I is [Bounds[I], Bounds[I + 1])
			TArray<FString> Chunks;
			std::atomic<int32> NextChunk { 0 };
			std::atomic<int32> DoneChunks { 0 };
			const TCHAR* Text = nullptr;

			void TakeChunks()
			{
				for (int32 Chunk = NextChunk++; Chunk < Chunks.Num(); Chunk = NextChunk++)
				{
					Chunks[Chunk].Reserve((Bounds[Chunk + 1] - Bounds[Chunk]) / 3);
					StripLines(Text, Bounds[Chunk], Bounds[Chunk + 1], Chunks[Chunk]);
					++DoneChunks;
				}
			}
		};
		const TSharedRef<FShared> Shared = MakeShared<FShared>();
		Shared->Text = *T3D;
		Shared->Bounds.Add(0);
		for (int32 At = ChunkLength; At < T3D.Len(); At = Shared->Bounds.Last() + ChunkLength)
		{
			const int32 AfterFeed = FindCharacter(*T3D, At, T3D.Len(), TEXT('\n')) + 1;
			if (AfterFeed >= T3D.Len()) { break; }
			Shared->Bounds.Add(AfterFeed);
		}
		Shared->Bounds.Add(T3D.Len());
		Shared->Chunks.SetNum(Shared->Bounds.Num() - 1);
		for (int32 Worker = 0; Worker < FMath::Min(Shared->Chunks.Num() - 1, 3); ++Worker)
		{
			// A worker that starts after the last chunk was taken finds nothing to do.
			Async(EAsyncExecution::ThreadPool, [Shared] { Shared->TakeChunks(); });
		}
		Shared->TakeChunks();
		while (Shared->DoneChunks.load() < Shared->Chunks.Num()) { FPlatformProcess::YieldThread(); }

		int32 Length = 0;
		for (const FString& Chunk : Shared->Chunks) { Length += Chunk.Len(); }
		FString Out;
		Out.Reserve(Length);
		for (const FString& Chunk : Shared->Chunks) { Out += Chunk; }
		return Out;
	}
}

FString FOrvaneAIModule::StripT3D(const FString& T3D)
{
	// A graph of thousands of nodes exports megabytes of text: it is stripped on a few threads.
	constexpr int32 ChunkLength = 256 * 1024;
	if (T3D.Len() >= 2 * ChunkLength) { return StripLinesInChunks(T3D, ChunkLength); }
	FString Out;
	Out.Reserve(T3D.Len() / 3);
	StripLines(*T3D, 0, T3D.Len(), Out);
	return Out;
}
