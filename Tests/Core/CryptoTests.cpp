// FAES, FSHA1/FSHAHash, FSHA256 and FBase64 against the published known answers (FIPS-197, FIPS-180, RFC 4648).

#include "CoreMinimal.h"
#include "Misc/AES.h"
#include "Misc/Base64.h"
#include "Misc/SecureHash.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
	std::vector<uint8> FromHex(const char* Hex)
	{
		std::vector<uint8> Bytes(std::char_traits<char>::length(Hex) / 2);
		HexToBytes(FString(Hex), Bytes.data());
		return Bytes;
	}

	// Compared as UTF-8 text: case-sensitive, and readable when a check fails.
	std::string Utf8(const FString& S) { return std::string(TCHAR_TO_UTF8(*S)); }
	std::string ToHex(const uint8* Bytes, int32 Count) { return Utf8(BytesToHex(Bytes, Count)); }

	// FIPS-197 appendix C.3 (AES-256).
	FAES::FAESKey Fips197Key()
	{
		FAES::FAESKey Key;
		for (int32 Index = 0; Index < FAES::FAESKey::KeySize; ++Index) { Key.Key[Index] = (uint8)Index; }
		return Key;
	}
	const char* const Fips197Plain = "00112233445566778899AABBCCDDEEFF";
	const char* const Fips197Cipher = "8EA2B7CA516745BFEAFC49904B496089";
}

// ---------------------------------------------------------------------------------------------
// FAES

TEST(AESTest, EncryptsEachBlockOnItsOwnInPlaceAndDecryptsBack)
{
	// Two equal blocks give two equal cipher blocks: no chaining, no initialisation vector.
	std::vector<uint8> Data = FromHex(Fips197Plain);
	Data.insert(Data.end(), Data.begin(), Data.end());
	FAES::EncryptData(Data.data(), Data.size(), Fips197Key());
	EXPECT_EQ(ToHex(Data.data(), 32), std::string(Fips197Cipher) + Fips197Cipher);

	FAES::DecryptData(Data.data(), Data.size(), Fips197Key());
	EXPECT_EQ(ToHex(Data.data(), 32), std::string(Fips197Plain) + Fips197Plain);
}

TEST(AESTest, ZeroBytesIsANoOp)
{
	FAES::EncryptData(nullptr, 0, Fips197Key());
	FAES::DecryptData(nullptr, 0, Fips197Key());
}

TEST(AESTest, KeyValidityAndReset)
{
	FAES::FAESKey Key;
	EXPECT_FALSE(Key.IsValid());
	Key.Key[31] = 1;
	EXPECT_TRUE(Key.IsValid());
	EXPECT_NE(Key, FAES::FAESKey());
	Key.Reset();
	EXPECT_FALSE(Key.IsValid());
	EXPECT_EQ(Key, FAES::FAESKey());
}

TEST(AESDeathTest, SizeThatIsNotWholeBlocksChecks)
{
	uint8 Data[33] = {};
	EXPECT_DEATH(FAES::EncryptData(Data, 15, Fips197Key()), "Assertion failed");
	EXPECT_DEATH(FAES::DecryptData(Data, 33, Fips197Key()), "Assertion failed");
}

// ---------------------------------------------------------------------------------------------
// FSHA1

namespace
{
	struct FShaVector { std::string Message; const char* Digest; };

