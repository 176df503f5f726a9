// FRegexPattern/FRegexMatcher: find-next order, empty matches, groups, flags, limits, UTF-16 indexes.

#include "CoreMinimal.h"
#include "Internationalization/Regex.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
	using FSpans = std::vector<std::pair<int32, int32>>;

	FSpans AllMatches(FRegexMatcher& Matcher)
	{
		FSpans Spans;
		while (Matcher.FindNext())
		{
			Spans.emplace_back(Matcher.GetMatchBeginning(), Matcher.GetMatchEnding());
		}
		return Spans;
	}

	FSpans AllMatches(const TCHAR* Pattern, const FString& Input, ERegexPatternFlags Flags = ERegexPatternFlags::None)
	{
		FRegexMatcher Matcher(FRegexPattern(FString(Pattern), Flags), Input);
		return AllMatches(Matcher);
	}

	std::string Utf8(const FString& S) { return std::string(TCHAR_TO_UTF8(*S)); }

	// U+1F600 takes two code units.
	const FString Grin = FString(TEXT("\U0001F600"));
}

TEST(RegexTest, FindNextWalksMatchesLeftToRight)
{
	struct FCase { const TCHAR* Pattern; FString Input; FSpans Expected; };
	const FCase Cases[] = {
		{ TEXT("a+"), TEXT("caaab aa"), { { 1, 4 }, { 6, 8 } } },
		// The next search starts where the last match ended: matches never overlap.
		{ TEXT("aa"), TEXT("aaaaa"), { { 0, 2 }, { 2, 4 } } },
		{ TEXT("aba"), TEXT("ababa"), { { 0, 3 } } },
		// Empty matches move on by one unit; an empty match may directly follow a non-empty one.
		{ TEXT("x*"), TEXT("axxb"), { { 0, 0 }, { 1, 3 }, { 3, 3 }, { 4, 4 } } },
		{ TEXT(""), TEXT("ab"), { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
		{ TEXT("a*"), TEXT(""), { { 0, 0 } } },
		{ TEXT("z"), TEXT("abc"), {} },
		// Indexes count UTF-16 units; an empty match never starts inside a surrogate pair.
		{ TEXT("b"), Grin + TEXT("b") + Grin + TEXT("b"), { { 2, 3 }, { 5, 6 } } },
		{ TEXT("."), Grin + TEXT("a"), { { 0, 2 }, { 2, 3 } } },
		{ TEXT(""), Grin + TEXT("a"), { { 0, 0 }, { 2, 2 }, { 3, 3 } } },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(FString(Case.Pattern)) + " on " + Utf8(Case.Input));
		EXPECT_EQ(AllMatches(Case.Pattern, Case.Input), Case.Expected);
	}
}

TEST(RegexTest, NoMatchStateBeforeFirstAndAfterLastFind)
{
	FRegexMatcher Matcher(FRegexPattern(TEXT("(b)")), TEXT("ab"));
	EXPECT_EQ(Matcher.GetMatchBeginning(), INDEX_NONE);
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(1)), "");
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(1)), "b");
	EXPECT_FALSE(Matcher.FindNext());
	EXPECT_FALSE(Matcher.FindNext()) << "a failed search keeps failing";
	EXPECT_EQ(Matcher.GetMatchBeginning(), INDEX_NONE);
	EXPECT_EQ(Matcher.GetMatchEnding(), INDEX_NONE);
	EXPECT_TRUE(Matcher.GetCaptureGroup(1).IsEmpty());
}

TEST(RegexTest, CaptureGroups)
{
	FRegexMatcher Matcher(FRegexPattern(TEXT("(\\w+)=(\\d+)?|(!)")), TEXT("key=42 name= !"));

	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(0)), "key=42");
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(1)), "key");
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(2)), "42");
	EXPECT_EQ(Matcher.GetCaptureGroupBeginning(2), 4);
	EXPECT_EQ(Matcher.GetCaptureGroupEnding(2), 6);

	// Groups that did not take part, and group numbers the pattern does not have.
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(1)), "name");
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(2)), "");
	EXPECT_EQ(Matcher.GetCaptureGroupBeginning(2), INDEX_NONE);
	EXPECT_EQ(Matcher.GetCaptureGroupEnding(3), INDEX_NONE);
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(4)), "");
	EXPECT_EQ(Matcher.GetCaptureGroupBeginning(-1), INDEX_NONE);

	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(1)), "");
	EXPECT_EQ(Utf8(Matcher.GetCaptureGroup(3)), "!");
	EXPECT_FALSE(Matcher.FindNext());
}

TEST(RegexTest, CaptureGroupKeepsSurrogatePairs)
{
	FRegexMatcher Matcher(FRegexPattern(TEXT("<(.+)>")), TEXT("x<") + Grin + TEXT(">"));
	ASSERT_TRUE(Matcher.FindNext());
	EXPECT_EQ(Matcher.GetCaptureGroupBeginning(1), 2);
	EXPECT_EQ(Matcher.GetCaptureGroupEnding(1), 4);
	EXPECT_TRUE(Matcher.GetCaptureGroup(1).Equals(Grin, ESearchCase::CaseSensitive));
}

