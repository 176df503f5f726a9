// FGuid formats and parsing, FDateTime/FTimespan text and arithmetic, and the freezable clock.
#include "CoreMinimal.h"
#include "Misc/Guid.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "HAL/PlatformTime.h"
#include "HAL/PlatformProcess.h"
#include "StandIn/Clock.h"
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace
{
	// The converted text lives only until the end of the full expression, so it is copied into a
	// std::string that can be returned.
	std::string U8(const FString& S) { return TCHAR_TO_UTF8(*S); }

	// The first and last words begin with a zero digit, so a format that drops leading zeros would
	// be caught.
	const FGuid SampleGuid(0x01234567, 0x89ABCDEF, 0xDEADBEEF, 0x0BADF00D);

	struct FGuidFormatRow
	{
		EGuidFormats Format;
		const char* Text;
	};

	// The hyphenated forms split the middle words in half, as in 89AB-CDEF, while UniqueObjectGuid
	// puts one hyphen between whole words. Base36Encoded keeps its leading zero to fill 25
	// characters.
	const FGuidFormatRow GuidFormatRows[] = {
		{ EGuidFormats::Digits, "0123456789ABCDEFDEADBEEF0BADF00D" },
		{ EGuidFormats::DigitsLower, "0123456789abcdefdeadbeef0badf00d" },
		{ EGuidFormats::DigitsWithHyphens, "01234567-89AB-CDEF-DEAD-BEEF0BADF00D" },
		{ EGuidFormats::DigitsWithHyphensLower, "01234567-89ab-cdef-dead-beef0badf00d" },
		{ EGuidFormats::DigitsWithHyphensInBraces, "{01234567-89AB-CDEF-DEAD-BEEF0BADF00D}" },
		{ EGuidFormats::DigitsWithHyphensInParentheses, "(01234567-89AB-CDEF-DEAD-BEEF0BADF00D)" },
		{ EGuidFormats::HexValuesInBraces, "{0x01234567,0x89AB,0xCDEF,{0xDE,0xAD,0xBE,0xEF,0x0B,0xAD,0xF0,0x0D}}" },
		{ EGuidFormats::UniqueObjectGuid, "01234567-89ABCDEF-DEADBEEF-0BADF00D" },
		{ EGuidFormats::Short, "Z0UjAe_Nq4nvvq3eDfCtCw" },
		{ EGuidFormats::Base36Encoded, "02FAPL4N1AZS8XV612O43AIOD" },
	};
}

TEST(GuidTest, ToStringInEveryFormatAndParseExactBack)
{
	for (const FGuidFormatRow& Row : GuidFormatRows)
	{
		SCOPED_TRACE(Row.Text);
		EXPECT_EQ(U8(SampleGuid.ToString(Row.Format)), Row.Text);
		FGuid Parsed;
		// Parsing the expected text, not the ToString result, checks the two directions
		// independently.
		EXPECT_TRUE(FGuid::ParseExact(UTF8_TO_TCHAR(Row.Text), Row.Format, Parsed));
		EXPECT_EQ(Parsed, SampleGuid);
	}
	// With no argument the format is Digits, and LexToString gives the same text.
	EXPECT_EQ(U8(SampleGuid.ToString()), "0123456789ABCDEFDEADBEEF0BADF00D");
	EXPECT_EQ(U8(LexToString(SampleGuid)), "0123456789ABCDEFDEADBEEF0BADF00D");
}

TEST(GuidTest, ParseAcceptsTheHexFormatsInEitherCase)
{
	// Several entries mix upper and lower case within one string, so case must be ignored digit by
	// digit.
	const char* Accepted[] = {
		"0123456789ABCDEFDEADBEEF0BADF00D",
		"0123456789abcdefdeadbeef0badf00d",
		"01234567-89ab-CDEF-dead-BEEF0BADF00D",
		"{01234567-89AB-CDEF-DEAD-BEEF0BADF00D}",
		"(01234567-89ab-cdef-dead-beef0badf00d)",
		"{0x01234567,0x89ab,0xCDEF,{0xde,0xAD,0xbe,0xEF,0x0b,0xad,0xf0,0x0d}}",
		"01234567-89abcdef-DEADBEEF-0badf00d",
	};
	for (const char* Text : Accepted)
	{
		SCOPED_TRACE(Text);
		FGuid Parsed;
		EXPECT_TRUE(FGuid::Parse(UTF8_TO_TCHAR(Text), Parsed));
		EXPECT_EQ(Parsed, SampleGuid);
	}
}

