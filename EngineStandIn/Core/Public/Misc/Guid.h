// FGuid: 128 bits as four 32-bit words A, B, C, D. NewGuid draws 16 bytes from OpenSSL's RAND_bytes.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/TypeHash.h"

enum class EGuidFormats
{
	/** 32 upper-case hex digits: "00000000000000000000000000000000". */
	Digits,
	/** 32 lower-case hex digits. */
	DigitsLower,
	/** "00000000-0000-0000-0000-000000000000": A, B>>16, B&0xFFFF, C>>16, C&0xFFFF, D. */
	DigitsWithHyphens,
	DigitsWithHyphensLower,
	/** "{00000000-0000-0000-0000-000000000000}". */
	DigitsWithHyphensInBraces,
	/** "(00000000-0000-0000-0000-000000000000)". */
	DigitsWithHyphensInParentheses,
	/** "{0x00000000,0x0000,0x0000,{0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00}}". */
	HexValuesInBraces,
	/** "00000000-00000000-00000000-00000000". */
	UniqueObjectGuid,
	/** 22 characters: base64 (URL alphabet, no padding) of the words' little-endian bytes. */
	Short,
	/** 25 characters: the 128-bit value A:B:C:D in base 36, digits 0-9A-Z. */
	Base36Encoded,
};

struct CORE_API FGuid
{
public:
	uint32 A = 0;
	uint32 B = 0;
	uint32 C = 0;
	uint32 D = 0;

	constexpr FGuid() = default;
	constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}
	/** Parses any format Parse accepts; an invalid text gives the zero GUID. */
	explicit FGuid(const FString& InGuidStr) { if (!Parse(InGuidStr, *this)) { Invalidate(); } }

	friend bool operator==(const FGuid& X, const FGuid& Y) { return ((X.A ^ Y.A) | (X.B ^ Y.B) | (X.C ^ Y.C) | (X.D ^ Y.D)) == 0; }
	friend bool operator!=(const FGuid& X, const FGuid& Y) { return !(X == Y); }
	friend bool operator<(const FGuid& X, const FGuid& Y)
	{
		return ((X.A < Y.A) ? true : ((X.A > Y.A) ? false :
			((X.B < Y.B) ? true : ((X.B > Y.B) ? false :
			((X.C < Y.C) ? true : ((X.C > Y.C) ? false :
			((X.D < Y.D) ? true : false)))))));
	}

	uint32& operator[](int32 Index);
	const uint32& operator[](int32 Index) const;

	void Invalidate() { A = B = C = D = 0; }
	bool IsValid() const { return (A | B | C | D) != 0; }

	FString ToString() const { return ToString(EGuidFormats::Digits); }
	FString ToString(EGuidFormats Format) const;
	void AppendString(FString& Out, EGuidFormats Format = EGuidFormats::Digits) const { Out += ToString(Format); }

	static FGuid NewGuid();
	/**
	 * Accepts Digits, DigitsWithHyphens, DigitsWithHyphensInBraces, DigitsWithHyphensInParentheses,
	 * HexValuesInBraces and UniqueObjectGuid (and therefore their lower-case forms); hex digits in either
	 * case. Anything else is false and leaves OutGuid unchanged.
	 */
	static bool Parse(const FString& GuidString, FGuid& OutGuid);
	/** Accepts only the layout of Format (hex digits in either case); false leaves OutGuid unchanged. */
	static bool ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid);

	friend uint32 GetTypeHash(const FGuid& Guid)
	{
		return HashCombine(HashCombine(Guid.A, Guid.B), HashCombine(Guid.C, Guid.D));
	}
};

inline FString LexToString(const FGuid& Value) { return Value.ToString(); }
inline void LexFromString(FGuid& Result, const TCHAR* String) { FGuid::Parse(String, Result); }
