// FGuid: creation from the cryptographic random source, text formats and parsing.
#include "Misc/Guid.h"
#include "Containers/StringConv.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

namespace
{
	// Layouts of the hex formats: 'h' is one hex digit, every other character must match exactly. The hex
	// digits always appear in the order A, B, C, D (most significant first), so one reader serves them all.
	const char* HexLayout(EGuidFormats Format)
	{
		switch (Format)
		{
		case EGuidFormats::Digits:
		case EGuidFormats::DigitsLower:
			return "hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh";
		case EGuidFormats::DigitsWithHyphens:
		case EGuidFormats::DigitsWithHyphensLower:
			return "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh";
		case EGuidFormats::DigitsWithHyphensInBraces:
			return "{hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh}";
		case EGuidFormats::DigitsWithHyphensInParentheses:
			return "(hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh)";
		case EGuidFormats::HexValuesInBraces:
			return "{0xhhhhhhhh,0xhhhh,0xhhhh,{0xhh,0xhh,0xhh,0xhh,0xhh,0xhh,0xhh,0xhh}}";
		case EGuidFormats::UniqueObjectGuid:
			return "hhhhhhhh-hhhhhhhh-hhhhhhhh-hhhhhhhh";
		default:
			return nullptr;
		}
	}

	int32 HexValue(TCHAR C)
	{
		if (C >= '0' && C <= '9') { return C - '0'; }
		if (C >= 'a' && C <= 'f') { return C - 'a' + 10; }
		if (C >= 'A' && C <= 'F') { return C - 'A' + 10; }
		return -1;
	}

	bool ReadHexLayout(const FString& Text, const char* Layout, FGuid& Out)
	{
		if (Text.Len() != (int32)std::strlen(Layout)) { return false; }
		uint32 Words[4] = {};
		int32 Digit = 0;
		for (int32 i = 0; Layout[i]; ++i)
		{
			const TCHAR C = Text[i];
			if (Layout[i] != 'h')
			{
				if (C != (TCHAR)Layout[i]) { return false; }
				continue;
			}
			const int32 Value = HexValue(C);
			if (Value < 0) { return false; }
			Words[Digit / 8] = (Words[Digit / 8] << 4) | (uint32)Value;
			++Digit;
		}
		Out = FGuid(Words[0], Words[1], Words[2], Words[3]);
		return true;
	}

