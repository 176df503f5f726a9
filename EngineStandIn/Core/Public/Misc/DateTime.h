// FDateTime: 100 ns ticks since 0001-01-01 00:00:00 in the proleptic Gregorian calendar, no time zone.
// UtcNow and Now read the stand-in clock, which tests can freeze and advance (StandIn/Clock.h).
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/Timespan.h"

enum class EDayOfWeek { Monday = 0, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday };

enum class EMonthOfYear { January = 1, February, March, April, May, June, July, August, September, October, November, December };

struct CORE_API FDateTime
{
public:
	FDateTime() : Ticks(0) {}
	explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
	/** The values must form a valid date and time (see Validate); anything else is a programming error. */
	FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	FDateTime operator+(const FTimespan& Other) const { return FDateTime(Ticks + Other.GetTicks()); }
	FDateTime& operator+=(const FTimespan& Other) { Ticks += Other.GetTicks(); return *this; }
	FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FDateTime operator-(const FTimespan& Other) const { return FDateTime(Ticks - Other.GetTicks()); }
	FDateTime& operator-=(const FTimespan& Other) { Ticks -= Other.GetTicks(); return *this; }

	bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FDateTime& Other) const { return Ticks != Other.Ticks; }
	bool operator>(const FDateTime& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FDateTime& Other) const { return Ticks >= Other.Ticks; }
	bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FDateTime& Other) const { return Ticks <= Other.Ticks; }

	FDateTime GetDate() const { return FDateTime(Ticks - Ticks % ETimespan::TicksPerDay); }
	void GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const;
	int32 GetDay() const;
	EDayOfWeek GetDayOfWeek() const { return (EDayOfWeek)((Ticks / ETimespan::TicksPerDay) % 7); }
	int32 GetDayOfYear() const;
	int32 GetHour() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetHour12() const { const int32 Hour = GetHour() % 12; return Hour == 0 ? 12 : Hour; }
	int32 GetMillisecond() const { return (int32)((Ticks / ETimespan::TicksPerMillisecond) % 1000); }
	int32 GetMinute() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetMonth() const;
	EMonthOfYear GetMonthOfYear() const { return (EMonthOfYear)GetMonth(); }
	int32 GetSecond() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int64 GetTicks() const { return Ticks; }
	FTimespan GetTimeOfDay() const { return FTimespan(Ticks % ETimespan::TicksPerDay); }
	int32 GetYear() const;
	bool IsAfternoon() const { return GetHour() >= 12; }
	bool IsMorning() const { return GetHour() < 12; }
	double GetJulianDay() const { return 1721425.5 + (double)(Ticks / ETimespan::TicksPerDay) + GetTimeOfDay().GetTotalDays(); }
	double GetModifiedJulianDay() const { return GetJulianDay() - 2400000.5; }

	/** Whole seconds since 1970-01-01 (rounded towards the earlier second). */
	int64 ToUnixTimestamp() const;
	double ToUnixTimestampDecimal() const;
	/** "YYYY-MM-DDTHH:MM:SS.mmmZ": always three millisecond digits. */
	FString ToIso8601() const;
	/** "Www, DD Mmm YYYY HH:MM:SS GMT". */
	FString ToHttpDate() const;
	/** "YYYY.MM.DD-HH.MM.SS". */
	FString ToString() const;
	/**
	 * Format codes: %a am/pm, %A AM/PM, %d day (2 digits), %D day of the year (3), %m month (2), %y year (2),
	 * %Y year (4), %h hour 1-12 (2), %H hour 0-23 (2), %M minute (2), %S second (2), %s millisecond (3),
	 * %% a percent sign; other characters are copied.
	 */
	FString ToString(const TCHAR* Format) const;

	static int32 DaysInMonth(int32 Year, int32 Month);
	static int32 DaysInYear(int32 Year) { return IsLeapYear(Year) ? 366 : 365; }
	static bool IsLeapYear(int32 Year) { return (Year % 4 == 0) && ((Year % 100 != 0) || (Year % 400 == 0)); }
	static FDateTime FromUnixTimestamp(int64 UnixTime);
	static FDateTime FromUnixTimestampDecimal(double UnixTime);
	static FDateTime MaxValue() { return FDateTime(3652059 * ETimespan::TicksPerDay - 1); }
	static FDateTime MinValue() { return FDateTime(0); }
	/** Local time of the stand-in clock. */
	static FDateTime Now();
	/** UTC time of the stand-in clock. */
	static FDateTime UtcNow();
	static FDateTime Today() { return Now().GetDate(); }

	/** Reads "YYYY.MM.DD-HH.MM.SS[:mmm]", "YYYY-MM-DD HH:MM:SS[.mmm]" or a date alone ("YYYY.MM.DD", "YYYY-MM-DD"). */
	static bool Parse(const FString& DateTimeString, FDateTime& OutDateTime);
	/** Reads "YYYY-MM-DD[THH:MM[:SS[.fraction]][Z|+hh:mm|-hh:mm]]"; an offset is converted to UTC, no zone means UTC. */
	static bool ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime);
	/** Reads the three HTTP date forms: RFC 1123, RFC 850 and the C library's asctime. */
	static bool ParseHttpDate(const FString& HttpDate, FDateTime& OutDateTime);
	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);

	friend uint32 GetTypeHash(const FDateTime& DateTime) { return GetTypeHash(DateTime.Ticks); }

private:
	int64 Ticks;
};

inline FString LexToString(const FDateTime& Value) { return Value.ToString(); }
