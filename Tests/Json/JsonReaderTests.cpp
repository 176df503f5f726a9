// TJsonReader and FJsonSerializer::Deserialize: strictness, root kinds, trailing text, escapes and
// lone surrogates, numbers and the nesting limit.
#include "CoreMinimal.h"
#include "Serialization/JsonSerializer.h"
#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }

	FString Units(std::u16string_view Text) { return FString(Text); }

	std::string Condensed(const TSharedPtr<FJsonValue>& Value)
	{
		FString Out;
		FJsonSerializer::Serialize(Value, FString(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out));
		return Utf8(Out);
	}

	// Parses any root; on failure the output must stay untouched and the reader must say why.
	bool TryParse(const FString& Text, TSharedPtr<FJsonValue>& OutValue)
	{
		const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
		const TSharedPtr<FJsonValue> Sentinel = MakeShared<FJsonValueString>(FString(TEXT("sentinel")));
		OutValue = Sentinel;
		if (FJsonSerializer::Deserialize(Reader, OutValue))
		{
			EXPECT_TRUE(Reader->GetErrorMessage().IsEmpty());
			return true;
		}
		EXPECT_EQ(OutValue, Sentinel);
		EXPECT_FALSE(Reader->GetErrorMessage().IsEmpty());
		return false;
	}

	FString Nested(int32 Depth, const TCHAR* Open, const TCHAR* Close, const TCHAR* Inner = TEXT(""))
	{
		FString Text;
		for (int32 i = 0; i < Depth; ++i) { Text += Open; }
		Text += Inner;
		for (int32 i = 0; i < Depth; ++i) { Text += Close; }
		return Text;
	}
}

TEST(JsonReader, StrictGrammarTable)
{
	struct FRow
	{
		std::u16string_view Text;
		const char* Condensed; // nullptr: the parse fails
	};
	const FRow Rows[] = {
		{ u"  {\"a\":1}  \r\n\t", "{\"a\":1}" },   // whitespace around the root
		{ u"[1, 2.5, -3, true, false, null, \"s\", {}, []]", "[1,2.5,-3,true,false,null,\"s\",{},[]]" },
		{ u"{\"a\":1} x", nullptr },              // trailing text after the root
		{ u"{\"a\":1}{\"b\":2}", nullptr },
		{ u"[1] ]", nullptr },
		{ std::u16string_view(u"{\"a\":1}\0{", 9), nullptr }, // a NUL does not end the text early
		{ u"{\"a\":1,}", nullptr },               // trailing commas
		{ u"[1,]", nullptr },
		{ u"// note\n{}", nullptr },              // comments
		{ u"{}/**/", nullptr },
		{ u"{'a':1}", nullptr },
		{ u"{a:1}", nullptr },
		{ u"[NaN]", nullptr },
		{ u"[Infinity]", nullptr },
		{ u"[01]", nullptr },
		{ u"[1.]", nullptr },
		{ u"[+1]", nullptr },
		{ u"[1e400]", nullptr },                  // beyond the double range
		{ u"\"tab\there\"", nullptr },            // raw control character in a string
		{ u"\"\\x41\"", nullptr },                // unknown escape
		{ u"\"\\u12\"", nullptr },
		{ u"\"open", nullptr },
		{ u"", nullptr },
		{ u"   ", nullptr },
		{ u"\xFEFF{}", nullptr },                 // a BOM is the byte conversion's business, not the reader's
		{ u"\"a\\/b\\u0041\\u00e9\"", "\"a/bAé\"" },
	};
	for (const FRow& Row : Rows)
	{
		TSharedPtr<FJsonValue> Value;
		const bool bParsed = TryParse(Units(Row.Text), Value);
		const std::string Text = Utf8(Units(Row.Text));
		ASSERT_EQ(bParsed, Row.Condensed != nullptr) << Text;
		if (bParsed)
		{
			EXPECT_EQ(Condensed(Value), Row.Condensed) << Text;
		}
	}
}

TEST(JsonReader, RootKindMustMatchTheOverload)
{
	TSharedPtr<FJsonObject> Object;
	EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(TEXT("[1]"))), Object));
	EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(TEXT("\"{}\""))), Object));
	EXPECT_FALSE(Object.IsValid());
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(TEXT("{\"k\":[]}"))), Object));
	ASSERT_TRUE(Object.IsValid());
	EXPECT_TRUE(Object->HasTypedField<EJson::Array>(TEXT("k")));

	TArray<TSharedPtr<FJsonValue>> Array;
	EXPECT_FALSE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(TEXT("{}"))), Array));
	EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(TEXT("[1,\"a\"]"))), Array));
	ASSERT_EQ(Array.Num(), 2);
	EXPECT_EQ(Array[1]->AsString(), TEXT("a"));

	TSharedPtr<FJsonValue> Value;
	ASSERT_TRUE(TryParse(TEXT("null"), Value));
	ASSERT_TRUE(Value.IsValid());
	EXPECT_EQ(Value->Type, EJson::Null);
}