	// The little-endian bytes of the four words, the layout "Short" encodes.
	void ToBytes(const FGuid& Guid, uint8 (&Out)[16])
	{
		const uint32 Words[4] = { Guid.A, Guid.B, Guid.C, Guid.D };
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte) { Out[Word * 4 + Byte] = (uint8)(Words[Word] >> (8 * Byte)); }
		}
	}

	FGuid FromBytes(const uint8 (&In)[16])
	{
		uint32 Words[4] = {};
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte) { Words[Word] |= (uint32)In[Word * 4 + Byte] << (8 * Byte); }
		}
		return FGuid(Words[0], Words[1], Words[2], Words[3]);
	}

	FString ToShort(const FGuid& Guid)
	{
		uint8 Bytes[16];
		ToBytes(Guid, Bytes);
		unsigned char Encoded[32] = {};
		const int Length = EVP_EncodeBlock(Encoded, Bytes, 16); // 24 characters, the last two "=="
		FString Result;
		for (int i = 0; i < Length && Encoded[i] != '='; ++i)
		{
			const char C = (char)Encoded[i];
			Result += (TCHAR)(C == '+' ? '-' : (C == '/' ? '_' : C));
		}
		return Result;
	}

	bool ReadShort(const FString& Text, FGuid& Out)
	{
		if (Text.Len() != 22) { return false; }
		unsigned char Standard[25] = {};
		for (int32 i = 0; i < 22; ++i)
		{
			const TCHAR C = Text[i];
			const bool bAlphabet = (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
			if (!bAlphabet) { return false; }
			Standard[i] = (unsigned char)(C == '-' ? '+' : (C == '_' ? '/' : C));
		}
		Standard[22] = '=';
		Standard[23] = '=';
		unsigned char Decoded[24] = {};
		if (EVP_DecodeBlock(Decoded, Standard, 24) != 18) { return false; }
		uint8 Bytes[16];
		std::memcpy(Bytes, Decoded, 16);
		Out = FromBytes(Bytes);
		return true;
	}

	using uint128 = unsigned __int128;

	uint128 ToValue(const FGuid& Guid)
	{
		return ((uint128)Guid.A << 96) | ((uint128)Guid.B << 64) | ((uint128)Guid.C << 32) | (uint128)Guid.D;
	}

	FString ToBase36(const FGuid& Guid)
	{
		uint128 Value = ToValue(Guid);
		TCHAR Digits[25];
		for (int32 i = 24; i >= 0; --i)
		{
			const int32 Digit = (int32)(Value % 36);
			Digits[i] = (TCHAR)(Digit < 10 ? '0' + Digit : 'A' + Digit - 10);
			Value /= 36;
		}
		return FString(25, Digits);
	}

	bool ReadBase36(const FString& Text, FGuid& Out)
	{
		if (Text.Len() != 25) { return false; }
		const uint128 Max = ~(uint128)0;
		uint128 Value = 0;
		for (const TCHAR C : Text)
		{
			int32 Digit = -1;
			if (C >= '0' && C <= '9') { Digit = C - '0'; }
			else if (C >= 'A' && C <= 'Z') { Digit = C - 'A' + 10; }
			else if (C >= 'a' && C <= 'z') { Digit = C - 'a' + 10; }
			if (Digit < 0 || Value > (Max - (uint128)Digit) / 36) { return false; }
			Value = Value * 36 + (uint128)Digit;
		}
		Out = FGuid((uint32)(Value >> 96), (uint32)(Value >> 64), (uint32)(Value >> 32), (uint32)Value);
		return true;
	}
}

uint32& FGuid::operator[](int32 Index)
{
	checkf(Index >= 0 && Index < 4, TEXT("GUID word index out of range: %d"), Index);
	return Index == 0 ? A : (Index == 1 ? B : (Index == 2 ? C : D));
}

const uint32& FGuid::operator[](int32 Index) const
{
	checkf(Index >= 0 && Index < 4, TEXT("GUID word index out of range: %d"), Index);
	return Index == 0 ? A : (Index == 1 ? B : (Index == 2 ? C : D));
}

namespace
{
	/** The 32 hex digits of A, B, C and D: exported graphs write a GUID per pin, so this skips the formatter. */
	FString HexDigits(const uint32 (&Words)[4], const char* Alphabet)
	{
		TCHAR Digits[32];
		for (int32 Word = 0; Word < 4; ++Word)
		{
			for (int32 Nibble = 0; Nibble < 8; ++Nibble) { Digits[Word * 8 + Nibble] = (TCHAR)Alphabet[(Words[Word] >> (28 - 4 * Nibble)) & 0xF]; }
		}
		return FString(32, Digits);
	}
}

