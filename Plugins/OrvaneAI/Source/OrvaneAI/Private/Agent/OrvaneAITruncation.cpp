/*
 * Brings long tool output under a character limit while keeping its structure. CapToolAnswer is
 * the outermost step: it parses the answer as JSON and shrinks the largest text or list in place,
 * round by round, until the condensed form fits. Single texts go through CutText, which cuts
 * between T3D nodes or execution chains where it finds them and plainly otherwise. The same plain
 * cut takes over when the JSON route yields nothing. Paging by node uses the same block splitter
 * but works by node count, not by length.
 */
#include "Agent/OrvaneAITruncation.h"

#include "Common/OrvaneAIText.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	// Treats "\r\n", "\r" and "\n" each as one line break and drops empty lines, so "a\r\n\r\nb"
	// gives "a" and "b". Text rebuilt from these lines can therefore be shorter than its source.
	TArray<FString> SplitLines(const FString& Text)
	{
		TArray<FString> Lines;
		FString Current;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char == TEXT('\r') || Char == TEXT('\n'))
			{
				if (Char == TEXT('\r') && Index + 1 < Text.Len() && Text[Index + 1] == TEXT('\n')) { ++Index; }
				if (!Current.IsEmpty()) { Lines.Add(MoveTemp(Current)); }
				Current.Reset();
				continue;
			}
			Current.AppendChar(Char);
		}
		if (!Current.IsEmpty()) { Lines.Add(MoveTemp(Current)); }
		return Lines;
	}

	bool IsBlank(const FString& Text)
	{
		for (const TCHAR Char : Text)
		{
			if (!FChar::IsWhitespace(Char)) { return false; }
		}
		return true;
	}
}

TArray<FString> FOrvaneAITruncation::SplitT3DIntoNodeBlocks(const FString& T3DText)
{
	TArray<FString> Blocks;
	FString Current;
	// Counts open objects, so that nested ones stay inside the block of their top-level node and
	// only the outermost "End Object" closes it.
	int32 Depth = 0;
	for (const FString& Line : SplitLines(T3DText))
	{
		const FString Trimmed = Line.TrimStartAndEnd();
		if (Trimmed.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase))
		{
			// Drops whatever stood between the previous block and this one, or before the first.
			if (Depth == 0) { Current.Reset(); }
			++Depth;
		}
		Current += Line;
		Current += TEXT("\n");
		if (Trimmed.StartsWith(TEXT("End Object"), ESearchCase::IgnoreCase))
		{
			--Depth;
			if (Depth == 0)
			{
				Blocks.Add(Current);
				Current.Reset();
			}
		}
	}
	// Leftover text, such as a last object that is never closed, still becomes a block rather than
	// being lost.
	if (!IsBlank(Current)) { Blocks.Add(Current); }
	return Blocks;
}

FTruncationResult FOrvaneAITruncation::TruncateT3DByNodeBoundary(const FString& T3DText, int32 MaxChars)
{
	const TArray<FString> Blocks = SplitT3DIntoNodeBlocks(T3DText);
	FTruncationResult Result;
	Result.TotalItems = Blocks.Num();
	// Text that fits is returned untouched, not rebuilt from its blocks, which would lose blank
	// lines and the original line breaks.
	if (T3DText.Len() <= MaxChars)
	{
		Result.Text = T3DText;
		Result.IncludedItems = Result.TotalItems;
		return Result;
	}
	for (const FString& Block : Blocks)
	{
		// The 50 characters are room for the closing note. With a limit of 1000 and 600 characters
		// taken, a block of 360 is refused, since 600 + 360 + 50 is 1010. The first block is taken
		// whatever its size, so the result can exceed MaxChars; CutText checks for that.
		if (Result.IncludedItems > 0 && Result.Text.Len() + Block.Len() + 50 > MaxChars) { break; }
		Result.Text += Block;
		++Result.IncludedItems;
	}
	Result.OmittedItems = Result.TotalItems - Result.IncludedItems;
	if (Result.OmittedItems > 0) { Result.Text += FString::Printf(TEXT("\n[truncated: %d more nodes]\n"), Result.OmittedItems); }
	return Result;
}

