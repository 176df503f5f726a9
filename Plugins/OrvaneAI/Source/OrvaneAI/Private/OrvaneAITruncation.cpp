#include "OrvaneAITruncation.h"

namespace
{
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
	int32 Depth = 0;
	for (const FString& Line : SplitLines(T3DText))
	{
		const FString Trimmed = Line.TrimStartAndEnd();
		if (Trimmed.StartsWith(TEXT("Begin Object"), ESearchCase::IgnoreCase))
		{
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
	if (!IsBlank(Current)) { Blocks.Add(Current); }
	return Blocks;
}

FTruncationResult FOrvaneAITruncation::TruncateT3DByNodeBoundary(const FString& T3DText, int32 MaxChars)
{
	const TArray<FString> Blocks = SplitT3DIntoNodeBlocks(T3DText);
	FTruncationResult Result;
	Result.TotalItems = Blocks.Num();
	if (T3DText.Len() <= MaxChars)
	{
		Result.Text = T3DText;
		Result.IncludedItems = Result.TotalItems;
		return Result;
	}
	for (const FString& Block : Blocks)
	{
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
		Result.Text = DescribeText.Left(FMath::Max(MaxChars, 0));
		Result.TotalItems = 1;
		Result.IncludedItems = 1;
		return Result;
	}
	const int32 NodesAt = DescribeText.Find(TEXT("### Nodes"), ESearchCase::IgnoreCase, ESearchDir::FromStart, FlowAt);
	const FString Header = DescribeText.Left(FlowAt);
	const FString Flow = NodesAt != INDEX_NONE ? DescribeText.Mid(FlowAt, NodesAt - FlowAt) : DescribeText.Mid(FlowAt);
	const FString Tail = NodesAt != INDEX_NONE ? DescribeText.Mid(NodesAt) : FString();

	TArray<FString> Chains;
	for (const FString& Piece : [&] { TArray<FString> Parts; Flow.Mid(20).ParseIntoArray(Parts, TEXT("\n\n"), true); return Parts; }())
	{
		if (!IsBlank(Piece)) { Chains.Add(Piece); }
	}
	Result.TotalItems = Chains.Num();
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
	const int32 End = (int32)FMath::Clamp((int64)Start + FMath::Max(Limit, 0), (int64)Start, (int64)Result.TotalItems);
	for (int32 Index = Start; Index < End; ++Index) { Result.Text += Blocks[Index]; }
	Result.IncludedItems = End - Start;
	Result.OmittedItems = Result.TotalItems - Result.IncludedItems;
	if (End < Result.TotalItems && End > Start)
	{
		Result.Text += FString::Printf(TEXT("\n[showing nodes %d-%d of %d, use offset=%d to see more]\n"), Start, End - 1, Result.TotalItems, End);
	}
	return Result;
}
