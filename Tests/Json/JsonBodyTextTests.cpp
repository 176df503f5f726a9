// Request bodies and files reach the reader through the engine's byte-to-text conversion
// (FFileHelper::BufferToString): byte-order marks decide the encoding, otherwise UTF-8, and invalid
// UTF-8 becomes '?' instead of failing or reading past the buffer.
#include "CoreMinimal.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonSerializer.h"
#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }

	std::string Utf16Bytes(std::u16string_view Text, bool bBigEndian)
	{
		std::string Bytes;
		for (const char16_t Unit : Text)
		{
			const char High = (char)(Unit >> 8);
			const char Low = (char)(Unit & 0xFF);
			Bytes += bBigEndian ? High : Low;
			Bytes += bBigEndian ? Low : High;
		}
		return Bytes;
	}

	// Bytes to text to an object, the way a request body is read; "" when it does not parse.
	std::string ParseBody(const std::string& Bytes)
	{
		FString Text;
		FFileHelper::BufferToString(Text, (const uint8*)Bytes.data(), (int32)Bytes.size());
		TSharedPtr<FJsonObject> Object;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(MoveTemp(Text)), Object))
		{
			return "";
		}
		FString Out;
		FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out));
		return Utf8(Out);
	}
}

TEST(JsonBodyText, ByteOrderMarksAndInvalidUtf8)
{
	struct FRow
	{
		const char* Name;
		std::string Bytes;
		const char* Expected; // condensed object, or "" when the body is refused
	};
	const FRow Rows[] = {
		{ "UTF-8 without mark", "{\"a\":\"\xC3\xA9\"}", "{\"a\":\"\xC3\xA9\"}" },
		{ "UTF-8 with mark", "\xEF\xBB\xBF{\"a\":1}", "{\"a\":1}" },
		{ "UTF-16 LE with mark", "\xFF\xFE" + Utf16Bytes(u"{\"a\":\"\u00E9\U0001F600\"}", false), "{\"a\":\"\xC3\xA9\xF0\x9F\x98\x80\"}" },
		{ "UTF-16 BE with mark", "\xFE\xFF" + Utf16Bytes(u" {\"a\":[1]}", true), "{\"a\":[1]}" },
		{ "UTF-16 without mark is not guessed", Utf16Bytes(u"{\"a\":1}", false), "" },
		{ "invalid byte in a string", "{\"a\":\"x\xFFy\"}", "{\"a\":\"x?y\"}" },
		{ "cut sequence in a string", "{\"a\":\"\xE2\x82\"}", "{\"a\":\"?\"}" },
		{ "invalid byte outside strings", "{\"a\":1\xFF}", "" },
		{ "mark alone", "\xEF\xBB\xBF", "" },
		{ "empty body", "", "" },
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(ParseBody(Row.Bytes), Row.Expected) << Row.Name;
	}
}

TEST(JsonBodyText, EncodedSurrogatesNeverReachTheTextAsHalves)
{
	// UTF-8 cannot carry a surrogate: its three-byte form is invalid and turns into '?', never a half.
	FString Text;
	const std::string Bytes = "[\"\xED\xA0\x80\"]";
	FFileHelper::BufferToString(Text, (const uint8*)Bytes.data(), (int32)Bytes.size());
	TSharedPtr<FJsonValue> Value;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Value));
	const FString Element = Value->AsArray()[0]->AsString();
	EXPECT_FALSE(Element.IsEmpty());
	for (const TCHAR Unit : Element)
	{
		EXPECT_EQ(Unit, TEXT('?'));
	}
}