FString FGuid::ToString(EGuidFormats Format) const
{
	const uint32 Words[4] = { A, B, C, D };
	switch (Format)
	{
	case EGuidFormats::DigitsLower:
		return HexDigits(Words, "0123456789abcdef");
	case EGuidFormats::DigitsWithHyphens:
		return FString::Printf(TEXT("%08X-%04X-%04X-%04X-%04X%08X"), A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
	case EGuidFormats::DigitsWithHyphensLower:
		return FString::Printf(TEXT("%08x-%04x-%04x-%04x-%04x%08x"), A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
	case EGuidFormats::DigitsWithHyphensInBraces:
		return TEXT("{") + ToString(EGuidFormats::DigitsWithHyphens) + TEXT("}");
	case EGuidFormats::DigitsWithHyphensInParentheses:
		return TEXT("(") + ToString(EGuidFormats::DigitsWithHyphens) + TEXT(")");
	case EGuidFormats::HexValuesInBraces:
		return FString::Printf(TEXT("{0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X}}"),
			A, B >> 16, B & 0xFFFF, C >> 24, (C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, D >> 24, (D >> 16) & 0xFF, (D >> 8) & 0xFF, D & 0xFF);
	case EGuidFormats::UniqueObjectGuid:
		return FString::Printf(TEXT("%08X-%08X-%08X-%08X"), A, B, C, D);
	case EGuidFormats::Short:
		return ToShort(*this);
	case EGuidFormats::Base36Encoded:
		return ToBase36(*this);
	case EGuidFormats::Digits:
	default:
		return HexDigits(Words, "0123456789ABCDEF");
	}
}

namespace
{
	/**
	 * Random bytes for new GUIDs, drawn from the cryptographic source a page at a time: a graph edit can make
	 * thousands of GUIDs (every node and pin has one), and each draw of the source on its own costs a system call.
	 * The page is the process's own: a child made by fork starts with an empty one, so that parent and child never
	 * hand out the same GUIDs.
	 */
	class FGuidRandomPool
	{
	public:
		static FGuidRandomPool& Get()
		{
			static FGuidRandomPool* Pool = []() {
				FGuidRandomPool* New = new FGuidRandomPool();
				// In the child only the forking thread runs: a lock another thread held is made anew.
				pthread_atfork(nullptr, nullptr, []() {
					FGuidRandomPool& Child = Get();
					new (&Child.Mutex) std::mutex();
					OPENSSL_cleanse(Child.Bytes, sizeof(Child.Bytes));
					Child.Used = sizeof(Child.Bytes);
				});
				return New;
			}();
			return *Pool;
		}

		void Take(uint8 (&Out)[16])
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (Used + sizeof(Out) > sizeof(Bytes))
			{
				Refill();
			}
			std::memcpy(Out, Bytes + Used, sizeof(Out));
			// Bytes handed out are never kept.
			OPENSSL_cleanse(Bytes + Used, sizeof(Out));
			Used += sizeof(Out);
		}

	private:
		void Refill()
		{
			if (RAND_bytes(Bytes, (int)sizeof(Bytes)) != 1)
			{
				// The kernel's generator is the same quality; never fall back to anything predictable.
				size_t Filled = 0;
				while (Filled < sizeof(Bytes))
				{
					const ssize_t Got = getrandom(Bytes + Filled, sizeof(Bytes) - Filled, 0);
					checkf(Got > 0 || errno == EINTR, TEXT("No random source for a new GUID"));
					Filled += Got > 0 ? (size_t)Got : 0;
				}
			}
			Used = 0;
		}

		std::mutex Mutex;
		uint8 Bytes[4096] = {};
		size_t Used = sizeof(Bytes);
	};
}

FGuid FGuid::NewGuid()
{
	uint8 Bytes[16] = {};
	FGuidRandomPool::Get().Take(Bytes);
	FGuid Result = FromBytes(Bytes);
	if (!Result.IsValid())
	{
		Result.D = 1; // an all-zero draw would read as "no GUID"
	}
	return Result;
}

bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid)
{
	static const EGuidFormats Accepted[] = {
		EGuidFormats::Digits, EGuidFormats::DigitsWithHyphens, EGuidFormats::DigitsWithHyphensInBraces,
		EGuidFormats::DigitsWithHyphensInParentheses, EGuidFormats::HexValuesInBraces, EGuidFormats::UniqueObjectGuid,
	};
	for (const EGuidFormats Format : Accepted)
	{
		if (ParseExact(GuidString, Format, OutGuid))
		{
			return true;
		}
	}
	return false;
}

bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid)
{
	FGuid Parsed;
	bool bParsed = false;
	if (Format == EGuidFormats::Short) { bParsed = ReadShort(GuidString, Parsed); }
	else if (Format == EGuidFormats::Base36Encoded) { bParsed = ReadBase36(GuidString, Parsed); }
	else if (const char* Layout = HexLayout(Format)) { bParsed = ReadHexLayout(GuidString, Layout, Parsed); }
	if (bParsed)
	{
		OutGuid = Parsed;
	}
	return bParsed;
}
