// C-string helpers over TCHAR (UTF-16). Number parsing uses the "C" locale.
#pragma once

#include "CoreTypes.h"

struct CORE_API FCString
{
	static int32 Strlen(const TCHAR* S);
	static int32 Strcmp(const TCHAR* A, const TCHAR* B);
	static int32 Strncmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
	/** Compares with ASCII case folding; other code units compare by value. */
	static int32 Stricmp(const TCHAR* A, const TCHAR* B);
	static int32 Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
	static const TCHAR* Strstr(const TCHAR* Str, const TCHAR* Find);
	static const TCHAR* Stristr(const TCHAR* Str, const TCHAR* Find);
	static const TCHAR* Strchr(const TCHAR* Str, TCHAR C);
	static const TCHAR* Strrchr(const TCHAR* Str, TCHAR C);
	static TCHAR* Strncpy(TCHAR* Dest, const TCHAR* Src, SIZE_T MaxLen);

	/** Skips leading whitespace, optional sign, decimal digits up to the first other character;
	 *  no digits gives 0; values beyond the int32 range saturate. */
	static int32 Atoi(const TCHAR* S);
	static int64 Atoi64(const TCHAR* S);
	/** strtod prefix in the "C" locale; 0 when nothing parses. */
	static float Atof(const TCHAR* S);
	static double Atod(const TCHAR* S);
	static int32 Strtoi(const TCHAR* S, TCHAR** End, int32 Base);
	static int64 Strtoi64(const TCHAR* S, TCHAR** End, int32 Base);
	static uint64 Strtoui64(const TCHAR* S, TCHAR** End, int32 Base);
	/** Empty is false; else optional sign, then only digits and at most one '.'. */
	static bool IsNumeric(const TCHAR* S);
	/** "true"/"yes"/"on" (any case) are true, "false"/"no"/"off" false, else Atoi != 0. */
	static bool ToBool(const TCHAR* S);
	static const TCHAR* Spc(int32 NumSpaces);
	static const TCHAR* Tab(int32 NumTabs);
};

typedef FCString FCStringWide;

struct CORE_API FCStringAnsi
{
	static int32 Strlen(const ANSICHAR* S);
	static int32 Strcmp(const ANSICHAR* A, const ANSICHAR* B);
	static int32 Stricmp(const ANSICHAR* A, const ANSICHAR* B);
	static int32 Atoi(const ANSICHAR* S);
	static double Atod(const ANSICHAR* S);
};
