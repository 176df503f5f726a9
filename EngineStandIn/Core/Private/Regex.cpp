// FRegexPattern and FRegexMatcher on ICU's C regular-expression API. A pattern keeps one compiled
// expression that is never matched with; every matcher works on its own clone of it, which is how ICU
// lets several threads match one pattern at once.

#include "Internationalization/Regex.h"

#include <unicode/uregex.h>

struct FRegexPattern::FImplementation
{
	URegularExpression* Compiled = nullptr; // null when the source did not compile

	explicit FImplementation(const FString& Source, ERegexPatternFlags Flags)
	{
		// ICU refuses a zero-length source; the empty pattern means the empty group.
		const std::u16string_view Text = Source.IsEmpty() ? std::u16string_view(u"(?:)") : Source.View();
		const uint32_t IcuFlags = EnumHasAnyFlags(Flags, ERegexPatternFlags::CaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
		UParseError ParseError;
		UErrorCode Status = U_ZERO_ERROR;
		Compiled = uregex_open(Text.data(), (int32_t)Text.size(), IcuFlags, &ParseError, &Status);
		if (U_FAILURE(Status))
		{
			uregex_close(Compiled);
			Compiled = nullptr;
		}
	}

	~FImplementation() { uregex_close(Compiled); }

	FImplementation(const FImplementation&) = delete;
	FImplementation& operator=(const FImplementation&) = delete;
};

FRegexPattern::FRegexPattern(const FString& SourceString, ERegexPatternFlags Flags)
	: Implementation(std::make_shared<const FImplementation>(SourceString, Flags))
{
}

struct FRegexMatcher::FImplementation
{
	const FString Input; // ICU reads this buffer in place for the matcher's whole life
	URegularExpression* Regex = nullptr; // null when the pattern did not compile
	bool bHasMatch = false;
	int32 BeginLimit = 0;
	int32 EndLimit = 0;

	FImplementation(const FRegexPattern::FImplementation& Pattern, FString&& InInput)
		: Input(MoveTemp(InInput))
		, EndLimit(Input.Len())
	{
		if (!Pattern.Compiled)
		{
			return;
		}
		UErrorCode Status = U_ZERO_ERROR;
		Regex = uregex_clone(Pattern.Compiled, &Status);
		uregex_setText(Regex, Input.View().data(), Input.Len(), &Status);
		if (U_FAILURE(Status))
		{
			uregex_close(Regex);
			Regex = nullptr;
		}
	}

	~FImplementation() { uregex_close(Regex); }

	FImplementation(const FImplementation&) = delete;
	FImplementation& operator=(const FImplementation&) = delete;

	// ICU reports -1 for a group that did not take part, which is INDEX_NONE.
	int32 GroupBoundary(int32 Index, bool bEnd) const
	{
		if (!Regex || !bHasMatch)
		{
			return INDEX_NONE;
		}
		UErrorCode Status = U_ZERO_ERROR;
		const int32 Position = bEnd ? uregex_end(Regex, Index, &Status) : uregex_start(Regex, Index, &Status);
		return U_SUCCESS(Status) ? Position : INDEX_NONE;
	}
};

FRegexMatcher::FRegexMatcher(const FRegexPattern& Pattern, const FString& Input)
	: FRegexMatcher(Pattern, FString(Input))
{
}

FRegexMatcher::FRegexMatcher(const FRegexPattern& Pattern, FString&& Input)
	: Implementation(std::make_unique<FImplementation>(*Pattern.Implementation, MoveTemp(Input)))
{
}

FRegexMatcher::~FRegexMatcher() = default;

bool FRegexMatcher::FindNext()
{
	FImplementation& Impl = *Implementation;
	if (!Impl.Regex)
	{
		return false;
	}
	// ICU moves past an empty match by a whole code point and, once a search has failed, keeps failing.
	UErrorCode Status = U_ZERO_ERROR;
	Impl.bHasMatch = uregex_findNext(Impl.Regex, &Status) && U_SUCCESS(Status);
	return Impl.bHasMatch;
}

int32 FRegexMatcher::GetMatchBeginning() const
{
	return Implementation->GroupBoundary(0, false);
}

int32 FRegexMatcher::GetMatchEnding() const
{
	return Implementation->GroupBoundary(0, true);
}

int32 FRegexMatcher::GetCaptureGroupBeginning(int32 Index) const
{
	return Implementation->GroupBoundary(Index, false);
}

int32 FRegexMatcher::GetCaptureGroupEnding(int32 Index) const
{
	return Implementation->GroupBoundary(Index, true);
}

FString FRegexMatcher::GetCaptureGroup(int32 Index) const
{
	const int32 Begin = GetCaptureGroupBeginning(Index);
	const int32 End = GetCaptureGroupEnding(Index);
	if (Begin == INDEX_NONE || End == INDEX_NONE)
	{
		return FString();
	}
	return Implementation->Input.Mid(Begin, End - Begin);
}

int32 FRegexMatcher::GetBeginLimit() const
{
	return Implementation->BeginLimit;
}

int32 FRegexMatcher::GetEndLimit() const
{
	return Implementation->EndLimit;
}

void FRegexMatcher::SetLimits(int32 BeginIndex, int32 EndIndex)
{
	FImplementation& Impl = *Implementation;
	if (BeginIndex < 0 || BeginIndex > EndIndex || EndIndex > Impl.Input.Len())
	{
		return;
	}
	Impl.BeginLimit = BeginIndex;
	Impl.EndLimit = EndIndex;
	Impl.bHasMatch = false;
	if (Impl.Regex)
	{
		UErrorCode Status = U_ZERO_ERROR;
		uregex_setRegion(Impl.Regex, BeginIndex, EndIndex, &Status);
	}
}
