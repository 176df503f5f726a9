// Base64 with the standard alphabet (A-Z a-z 0-9 + /) and '=' padding, as RFC 4648 section 4 defines it.
//
// Encoding always pads to a multiple of four characters. Decoding is strict: the length must be a multiple
// of four, only alphabet characters may appear, and '=' only as the last one or two characters; whitespace
// and line breaks are refused. Bits left over in the last character beyond the final byte are ignored.
// The FString overloads encode the string's UTF-8 bytes and decode bytes as UTF-8.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"

struct CORE_API FBase64
{
	static FString Encode(const uint8* Source, uint32 NumBytes);
	static FString Encode(const TArray<uint8>& Source);
	static FString Encode(const FString& Source);

	/** False (and OutDest emptied) when Source is not valid Base64. */
	static bool Decode(const FString& Source, TArray<uint8>& OutDest);
	static bool Decode(const FString& Source, FString& OutDest);

	/**
	 * Decodes Length characters into Dest, which must hold GetDecodedDataSize(Source, Length) bytes.
	 * False when the text is not valid Base64; Dest may then be partly written.
	 */
	static bool Decode(const ANSICHAR* Source, uint32 Length, uint8* Dest);
	static bool Decode(const TCHAR* Source, uint32 Length, uint8* Dest);

	/** Characters produced for NumBytes bytes (padding included). */
	static constexpr uint32 GetEncodedDataSize(uint32 NumBytes) { return ((NumBytes + 2) / 3) * 4; }

	/** Bytes that valid Base64 text decodes to: three per four characters, less one per '=' at the end. */
	static uint32 GetDecodedDataSize(const FString& Source);
	static uint32 GetDecodedDataSize(const ANSICHAR* Source, uint32 Length);
	static uint32 GetDecodedDataSize(const TCHAR* Source, uint32 Length);
};
