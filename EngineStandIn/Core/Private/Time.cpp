// The stand-in clock (monotonic seconds and UTC, freezable by tests), FTimespan and FDateTime.
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "HAL/PlatformTime.h"
#include "StandIn/Clock.h"
#include "Containers/StringConv.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <time.h>

namespace
{
	constexpr int64 UnixEpochTicks = 621355968000000000; // 1970-01-01 in ticks since 0001-01-01
	constexpr int64 DaysFrom0001To1970 = 719162;

	// ---------------------------------------------------------------------------------------------
	// Clock state. Real sources are read fresh; the offsets keep Seconds() continuous (and monotonic)
	// when a frozen clock is let go after it was advanced.

	struct FClockState
	{
		std::mutex Mutex;
		bool bFrozen = false;
		int64 FrozenMonotonicNs = 0;
		int64 FrozenUtcTicks = 0;
		int64 MonotonicOffsetNs = 0;
		int64 UtcOffsetTicks = 0;
	};

	FClockState& Clock()
	{
		static FClockState State;
		return State;
	}

	int64 RealMonotonicNs()
	{
		timespec Now;
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return (int64)Now.tv_sec * 1000000000 + Now.tv_nsec;
	}

	int64 RealUtcTicks()
	{
		timespec Now;
		clock_gettime(CLOCK_REALTIME, &Now);
		return UnixEpochTicks + (int64)Now.tv_sec * ETimespan::TicksPerSecond + Now.tv_nsec / ETimespan::NanosecondsPerTick;
	}

	int64 MonotonicNsLocked(const FClockState& State)
	{
		return State.bFrozen ? State.FrozenMonotonicNs : RealMonotonicNs() + State.MonotonicOffsetNs;
	}

	int64 UtcTicksLocked(const FClockState& State)
	{
		return State.bFrozen ? State.FrozenUtcTicks : RealUtcTicks() + State.UtcOffsetTicks;
	}

	int64 MonotonicNs()
	{
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		return MonotonicNsLocked(State);
	}

	int64 UtcTicks()
	{
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		return UtcTicksLocked(State);
	}

	// The local time zone's offset from UTC at a given UTC instant, in ticks.
	int64 LocalOffsetTicks(int64 UtcTicksValue)
	{
		const time_t UnixSeconds = (time_t)((UtcTicksValue - UnixEpochTicks) / ETimespan::TicksPerSecond);
		tm Local;
		if (!localtime_r(&UnixSeconds, &Local))
		{
			return 0;
		}
		return (int64)Local.tm_gmtoff * ETimespan::TicksPerSecond;
	}

	// ---------------------------------------------------------------------------------------------
	// Calendar: days since 1970-01-01 <-> civil date (proleptic Gregorian, any year).

	int64 DaysFromCivil(int64 Year, int32 Month, int32 Day)
	{
		Year -= Month <= 2 ? 1 : 0;
		const int64 Era = (Year >= 0 ? Year : Year - 399) / 400;
		const int64 YearOfEra = Year - Era * 400;
		const int64 DayOfYear = (153 * (Month > 2 ? Month - 3 : Month + 9) + 2) / 5 + Day - 1;
		const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
		return Era * 146097 + DayOfEra - 719468;
	}