TEST(GuidTest, ParseRejectsAnythingElseAndLeavesTheOutputAlone)
{
	const char* Rejected[] = {
		"",
		"0123456789ABCDEFDEADBEEF0BADF00",     // one digit short
		"0123456789ABCDEFDEADBEEF0BADF00DA",   // one digit long
		"0123456789ABCDEFDEADBEEF0BADF00G",    // not hex
		" 0123456789ABCDEFDEADBEEF0BADF00D",   // leading space
		"+1234567-89AB-CDEF-DEAD-BEEF0BADF00D", // a sign is not a digit
		"{01234567-89AB-CDEF-DEAD-BEEF0BADF00D)",
		"01234567-89AB-CDEF-DEADBEEF-0BADF00D", // hyphens in the wrong places
		"01234567_89AB_CDEF_DEAD_BEEF0BADF00D",
		"Z0UjAe_Nq4nvvq3eDfCtCw",               // Short is only for ParseExact
	};
	for (const char* Text : Rejected)
	{
		SCOPED_TRACE(Text);
		// A recognisable non-zero value, so that a partial write by a failed parse would show.
		FGuid Parsed(1, 2, 3, 4);
		EXPECT_FALSE(FGuid::Parse(UTF8_TO_TCHAR(Text), Parsed));
		EXPECT_EQ(Parsed, FGuid(1, 2, 3, 4));
	}
	FGuid Parsed;
	// ParseExact does not fall back to another format: 32 plain digits are valid text, but not for
	// the hyphenated form.
	EXPECT_FALSE(FGuid::ParseExact(TEXT("0123456789ABCDEFDEADBEEF0BADF00D"), EGuidFormats::DigitsWithHyphens, Parsed));
	EXPECT_FALSE(FGuid::ParseExact(TEXT("ZZZZZZZZZZZZZZZZZZZZZZZZZ"), EGuidFormats::Base36Encoded, Parsed)); // above 2^128
	// The plus sign belongs to the ordinary Base64 alphabet, while Short text uses the
	// URL-friendly one, as the underscore in the sample shows.
	EXPECT_FALSE(FGuid::ParseExact(TEXT("Z0UjAe_Nq4nvvq3eDfCt+w"), EGuidFormats::Short, Parsed));
}

TEST(GuidTest, NewGuidIsValidAndUnique)
{
	std::set<std::string> Seen;
	for (int32 i = 0; i < 1000; ++i)
	{
		const FGuid Guid = FGuid::NewGuid();
		EXPECT_TRUE(Guid.IsValid());
		// The second member of the insert result is false when the text was already in the set, so
		// a repeat fails at once.
		EXPECT_TRUE(Seen.insert(U8(Guid.ToString())).second);
	}
	FGuid Guid = FGuid::NewGuid();
	Guid.Invalidate();
	EXPECT_FALSE(Guid.IsValid());
	// A single non-zero word is enough to make a GUID valid.
	EXPECT_TRUE(FGuid(0, 0, 0, 1).IsValid());
}

// New GUIDs come from a page of random bytes drawn ahead: a child made by fork must not hand out the GUIDs its parent
// will hand out next.
TEST(GuidTest, AForkedChildMakesGuidsOfItsOwn)
{
	FGuid::NewGuid(); // the parent's page is drawn
	// After fork the two processes no longer share memory, so the child's GUID has to travel back
	// through a pipe.
	int Pipe[2];
	ASSERT_EQ(::pipe(Pipe), 0);
	const pid_t Child = ::fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		const FGuid Guid = FGuid::NewGuid();
		// The child leaves through _exit right after this write, so it doesn't run the remaining
		// tests or flush output buffers copied from the parent.
		const bool bWritten = ::write(Pipe[1], &Guid, sizeof(Guid)) == (ssize_t)sizeof(Guid);
		::_exit(bWritten ? 0 : 1);
	}
	::close(Pipe[1]);
	FGuid ChildGuid;
	// The parent has already closed its own write end, so if the child dies without writing, this
	// returns 0 instead of blocking.
	const ssize_t Read = ::read(Pipe[0], &ChildGuid, sizeof(ChildGuid));
	::close(Pipe[0]);
	int Status = 0;
	::waitpid(Child, &Status, 0);
	// Checked only after the pipe is closed and the child reaped, so a failure here leaves neither
	// behind.
	ASSERT_EQ(Read, (ssize_t)sizeof(ChildGuid));
	EXPECT_TRUE(ChildGuid.IsValid());
	// If both processes continued from the same position in the same page, this next GUID would
	// equal the child's.
	EXPECT_NE(FGuid::NewGuid(), ChildGuid);
}

