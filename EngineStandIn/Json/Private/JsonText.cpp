// The text pieces the print policies share: escaped strings and numbers (rules in Policies/JsonPrintPolicy.h).
#include "Policies/JsonPrintPolicy.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace
{
	void AppendAscii(FString& Out, const char* Begin, const char* End)
	{
		for (const char* Char = Begin; Char < End; ++Char)
		{
			Out.AppendChar((TCHAR)*Char);
		}
	}

	// The escape of a code unit that needs one, or nullptr.
	const TCHAR* ShortEscapeOf(TCHAR C)
	{
		switch (C)
		{
		case '"': return TEXT("\\\"");
		case '\\': return TEXT("\\\\");
		case '\b': return TEXT("\\b");
		case '\f': return TEXT("\\f");
		case '\n': return TEXT("\\n");
		case '\r': return TEXT("\\r");
		case '\t': return TEXT("\\t");
		default: return nullptr;
		}
	}

	void AppendControlEscape(FString& Out, TCHAR C)
	{
		static const char HexDigits[] = "0123456789abcdef";
		const TCHAR Escape[] = { '\\', 'u', '0', '0', (TCHAR)HexDigits[(C >> 4) & 0xF], (TCHAR)HexDigits[C & 0xF] };
		Out.Append(Escape, 6);
	}

	// Fewest significant digits (15 to 17) that read back to the same double, "%g" style.
	void AppendShortestRoundTrip(FString& Out, double Value)
	{
		char Buffer[64];
		std::to_chars_result Written{};
		for (int Precision = 15; Precision <= 17; ++Precision)
		{
			Written = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::general, Precision);
			double ReadBack = 0.0;
			std::from_chars(Buffer, Written.ptr, ReadBack);
			if (ReadBack == Value)
			{
				break;
			}
		}
		AppendAscii(Out, Buffer, Written.ptr);
	}
}

namespace UE::Json::Private
{
	void AppendQuotedString(FString& Out, const TCHAR* Text, int32 Len)
	{
		Out.AppendChar(TEXT('"'));
		int32 RunStart = 0;
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR C = Text[Index];
			if (C >= 0x20 && C != '"' && C != '\\')
			{
				continue;
			}
			Out.Append(Text + RunStart, Index - RunStart);
			if (const TCHAR* Escape = ShortEscapeOf(C))
			{
				Out.Append(Escape);
			}
			else
			{
				AppendControlEscape(Out, C);
			}
			RunStart = Index + 1;
		}
		Out.Append(Text + RunStart, Len - RunStart);
		Out.AppendChar(TEXT('"'));
	}

	void AppendNumber(FString& Out, double Value)
	{
		if (!ensure(std::isfinite(Value)))
		{
			char Buffer[32];
			const int Length = std::snprintf(Buffer, sizeof(Buffer), "%.17g", Value);
			AppendAscii(Out, Buffer, Buffer + Length);
			return;
		}
		if (Value == 0.0)
		{
			Out.AppendChar(TEXT('0')); // negative zero too
			return;
		}
		if (std::trunc(Value) == Value && std::fabs(Value) < 1e17)
		{
			char Buffer[32];
			const std::to_chars_result Written = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::fixed, 0);
			AppendAscii(Out, Buffer, Written.ptr);
			return;
		}
		AppendShortestRoundTrip(Out, Value);
	}

	void AppendInteger(FString& Out, int64 Value)
	{
		char Buffer[32];
		const std::to_chars_result Written = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
		AppendAscii(Out, Buffer, Written.ptr);
	}

	void AppendUnsignedInteger(FString& Out, uint64 Value)
	{
		char Buffer[32];
		const std::to_chars_result Written = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value);
		AppendAscii(Out, Buffer, Written.ptr);
	}
}
