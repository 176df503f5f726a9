// The text pieces every JSON print policy shares: characters, escaped strings and numbers.
//
// Strings: '"' and '\' are escaped, as are \b \f \n \r \t; other code units below 0x20 become \u00xx
// (lower-case hex). '/' and everything from 0x7F up, lone surrogates included, are written as they are.
//
// Numbers (double; a float is widened to double first):
// - whole numbers below 1e17 in magnitude are written as plain digits without a fraction ("4096");
// - other finite numbers are written with the fewest significant digits (15, 16 or 17, "%g" style)
//   that read back to the same double ("0.5", "0.7", "1e+300"). This replaces the fixed "%.17g" of the
//   engine as understood ("0.69999999999999996"); readers get the same double either way;
// - negative zero is written "0", as FString::SanitizeFloat does;
// - infinities and NaN have no JSON token: they are written as null, so the text stays JSON, and the
//   first one of a run is logged (LogJson, warning).
#pragma once

#include "CoreMinimal.h"
#include "JsonGlobals.h"

namespace UE::Json::Private
{
	JSON_API void AppendQuotedString(FString& Out, const TCHAR* Text, int32 Len);
	JSON_API void AppendNumber(FString& Out, double Value);
	JSON_API void AppendInteger(FString& Out, int64 Value);
	JSON_API void AppendUnsignedInteger(FString& Out, uint64 Value);
}

template <class CharType = TCHAR>
struct TJsonPrintPolicy
{
	static_assert(std::is_same_v<CharType, TCHAR>, "The stand-in writes JSON into FString (TCHAR) only");

	static void WriteChar(FString& Stream, CharType Char) { Stream.AppendChar(Char); }
	static void WriteString(FString& Stream, const FString& String) { Stream.Append(String); }
	static void WriteString(FString& Stream, const TCHAR* String) { Stream.Append(String); }
	static void WriteQuotedString(FString& Stream, const FString& String) { UE::Json::Private::AppendQuotedString(Stream, *String, String.Len()); }
	static void WriteFloat(FString& Stream, float Value) { UE::Json::Private::AppendNumber(Stream, (double)Value); }
	static void WriteDouble(FString& Stream, double Value) { UE::Json::Private::AppendNumber(Stream, Value); }
};