TEST(GuidTest, OrderHashAndWordAccess)
{
	EXPECT_LT(FGuid(1, 0, 0, 0), FGuid(1, 0, 0, 1));
	// Words are compared from the first onwards, so a smaller first word wins even against larger
	// later ones.
	EXPECT_LT(FGuid(0, 9, 9, 9), FGuid(1, 0, 0, 0));
	EXPECT_EQ(GetTypeHash(SampleGuid), GetTypeHash(FGuid(SampleGuid)));
	EXPECT_EQ(SampleGuid[2], 0xDEADBEEFu);
	TMap<FGuid, int32> Map;
	Map.Add(SampleGuid, 7);
	// The key is rebuilt from text, so the lookup works only if equal values hash and compare
	// alike.
	EXPECT_EQ(Map.FindRef(FGuid(TEXT("{01234567-89AB-CDEF-DEAD-BEEF0BADF00D}"))), 7);
}

// -------------------------------------------------------------------------------------------------

TEST(DateTimeTest, Iso8601AlwaysWritesThreeMillisecondDigits)
{
	EXPECT_EQ(U8(FDateTime(2024, 1, 2, 3, 4, 5, 6).ToIso8601()), "2024-01-02T03:04:05.006Z");
	EXPECT_EQ(U8(FDateTime(2024, 12, 31, 23, 59, 59, 999).ToIso8601()), "2024-12-31T23:59:59.999Z");
	// A default date is the minimum value, the first day of year 1, and not the Unix epoch.
	EXPECT_EQ(U8(FDateTime().ToIso8601()), "0001-01-01T00:00:00.000Z");
	EXPECT_EQ(FDateTime(), FDateTime::MinValue());
	EXPECT_EQ(U8(FDateTime::MaxValue().ToIso8601()), "9999-12-31T23:59:59.999Z");
}

TEST(DateTimeTest, ParseIso8601Rows)
{
	// UtcIso is the expected time after any offset has been removed.
	struct FRow { const char* Text; const char* UtcIso; };
	// An offset is subtracted to reach UTC. 01:30 at +02:00 becomes 23:30 the day before, which is
	// 29 February in a leap year, and 23:30 at -01:30 becomes 01:00 on 1 March. Missing time parts
	// count as zero, and digits beyond milliseconds don't appear in the output.
	const FRow Rows[] = {
		{ "2024-02-29", "2024-02-29T00:00:00.000Z" },
		{ "2024-02-29T13:45", "2024-02-29T13:45:00.000Z" },
		{ "2024-02-29T13:45:30", "2024-02-29T13:45:30.000Z" },
		{ "2024-02-29T13:45:30Z", "2024-02-29T13:45:30.000Z" },
		{ "2024-02-29T13:45:30.5Z", "2024-02-29T13:45:30.500Z" },
		{ "2024-02-29T13:45:30.123456789Z", "2024-02-29T13:45:30.123Z" },
		{ "2024-03-01T01:30:00+02:00", "2024-02-29T23:30:00.000Z" },
		{ "2024-02-29T23:30:00-01:30", "2024-03-01T01:00:00.000Z" },
		{ "2024-02-29T13:45:30+0200", "2024-02-29T11:45:30.000Z" },
		{ "1999-12-31T23:59:59.999+00:00", "1999-12-31T23:59:59.999Z" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Text);
		FDateTime Parsed;
		ASSERT_TRUE(FDateTime::ParseIso8601(UTF8_TO_TCHAR(Row.Text), Parsed));
		EXPECT_EQ(U8(Parsed.ToIso8601()), Row.UtcIso);
	}

	// Covers impossible dates, fields with too few digits, hour 24, minute 60, a space in place of
	// T, an hour without minutes, a dot without digits, trailing text and a zone without a time.
	// The last entry is well formed, but removing its offset would land an hour before the minimum
	// date.
	const char* Rejected[] = {
		"", "2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "24-01-01", "2024-01-01T24:00", "2024-01-01T12:60",
		"2024-01-01 12:00", "2024-01-01T12", "2024-01-01T12:00:00.Z", "2024-01-01T12:00:00Zjunk", "2024-01-01T12:00+25:00",
		"2024-01-01Z", "0001-01-01T00:00:00+01:00",
	};
	for (const char* Text : Rejected)
	{
		SCOPED_TRACE(Text);
		// 42 ticks is a marker: a rejected text must leave the caller's value as it was.
		FDateTime Parsed(42);
		EXPECT_FALSE(FDateTime::ParseIso8601(UTF8_TO_TCHAR(Text), Parsed));
		EXPECT_EQ(Parsed.GetTicks(), 42);
	}
	FDateTime Untouched;
	EXPECT_FALSE(FDateTime::ParseIso8601(nullptr, Untouched));
}

