// A regular expression, in the ICU syntax of the engine's FRegexPattern, whose matching work is bounded. A pattern
// taken from a request can backtrack exponentially ("(a+)+b" on a run of "a"), and the engine's matcher has no limit:
// this one stops such a match through ICU's own matcher limits and reports that it did, instead of blocking the
// game thread for minutes.
#pragma once

#include "CoreMinimal.h"

struct URegularExpression;

class FOrvaneAIBoundedRegex
{
public:
	enum class EMatch : uint8
	{
		Found,
		NotFound,
		LimitReached, // the match needed more steps or backtracking memory than the bounds allow
	};

	/** Case-sensitive, no flags. A pattern that does not compile matches nothing, as the engine's matcher does. */
	explicit FOrvaneAIBoundedRegex(const FString& Pattern);
	~FOrvaneAIBoundedRegex();
	UE_NONCOPYABLE(FOrvaneAIBoundedRegex);

	/** Whether the pattern matches somewhere in Text. Game thread or any one thread at a time. */
	EMatch FindIn(const FString& Text);

private:
	URegularExpression* Expression = nullptr;
};