	void CivilFromDays(int64 Days, int32& OutYear, int32& OutMonth, int32& OutDay)
	{
		Days += 719468;
		const int64 Era = (Days >= 0 ? Days : Days - 146096) / 146097;
		const int64 DayOfEra = Days - Era * 146097;
		const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
		const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
		const int64 MonthIndex = (5 * DayOfYear + 2) / 153;
		OutDay = (int32)(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
		OutMonth = (int32)(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
		OutYear = (int32)(YearOfEra + Era * 400 + (OutMonth <= 2 ? 1 : 0));
	}

	int64 TicksFromFields(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int64 FractionTicks)
	{
		const int64 Days = DaysFromCivil(Year, Month, Day) + DaysFrom0001To1970;
		return Days * ETimespan::TicksPerDay + Hour * ETimespan::TicksPerHour + Minute * ETimespan::TicksPerMinute
			+ Second * ETimespan::TicksPerSecond + FractionTicks;
	}

	void SplitIntoFields(int64 Ticks, int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
	{
		const FDateTime Time(Ticks);
		Time.GetDate(Year, Month, Day);
		DayOfWeek = ((int32)Time.GetDayOfWeek() + 1) % 7; // Sunday first, as C's tm_wday
		Hour = Time.GetHour();
		Min = Time.GetMinute();
		Sec = Time.GetSecond();
		MSec = Time.GetMillisecond();
	}

	const char* const ShortDayNames[] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
	const char* const LongDayNames[] = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
	const char* const ShortMonthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

	// ---------------------------------------------------------------------------------------------
	// A small cursor over TCHAR text for the parsers.

	struct FCursor
	{
		const TCHAR* At;

		bool AtEnd() const { return *At == 0; }
		bool Peek(TCHAR C) const { return *At == C; }
		bool Take(TCHAR C) { if (*At == C) { ++At; return true; } return false; }
		bool IsDigit() const { return *At >= '0' && *At <= '9'; }

		/** Exactly Count digits. */
		bool Digits(int32 Count, int32& Out)
		{
			int32 Value = 0;
			for (int32 i = 0; i < Count; ++i)
			{
				if (!IsDigit()) { return false; }
				Value = Value * 10 + (*At++ - '0');
			}
			Out = Value;
			return true;
		}

		/** One to MaxCount digits. */
		bool DigitsUpTo(int32 MaxCount, int64& Out, int32* OutCount = nullptr)
		{
			int64 Value = 0;
			int32 Count = 0;
			while (IsDigit() && Count < MaxCount) { Value = Value * 10 + (*At++ - '0'); ++Count; }
			if (OutCount) { *OutCount = Count; }
			Out = Value;
			return Count > 0;
		}

		/** One or more digits read as a decimal fraction of a second, in ticks (digits past the seventh are dropped). */
		bool FractionTicks(int64& Out)
		{
			if (!IsDigit()) { return false; }
			int64 Value = 0;
			int32 Count = 0;
			for (; IsDigit(); ++At, ++Count)
			{
				if (Count < 7) { Value = Value * 10 + (*At - '0'); }
			}
			for (; Count < 7; ++Count) { Value *= 10; }
			Out = Value;
			return true;
		}
	};
}

// -------------------------------------------------------------------------------------------------
// Clock seam and FPlatformTime

namespace UE::StandIn
{
	void FreezeClock()
	{
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (!State.bFrozen)
		{
			State.FrozenMonotonicNs = MonotonicNsLocked(State);
			State.FrozenUtcTicks = UtcTicksLocked(State);
			State.bFrozen = true;
		}
	}

	void FreezeClock(const FDateTime& UtcNow)
	{
		FreezeClock();
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.FrozenUtcTicks = UtcNow.GetTicks();
	}

	void AdvanceClock(const FTimespan& Amount)
	{
		if (Amount.GetTicks() <= 0)
		{
			return;
		}
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		const int64 Ticks = Amount.GetTicks();
		const int64 Nanoseconds = Ticks * ETimespan::NanosecondsPerTick;
		if (State.bFrozen)
		{
			State.FrozenMonotonicNs += Nanoseconds;
			State.FrozenUtcTicks += Ticks;
		}
		else
		{
			State.MonotonicOffsetNs += Nanoseconds;
			State.UtcOffsetTicks += Ticks;
		}
	}

	void AdvanceClock(double Seconds) { AdvanceClock(FTimespan::FromSeconds(Seconds)); }

	void UnfreezeClock()
	{
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (State.bFrozen)
		{
			State.MonotonicOffsetNs = State.FrozenMonotonicNs - RealMonotonicNs();
			State.UtcOffsetTicks = State.FrozenUtcTicks - RealUtcTicks();
			State.bFrozen = false;
		}
	}

	void ResetClock()
	{
		UnfreezeClock();
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.UtcOffsetTicks = 0;
	}

	bool IsClockFrozen()
	{
		FClockState& State = Clock();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		return State.bFrozen;
	}
}

double FGenericPlatformTime::InitTiming() { return Seconds(); }
double FGenericPlatformTime::Seconds() { return (double)MonotonicNs() / 1.0e9; }
uint32 FGenericPlatformTime::Cycles() { return (uint32)(MonotonicNs() / 1000); }
uint64 FGenericPlatformTime::Cycles64() { return (uint64)(MonotonicNs() / ETimespan::NanosecondsPerTick); }

void FGenericPlatformTime::SystemTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	SplitIntoFields(FDateTime::Now().GetTicks(), Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

void FGenericPlatformTime::UtcTime(int32& Year, int32& Month, int32& DayOfWeek, int32& Day, int32& Hour, int32& Min, int32& Sec, int32& MSec)
{
	SplitIntoFields(FDateTime::UtcNow().GetTicks(), Year, Month, DayOfWeek, Day, Hour, Min, Sec, MSec);
}

// -------------------------------------------------------------------------------------------------
// FTimespan

void FTimespan::Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano)
{
	const int64 TotalSeconds = (((int64)Days * 24 + Hours) * 60 + Minutes) * 60 + Seconds;
	Ticks = TotalSeconds * ETimespan::TicksPerSecond + FractionNano / ETimespan::NanosecondsPerTick;
}

FString FTimespan::ToString() const
{
	return ToString(GetDays() == 0 ? TEXT("%n%h:%m:%s.%f") : TEXT("%n%d.%h:%m:%s.%f"));
}

FString FTimespan::ToString(const TCHAR* Format) const
{
	// Components come from the magnitude so that a negative span prints its sign once.
	const uint64 Magnitude = Ticks < 0 ? (uint64)0 - (uint64)Ticks : (uint64)Ticks;
	const uint64 Days = Magnitude / ETimespan::TicksPerDay;
	const uint64 Hours = (Magnitude / ETimespan::TicksPerHour) % 24;
	const uint64 Minutes = (Magnitude / ETimespan::TicksPerMinute) % 60;
	const uint64 Seconds = (Magnitude / ETimespan::TicksPerSecond) % 60;
	const uint64 Fraction = Magnitude % ETimespan::TicksPerSecond;

	FString Result;
	for (const TCHAR* At = Format; At && *At; ++At)
	{
		if (*At != '%' || At[1] == 0)
		{
			Result += *At;
			continue;
		}
		switch (*++At)
		{
		case 'n': if (Ticks < 0) { Result += TEXT('-'); } break;
		case 'N': Result += Ticks < 0 ? TEXT('-') : TEXT('+'); break;
		case 'd': Result += FString::Printf(TEXT("%llu"), (unsigned long long)Days); break;
		case 'D': Result += FString::Printf(TEXT("%08llu"), (unsigned long long)Days); break;
		case 'h': Result += FString::Printf(TEXT("%02llu"), (unsigned long long)Hours); break;
		case 'm': Result += FString::Printf(TEXT("%02llu"), (unsigned long long)Minutes); break;
		case 's': Result += FString::Printf(TEXT("%02llu"), (unsigned long long)Seconds); break;
		case 'f': Result += FString::Printf(TEXT("%03llu"), (unsigned long long)(Fraction / ETimespan::TicksPerMillisecond)); break;
		case 'u': Result += FString::Printf(TEXT("%06llu"), (unsigned long long)(Fraction / ETimespan::TicksPerMicrosecond)); break;
		case 't': Result += FString::Printf(TEXT("%07llu"), (unsigned long long)Fraction); break;
		default: Result += *At; break;
		}
	}
	return Result;
}

bool FTimespan::Parse(const FString& TimespanString, FTimespan& OutTimespan)
{
	FCursor In{ *TimespanString };
	const bool bNegative = In.Take('-');
	if (!bNegative) { In.Take('+'); }

	int64 First = 0;
	int64 Days = 0;
	if (!In.DigitsUpTo(10, First)) { return false; }
	int64 Hours = First;
	if (In.Take('.'))
	{
		Days = First;
		if (!In.DigitsUpTo(2, Hours)) { return false; }
	}
	int64 Minutes = 0;
	int64 Seconds = 0;
	int64 Fraction = 0;
	if (!In.Take(':') || !In.DigitsUpTo(2, Minutes)) { return false; }
	if (In.Take(':'))
	{
		if (!In.DigitsUpTo(2, Seconds)) { return false; }
		if (In.Take('.') && !In.FractionTicks(Fraction)) { return false; }
	}
	if (!In.AtEnd() || Hours > 23 || Minutes > 59 || Seconds > 59) { return false; }

	const int64 Total = (((Days * 24 + Hours) * 60 + Minutes) * 60 + Seconds) * ETimespan::TicksPerSecond + Fraction;
	OutTimespan = FTimespan(bNegative ? -Total : Total);
	return true;
}

// -------------------------------------------------------------------------------------------------
// FDateTime

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	checkf(Validate(Year, Month, Day, Hour, Minute, Second, Millisecond), TEXT("Invalid date and time: %04d-%02d-%02d %02d:%02d:%02d.%03d"), Year, Month, Day, Hour, Minute, Second, Millisecond);
	Ticks = TicksFromFields(Year, Month, Day, Hour, Minute, Second, (int64)Millisecond * ETimespan::TicksPerMillisecond);
}

void FDateTime::GetDate(int32& OutYear, int32& OutMonth, int32& OutDay) const
{
	CivilFromDays(Ticks / ETimespan::TicksPerDay - DaysFrom0001To1970, OutYear, OutMonth, OutDay);
}

int32 FDateTime::GetDay() const { int32 Y, M, D; GetDate(Y, M, D); return D; }
int32 FDateTime::GetMonth() const { int32 Y, M, D; GetDate(Y, M, D); return M; }
int32 FDateTime::GetYear() const { int32 Y, M, D; GetDate(Y, M, D); return Y; }

int32 FDateTime::GetDayOfYear() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return (int32)(DaysFromCivil(Year, Month, Day) - DaysFromCivil(Year, 1, 1)) + 1;
}

int32 FDateTime::DaysInMonth(int32 Year, int32 Month)
{
	static const int32 Days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
	if (Month < 1 || Month > 12) { return 0; }
	return (Month == 2 && IsLeapYear(Year)) ? 29 : Days[Month - 1];
}

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month)
		&& Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59
		&& Millisecond >= 0 && Millisecond <= 999;
}