TEST(DateTimeTest, IsoTextRoundTrips)
{
	// The value is a whole number of milliseconds, so the three digits in the text lose nothing.
	const FDateTime Time(2031, 7, 14, 9, 8, 7, 654);
	FDateTime Parsed;
	ASSERT_TRUE(FDateTime::ParseIso8601(*Time.ToIso8601(), Parsed));
	EXPECT_EQ(Parsed, Time);
}

TEST(DateTimeTest, EngineTextFormats)
{
	const FDateTime Time(2024, 1, 2, 15, 4, 5, 6);
	EXPECT_EQ(U8(Time.ToString()), "2024.01.02-15.04.05");
	EXPECT_EQ(U8(Time.ToString(TEXT("%Y.%m.%d-%H.%M.%S:%s"))), "2024.01.02-15.04.05:006");
	// Day 2 of the year prints as 002 and hour 15 as 03 on the 12-hour clock. The case of %a and
	// %A selects pm or PM, and a doubled percent sign prints one.
	EXPECT_EQ(U8(Time.ToString(TEXT("%y/%D %h%a %A 100%%"))), "24/002 03pm PM 100%");
	EXPECT_EQ(U8(FDateTime(1994, 11, 6, 8, 49, 37).ToHttpDate()), "Sun, 06 Nov 1994 08:49:37 GMT");

	// Iso is compared only when bOk is true, so rejected rows leave it empty.
	struct FRow { const char* Text; bool bOk; const char* Iso; };
	// The time may be left out entirely, but once a separator appears it needs hours, minutes and
	// seconds. 30 February fails although its shape is right.
	const FRow Rows[] = {
		{ "2024.01.02-15.04.05", true, "2024-01-02T15:04:05.000Z" },
		{ "2024.01.02-15.04.05:006", true, "2024-01-02T15:04:05.006Z" },
		{ "2024-01-02 15:04:05", true, "2024-01-02T15:04:05.000Z" },
		{ "2024.01.02", true, "2024-01-02T00:00:00.000Z" },
		{ "2024.02.30", false, "" },
		{ "2024.01.02-15.04", false, "" },
		{ "2024.01.02-", false, "" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Text);
		FDateTime Parsed;
		EXPECT_EQ(FDateTime::Parse(UTF8_TO_TCHAR(Row.Text), Parsed), Row.bOk);
		if (Row.bOk) { EXPECT_EQ(U8(Parsed.ToIso8601()), Row.Iso); }
	}

	// The three date forms HTTP recipients accept, all for the same instant. The second has a
	// two-digit year, with 94 read as 1994, and the third pads a one-digit day with a space.
	const char* HttpForms[] = { "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994" };
	for (const char* Text : HttpForms)
	{
		SCOPED_TRACE(Text);
		FDateTime Parsed;
		ASSERT_TRUE(FDateTime::ParseHttpDate(UTF8_TO_TCHAR(Text), Parsed));
		EXPECT_EQ(Parsed, FDateTime(1994, 11, 6, 8, 49, 37));
	}
	FDateTime Parsed;
	EXPECT_FALSE(FDateTime::ParseHttpDate(TEXT("Sun, 06 Foo 1994 08:49:37 GMT"), Parsed));
	// GMT is required here; another zone name is refused, not converted.
	EXPECT_FALSE(FDateTime::ParseHttpDate(TEXT("Sun, 06 Nov 1994 08:49:37 PST"), Parsed));
}