FTruncationResult FOrvaneAITruncation::TruncateDescribeByChain(const FString& DescribeText, int32 MaxChars)
{
	FTruncationResult Result;
	if (DescribeText.Len() <= MaxChars)
	{
		Result.Text = DescribeText;
		Result.TotalItems = 1;
		Result.IncludedItems = 1;
		return Result;
	}
	static const TCHAR* const FlowHeading = TEXT("### Execution Flow");
	const int32 FlowAt = DescribeText.Find(FlowHeading, ESearchCase::IgnoreCase);
	if (FlowAt == INDEX_NONE)
	{
		// Callers only pass descriptions with a flow section; anything else is cut as plain text.
		Result.Text = OrvaneAIText::LeftOnCodePoints(DescribeText, MaxChars);
		Result.TotalItems = 1;
		Result.IncludedItems = 1;
		return Result;
	}
	// Searched from the flow heading onwards, so an earlier "### Nodes" stays part of the header.
	const int32 NodesAt = DescribeText.Find(TEXT("### Nodes"), ESearchCase::IgnoreCase, ESearchDir::FromStart, FlowAt);
	const FString Header = DescribeText.Left(FlowAt);
	const FString Flow = NodesAt != INDEX_NONE ? DescribeText.Mid(FlowAt, NodesAt - FlowAt) : DescribeText.Mid(FlowAt);
	const FString Tail = NodesAt != INDEX_NONE ? DescribeText.Mid(NodesAt) : FString();

	TArray<FString> Chains;
	// Skips 20 characters: the 18 of the heading and the two line breaks after it. Chains are the
	// pieces between blank lines.
	for (const FString& Piece : [&] { TArray<FString> Parts; Flow.Mid(20).ParseIntoArray(Parts, TEXT("\n\n"), true); return Parts; }())
	{
		if (!IsBlank(Piece)) { Chains.Add(Piece); }
	}
	Result.TotalItems = Chains.Num();
	// Header and tail are kept whole, so only the chains give way. 20 covers the heading written
	// back below, 60 the note. With a limit of 4000, a header of 300 and a tail of 1500, the
	// chains get 2120. The budget can be negative; the first chain is kept even then.
	const int32 Budget = MaxChars - Tail.Len() - Header.Len() - 20 - 60;
	FString ChainText;
	for (const FString& Chain : Chains)
	{
		if (Result.IncludedItems > 0 && ChainText.Len() + Chain.Len() + 2 > Budget) { break; }
		ChainText += Chain;
		ChainText += TEXT("\n\n");
		++Result.IncludedItems;
	}
	Result.OmittedItems = Result.TotalItems - Result.IncludedItems;
	if (Result.OmittedItems > 0) { ChainText += FString::Printf(TEXT("[truncated: %d more execution chains]\n\n"), Result.OmittedItems); }
	Result.Text = Header + TEXT("### Execution Flow\n\n") + ChainText + Tail;
	return Result;
}