TEST(RegexTest, CaseInsensitiveFlag)
{
	EXPECT_EQ(AllMatches(TEXT("error"), TEXT("Error ERROR error")), (FSpans{ { 12, 17 } }));
	EXPECT_EQ(AllMatches(TEXT("error"), TEXT("Error ERROR error"), ERegexPatternFlags::CaseInsensitive),
		(FSpans{ { 0, 5 }, { 6, 11 }, { 12, 17 } }));
	// Beyond ASCII too.
	EXPECT_EQ(AllMatches(TEXT("\u00e9t\u00e9"), TEXT("\u00c9T\u00c9"), ERegexPatternFlags::CaseInsensitive), (FSpans{ { 0, 3 } }));
}

TEST(RegexTest, SetLimitsRestrictsAndRestartsTheSearch)
{
	FRegexMatcher Matcher(FRegexPattern(TEXT("\\d+")), TEXT("12 34 56"));
	EXPECT_EQ(Matcher.GetBeginLimit(), 0);
	EXPECT_EQ(Matcher.GetEndLimit(), 8);
	EXPECT_EQ(AllMatches(Matcher), (FSpans{ { 0, 2 }, { 3, 5 }, { 6, 8 } }));

	// After the search is exhausted, new limits start it again; a match is cut at the end limit.
	Matcher.SetLimits(4, 7);
	EXPECT_EQ(Matcher.GetBeginLimit(), 4);
	EXPECT_EQ(Matcher.GetEndLimit(), 7);
	EXPECT_EQ(AllMatches(Matcher), (FSpans{ { 4, 5 }, { 6, 7 } }));

	// Limits outside the input or reversed are ignored.
	Matcher.SetLimits(5, 3);
	Matcher.SetLimits(-1, 2);
	Matcher.SetLimits(0, 9);
	EXPECT_EQ(Matcher.GetBeginLimit(), 4);
	EXPECT_EQ(Matcher.GetEndLimit(), 7);

	// Anchors match at the limits.
	FRegexMatcher Anchored(FRegexPattern(TEXT("^\\d+$")), TEXT("12 34 56"));
	Anchored.SetLimits(3, 5);
	EXPECT_EQ(AllMatches(Anchored), (FSpans{ { 3, 5 } }));
}

TEST(RegexTest, InvalidPatternNeverMatches)
{
	for (const TCHAR* Pattern : { TEXT("("), TEXT("[a-"), TEXT("*a"), TEXT("a{2,1}"), TEXT("\\") })
	{
		SCOPED_TRACE(Utf8(FString(Pattern)));
		FRegexMatcher Matcher(FRegexPattern(FString(Pattern)), TEXT("(a* [a- \\"));
		EXPECT_FALSE(Matcher.FindNext());
		EXPECT_EQ(Matcher.GetMatchBeginning(), INDEX_NONE);
		EXPECT_TRUE(Matcher.GetCaptureGroup(0).IsEmpty());
		Matcher.SetLimits(0, 1);
		EXPECT_FALSE(Matcher.FindNext());
	}
}

TEST(RegexTest, MatcherOutlivesItsPatternAndInput)
{
	// Short temporaries on both sides: the matcher must not read freed storage.
	TUniquePtr<FRegexMatcher> Matcher;
	{
		FRegexPattern Pattern(TEXT("b"));
		Matcher = MakeUnique<FRegexMatcher>(Pattern, FString(TEXT("abc")));
	}
	ASSERT_TRUE(Matcher->FindNext());
	EXPECT_EQ(Matcher->GetMatchBeginning(), 1);
	EXPECT_EQ(Utf8(Matcher->GetCaptureGroup(0)), "b");
}

TEST(RegexTest, OnePatternServesMatchersOnManyThreads)
{
	const FRegexPattern Pattern(TEXT("(\\d+)-(\\d+)"));
	std::vector<std::thread> Threads;
	std::vector<int32> Sums(4, 0);
	for (int32 ThreadIndex = 0; ThreadIndex < 4; ++ThreadIndex)
	{
		Threads.emplace_back([&Pattern, &Sums, ThreadIndex]
		{
			for (int32 Round = 0; Round < 500; ++Round)
			{
				FRegexMatcher Matcher(Pattern, FString::Printf(TEXT("%d-%d x %d-1"), ThreadIndex, Round, Round));
				while (Matcher.FindNext())
				{
					Sums[ThreadIndex] += FCString::Atoi(*Matcher.GetCaptureGroup(2));
				}
			}
		});
	}
	for (std::thread& Thread : Threads) { Thread.join(); }
	for (int32 Sum : Sums) { EXPECT_EQ(Sum, 499 * 500 / 2 + 500); }
}
