// TJsonWriter and FJsonSerializer::Serialize: pretty and condensed layout byte for byte, escaping,
// numbers and the writer's own calls.
#include "CoreMinimal.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/LogCapture.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }

	using FPrettyWriter = TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>;
	using FCondensedWriter = TJsonWriter<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>;

	template <class PolicyType>
	std::string Write(const TSharedRef<FJsonObject>& Object)
	{
		FString Out;
		const auto Writer = TJsonWriterFactory<TCHAR, PolicyType>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object, Writer));
		return Utf8(Out);
	}

	template <class PolicyType>
	std::string WriteValue(const TSharedPtr<FJsonValue>& Value)
	{
		FString Out;
		const auto Writer = TJsonWriterFactory<TCHAR, PolicyType>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Value, FString(), Writer));
		return Utf8(Out);
	}

	TSharedPtr<FJsonValue> ParseValue(const FString& Text)
	{
		TSharedPtr<FJsonValue> Value;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Value)) << Utf8(Text);
		return Value;
	}

	// Every layout case at once: scalar members, empty containers, short and long array elements,
	// nested objects and arrays.
	const TCHAR* const LayoutSample = TEXT(R"({"success":false,"count":4096,"ratio":0.5,"name":"x","empty_obj":{},"empty_arr":[],)"
		R"("nums":[1,true,null],"mixed":[1,"s",2,{"k":"v"},[],[1]],"nested":{"a":1,"b":[{}]}})");
}

TEST(JsonWriter, PrettyLayoutByteForByte)
{
	const TSharedPtr<FJsonValue> Sample = ParseValue(LayoutSample);
	ASSERT_TRUE(Sample.IsValid());
	const char* Expected =
		"{\n"
		"\t\"success\": false,\n"
		"\t\"count\": 4096,\n"
		"\t\"ratio\": 0.5,\n"
		"\t\"name\": \"x\",\n"
		"\t\"empty_obj\":\n"
		"\t{\n"
		"\t},\n"
		"\t\"empty_arr\": [],\n"
		"\t\"nums\": [ 1, true, null ],\n"
		"\t\"mixed\": [ 1,\n"
		"\t\t\"s\",\n"
		"\t\t2,\n"
		"\t\t{\n"
		"\t\t\t\"k\": \"v\"\n"
		"\t\t},\n"
		"\t\t[],\n"
		"\t\t[ 1 ]\n"
		"\t],\n"
		"\t\"nested\":\n"
		"\t{\n"
		"\t\t\"a\": 1,\n"
		"\t\t\"b\": [\n"
		"\t\t\t{\n"
		"\t\t\t}\n"
		"\t\t]\n"
		"\t}\n"
		"}";
	EXPECT_EQ(Write<TPrettyJsonPrintPolicy<TCHAR>>(Sample->AsObject().ToSharedRef()), Expected);
}

TEST(JsonWriter, CondensedLayoutByteForByte)
{
	const TSharedPtr<FJsonValue> Sample = ParseValue(LayoutSample);
	ASSERT_TRUE(Sample.IsValid());
	EXPECT_EQ(Write<TCondensedJsonPrintPolicy<TCHAR>>(Sample->AsObject().ToSharedRef()), Utf8(LayoutSample));
	EXPECT_EQ(Write<TCondensedJsonPrintPolicy<TCHAR>>(MakeShared<FJsonObject>()), "{}");
}

TEST(JsonWriter, RootValuesOfEveryKind)
{
	struct FRow { const TCHAR* Json; const char* Pretty; };
	const FRow Rows[] = {
		{ TEXT("{}"), "{\n}" },
		{ TEXT("[]"), "[]" },
		{ TEXT("[1,2]"), "[ 1, 2 ]" },
		{ TEXT(R"(["a",{}])"), "[\n\t\"a\",\n\t{\n\t}\n]" },
		{ TEXT("5"), "5" },
		{ TEXT(R"("s")"), "\"s\"" },
		{ TEXT("null"), "null" },
	};
	for (const FRow& Row : Rows)
	{
		const TSharedPtr<FJsonValue> Value = ParseValue(Row.Json);
		EXPECT_EQ(WriteValue<TPrettyJsonPrintPolicy<TCHAR>>(Value), Row.Pretty) << Utf8(Row.Json);
		EXPECT_EQ(WriteValue<TCondensedJsonPrintPolicy<TCHAR>>(Value), Utf8(Row.Json));
	}
	FString Out;
	EXPECT_TRUE(FJsonSerializer::Serialize(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(FString(TEXT("a"))) }, TJsonWriterFactory<>::Create(&Out)));
	EXPECT_EQ(Utf8(Out), "[\n\t\"a\"\n]");
}

