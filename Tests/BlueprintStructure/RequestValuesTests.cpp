// Whole numbers taken from requests: truncated toward zero inside the range, refused outside it or when not finite.
#include "Common/OrvaneAIRequestValues.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StructureTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using StructureTest::Utf8;

TEST(RequestValues, WholeNumbersAreCheckedBeforeTheyBecomeIntegers)
{
	struct FRow { double Number; bool bAccepted; int32 Expected; };
	const FRow Rows[] = {
		{ 2.9, true, 2 },
		{ -2.9, true, -2 },
		{ 2147483647.9, true, MAX_int32 },
		{ -2147483648.9, true, MIN_int32 },
		{ 2147483648.0, false, 0 },
		{ -2147483649.0, false, 0 },
		{ 1e20, false, 0 },
		{ std::numeric_limits<double>::infinity(), false, 0 },
		{ -std::numeric_limits<double>::infinity(), false, 0 },
		{ std::numeric_limits<double>::quiet_NaN(), false, 0 },
	};
	for (const FRow& Row : Rows)
	{
		int32 Out = 0;
		EXPECT_EQ(OrvaneAIRequestValues::ToInt32(Row.Number, MIN_int32, MAX_int32, Out), Row.bAccepted) << Row.Number;
		EXPECT_EQ(Out, Row.Expected) << Row.Number;
	}
	int32 Bounded = 7;
	EXPECT_FALSE(OrvaneAIRequestValues::ToInt32(4.0, 0, 3, Bounded));
	EXPECT_EQ(Bounded, 7) << "a refused number leaves the output as it was";
}

TEST(RequestValues, FieldsAreAbsentReadOrRefusedWithTheirName)
{
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT(R"({"a": 3, "b": 1e20, "c": "x", "d": null, "e": "4"})")), Object));
	using OrvaneAIRequestValues::EWholeNumber;
	struct FRow { const TCHAR* Field; EWholeNumber Outcome; int32 Value; };
	const FRow Rows[] = {
		{ TEXT("a"), EWholeNumber::Read, 3 },
		{ TEXT("b"), EWholeNumber::Refused, -1 },
		{ TEXT("c"), EWholeNumber::Refused, -1 },
		{ TEXT("d"), EWholeNumber::Absent, -1 },
		{ TEXT("missing"), EWholeNumber::Absent, -1 },
		{ TEXT("e"), EWholeNumber::Read, 4 },
	};
	for (const FRow& Row : Rows)
	{
		int32 Out = -1;
		FString Error;
		EXPECT_EQ(OrvaneAIRequestValues::ReadInt32Field(*Object, Row.Field, 0, 10, Out, Error), Row.Outcome) << Utf8(Row.Field);
		EXPECT_EQ(Out, Row.Value) << Utf8(Row.Field);
		if (Row.Outcome == EWholeNumber::Refused) { EXPECT_EQ(Error, FString::Printf(TEXT("'%s' must be a whole number from 0 to 10"), Row.Field)); }
	}
}