FTruncationResult FOrvaneAITruncation::PaginateT3DNodes(const FString& T3DText, int32 Offset, int32 Limit)
{
	const TArray<FString> Blocks = SplitT3DIntoNodeBlocks(T3DText);
	FTruncationResult Result;
	Result.TotalItems = Blocks.Num();
	// In 64 bits: an offset or limit near the int32 maximum must not wrap around.
	const int32 Start = FMath::Clamp(Offset, 0, Result.TotalItems);
	// Offset 10 with limit 5 on 12 nodes gives nodes 10 and 11. A limit of zero or less gives an
	// empty page.
	const int32 End = (int32)FMath::Clamp((int64)Start + FMath::Max(Limit, 0), (int64)Start, (int64)Result.TotalItems);
	for (int32 Index = Start; Index < End; ++Index) { Result.Text += Blocks[Index]; }
	Result.IncludedItems = End - Start;
	// Counts the nodes before the page as well as those after it.
	Result.OmittedItems = Result.TotalItems - Result.IncludedItems;
	if (End < Result.TotalItems && End > Start)
	{
		// Node numbers start at 0 and the range includes its end: the first 5 of 12 read "0-4 of
		// 12", and the next offset is 5.
		Result.Text += FString::Printf(TEXT("\n[showing nodes %d-%d of %d, use offset=%d to see more]\n"), Start, End - 1, Result.TotalItems, End);
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// Length caps of tool answers

namespace
{
	const TCHAR* const PlainCutNote = TEXT("\n... [truncated]");
	const TCHAR* const ErrorOpen = TEXT("<tool_use_error>");
	const TCHAR* const ErrorClose = TEXT("</tool_use_error>");
	// Texts and lists below these sizes are not worth cutting; past them the plain cut is the last resort.
	constexpr int32 MinCutTextChars = 64;
	// Ends the loop when rounds stop freeing anything, as with a list already down to one entry
	// and its note.
	constexpr int32 MaxShrinkRounds = 32;

	FString Condensed(const TSharedPtr<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Text;
	}

	int32 CondensedLength(const TArray<TSharedPtr<FJsonValue>>& Values)
	{
		FString Text;
		FJsonSerializer::Serialize(Values, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return Text.Len();
	}

	/** Where a value sits: a member of Owner, or (Index set) an element of Owner's array member. */
	struct FValueSlot
	{
		TSharedPtr<FJsonObject> Owner;
		FString Key;
		int32 Index = INDEX_NONE;
		// Raw characters for a text, condensed JSON characters for a list; 0 means nothing found
		// yet.
		int32 Size = 0;
	};

	// Walks the whole object tree and carries both slots through the recursion, so each ends up
	// with the largest find overall. On equal sizes the first one found stays.
	void FindLargest(const TSharedPtr<FJsonObject>& Object, FValueSlot& Text, FValueSlot& List)
	{
		for (const auto& Member : Object->Values)
		{
			const TSharedPtr<FJsonValue>& Value = Member.Value;
			if (!Value.IsValid()) { continue; }
			if (Value->Type == EJson::String && Value->AsString().Len() > Text.Size) { Text = { Object, Member.Key, INDEX_NONE, Value->AsString().Len() }; }
			else if (Value->Type == EJson::Object) { FindLargest(Value->AsObject(), Text, List); }
			else if (Value->Type == EJson::Array)
			{
				const TArray<TSharedPtr<FJsonValue>>& Elements = Value->AsArray();
				// A list of one entry counts as 0, because ShortenListAt never drops the first
				// entry.
				const int32 Size = Elements.Num() > 1 ? CondensedLength(Elements) : 0;
				if (Size > List.Size) { List = { Object, Member.Key, INDEX_NONE, Size }; }
				for (int32 Index = 0; Index < Elements.Num(); ++Index)
				{
					const TSharedPtr<FJsonValue>& Element = Elements[Index];
					if (!Element.IsValid()) { continue; }
					if (Element->Type == EJson::String && Element->AsString().Len() > Text.Size) { Text = { Object, Member.Key, Index, Element->AsString().Len() }; }
					else if (Element->Type == EJson::Object) { FindLargest(Element->AsObject(), Text, List); }
				}
			}
		}
	}

	/** The owner of a cut value says it was cut, where it has the flag for it (read_logs' "truncated"). */
	void MarkTruncated(const TSharedPtr<FJsonObject>& Owner)
	{
		bool bTruncated = false;
		if (Owner->TryGetBoolField(TEXT("truncated"), bTruncated)) { Owner->SetBoolField(TEXT("truncated"), true); }
	}

	void CutTextAt(const FValueSlot& Slot, int32 Excess)
	{
		// Cuts 64 characters more than needed as a margin: a text of 5000 with an excess of 1200
		// keeps 3736.
		const int32 Keep = FMath::Max(Slot.Size - Excess - 64, 0);
		MarkTruncated(Slot.Owner);
		if (Slot.Index == INDEX_NONE)
		{
			Slot.Owner->SetStringField(Slot.Key, FOrvaneAITruncation::CutText(Slot.Owner->GetStringField(Slot.Key), Keep));
			return;
		}
		// Works on a copy of the array and sets it back on the owner, which is what changes the
		// envelope.
		TArray<TSharedPtr<FJsonValue>> Elements = Slot.Owner->GetArrayField(Slot.Key);
		Elements[Slot.Index] = MakeShared<FJsonValueString>(FOrvaneAITruncation::CutText(Elements[Slot.Index]->AsString(), Keep));
		Slot.Owner->SetArrayField(Slot.Key, Elements);
	}

	// CountInLeftOutNote recognises this wording by its own prefix and suffix; change them
	// together, or later rounds will take the note for an ordinary entry.
	const TCHAR* const LeftOutNote = TEXT("... %d more left out to fit the length limit");

	/** How many entries the note at the end of a list already counts (0 when the list ends with no note). */
	int32 CountInLeftOutNote(const TArray<TSharedPtr<FJsonValue>>& Elements)
	{
		FString Last;
		int32 Count = 0;
		if (Elements.Num() == 0 || !Elements.Last().IsValid() || !Elements.Last()->TryGetString(Last)) { return 0; }
		const FString Prefix = TEXT("... ");
		const FString Suffix = TEXT(" more left out to fit the length limit");
		if (!Last.StartsWith(Prefix, ESearchCase::CaseSensitive) || !Last.EndsWith(Suffix, ESearchCase::CaseSensitive)) { return 0; }
		const FString Number = Last.Mid(Prefix.Len(), Last.Len() - Prefix.Len() - Suffix.Len());
		return Number.IsNumeric() && LexTryParseString(Count, *Number) ? Count : 0;
	}

	/**
	 * Drops entries from the end of the list until Excess characters (and room for the note) are gone. A list cut
	 * in an earlier round keeps one note, which counts every entry left out in all rounds.
	 */
	void ShortenListAt(const FValueSlot& Slot, int32 Excess)
	{
		TArray<TSharedPtr<FJsonValue>> Elements = Slot.Owner->GetArrayField(Slot.Key);
		const int32 LeftOutBefore = CountInLeftOutNote(Elements);
		// The old note must go before entries are counted; its number is added to the new note
		// below.
		if (LeftOutBefore > 0) { Elements.Pop(); }
		int32 Keep = Elements.Num();
		int32 Freed = 0;
		// The 80 characters leave room for the note with its quotes and comma.
		while (Keep > 1 && Freed < Excess + 80)
		{
			--Keep;
			// The condensed length includes two brackets; taking off one leaves the entry plus its
			// comma. For "abc" that is 7 - 1 = 6.
			Freed += CondensedLength({ Elements[Keep] }) - 1;
		}
		TArray<TSharedPtr<FJsonValue>> Kept(Elements.GetData(), Keep);
		// If 12 were left out before and 25 of 30 entries stay now, the note says 17.
		Kept.Add(MakeShared<FJsonValueString>(FString::Printf(LeftOutNote, LeftOutBefore + Elements.Num() - Keep)));
		Slot.Owner->SetArrayField(Slot.Key, Kept);
		MarkTruncated(Slot.Owner);
	}

	/** The envelope shrunk to MaxChars as condensed JSON; empty when it cannot be shrunk that far. */
	FString ShrinkEnvelope(const TSharedPtr<FJsonObject>& Root, int32 MaxChars)
	{
		for (int32 Round = 0; Round < MaxShrinkRounds; ++Round)
		{
			const FString Text = Condensed(Root);
			if (Text.Len() <= MaxChars) { return Text; }
			FValueSlot LongestText, List;
			FindLargest(Root, LongestText, List);
			const int32 Excess = Text.Len() - MaxChars;
			// A list's size includes the texts inside it, so it is shortened only when it is more
			// than twice the longest text. With a text of 3000, a list of 5000 leads to cutting
			// the text, one of 7000 to shortening the list.
			if (List.Size > 2 * LongestText.Size) { ShortenListAt(List, Excess); }
			else if (LongestText.Size > MinCutTextChars) { CutTextAt(LongestText, Excess); }
			else { break; }
		}
		return FString();
	}
}

FString FOrvaneAITruncation::CutText(const FString& Text, int32 MaxChars)
{
	if (Text.Len() <= MaxChars) { return Text; }
	FString Cut;
	// Both helpers may return more than MaxChars when their first unit is too big, so the length
	// is tested again before the result is accepted.
	if (Text.Contains(TEXT("Begin Object")) && Text.Contains(TEXT("End Object"))) { Cut = TruncateT3DByNodeBoundary(Text, MaxChars).Text; }
	else if (Text.Contains(TEXT("### Execution Flow"))) { Cut = TruncateDescribeByChain(Text, MaxChars).Text; }
	// A unit larger than the whole budget cannot be kept whole.
	if (Cut.IsEmpty() || Cut.Len() > MaxChars) { Cut = OrvaneAIText::LeftOnCodePoints(Text, MaxChars - FCString::Strlen(PlainCutNote)) + PlainCutNote; }
	return Cut;
}

FString FOrvaneAITruncation::CapToolAnswer(const FString& Answer, int32 MaxChars)
{
	if (Answer.Len() <= MaxChars) { return Answer; }
	const bool bWrapped = Answer.StartsWith(ErrorOpen, ESearchCase::CaseSensitive) && Answer.EndsWith(ErrorClose, ESearchCase::CaseSensitive);
	// The tags take 33 characters, so a wrapped answer with a limit of 1000 leaves 967 for the
	// JSON inside.
	const int32 WrapperChars = bWrapped ? FCString::Strlen(ErrorOpen) + FCString::Strlen(ErrorClose) : 0;
	const FString Inner = bWrapped ? Answer.Mid(FCString::Strlen(ErrorOpen), Answer.Len() - WrapperChars) : Answer;
	TSharedPtr<FJsonObject> Root;
	FString Capped;
	if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Inner), Root) && Root.IsValid()) { Capped = ShrinkEnvelope(Root, MaxChars - WrapperChars); }
	// Starts again from the original answer, since Root may already be partly shrunk by the failed
	// attempt.
	if (Capped.IsEmpty()) { return CutText(Answer, MaxChars); }
	return bWrapped ? ErrorOpen + Capped + ErrorClose : Capped;
}
