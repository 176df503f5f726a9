// Character classes. Digits are ASCII; letters follow Unicode classes whatever the process locale.
#pragma once

#include "CoreTypes.h"

struct CORE_API FChar
{
	static bool IsWhitespace(TCHAR C);
	static bool IsAlpha(TCHAR C);
	static bool IsAlnum(TCHAR C);
	static bool IsDigit(TCHAR C) { return C >= '0' && C <= '9'; }
	static bool IsHexDigit(TCHAR C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
	static bool IsUpper(TCHAR C);
	static bool IsLower(TCHAR C);
	static bool IsPunct(TCHAR C);
	static bool IsPrint(TCHAR C);
	static bool IsControl(TCHAR C) { return C < 0x20 || C == 0x7F; }
	static bool IsLinebreak(TCHAR C) { return C == '\n' || C == '\r' || C == 0x0B || C == 0x0C || C == 0x85 || C == 0x2028 || C == 0x2029; }
	static bool IsOctDigit(TCHAR C) { return C >= '0' && C <= '7'; }
	static bool IsUnderscore(TCHAR C) { return C == '_'; }
	static bool IsHighSurrogate(uint32 C) { return C >= 0xD800 && C <= 0xDBFF; }
	static bool IsLowSurrogate(uint32 C) { return C >= 0xDC00 && C <= 0xDFFF; }
	/** Simple Unicode case mapping of one code unit (BMP). */
	static TCHAR ToUpper(TCHAR C);
	static TCHAR ToLower(TCHAR C);
	static int32 ConvertCharDigitToInt(TCHAR C) { return (int32)C - '0'; }
	static TCHAR ToUpperAscii(TCHAR C) { return (C >= 'a' && C <= 'z') ? (TCHAR)(C - 32) : C; }
	static TCHAR ToLowerAscii(TCHAR C) { return (C >= 'A' && C <= 'Z') ? (TCHAR)(C + 32) : C; }
};

typedef FChar TChar;
