// FBase64: OpenSSL's block encoder and decoder, with the strict validation that its decoder lacks
// (it skips whitespace and reads padding as zero bytes).

#include "Misc/Base64.h"
#include "Misc/AssertionMacros.h"
#include "Containers/StringConv.h"

#include <string>
#include <openssl/evp.h>

namespace
{
	// EVP block lengths are int: large inputs go through in slices of whole groups (3 bytes, 4 characters).
	constexpr uint32 EncodeSliceBytes = 3u << 24;
	constexpr uint32 DecodeSliceChars = 4u << 24;

	bool IsAlphabetChar(uint32 C)
	{
		return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '+' || C == '/';
	}

	template <typename CharType>
	uint32 CountPadding(const CharType* Source, uint32 Length)
	{
		uint32 Padding = 0;
		while (Padding < 2 && Padding < Length && Source[Length - 1 - Padding] == '=')
		{
			++Padding;
		}
		return Padding;
	}

	template <typename CharType>
	bool IsValidBase64(const CharType* Source, uint32 Length)
	{
		if (Length % 4 != 0)
		{
			return false;
		}
		const uint32 DataChars = Length - CountPadding(Source, Length);
		for (uint32 Index = 0; Index < DataChars; ++Index)
		{
			if (!IsAlphabetChar((uint32)Source[Index]))
			{
				return false;
			}
		}
		return true;
	}

	template <typename CharType>
	uint32 DecodedSize(const CharType* Source, uint32 Length)
	{
		const uint32 WholeGroupBytes = (Length / 4) * 3;
		const uint32 Padding = Length % 4 == 0 ? CountPadding(Source, Length) : 0;
		return WholeGroupBytes >= Padding ? WholeGroupBytes - Padding : 0;
	}

	// Source must already be valid: ASCII only, whole groups.
	void DecodeGroups(const unsigned char* Source, uint32 Length, uint8* Dest)
	{
		for (uint32 Offset = 0; Offset < Length; Offset += DecodeSliceChars)
		{
			const uint32 SliceChars = Length - Offset < DecodeSliceChars ? Length - Offset : DecodeSliceChars;
			verify(EVP_DecodeBlock(Dest + Offset / 4 * 3, Source + Offset, (int)SliceChars) == (int)(SliceChars / 4 * 3));
		}
	}

	// The decoder writes three bytes for every group, padding included; the last group goes through a
	// scratch buffer so that Dest needs only the decoded size.
	bool DecodeValidated(const unsigned char* Source, uint32 Length, uint8* Dest)
	{
		if (Length == 0)
		{
			return true;
		}
		const uint32 LastGroup = Length - 4;
		DecodeGroups(Source, LastGroup, Dest);
		uint8 Tail[3];
		DecodeGroups(Source + LastGroup, 4, Tail);
		const uint32 TailBytes = 3 - CountPadding(Source, Length);
		for (uint32 Index = 0; Index < TailBytes; ++Index)
		{
			Dest[LastGroup / 4 * 3 + Index] = Tail[Index];
		}
		return true;
	}

	template <typename CharType>
	bool DecodeValidatedChars(const CharType* Source, uint32 Length, uint8* Dest)
	{
		if constexpr (sizeof(CharType) == 1)
		{
			return DecodeValidated(reinterpret_cast<const unsigned char*>(Source), Length, Dest);
		}
		else
		{
			const std::string Narrow(Source, Source + Length); // valid text is ASCII
			return DecodeValidated(reinterpret_cast<const unsigned char*>(Narrow.data()), Length, Dest);
		}
	}

	template <typename CharType>
	bool DecodeChars(const CharType* Source, uint32 Length, uint8* Dest)
	{
		return IsValidBase64(Source, Length) && DecodeValidatedChars(Source, Length, Dest);
	}
}

FString FBase64::Encode(const uint8* Source, uint32 NumBytes)
{
	std::string Encoded(GetEncodedDataSize(NumBytes) + 1, '\0'); // the encoder adds a terminating zero
	for (uint32 Offset = 0; Offset < NumBytes; Offset += EncodeSliceBytes)
	{
		const uint32 SliceBytes = NumBytes - Offset < EncodeSliceBytes ? NumBytes - Offset : EncodeSliceBytes;
		unsigned char* Out = reinterpret_cast<unsigned char*>(Encoded.data()) + Offset / 3 * 4;
		verify(EVP_EncodeBlock(Out, Source + Offset, (int)SliceBytes) == (int)GetEncodedDataSize(SliceBytes));
	}
	Encoded.pop_back();
	return FString(std::u16string(Encoded.begin(), Encoded.end()));
}

FString FBase64::Encode(const TArray<uint8>& Source)
{
	return Encode(Source.GetData(), (uint32)Source.Num());
}

FString FBase64::Encode(const FString& Source)
{
	const FTCHARToUTF8 Utf8(*Source, Source.Len());
	return Encode(reinterpret_cast<const uint8*>(Utf8.Get()), (uint32)Utf8.Length());
}

bool FBase64::Decode(const FString& Source, TArray<uint8>& OutDest)
{
	OutDest.Reset();
	const uint32 Length = (uint32)Source.Len();
	if (!IsValidBase64(*Source, Length))
	{
		return false;
	}
	OutDest.AddUninitialized((int32)DecodedSize(*Source, Length));
	return DecodeValidatedChars(*Source, Length, OutDest.GetData());
}

bool FBase64::Decode(const FString& Source, FString& OutDest)
{
	TArray<uint8> Bytes;
	if (!Decode(Source, Bytes))
	{
		OutDest.Reset();
		return false;
	}
	const FUTF8ToTCHAR Text(reinterpret_cast<const ANSICHAR*>(Bytes.GetData()), Bytes.Num());
	OutDest = FString(Text.Length(), Text.Get());
	return true;
}

bool FBase64::Decode(const ANSICHAR* Source, uint32 Length, uint8* Dest)
{
	return DecodeChars(Source, Length, Dest);
}

bool FBase64::Decode(const TCHAR* Source, uint32 Length, uint8* Dest)
{
	return DecodeChars(Source, Length, Dest);
}

uint32 FBase64::GetDecodedDataSize(const FString& Source)
{
	return DecodedSize(*Source, (uint32)Source.Len());
}

uint32 FBase64::GetDecodedDataSize(const ANSICHAR* Source, uint32 Length)
{
	return DecodedSize(Source, Length);
}

uint32 FBase64::GetDecodedDataSize(const TCHAR* Source, uint32 Length)
{
	return DecodedSize(Source, Length);
}
