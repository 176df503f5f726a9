// Condensed layout: no whitespace at all ({"a":1,"b":[true,null],"c":{}}).
#pragma once

#include "Policies/JsonPrintPolicy.h"

template <class CharType = TCHAR>
struct TCondensedJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static void WriteLineTerminator(FString& Stream) {}
	static void WriteTabs(FString& Stream, int32 Count) {}
	static void WriteSpace(FString& Stream) {}
};
