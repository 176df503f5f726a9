// Scanning helpers shared by the property text forms and the package reader.
#pragma once

#include "CoreMinimal.h"

namespace UE::CoreUObject::Private::PropertyText
{
	const TCHAR* SkipWhitespace(const TCHAR* Cursor);
	/** Letters, digits and '_'. */
	const TCHAR* ReadIdentifier(const TCHAR* Cursor, FString& Out);
	/** Letters, digits, '_' and "::" (enum entries). */
	const TCHAR* ReadEnumToken(const TCHAR* Cursor, FString& Out);
	/** A "..." string with \" \\ \n \r \t escapes; null when the closing quote is missing. Cursor is on the quote. */
	const TCHAR* ReadQuotedString(const TCHAR* Cursor, FString& Out);
	/** A value that stops at ',' or ')' outside quotes and brackets (trailing blanks dropped). */
	const TCHAR* ReadBareValue(const TCHAR* Cursor, FString& Out);
	/** Quoted with escapes when the text starts with '"', else bare. */
	const TCHAR* ReadQuotedOrBare(const TCHAR* Cursor, FString& Out);
	/** Moves past one value of any form to the ',' or ')' that ends it (not consumed). */
	const TCHAR* SkipValue(const TCHAR* Cursor);
	FString QuoteString(const FString& Text);
	bool NameNeedsQuotes(const FString& Text);
	void ReportError(FOutputDevice* ErrorText, const FString& Message);
	/** The engine's text form of a float or double ("%f"): what exports and pasted text show. */
	FString FormatFloatingPoint(double Value);

	/** Port flag of the package writer, no engine meaning: numbers are written so that they read back bit for bit. */
	constexpr int32 PPF_StandInExactNumbers = (int32)0x80000000u;
	/** "%f" when that reads back as the same value (so files keep their familiar form), else the shortest text
	 *  that does; the reader of both is the one strtod prefix read. */
	FString FormatFloatingPointExactly(float Value);
	FString FormatFloatingPointExactly(double Value);
}
