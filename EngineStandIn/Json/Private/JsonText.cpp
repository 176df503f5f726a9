// The text pieces the print policies share: escaped strings and numbers (rules in Policies/JsonPrintPolicy.h).
#include "Policies/JsonPrintPolicy.h"
#include "JsonGlobals.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

	bool NeedsEscape(TCHAR C)
	{
		return C < 0x20 || C == '"' || C == '\\';
	}

	/**
	 * Text escaped at At (room for two units per unit), At moved past it; false, with At anywhere, when a unit
	 * needs a \u00XX escape. Where the processor allows, eight units are tested and stored at once, and only
	 * the first that needs an escape is dealt with alone: most units need nothing.
	 */
	bool WriteShortEscaped(const TCHAR* Text, int32 Len, TCHAR*& At)
	{
		int32 Index = 0;
#if defined(__SSE2__)
		const __m128i Quote = _mm_set1_epi16('"');
		const __m128i Backslash = _mm_set1_epi16('\\');
		const __m128i LastControl = _mm_set1_epi16(0x1F);
		while (Index + 8 <= Len)
		{
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + Index));
			const __m128i Control = _mm_cmpeq_epi16(_mm_subs_epu16(Units, LastControl), _mm_setzero_si128());
			const __m128i Special = _mm_or_si128(Control, _mm_or_si128(_mm_cmpeq_epi16(Units, Quote), _mm_cmpeq_epi16(Units, Backslash)));
			// The buffer has room: the escaped text so far is at most twice the units read.
			_mm_storeu_si128(reinterpret_cast<__m128i*>(At), Units);
			const uint32 Mask = uint32(_mm_movemask_epi8(Special));
			if (Mask == 0)
			{
				At += 8;
				Index += 8;
				continue;
			}
			const int32 Plain = __builtin_ctz(Mask) / 2;
			At += Plain;
			Index += Plain;
			const TCHAR* const Escape = ShortEscapeOf(Text[Index]);
			if (!Escape) { return false; }
			*At++ = Escape[0];
			*At++ = Escape[1];
			++Index;
		}
#endif
		for (; Index < Len; ++Index)
		{
			const TCHAR C = Text[Index];
			if (!NeedsEscape(C))
			{
				*At++ = C;
				continue;
			}
			const TCHAR* const Escape = ShortEscapeOf(C);
			if (!Escape) { return false; }
			*At++ = Escape[0];
			*At++ = Escape[1];
		}
		return true;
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
		// A tool's answer can carry megabytes of text with a quote every few characters: the text is written
		// through a pointer into a buffer long enough for a two-unit escape of every unit, and appended once.
		// A control character without a short escape (\u00XX, six units) is rare: such a text is written by
		// the plain loop below, into a buffer of its exact length.
		{
			// Not filled first: only the part written is ever touched.
			const std::unique_ptr<TCHAR[]> Escaped(new TCHAR[size_t(Len) * 2 + 2]);
			TCHAR* At = Escaped.get();
			*At++ = TEXT('"');
			if (WriteShortEscaped(Text, Len, At))
			{
				*At++ = TEXT('"');
				Out.AppendChars(Escaped.get(), int32(At - Escaped.get()));
				return;
			}
		}
		size_t Units = size_t(Len) + 2;
		std::u16string Quoted;
		for (const TCHAR* Char = Text; Char < Text + Len; ++Char)
		{
			if (NeedsEscape(*Char)) { Units += ShortEscapeOf(*Char) ? 1 : 5; }
		}
		Quoted.resize(Units);
		TCHAR* At = Quoted.data();
		*At++ = TEXT('"');
		for (const TCHAR* Char = Text; Char < Text + Len; ++Char)
		{
			const TCHAR C = *Char;
			if (!NeedsEscape(C))
			{
				*At++ = C;
			}
			else if (const TCHAR* const Escape = ShortEscapeOf(C))
			{
				*At++ = Escape[0];
				*At++ = Escape[1];
			}
			else
			{
				static const char HexDigits[] = "0123456789abcdef";
				const TCHAR ControlEscape[] = { '\\', 'u', '0', '0', (TCHAR)HexDigits[(C >> 4) & 0xF], (TCHAR)HexDigits[C & 0xF] };
				At = std::copy(ControlEscape, ControlEscape + 6, At);
			}
		}
		*At = TEXT('"');
		Out.AppendChars(Quoted.data(), int32(Quoted.size()));
	}

	void AppendNumber(FString& Out, double Value)
	{
		if (!std::isfinite(Value))
		{
			// JSON has no token for it: null keeps the text JSON; the first one is logged so the source can be found.
			static std::atomic<bool> bLogged{ false };
			if (!bLogged.exchange(true))
			{
				UE_LOG(LogJson, Warning, TEXT("A number that is not finite (%s) was written as null: JSON has no token for it."), Value != Value ? TEXT("nan") : Value > 0 ? TEXT("inf") : TEXT("-inf"));
			}
			Out.Append(TEXT("null"));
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
