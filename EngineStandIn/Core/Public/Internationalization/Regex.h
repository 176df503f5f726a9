// Regular expressions in ICU syntax, over the UTF-16 code units of an FString.
//
// FRegexPattern compiles once and may be shared by any number of matchers, on any thread. A pattern that
// does not compile gives matchers whose FindNext is always false.
//
// FRegexMatcher::FindNext finds the leftmost match that starts where the previous match ended. After an
// empty match the search moves on by one character: one code unit, or both units of a surrogate pair, so
// a match never starts inside a pair. All positions are code-unit indexes into the input.
//
// Getters when there is no current match (before the first FindNext, after one that returned false):
// positions are INDEX_NONE and texts are empty. A capture group that did not take part in the match, or a
// group number the pattern does not have, likewise gives INDEX_NONE and "".
//
// SetLimits(Begin, End) restricts the search to [Begin, End) and starts it again from Begin; '^' and '$'
// match at the limits and look-arounds do not see past them. Limits outside the input or with Begin > End
// are ignored.
//
// There is no time limit on a match, as in the engine: a pathological pattern on a long input can run for
// a long time, so callers that take patterns or input from outside must bound the input they hand over.
// A match that exhausts the matcher's backtracking memory ends the search (FindNext returns false).
#pragma once

#include <memory>
#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/UnrealTemplate.h"

enum class ERegexPatternFlags : uint32
{
	None = 0,
	CaseInsensitive = 1 << 0,
};
ENUM_CLASS_FLAGS(ERegexPatternFlags)

class FRegexMatcher;

class CORE_API FRegexPattern
{
public:
	explicit FRegexPattern(const FString& SourceString, ERegexPatternFlags Flags = ERegexPatternFlags::None);

private:
	friend class FRegexMatcher;
	struct FImplementation;
	std::shared_ptr<const FImplementation> Implementation;
};

class CORE_API FRegexMatcher
{
public:
	FRegexMatcher(const FRegexPattern& Pattern, const FString& Input);
	FRegexMatcher(const FRegexPattern& Pattern, FString&& Input);
	~FRegexMatcher();
	UE_NONCOPYABLE(FRegexMatcher)

	/** Moves to the next match; false when there is none (and stays false until SetLimits). */
	bool FindNext();

	int32 GetMatchBeginning() const;
	int32 GetMatchEnding() const;

	/** Group 0 is the whole match. */
	int32 GetCaptureGroupBeginning(int32 Index) const;
	int32 GetCaptureGroupEnding(int32 Index) const;
	FString GetCaptureGroup(int32 Index) const;

	int32 GetBeginLimit() const;
	int32 GetEndLimit() const;
	void SetLimits(int32 BeginIndex, int32 EndIndex);

private:
	struct FImplementation;
	std::unique_ptr<FImplementation> Implementation;
};
