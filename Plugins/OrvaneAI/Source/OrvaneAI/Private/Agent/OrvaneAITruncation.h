// Cuts of long tool output between whole units: node blocks of T3D copy text and execution chains of a graph
// description, plus paging of T3D text by node.
#pragma once

#include "CoreMinimal.h"

struct FTruncationResult
{
	FString Text;
	int32 TotalItems = 0;
	int32 IncludedItems = 0;
	int32 OmittedItems = 0;
};

class FOrvaneAITruncation
{
public:
	/** The top-level "Begin Object" ... "End Object" blocks, each line followed by "\n". */
	static TArray<FString> SplitT3DIntoNodeBlocks(const FString& T3DText);
	static FTruncationResult TruncateT3DByNodeBoundary(const FString& T3DText, int32 MaxChars);
	static FTruncationResult TruncateDescribeByChain(const FString& DescribeText, int32 MaxChars);
	static FTruncationResult PaginateT3DNodes(const FString& T3DText, int32 Offset, int32 Limit);
	/** Text cut to MaxChars: T3D between nodes, a description between chains, else plainly with a note. */
	static FString CutText(const FString& Text, int32 MaxChars);
	/**
	 * A tool answer of at most MaxChars that stays what it was: a JSON envelope (also inside <tool_use_error>)
	 * stays valid JSON, its longest text cut with CutText or its longest list shortened with a note of how
	 * many entries were left out. Text that is no JSON, or JSON that cannot shrink so, is cut plainly.
	 */
	static FString CapToolAnswer(const FString& Answer, int32 MaxChars);

private:
	FOrvaneAITruncation() = delete;
};