TEST(JsonWriter, EscapesQuoteBackslashAndControlsOnly)
{
	FString Text(TEXT("q\" b\\ s/ \b\f\n\r\t \x01\x1f \x7f é \U0001F600"));
	Text.AppendChar(0xD800); // a lone surrogate is written as it is
	const std::u16string Expected = u"\"q\\\" b\\\\ s/ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f é \U0001F600\xD800\"";
	FString Raw;
	const auto Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Raw);
	FJsonSerializer::Serialize(MakeShared<FJsonValueString>(Text), FString(), Writer);
	EXPECT_TRUE(Raw.GetStdString() == Expected) << Utf8(Raw);
	// And it reads back to the same code units.
	const TSharedPtr<FJsonValue> Back = ParseValue(Raw);
	ASSERT_TRUE(Back.IsValid());
	EXPECT_TRUE(Back->AsString().GetStdString() == Text.GetStdString());
	// Control characters in member names are escaped the same way.
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("a\"\n"), 1);
	EXPECT_EQ(Write<TCondensedJsonPrintPolicy<TCHAR>>(Object), R"({"a\"\n":1})");
}

// Long texts are tested several units at a time: each kind of unit at every place of texts of many lengths.
TEST(JsonWriter, EscapesAtEveryPlaceOfLongTexts)
{
	const auto Escaped = [](const std::u16string& Text) {
		std::u16string Out = u"\"";
		for (const char16_t C : Text)
		{
			static const char Hex[] = "0123456789abcdef";
			if (C == u'"') { Out += u"\\\""; }
			else if (C == u'\\') { Out += u"\\\\"; }
			else if (C == u'\n') { Out += u"\\n"; }
			else if (C < 0x20) { Out += u"\\u00"; Out += char16_t(Hex[C >> 4]); Out += char16_t(Hex[C & 0xF]); }
			else { Out += C; }
		}
		return Out + u"\"";
	};
	const char16_t Units[] = { u'"', u'\\', u'\n', 0x01, 0x1F, 0x20, 0x7F, 0x8022, 0x805C, 0xFFFF };
	for (int32 Length = 1; Length <= 40; ++Length)
	{
		for (int32 At = 0; At < Length; ++At)
		{
			for (const char16_t Unit : Units)
			{
				std::u16string Text(size_t(Length), u'a');
				Text[size_t(At)] = Unit;
				Text[size_t(Length - 1 - At)] = Unit == u'"' ? u'\\' : u'"';
				FString Raw;
				const auto Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Raw);
				FJsonSerializer::Serialize(MakeShared<FJsonValueString>(FString(Text)), FString(), Writer);
				ASSERT_TRUE(Raw.GetStdString() == Escaped(Text)) << Length << " " << At << " " << int(Unit) << " " << Utf8(Raw);
			}
		}
	}
}

TEST(JsonWriter, NumbersAreWholeOrShortestRoundTrip)
{
	struct FRow { double Value; const char* Text; };
	const FRow Rows[] = {
		{ 4096, "4096" },
		{ 0.5, "0.5" },
		{ 1e300, "1e+300" },
		{ -0.0, "0" },
		{ 0.7, "0.7" },
		{ 0.1 + 0.2, "0.30000000000000004" },
		{ (double)0.7f, "0.699999988079071" },
		{ -2.5, "-2.5" },
		{ 1e-7, "1e-07" },
		{ 123456789012.0, "123456789012" },
		{ 1e16, "10000000000000000" },
		{ 1e17, "1e+17" },
		{ 9007199254740993.0, "9007199254740992" },
		{ 1.7976931348623157e308, "1.7976931348623157e+308" },
		{ 5e-324, "4.94065645841247e-324" },
	};
	for (const FRow& Row : Rows)
	{
		const std::string Text = WriteValue<TCondensedJsonPrintPolicy<TCHAR>>(MakeShared<FJsonValueNumber>(Row.Value));
		EXPECT_EQ(Text, Row.Text);
		// What is written reads back to the same number (the sign of zero aside).
		const TSharedPtr<FJsonValue> Back = ParseValue(FString(Text.c_str()));
		ASSERT_TRUE(Back.IsValid()) << Text;
		EXPECT_EQ(Back->AsNumber(), Row.Value) << Text;
	}
}