int64 FDateTime::ToUnixTimestamp() const
{
	const int64 Delta = Ticks - UnixEpochTicks;
	const int64 Whole = Delta / ETimespan::TicksPerSecond;
	return (Delta % ETimespan::TicksPerSecond < 0) ? Whole - 1 : Whole;
}

double FDateTime::ToUnixTimestampDecimal() const
{
	return (double)(Ticks - UnixEpochTicks) / (double)ETimespan::TicksPerSecond;
}

FDateTime FDateTime::FromUnixTimestamp(int64 UnixTime)
{
	return FDateTime(UnixEpochTicks + UnixTime * ETimespan::TicksPerSecond);
}

FDateTime FDateTime::FromUnixTimestampDecimal(double UnixTime)
{
	return FDateTime(UnixEpochTicks + (int64)std::llround(UnixTime * (double)ETimespan::TicksPerSecond));
}

FDateTime FDateTime::UtcNow() { return FDateTime(UtcTicks()); }

FDateTime FDateTime::Now()
{
	const int64 Utc = UtcTicks();
	return FDateTime(Utc + LocalOffsetTicks(Utc));
}

FString FDateTime::ToIso8601() const
{
	return ToString(TEXT("%Y-%m-%dT%H:%M:%S.%sZ"));
}

FString FDateTime::ToHttpDate() const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);
	return FString::Printf(TEXT("%s, %02d %s %04d %02d:%02d:%02d GMT"), ShortDayNames[(int32)GetDayOfWeek()], Day,
		ShortMonthNames[Month - 1], Year, GetHour(), GetMinute(), GetSecond());
}