TEST(DateTimeTest, CalendarAndArithmetic)
{
	EXPECT_EQ(FDateTime(2024, 1, 1).GetDayOfWeek(), EDayOfWeek::Monday);
	EXPECT_EQ(FDateTime(1, 1, 1).GetDayOfWeek(), EDayOfWeek::Monday);
	EXPECT_EQ(FDateTime(2000, 2, 29).GetDayOfWeek(), EDayOfWeek::Tuesday);
	EXPECT_EQ(FDateTime(2024, 12, 31).GetDayOfYear(), 366);
	// Century years are leap years only when divisible by 400, so 1900 has 28 days in February and
	// 2000 has 29.
	EXPECT_EQ(FDateTime::DaysInMonth(1900, 2), 28);
	EXPECT_EQ(FDateTime::DaysInMonth(2000, 2), 29);
	EXPECT_FALSE(FDateTime::Validate(2023, 2, 29, 0, 0, 0, 0));

	EXPECT_EQ(FDateTime::FromUnixTimestamp(0), FDateTime(1970, 1, 1));
	EXPECT_EQ(FDateTime(2001, 9, 9, 1, 46, 40).ToUnixTimestamp(), 1000000000);
	// Half a second before the epoch is -0.5 s, which rounds down to -1; cutting off the fraction
	// would give 0.
	EXPECT_EQ(FDateTime(1969, 12, 31, 23, 59, 59, 500).ToUnixTimestamp(), -1);

	// From noon on 28 February to midnight on 1 March is half a day plus the leap day: 1.5 days,
	// or 129600 seconds.
	const FTimespan Span = FDateTime(2024, 3, 1) - FDateTime(2024, 2, 28, 12);
	EXPECT_DOUBLE_EQ(Span.GetTotalDays(), 1.5);
	EXPECT_DOUBLE_EQ(Span.GetTotalSeconds(), 129600.0);
	EXPECT_EQ(FDateTime(2024, 2, 28, 12) + Span, FDateTime(2024, 3, 1));
	EXPECT_EQ(FDateTime(2024, 3, 1) - FTimespan::FromDays(1), FDateTime(2024, 2, 29));

	int32 Year, Month, Day;
	FDateTime(1600, 3, 1).GetDate(Year, Month, Day);
	// Packs the three parts into one number so that a single comparison covers them: 1600 * 10000
	// + 3 * 100 + 1 = 16000301.
	EXPECT_EQ(Year * 10000 + Month * 100 + Day, 16000301);
}

TEST(TimespanTest, ComponentsTextAndParse)
{
	// The fifth argument is in nanoseconds, so 5000000 is 5 ms.
	const FTimespan Span(1, 2, 3, 4, 5000000);
	EXPECT_EQ(Span.GetDays(), 1);
	EXPECT_EQ(Span.GetHours(), 2);
	EXPECT_EQ(Span.GetFractionMilli(), 5);
	EXPECT_DOUBLE_EQ(FTimespan::FromMilliseconds(1500).GetTotalSeconds(), 1.5);
	EXPECT_DOUBLE_EQ(FTimespan::FromHours(36).GetTotalDays(), 1.5);

	struct FRow { FTimespan Span; const char* Text; };
	// The day part appears only when it isn't zero, and one leading minus sign applies to the
	// whole span. These spans are whole milliseconds, so parsing the text gives back the exact
	// value.
	const FRow Rows[] = {
		{ FTimespan::FromSeconds(90.5), "00:01:30.500" },
		{ FTimespan(1, 2, 3, 4), "1.02:03:04.000" },
		{ -FTimespan::FromSeconds(1.25), "-00:00:01.250" },
		{ FTimespan::Zero(), "00:00:00.000" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Text);
		EXPECT_EQ(U8(Row.Span.ToString()), Row.Text);
		FTimespan Parsed;
		ASSERT_TRUE(FTimespan::Parse(UTF8_TO_TCHAR(Row.Text), Parsed));
		EXPECT_EQ(Parsed, Row.Span);
	}
	FTimespan Parsed;
	// An hour field of 25 is refused, not carried over into a day.
	EXPECT_FALSE(FTimespan::Parse(TEXT("25:00:00"), Parsed));
	EXPECT_FALSE(FTimespan::Parse(TEXT("1:2:3x"), Parsed));
	// %N writes a plus sign for a positive span, which the default text omits, and %u prints the
	// fraction as six microsecond digits.
	EXPECT_EQ(U8(FTimespan::FromSeconds(3.5).ToString(TEXT("%N%h:%m:%s.%u"))), "+00:00:03.500000");
}