TEST(JsonWriter, IntegerAndFloatOverloads)
{
	FString Out;
	const auto Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
	Writer->WriteArrayStart();
	Writer->WriteValue(std::numeric_limits<int64>::max());
	Writer->WriteValue(std::numeric_limits<uint64>::max());
	Writer->WriteValue(std::numeric_limits<int32>::min());
	Writer->WriteValue(0.7f); // widened to double
	Writer->WriteValue(false);
	Writer->WriteArrayEnd();
	EXPECT_TRUE(Writer->Close());
	EXPECT_EQ(Utf8(Out), "[9223372036854775807,18446744073709551615,-2147483648,0.699999988079071,false]");
}

TEST(JsonWriter, NonFiniteNumbersAreWrittenAsNullAndLoggedOnce)
{
	UE::StandIn::FLogCapture Log;
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const double Number : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1.5 })
	{
		Values.Add(MakeShared<FJsonValueNumber>(Number));
	}
	EXPECT_EQ(WriteValue<TCondensedJsonPrintPolicy<TCHAR>>(MakeShared<FJsonValueArray>(Values)), "[null,null,null,1.5]");
	FString Pretty;
	const auto Writer = TJsonWriterFactory<>::Create(&Pretty);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("float"), std::numeric_limits<float>::infinity());
	Writer->WriteObjectEnd();
	EXPECT_TRUE(Writer->Close());
	EXPECT_EQ(Utf8(Pretty), "{\n\t\"float\": null\n}");
	// Once a run: a test before this one may already have written the line.
	EXPECT_LE(Log.CountIn(TEXT("LogJson"), ELogVerbosity::Warning), 1);
}

TEST(JsonWriter, NamedMembersThroughEveryCall)
{
	FString Out;
	const TSharedRef<FPrettyWriter> Writer = TJsonWriterFactory<>::Create(&Out);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("text"), TEXT("v"));
	Writer->WriteValue(TEXT("string"), FString(TEXT("w")));
	Writer->WriteValue(TEXT("int"), 0);
	Writer->WriteValue(TEXT("flag"), true);
	Writer->WriteNull(TEXT("nothing"));
	Writer->WriteIdentifierPrefix(TEXT("prefixed"));
	Writer->WriteValue(7);
	Writer->WriteIdentifierPrefix(TEXT("prefixed_object"));
	Writer->WriteObjectStart();
	Writer->WriteObjectEnd();
	Writer->WriteRawJSONValue(TEXT("raw"), TEXT(R"({"already":"json"})"));
	Writer->WriteValue(TEXT("list"), TArray<FString>{ TEXT("a"), TEXT("b") });
	FJsonSerializer::Serialize(MakeShared<FJsonValueBoolean>(false), TEXT("success"), Writer, false);
	Writer->WriteArrayStart(TEXT("array"));
	Writer->WriteRawJSONValue(TEXT("1"));
	Writer->WriteArrayEnd();
	Writer->WriteObjectStart(TEXT("object"));
	Writer->WriteObjectEnd();
	Writer->WriteObjectEnd();
	EXPECT_TRUE(Out.IsEmpty()); // the text arrives on Close
	EXPECT_TRUE(Writer->Close());
	EXPECT_EQ(Utf8(Out),
		"{\n"
		"\t\"text\": \"v\",\n"
		"\t\"string\": \"w\",\n"
		"\t\"int\": 0,\n"
		"\t\"flag\": true,\n"
		"\t\"nothing\": null,\n"
		"\t\"prefixed\": 7,\n"
		"\t\"prefixed_object\":\n"
		"\t{\n"
		"\t},\n"
		"\t\"raw\": {\"already\":\"json\"},\n"
		"\t\"list\": [\n"
		"\t\t\"a\",\n"
		"\t\t\"b\"\n"
		"\t],\n"
		"\t\"success\": false,\n"
		"\t\"array\": [\n"
		"\t\t1\n"
		"\t],\n"
		"\t\"object\":\n"
		"\t{\n"
		"\t}\n"
		"}");
}

TEST(JsonWriter, CloseReportsUnclosedContainersAndInitialIndent)
{
	FString Out(TEXT("old"));
	const auto Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Out, 1);
	Writer->WriteObjectStart();
	Writer->WriteValue(TEXT("a"), 1);
	EXPECT_FALSE(Writer->Close());
	EXPECT_EQ(Utf8(Out), "{\n\t\t\"a\": 1");
}

TEST(JsonWriterDeathTest, WritingOutOfPlaceChecks)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	FString Out;
	EXPECT_DEATH({
		const auto Writer = TJsonWriterFactory<>::Create(&Out);
		Writer->WriteObjectStart();
		Writer->WriteValue(1); // a member needs a name
	}, "");
	EXPECT_DEATH({
		const auto Writer = TJsonWriterFactory<>::Create(&Out);
		Writer->WriteArrayStart();
		Writer->WriteObjectEnd();
	}, "");
}