FString FDateTime::ToString() const
{
	return ToString(TEXT("%Y.%m.%d-%H.%M.%S"));
}

FString FDateTime::ToString(const TCHAR* Format) const
{
	int32 Year, Month, Day;
	GetDate(Year, Month, Day);

	FString Result;
	for (const TCHAR* At = Format; At && *At; ++At)
	{
		if (*At != '%' || At[1] == 0)
		{
			Result += *At;
			continue;
		}
		switch (*++At)
		{
		case 'a': Result += IsMorning() ? TEXT("am") : TEXT("pm"); break;
		case 'A': Result += IsMorning() ? TEXT("AM") : TEXT("PM"); break;
		case 'd': Result += FString::Printf(TEXT("%02d"), Day); break;
		case 'D': Result += FString::Printf(TEXT("%03d"), GetDayOfYear()); break;
		case 'm': Result += FString::Printf(TEXT("%02d"), Month); break;
		case 'y': Result += FString::Printf(TEXT("%02d"), Year % 100); break;
		case 'Y': Result += FString::Printf(TEXT("%04d"), Year); break;
		case 'h': Result += FString::Printf(TEXT("%02d"), GetHour12()); break;
		case 'H': Result += FString::Printf(TEXT("%02d"), GetHour()); break;
		case 'M': Result += FString::Printf(TEXT("%02d"), GetMinute()); break;
		case 'S': Result += FString::Printf(TEXT("%02d"), GetSecond()); break;
		case 's': Result += FString::Printf(TEXT("%03d"), GetMillisecond()); break;
		default: Result += *At; break;
		}
	}
	return Result;
}

