// Pretty layout: one TAB per level, LF line ends, one space where the writer asks for one.
#pragma once

#include "Policies/JsonPrintPolicy.h"

template <class CharType = TCHAR>
struct TPrettyJsonPrintPolicy : public TJsonPrintPolicy<CharType>
{
	static void WriteLineTerminator(FString& Stream) { Stream.AppendChar(TEXT('\n')); }
	static void WriteTabs(FString& Stream, int32 Count) { for (int32 Index = 0; Index < Count; ++Index) { Stream.AppendChar(TEXT('\t')); } }
	static void WriteSpace(FString& Stream) { Stream.AppendChar(TEXT(' ')); }
};
