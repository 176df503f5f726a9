// FTimespan: a signed duration counted in 100 ns ticks.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/TypeHash.h"

namespace ETimespan
{
	inline constexpr int64 MaxTicks = 9223372036854775807;
	inline constexpr int64 MinTicks = -9223372036854775807 - 1;
	inline constexpr int64 NanosecondsPerTick = 100;
	inline constexpr int64 TicksPerDay = 864000000000;
	inline constexpr int64 TicksPerHour = 36000000000;
	inline constexpr int64 TicksPerMicrosecond = 10;
	inline constexpr int64 TicksPerMillisecond = 10000;
	inline constexpr int64 TicksPerMinute = 600000000;
	inline constexpr int64 TicksPerSecond = 10000000;
	inline constexpr int64 TicksPerWeek = 6048000000000;
	inline constexpr int64 TicksPerYear = 365 * TicksPerDay;
}

struct CORE_API FTimespan
{
public:
	FTimespan() : Ticks(0) {}
	explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	FTimespan(int32 Hours, int32 Minutes, int32 Seconds) { Assign(0, Hours, Minutes, Seconds, 0); }
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds) { Assign(Days, Hours, Minutes, Seconds, 0); }
	FTimespan(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano) { Assign(Days, Hours, Minutes, Seconds, FractionNano); }

	FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
	FTimespan& operator+=(const FTimespan& Other) { Ticks += Other.Ticks; return *this; }
	FTimespan operator-() const { return FTimespan(-Ticks); }
	FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FTimespan& operator-=(const FTimespan& Other) { Ticks -= Other.Ticks; return *this; }
	FTimespan operator*(double Scalar) const { return FTimespan((int64)((double)Ticks * Scalar)); }
	FTimespan& operator*=(double Scalar) { Ticks = (int64)((double)Ticks * Scalar); return *this; }
	FTimespan operator/(double Scalar) const { return FTimespan((int64)((double)Ticks / Scalar)); }
	FTimespan& operator/=(double Scalar) { Ticks = (int64)((double)Ticks / Scalar); return *this; }
	FTimespan operator%(const FTimespan& Other) const { return FTimespan(Ticks % Other.Ticks); }
	FTimespan& operator%=(const FTimespan& Other) { Ticks %= Other.Ticks; return *this; }
	friend FTimespan operator*(double Scalar, const FTimespan& Timespan) { return Timespan * Scalar; }

	bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
	bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }
	bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }

	// Components of the duration; all share the duration's sign.
	int32 GetDays() const { return (int32)(Ticks / ETimespan::TicksPerDay); }
	int32 GetHours() const { return (int32)((Ticks / ETimespan::TicksPerHour) % 24); }
	int32 GetMinutes() const { return (int32)((Ticks / ETimespan::TicksPerMinute) % 60); }
	int32 GetSeconds() const { return (int32)((Ticks / ETimespan::TicksPerSecond) % 60); }
	int32 GetFractionMilli() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMillisecond); }
	int32 GetFractionMicro() const { return (int32)((Ticks % ETimespan::TicksPerSecond) / ETimespan::TicksPerMicrosecond); }
	int32 GetFractionNano() const { return (int32)((Ticks % ETimespan::TicksPerSecond) * ETimespan::NanosecondsPerTick); }
	int32 GetFractionTicks() const { return (int32)(Ticks % ETimespan::TicksPerSecond); }
	int64 GetTicks() const { return Ticks; }
	FTimespan GetDuration() const { return FTimespan(Ticks >= 0 ? Ticks : -Ticks); }

	double GetTotalDays() const { return (double)Ticks / (double)ETimespan::TicksPerDay; }
	double GetTotalHours() const { return (double)Ticks / (double)ETimespan::TicksPerHour; }
	double GetTotalMinutes() const { return (double)Ticks / (double)ETimespan::TicksPerMinute; }
	double GetTotalSeconds() const { return (double)Ticks / (double)ETimespan::TicksPerSecond; }
	double GetTotalMilliseconds() const { return (double)Ticks / (double)ETimespan::TicksPerMillisecond; }
	double GetTotalMicroseconds() const { return (double)Ticks / (double)ETimespan::TicksPerMicrosecond; }

	bool IsZero() const { return Ticks == 0; }

	/** "[-][d.]hh:mm:ss.fff": the day part only when there are whole days. */
	FString ToString() const;
	/**
	 * Format codes: %n '-' when negative, %N '-' or '+', %d days, %D days in 8 digits, %h hours, %m minutes,
	 * %s seconds (2 digits each), %f milliseconds (3), %u microseconds (6), %t ticks (7), %% a percent sign.
	 */
	FString ToString(const TCHAR* Format) const;

	/** Reads "[-][d.]hh:mm[:ss[.fraction]]". */
	static bool Parse(const FString& TimespanString, FTimespan& OutTimespan);
	static FTimespan FromDays(double Days) { return FTimespan((int64)(Days * (double)ETimespan::TicksPerDay)); }
	static FTimespan FromHours(double Hours) { return FTimespan((int64)(Hours * (double)ETimespan::TicksPerHour)); }
	static FTimespan FromMinutes(double Minutes) { return FTimespan((int64)(Minutes * (double)ETimespan::TicksPerMinute)); }
	static FTimespan FromSeconds(double Seconds) { return FTimespan((int64)(Seconds * (double)ETimespan::TicksPerSecond)); }
	static FTimespan FromMilliseconds(double Milliseconds) { return FTimespan((int64)(Milliseconds * (double)ETimespan::TicksPerMillisecond)); }
	static FTimespan FromMicroseconds(double Microseconds) { return FTimespan((int64)(Microseconds * (double)ETimespan::TicksPerMicrosecond)); }
	static FTimespan MaxValue() { return FTimespan(ETimespan::MaxTicks); }
	static FTimespan MinValue() { return FTimespan(ETimespan::MinTicks); }
	static FTimespan Zero() { return FTimespan(0); }
	static double Ratio(FTimespan Dividend, FTimespan Divisor) { return (double)Dividend.Ticks / (double)Divisor.Ticks; }

	friend uint32 GetTypeHash(const FTimespan& Timespan) { return GetTypeHash(Timespan.Ticks); }

private:
	void Assign(int32 Days, int32 Hours, int32 Minutes, int32 Seconds, int32 FractionNano);

	int64 Ticks;
};
