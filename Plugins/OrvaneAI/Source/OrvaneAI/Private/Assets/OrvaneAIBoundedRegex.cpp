#include "Assets/OrvaneAIBoundedRegex.h"

#include <unicode/uregex.h>

static_assert(sizeof(TCHAR) == sizeof(UChar), "ICU reads the FString's UTF-16 code units in place");

namespace
{
	// ICU counts matching work in steps of ten thousand backtracking operations, a fraction of a millisecond
	// each: a thousand steps are a few hundred milliseconds, far beyond what any sane pattern needs on one line.
	constexpr int32_t MatchStepLimit = 1000;
	// Backtracking memory of one match; ICU's own default, set explicitly so the bound does not depend on the build.
	constexpr int32_t MatchStackLimitBytes = 8 * 1024 * 1024;
}

FOrvaneAIBoundedRegex::FOrvaneAIBoundedRegex(const FString& Pattern)
{
	// ICU refuses a zero-length source; the empty pattern means the empty group.
	const FString Source = Pattern.IsEmpty() ? FString(TEXT("(?:)")) : Pattern;
	UParseError ParseError;
	UErrorCode Status = U_ZERO_ERROR;
	Expression = uregex_open(reinterpret_cast<const UChar*>(*Source), Source.Len(), 0, &ParseError, &Status);
	if (U_SUCCESS(Status)) { uregex_setTimeLimit(Expression, MatchStepLimit, &Status); }
	if (U_SUCCESS(Status)) { uregex_setStackLimit(Expression, MatchStackLimitBytes, &Status); }
	if (U_FAILURE(Status))
	{
		uregex_close(Expression);
		Expression = nullptr;
	}
}

FOrvaneAIBoundedRegex::~FOrvaneAIBoundedRegex()
{
	uregex_close(Expression);
}

FOrvaneAIBoundedRegex::EMatch FOrvaneAIBoundedRegex::FindIn(const FString& Text)
{
	if (!Expression) { return EMatch::NotFound; }
	UErrorCode Status = U_ZERO_ERROR;
	uregex_setText(Expression, reinterpret_cast<const UChar*>(*Text), Text.Len(), &Status);
	const bool bFound = U_SUCCESS(Status) && uregex_findNext(Expression, &Status);
	if (Status == U_REGEX_TIME_OUT || Status == U_REGEX_STACK_OVERFLOW) { return EMatch::LimitReached; }
	return bFound && U_SUCCESS(Status) ? EMatch::Found : EMatch::NotFound;
}