	std::vector<FShaVector> Fips180Vectors()
	{
		return {
			{ "", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709" },
			{ "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D" },
			{ "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1" },
			{ std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F" },
		};
	}

	const uint8* Bytes(const std::string& S) { return reinterpret_cast<const uint8*>(S.data()); }
}

TEST(SHA1Test, KnownAnswersFromOneBufferAndFromUnevenPieces)
{
	for (const FShaVector& Vector : Fips180Vectors())
	{
		SCOPED_TRACE(Vector.Digest);
		EXPECT_EQ(Utf8(FSHA1::HashBuffer(Vector.Message.data(), Vector.Message.size()).ToString()), Vector.Digest);

		uint8 Raw[20];
		FSHA1::HashBuffer(Vector.Message.data(), Vector.Message.size(), Raw);
		EXPECT_EQ(ToHex(Raw, 20), Vector.Digest);

		// Pieces of 1, 2, 3, ... bytes cross the 64-byte block boundaries at every offset.
		FSHA1 Sha;
		size_t Offset = 0;
		for (size_t Piece = 1; Offset < Vector.Message.size(); ++Piece)
		{
			const size_t Count = std::min(Piece, Vector.Message.size() - Offset);
			Sha.Update(Bytes(Vector.Message) + Offset, Count);
			Offset += Count;
		}
		Sha.Final();
		Sha.GetHash(Raw);
		EXPECT_EQ(ToHex(Raw, 20), Vector.Digest);
	}
}

TEST(SHA256Test, KnownAnswersOfFips180)
{
	const FShaVector Vectors[] = {
		{ "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855" },
		{ "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD" },
		{ "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1" },
		{ std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0" },
	};
	for (const FShaVector& Vector : Vectors)
	{
		uint8 Raw[FSHA256::DigestSize];
		FSHA256::HashBuffer(Vector.Message.data(), Vector.Message.size(), Raw);
		EXPECT_EQ(ToHex(Raw, FSHA256::DigestSize), Vector.Digest);
	}
}

TEST(SHA1Test, StateAfterFinalResetAndCopy)
{
	const std::string Abc = "abc";
	FSHA1 Sha;
	uint8 Raw[20];
	Sha.GetHash(Raw);
	EXPECT_EQ(ToHex(Raw, 20), std::string(40, '0')) << "no digest before Final";

	Sha.Update(Bytes(Abc), 3);
	EXPECT_EQ(Utf8(Sha.Finalize().ToString()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
	EXPECT_EQ(Utf8(Sha.Finalize().ToString()), "A9993E364706816ABA3E25717850C26C9CD0D89D") << "second Final keeps the digest";

	Sha.Update(nullptr, 0); // a new message begins after Final
	EXPECT_EQ(Utf8(Sha.Finalize().ToString()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");

	Sha.Update(Bytes(Abc), 1);
	FSHA1 Copy(Sha); // the copy carries the half-fed state and goes on alone
	Copy.Update(Bytes(Abc) + 1, 2);
	Sha.Reset();
	EXPECT_EQ(Utf8(Copy.Finalize().ToString()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
	EXPECT_EQ(Utf8(Sha.Finalize().ToString()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

TEST(SHAHashTest, UpperCaseTextRoundTripsAndCompares)
{
	FSHAHash Hash;
	Hash.FromString(TEXT("a9993e364706816aba3e25717850c26c9cd0d89d"));
	EXPECT_EQ(Hash, FSHA1::HashBuffer("abc", 3));
	EXPECT_EQ(Utf8(Hash.ToString()), "A9993E364706816ABA3E25717850C26C9CD0D89D");
	EXPECT_NE(Hash, FSHAHash());
	EXPECT_EQ(GetTypeHash(Hash), GetTypeHash(FSHA1::HashBuffer("abc", 3)));
}

TEST(SHAHashDeathTest, TextOfTheWrongLengthChecks)
{
	FSHAHash Hash;
	EXPECT_DEATH(Hash.FromString(TEXT("A9993E")), "Assertion failed");
}

// ---------------------------------------------------------------------------------------------
// FBase64

TEST(Base64Test, Rfc4648VectorsBothWays)
{
	const std::pair<const char*, const char*> Vectors[] = {
		{ "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
	};
	for (const auto& [Plain, Encoded] : Vectors)
	{
		SCOPED_TRACE(Encoded);
		const uint32 PlainLen = (uint32)std::char_traits<char>::length(Plain);
		EXPECT_EQ(Utf8(FBase64::Encode(reinterpret_cast<const uint8*>(Plain), PlainLen)), Encoded);
		EXPECT_EQ(FBase64::GetEncodedDataSize(PlainLen), (uint32)std::char_traits<char>::length(Encoded));
		EXPECT_EQ(FBase64::GetDecodedDataSize(FString(Encoded)), PlainLen);

		TArray<uint8> Decoded;
		ASSERT_TRUE(FBase64::Decode(FString(Encoded), Decoded));
		EXPECT_EQ(std::string(Decoded.GetData(), Decoded.GetData() + Decoded.Num()), std::string(Plain));
	}
}

TEST(Base64Test, EveryByteValueRoundTripsAndUsesPlusAndSlash)
{
	TArray<uint8> All;
	for (int32 Value = 0; Value < 256; ++Value) { All.Add((uint8)Value); }
	const FString Encoded = FBase64::Encode(All);
	EXPECT_TRUE(Encoded.EndsWith(TEXT("+/w=="), ESearchCase::CaseSensitive)) << Utf8(Encoded);

	TArray<uint8> Decoded;
	ASSERT_TRUE(FBase64::Decode(Encoded, Decoded));
	EXPECT_EQ(Decoded, All);
}

TEST(Base64Test, StringsTravelAsUtf8)
{
	const FString Text = FString(TEXT("caf\u00e9 \U0001F600"));
	const FString Encoded = FBase64::Encode(Text);
	EXPECT_EQ(Utf8(Encoded), "Y2Fmw6kg8J+YgA==");
	FString Decoded;
	ASSERT_TRUE(FBase64::Decode(Encoded, Decoded));
	EXPECT_EQ(Utf8(Decoded), Utf8(Text));

	// A zero byte inside the data survives into the string.
	ASSERT_TRUE(FBase64::Decode(FString(TEXT("YQBi")), Decoded));
	EXPECT_EQ(Decoded.Len(), 3);
	EXPECT_EQ(Decoded[1], TCHAR(0));
}

TEST(Base64Test, InvalidTextIsRefused)
{
	const TCHAR* const Invalid[] = {
		TEXT("Zg="), TEXT("Zg"), TEXT("Z"), TEXT("Z==="), TEXT("===="), TEXT("Zm=v"), TEXT("Zg==Zm9v"),
		TEXT("Zm9v\n"), TEXT("Zm 9v"), TEXT(" Zm9v"), TEXT("Zm9-"), TEXT("Zm9_"), TEXT("Zm9\u00e9"),
	};
	for (const TCHAR* Text : Invalid)
	{
		SCOPED_TRACE(Utf8(FString(Text)));
		TArray<uint8> Bytes = { 1, 2, 3 };
		EXPECT_FALSE(FBase64::Decode(FString(Text), Bytes));
		EXPECT_EQ(Bytes.Num(), 0);
		FString Str = TEXT("old");
		EXPECT_FALSE(FBase64::Decode(FString(Text), Str));
		EXPECT_TRUE(Str.IsEmpty());
	}
}

TEST(Base64Test, PointerDecodeWritesExactlyTheDecodedSize)
{
	const char* const Encoded = "Zm9vYg==";
	const uint32 Size = FBase64::GetDecodedDataSize(Encoded, 8);
	ASSERT_EQ(Size, 4u);
	uint8 Buffer[8];
	std::fill(std::begin(Buffer), std::end(Buffer), 0xEE);
	ASSERT_TRUE(FBase64::Decode(Encoded, 8, Buffer));
	EXPECT_EQ(std::string(Buffer, Buffer + Size), "foob");
	EXPECT_EQ(Buffer[Size], 0xEE) << "wrote past the decoded size";
	EXPECT_EQ(Buffer[Size + 1], 0xEE);

	const FString Wide = TEXT("Zm9vYmE=");
	ASSERT_TRUE(FBase64::Decode(*Wide, (uint32)Wide.Len(), Buffer));
	EXPECT_EQ(std::string(Buffer, Buffer + 5), "fooba");
	EXPECT_FALSE(FBase64::Decode("Zm9v!A==", 8, Buffer));
}