// -------------------------------------------------------------------------------------------------

TEST(ClockTest, FrozenClockMovesOnlyWhenAdvancedOrSlept)
{
	const FDateTime Start(2030, 1, 1, 0, 0, 0);
	// The freeze lasts as long as this object, so the real clock returns however the test ends.
	UE::StandIn::FScopedFrozenClock Frozen(Start);
	EXPECT_TRUE(UE::StandIn::IsClockFrozen());
	// Seconds and cycles have no meaningful starting point, so later checks use differences from
	// these readings.
	const double Seconds0 = FPlatformTime::Seconds();
	const uint64 Cycles0 = FPlatformTime::Cycles64();
	EXPECT_EQ(FDateTime::UtcNow(), Start);
	EXPECT_EQ(FPlatformTime::Seconds(), Seconds0);

	FPlatformProcess::Sleep(3600.0f); // returns at once: the frozen clock just moves
	EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2030, 1, 1, 1, 0, 0));
	EXPECT_DOUBLE_EQ(FPlatformTime::Seconds() - Seconds0, 3600.0);
	// UTC time, seconds and cycles must all advance by the same hour, or code mixing them would
	// see different durations.
	EXPECT_DOUBLE_EQ(FPlatformTime::ToSeconds64(FPlatformTime::Cycles64() - Cycles0), 3600.0);

	// This call takes a timespan, while the plain number passed further down is in seconds.
	UE::StandIn::AdvanceClock(FTimespan::FromMilliseconds(250));
	EXPECT_EQ(U8(FDateTime::UtcNow().ToIso8601()), "2030-01-01T01:00:00.250Z");
	UE::StandIn::AdvanceClock(-5.0); // the clock never runs backwards
	EXPECT_EQ(U8(FDateTime::UtcNow().ToIso8601()), "2030-01-01T01:00:00.250Z");

	int32 Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec;
	FPlatformTime::UtcTime(Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
	// One o'clock packs to 1 * 10000 + 0 * 100 + 0 = 10000.
	EXPECT_EQ(Hour * 10000 + Min * 100 + Sec, 10000);
	EXPECT_EQ(MSec, 250);
	EXPECT_EQ(DayOfWeek, 2); // 2030-01-01 is a Tuesday; Sunday is 0
}

TEST(ClockTest, SecondsStayMonotonicWhenTheClockIsLetGo)
{
	// Declared outside the scope so the last frozen reading survives the release of the clock.
	double Frozen = 0.0;
	{
		UE::StandIn::FScopedFrozenClock Scope;
		// Two hours puts the frozen reading far ahead of real time, so a simple return to the real
		// counter would show as a step back.
		UE::StandIn::AdvanceClock(7200.0);
		Frozen = FPlatformTime::Seconds();
	}
	EXPECT_FALSE(UE::StandIn::IsClockFrozen());
	// Seconds keep the ground gained while frozen so that they never decrease, unlike the UTC
	// clock, which returns to real time.
	EXPECT_GE(FPlatformTime::Seconds(), Frozen);
	// The wall clock goes back to real time after the reset.
	EXPECT_LT((FDateTime::UtcNow() - FDateTime::FromUnixTimestamp((int64)time(nullptr))).GetDuration().GetTotalSeconds(), 5.0);
}

TEST(ClockTest, RunningClockMovesForward)
{
	const double Before = FPlatformTime::Seconds();
	const FDateTime UtcBefore = FDateTime::UtcNow();
	FPlatformProcess::Sleep(0.01f);
	// Seconds must strictly grow across a real 10 ms sleep, while UTC is only required not to go
	// back.
	EXPECT_GT(FPlatformTime::Seconds(), Before);
	EXPECT_GE(FDateTime::UtcNow(), UtcBefore);
	// A coarse check that the current time is converted to calendar years from the right starting
	// point.
	EXPECT_GT(FDateTime::UtcNow().GetYear(), 2020);
}