bool FDateTime::Parse(const FString& DateTimeString, FDateTime& OutDateTime)
{
	// Numbers separated by single separators: date alone, or date and time with optional milliseconds.
	int64 Fields[7] = {};
	int32 NumFields = 0;
	FCursor In{ *DateTimeString };
	while (true)
	{
		if (NumFields == 7 || !In.DigitsUpTo(4, Fields[NumFields])) { return false; }
		++NumFields;
		if (In.AtEnd()) { break; }
		const TCHAR Separator = *In.At;
		if (Separator != '.' && Separator != '-' && Separator != ':' && Separator != ' ' && Separator != 'T') { return false; }
		++In.At;
	}
	if (NumFields != 3 && NumFields != 6 && NumFields != 7) { return false; }
	const int32 Millisecond = NumFields == 7 ? (int32)Fields[6] : 0;
	if (!Validate((int32)Fields[0], (int32)Fields[1], (int32)Fields[2], (int32)Fields[3], (int32)Fields[4], (int32)Fields[5], Millisecond))
	{
		return false;
	}
	OutDateTime = FDateTime((int32)Fields[0], (int32)Fields[1], (int32)Fields[2], (int32)Fields[3], (int32)Fields[4], (int32)Fields[5], Millisecond);
	return true;
}

bool FDateTime::ParseIso8601(const TCHAR* DateTimeString, FDateTime& OutDateTime)
{
	if (!DateTimeString) { return false; }
	FCursor In{ DateTimeString };
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
	int64 Fraction = 0;
	int64 OffsetTicks = 0;
	if (!In.Digits(4, Year) || !In.Take('-') || !In.Digits(2, Month) || !In.Take('-') || !In.Digits(2, Day))
	{
		return false;
	}
	if (In.Take('T'))
	{
		if (!In.Digits(2, Hour) || !In.Take(':') || !In.Digits(2, Minute)) { return false; }
		if (In.Take(':'))
		{
			if (!In.Digits(2, Second)) { return false; }
			if ((In.Take('.') || In.Take(',')) && !In.FractionTicks(Fraction)) { return false; }
		}
		if (!In.Take('Z') && (In.Peek('+') || In.Peek('-')))
		{
			const int32 Sign = *In.At++ == '-' ? -1 : 1;
			int32 OffsetHours = 0, OffsetMinutes = 0;
			if (!In.Digits(2, OffsetHours)) { return false; }
			const bool bColon = In.Take(':');
			if ((bColon || In.IsDigit()) && !In.Digits(2, OffsetMinutes)) { return false; }
			if (OffsetHours > 23 || OffsetMinutes > 59) { return false; }
			OffsetTicks = Sign * (OffsetHours * ETimespan::TicksPerHour + OffsetMinutes * ETimespan::TicksPerMinute);
		}
	}
	if (!In.AtEnd() || !Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	// Local time = UTC + offset, so UTC = local - offset.
	const int64 Ticks = TicksFromFields(Year, Month, Day, Hour, Minute, Second, Fraction) - OffsetTicks;
	if (Ticks < 0 || Ticks > MaxValue().GetTicks())
	{
		return false;
	}
	OutDateTime = FDateTime(Ticks);
	return true;
}

bool FDateTime::ParseHttpDate(const FString& HttpDate, FDateTime& OutDateTime)
{
	const std::string Text = TCHAR_TO_UTF8(*HttpDate.TrimStartAndEnd());
	auto MonthFromName = [](const char* Name) -> int32
	{
		for (int32 i = 0; i < 12; ++i) { if (std::strcmp(Name, ShortMonthNames[i]) == 0) { return i + 1; } }
		return 0;
	};
	auto IsDayName = [](const std::string& Name) -> bool
	{
		for (int32 i = 0; i < 7; ++i) { if (Name == ShortDayNames[i] || Name == LongDayNames[i]) { return true; } }
		return false;
	};

	char DayName[16] = {}, MonthName[4] = {}, Zone[4] = {};
	int Day = 0, Year = 0, Hour = 0, Minute = 0, Second = 0, Consumed = 0;
	bool bMatched = false;
	// RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT"
	if (std::sscanf(Text.c_str(), "%3[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d %3[A-Z]%n", DayName, &Day, MonthName, &Year, &Hour, &Minute, &Second, Zone, &Consumed) == 8
		&& Consumed == (int)Text.size() && std::strcmp(Zone, "GMT") == 0)
	{
		bMatched = true;
	}
	// RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"
	else if (std::sscanf(Text.c_str(), "%15[A-Za-z], %2d-%3[A-Za-z]-%2d %2d:%2d:%2d %3[A-Z]%n", DayName, &Day, MonthName, &Year, &Hour, &Minute, &Second, Zone, &Consumed) == 8
		&& Consumed == (int)Text.size() && std::strcmp(Zone, "GMT") == 0)
	{
		Year += Year < 70 ? 2000 : 1900;
		bMatched = true;
	}
	// asctime: "Sun Nov  6 08:49:37 1994"
	else if (std::sscanf(Text.c_str(), "%3[A-Za-z] %3[A-Za-z] %2d %2d:%2d:%2d %4d%n", DayName, MonthName, &Day, &Hour, &Minute, &Second, &Year, &Consumed) == 7
		&& Consumed == (int)Text.size())
	{
		bMatched = true;
	}
	const int32 Month = MonthFromName(MonthName);
	if (!bMatched || Month == 0 || !IsDayName(DayName) || !Validate(Year, Month, Day, Hour, Minute, Second, 0))
	{
		return false;
	}
	OutDateTime = FDateTime(Year, Month, Day, Hour, Minute, Second);
	return true;
}
