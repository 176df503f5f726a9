#include "PropertyText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace UE::CoreUObject::Private::PropertyText
{
	const TCHAR* SkipWhitespace(const TCHAR* Cursor)
	{
		while (Cursor && *Cursor && FChar::IsWhitespace(*Cursor)) { ++Cursor; }
		return Cursor;
	}

	const TCHAR* ReadIdentifier(const TCHAR* Cursor, FString& Out)
	{
		Out.Reset();
		while (*Cursor && (FChar::IsAlnum(*Cursor) || *Cursor == TEXT('_'))) { Out += *Cursor++; }
		return Cursor;
	}

	const TCHAR* ReadEnumToken(const TCHAR* Cursor, FString& Out)
	{
		Out.Reset();
		for (;;)
		{
			if (FChar::IsAlnum(*Cursor) || *Cursor == TEXT('_') || *Cursor == TEXT('-')) { Out += *Cursor++; }
			else if (Cursor[0] == TEXT(':') && Cursor[1] == TEXT(':')) { Out += TEXT("::"); Cursor += 2; }
			else { return Cursor; }
		}
	}

	const TCHAR* ReadQuotedString(const TCHAR* Cursor, FString& Out)
	{
		Out.Reset();
		if (*Cursor != TEXT('"')) { return nullptr; }
		++Cursor;
		while (*Cursor && *Cursor != TEXT('"'))
		{
			if (*Cursor == TEXT('\\') && Cursor[1])
			{
				++Cursor;
				switch (*Cursor)
				{
				case TEXT('n'): Out += TEXT('\n'); break;
				case TEXT('r'): Out += TEXT('\r'); break;
				case TEXT('t'): Out += TEXT('\t'); break;
				default: Out += *Cursor; break;
				}
				++Cursor;
				continue;
			}
			Out += *Cursor++;
		}
		return *Cursor == TEXT('"') ? Cursor + 1 : nullptr;
	}

	const TCHAR* ReadBareValue(const TCHAR* Cursor, FString& Out)
	{
		const TCHAR* Start = Cursor;
		const TCHAR* End = SkipValue(Cursor);
		Out = FString((int32)(End - Start), Start).TrimEnd();
		return End;
	}

	const TCHAR* ReadQuotedOrBare(const TCHAR* Cursor, FString& Out)
	{
		Cursor = SkipWhitespace(Cursor);
		return *Cursor == TEXT('"') ? ReadQuotedString(Cursor, Out) : ReadBareValue(Cursor, Out);
	}

	const TCHAR* SkipValue(const TCHAR* Cursor)
	{
		int32 Depth = 0;
		while (*Cursor)
		{
			const TCHAR C = *Cursor;
			if (C == TEXT('"') || C == TEXT('\''))
			{
				++Cursor;
				while (*Cursor && *Cursor != C)
				{
					if (*Cursor == TEXT('\\') && Cursor[1] && C == TEXT('"')) { ++Cursor; }
					++Cursor;
				}
				if (*Cursor) { ++Cursor; }
				continue;
			}
			if (C == TEXT('(')) { ++Depth; }
			else if (C == TEXT(')')) { if (Depth == 0) { return Cursor; } --Depth; }
			else if (C == TEXT(',') && Depth == 0) { return Cursor; }
			++Cursor;
		}
		return Cursor;
	}

	FString QuoteString(const FString& Text)
	{
		FString Out;
		Out.Reserve(Text.Len() + 2);
		Out += TEXT('"');
		for (TCHAR C : Text)
		{
			switch (C)
			{
			case TEXT('"'): Out += TEXT("\\\""); break;
			case TEXT('\\'): Out += TEXT("\\\\"); break;
			case TEXT('\n'): Out += TEXT("\\n"); break;
			case TEXT('\r'): Out += TEXT("\\r"); break;
			case TEXT('\t'): Out += TEXT("\\t"); break;
			default: Out += C; break;
			}
		}
		Out += TEXT('"');
		return Out;
	}

	bool NameNeedsQuotes(const FString& Text)
	{
		for (TCHAR C : Text)
		{
			// A quote would start a quoted span of the bare reader, and control characters are not text of a line.
			if (C == TEXT(',') || C == TEXT(')') || C == TEXT('(') || C == TEXT('"') || C == TEXT('\'') || C < 0x20 || FChar::IsWhitespace(C)) { return true; }
		}
		return false;
	}

	void ReportError(FOutputDevice* ErrorText, const FString& Message)
	{
		if (ErrorText) { ErrorText->Serialize(*Message, ELogVerbosity::Warning, FName(TEXT("LogProperty"))); }
	}

	FString FormatFloatingPoint(double Value) { return FString::Printf(TEXT("%f"), Value); }

	namespace
	{
		/** Whether the property import (a strtod prefix, then the property's type) gives back exactly Value. */
		template <typename T>
		bool ReadsBackExactly(const char* Text, T Value)
		{
			const T Back = (T)std::strtod(Text, nullptr);
			return std::memcmp(&Back, &Value, sizeof(T)) == 0;
		}

		template <typename T>
		FString FormatExactly(T Value)
		{
			char Text[64];
			std::snprintf(Text, sizeof(Text), "%f", (double)Value);
			if (!ReadsBackExactly(Text, Value))
			{
				*std::to_chars(Text, Text + sizeof(Text) - 1, Value).ptr = 0;
				// %.17g of the value widened to double always reads back: a float is a double exactly.
				if (!ReadsBackExactly(Text, Value)) { std::snprintf(Text, sizeof(Text), "%.17g", (double)Value); }
			}
			return FString(UTF8_TO_TCHAR(Text));
		}
	}

	FString FormatFloatingPointExactly(float Value) { return FormatExactly(Value); }
	FString FormatFloatingPointExactly(double Value) { return FormatExactly(Value); }
}