TEST(JsonReader, UnicodeEscapesAreCopiedAsCodeUnits)
{
	struct FRow
	{
		std::u16string_view Json;
		std::u16string_view Expected;
	};
	const FRow Rows[] = {
		{ u"\"\\uD83D\\uDE00\"", u"\U0001F600" },           // a pair combines
		{ u"\"\\ud83d\\ude00\"", u"\U0001F600" },
		{ u"\"\\uD800\"", u"\xD800" },                       // lone high half kept
		{ u"\"a\\uD800\\u0041\"", u"a\xD800" u"A" },
		{ u"\"\\uDC00x\"", u"\xDC00x" },                     // lone low half kept
		{ u"\"\\uDE00\\uD83D\"", u"\xDE00\xD83D" },          // reversed halves stay two units
		{ u"\"\\uD83D\xDE00\"", u"\U0001F600" },             // escaped half followed by a raw half
		{ u"\"\xD800 raw\"", u"\xD800 raw" },                // raw lone surrogate in the text
		{ u"\"\\\\uD800\"", u"\\uD800" },                    // an escaped backslash, not an escape
		{ u"\"\\\\\\uD800\"", u"\\\xD800" },
		{ std::u16string_view(u"\"a\\u0000b\"", 10), std::u16string_view(u"a\0b", 3) },
	};
	for (const FRow& Row : Rows)
	{
		TSharedPtr<FJsonValue> Value;
		ASSERT_TRUE(TryParse(Units(Row.Json), Value)) << Utf8(Units(Row.Json));
		EXPECT_TRUE(Value->AsString().GetStdString() == Row.Expected) << Utf8(Units(Row.Json));
	}

	// Member names follow the same rule, and a bad escape after a replaced one still fails.
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Units(u"{\"k\\uD800\":1}")), Object));
	EXPECT_TRUE(Object->Values.begin()->Key.GetStdString() == u"k\xD800");
	TSharedPtr<FJsonValue> Value;
	EXPECT_FALSE(TryParse(Units(u"\"\\uD800\\uZZZZ\""), Value));
}

TEST(JsonReader, NumbersAreDoubles)
{
	struct FRow { const TCHAR* Json; double Expected; };
	const FRow Rows[] = {
		{ TEXT("4096"), 4096 },
		{ TEXT("0.5"), 0.5 },
		{ TEXT("1e300"), 1e300 },
		{ TEXT("-1E-300"), -1e-300 },
		{ TEXT("0.1"), 0.1 },
		{ TEXT("0.30000000000000004"), 0.1 + 0.2 },
		{ TEXT("9007199254740993"), 9007199254740992.0 },
		{ TEXT("18446744073709551616"), 18446744073709551616.0 },
		{ TEXT("1.7976931348623157e308"), 1.7976931348623157e308 },
		{ TEXT("4.9406564584124654e-324"), 5e-324 },
		{ TEXT("-0"), 0.0 },
		{ TEXT("0.000000000000000000000000000000000"), 0.0 },
		{ TEXT("-0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000e5"), 0.0 },
		{ TEXT("0.0000000000000000000000000000000000000000000001"), 1e-46 },
		{ TEXT("0.77777777777777777773e-336"), 0.77777777777777777773e-336 },
	};
	for (const FRow& Row : Rows)
	{
		TSharedPtr<FJsonValue> Value;
		ASSERT_TRUE(TryParse(Row.Json, Value)) << Utf8(Row.Json);
		EXPECT_EQ(Value->Type, EJson::Number);
		EXPECT_EQ(Value->AsNumber(), Row.Expected) << Utf8(Row.Json);
	}
}

TEST(JsonReader, NestingLimitIs512)
{
	TSharedPtr<FJsonValue> Value;
	EXPECT_TRUE(TryParse(Nested(512, TEXT("["), TEXT("]")), Value));
	EXPECT_TRUE(TryParse(Nested(511, TEXT("{\"a\":"), TEXT("}"), TEXT("[]")), Value));
	EXPECT_FALSE(TryParse(Nested(513, TEXT("["), TEXT("]")), Value));
	EXPECT_FALSE(TryParse(Nested(512, TEXT("{\"a\":"), TEXT("}"), TEXT("[]")), Value));
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Nested(513, TEXT("["), TEXT("]")));
	EXPECT_FALSE(FJsonSerializer::Deserialize(Reader, Value));
	EXPECT_TRUE(Reader->GetErrorMessage().Contains(TEXT("512"))) << Utf8(Reader->GetErrorMessage());
}

TEST(JsonReader, HundredThousandDeepIsRefusedWithoutCrash)
{
	TSharedPtr<FJsonValue> Value;
	EXPECT_FALSE(TryParse(Nested(100000, TEXT("["), TEXT("]")), Value));
	EXPECT_FALSE(TryParse(Nested(100000, TEXT("{\"a\":"), TEXT("}"), TEXT("1")), Value));
	EXPECT_FALSE(TryParse(Nested(100000, TEXT("["), TEXT("")), Value)); // never closed
}

TEST(JsonReader, RoundTripThroughPrettyText)
{
	const FString Source(TEXT(R"({"text":"line\nnext \"q\" é","n":[0.1,-2,1e-9,12345678901234567890],"o":{"deep":[[{"x":null}]]},"b":false})"));
	TSharedPtr<FJsonValue> First;
	ASSERT_TRUE(TryParse(Source, First));
	FString Pretty;
	ASSERT_TRUE(FJsonSerializer::Serialize(First, FString(), TJsonWriterFactory<>::Create(&Pretty)));
	TSharedPtr<FJsonValue> Second;
	ASSERT_TRUE(TryParse(Pretty, Second));
	EXPECT_EQ(Condensed(First), Condensed(Second));
	EXPECT_EQ(Condensed(First), R"({"text":"line\nnext \"q\" é","n":[0.1,-2,1e-09,1.2345678901234567e+19],"o":{"deep":[[{"x":null}]]},"b":false})");
}
