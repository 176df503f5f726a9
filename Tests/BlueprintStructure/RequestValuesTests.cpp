// The number rule: whole numbers truncated toward zero inside their range and refused outside it, numbers for float
// fields finite and within float range, default texts read whole, enumerations without their end.
#include "Common/OrvaneAIRequestValues.h"

#include "Dom/JsonObject.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphSchema_K2.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StructureTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using StructureTest::Utf8;

// Truncation and range work together: a fraction beyond the last whole number is still accepted if
// cutting it off lands inside the range.
TEST(RequestValues, WholeNumbersAreCheckedBeforeTheyBecomeIntegers)
{
	struct FRow { double Number; bool bAccepted; int32 Expected; };
	// 2147483647.9 truncates to the largest int32 and is read, while 2147483648.0 is the first
	// number refused. Converting a double outside the range to an integer is undefined in C++, so
	// the check has to come before the cast. NaN needs its own care, as each ordered comparison
	// with it is false.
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
	// Starts from 7, a value the call could not produce from 4.0 or from either bound, so an
	// output written in spite of the refusal would show.
	int32 Bounded = 7;
	EXPECT_FALSE(OrvaneAIRequestValues::ToInt32(4.0, 0, 3, Bounded));
	EXPECT_EQ(Bounded, 7) << "a refused number leaves the output as it was";
}

// Tells three outcomes apart: a null field counts as absent just like a missing one, a field that
// can't be read is refused, and a string holding a number, such as "4", is read.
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
		// The start value -1 lies outside the 0 to 10 range, so a refused or absent field that
		// still wrote an in-range result would be seen.
		int32 Out = -1;
		FString Error;
		EXPECT_EQ(OrvaneAIRequestValues::ReadInt32Field(*Object, Row.Field, 0, 10, Out, Error), Row.Outcome) << Utf8(Row.Field);
		EXPECT_EQ(Out, Row.Value) << Utf8(Row.Field);
		// The text gives both bounds of the call, so a caller can correct the request from the
		// message alone.
		if (Row.Outcome == EWholeNumber::Refused) { EXPECT_EQ(Error, FString::Printf(TEXT("'%s' must be a whole number from 0 to 10"), Row.Field)); }
	}
}

// Unlike the whole-number reader, this one refuses a number written as a string: "1" is refused
// here, where "4" was read above.
TEST(RequestValues, FloatFieldsTakeFiniteNumbersWithinFloatRange)
{
	TSharedPtr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT(R"({"ok": 0.25, "tiny": 1e-7, "big": 1e39, "low": -1e39, "text": "1", "null": null})")), Object));
	using OrvaneAIRequestValues::EFieldValue;
	struct FRow { const TCHAR* Field; EFieldValue Outcome; float Value; };
	// 1e39 is an ordinary double but passes the largest float, about 3.4e38; a plain cast could
	// not keep it finite. The tiny row makes sure that a small number is not taken for zero or
	// refused.
	const FRow Rows[] = {
		{ TEXT("ok"), EFieldValue::Read, 0.25f },
		{ TEXT("tiny"), EFieldValue::Read, 1e-7f },
		{ TEXT("big"), EFieldValue::Refused, -1.0f },
		{ TEXT("low"), EFieldValue::Refused, -1.0f },
		{ TEXT("text"), EFieldValue::Refused, -1.0f },
		{ TEXT("null"), EFieldValue::Absent, -1.0f },
		{ TEXT("missing"), EFieldValue::Absent, -1.0f },
	};
	for (const FRow& Row : Rows)
	{
		float Out = -1.0f;
		FString Error;
		EXPECT_EQ(OrvaneAIRequestValues::ReadFloatField(*Object, Row.Field, Out, Error), Row.Outcome) << Utf8(Row.Field);
		EXPECT_EQ(Out, Row.Value) << Utf8(Row.Field);
		// Only the start of the message is compared, which leaves the rest of its wording free to
		// change.
		if (Row.Outcome == EFieldValue::Refused) { EXPECT_TRUE(Error.StartsWith(FString::Printf(TEXT("'%s' must be"), Row.Field))) << Utf8(Error); }
	}
	// The largest float is about 3.40282347e38, so the first number lies just inside the range and
	// 3.5e38 just outside.
	EXPECT_TRUE(OrvaneAIRequestValues::IsFloatValue(3.4028234e38));
	EXPECT_FALSE(OrvaneAIRequestValues::IsFloatValue(3.5e38));
	EXPECT_FALSE(OrvaneAIRequestValues::IsFloatValue(std::numeric_limits<double>::quiet_NaN()));
}

TEST(RequestValues, DefaultValueTextIsReadWholeForItsType)
{
	// A real-number pin has the category PC_Real and states float or double in its subcategory, so
	// both have to be set for the range rule to be chosen.
	const auto Type = [](const FName& Category, const FName& SubCategory = NAME_None)
	{
		FEdGraphPinType PinType;
		PinType.PinCategory = Category;
		PinType.PinSubCategory = SubCategory;
		return PinType;
	};
	using K2 = UEdGraphSchema_K2;
	struct FRow { FEdGraphPinType PinType; const TCHAR* Text; bool bAccepted; };
	// The same text can pass for one type and fail for another: 99999999999 is too large for an
	// int but fits an int64, and 1e39 is too large for a float but fits a double. Blanks around a
	// number are allowed and text after it is not. An empty text is accepted even for an int, and
	// a string takes text that no number type would.
	const FRow Rows[] = {
		{ Type(K2::PC_Int), TEXT("12"), true },
		{ Type(K2::PC_Int), TEXT(" -7 "), true },
		{ Type(K2::PC_Int), TEXT("12abc"), false },
		{ Type(K2::PC_Int), TEXT("abc"), false },
		{ Type(K2::PC_Int), TEXT("99999999999"), false },
		{ Type(K2::PC_Int), TEXT("2147483648"), false },
		{ Type(K2::PC_Int64), TEXT("99999999999"), true },
		{ Type(K2::PC_Int64), TEXT("99999999999999999999"), false },
		{ Type(K2::PC_Byte), TEXT("255"), true },
		{ Type(K2::PC_Byte), TEXT("256"), false },
		{ Type(K2::PC_Boolean), TEXT("TRUE"), true },
		{ Type(K2::PC_Boolean), TEXT("true garbage"), false },
		{ Type(K2::PC_Boolean), TEXT("1"), false },
		{ Type(K2::PC_Real, K2::PC_Float), TEXT("2.5"), true },
		{ Type(K2::PC_Real, K2::PC_Float), TEXT("1e-7"), true },
		{ Type(K2::PC_Real, K2::PC_Float), TEXT("1e39"), false },
		{ Type(K2::PC_Real, K2::PC_Float), TEXT("2.5 watts"), false },
		{ Type(K2::PC_Real, K2::PC_Float), TEXT("nan"), false },
		{ Type(K2::PC_Real, K2::PC_Double), TEXT("1e39"), true },
		{ Type(K2::PC_Real, K2::PC_Double), TEXT("1e400"), false },
		{ Type(K2::PC_String), TEXT("12abc"), true },
		{ Type(K2::PC_Int), TEXT(""), true },
	};
	for (const FRow& Row : Rows)
	{
		// An empty problem means the text was accepted. The wording is not compared, only printed
		// when a row fails.
		const FString Problem = OrvaneAIRequestValues::FindDefaultValueProblem(Row.PinType, Row.Text);
		EXPECT_EQ(Problem.IsEmpty(), Row.bAccepted) << Utf8(Row.PinType.PinCategory.ToString()) << " '" << Utf8(Row.Text) << "': " << Utf8(Problem);
	}
}

// An enumeration's _MAX entry is found by name like a real value, so it has to be refused on
// purpose.
TEST(RequestValues, EnumerationsRefuseTheirEnd)
{
	const UEnum* Conditions = FindObject<UEnum>(nullptr, TEXT("/Script/CoreUObject.ELifetimeCondition"));
	ASSERT_NE(Conditions, nullptr);
	EXPECT_NE(OrvaneAIRequestValues::FindEnumValue(Conditions, TEXT("COND_OwnerOnly")), INDEX_NONE);
	EXPECT_EQ(OrvaneAIRequestValues::FindEnumValue(Conditions, TEXT("COND_MAX")), INDEX_NONE);
	EXPECT_EQ(OrvaneAIRequestValues::FindEnumValue(Conditions, TEXT("Garbage")), INDEX_NONE);
	// A null enumeration gives the same answer as an unknown name, so callers need no separate
	// check.
	EXPECT_EQ(OrvaneAIRequestValues::FindEnumValue(nullptr, TEXT("COND_OwnerOnly")), INDEX_NONE);
}

// Runs the import on real engine properties but in a scratch buffer, so no object is changed. An
// empty Problem in a row means the import has to succeed.
TEST(RequestValues, PropertyTextIsImportedWholeOrNotAtAll)
{
	struct FRow { const TCHAR* Class; const TCHAR* Property; const TCHAR* Text; const char* Problem; };
	const FRow Rows[] = {
		{ TEXT("/Script/Engine.Character"), TEXT("JumpMaxCount"), TEXT("12"), "" },
		{ TEXT("/Script/Engine.Character"), TEXT("JumpMaxCount"), TEXT("12abc"), "'abc' is left after the value" },
		{ TEXT("/Script/Engine.Character"), TEXT("JumpMaxCount"), TEXT("99999999999"), "99999999999 is out of range for int32" },
		{ TEXT("/Script/Engine.Character"), TEXT("JumpMaxCount"), TEXT("-2147483649"), "-2147483649 is out of range for int32" },
		{ TEXT("/Script/Engine.Actor"), TEXT("InitialLifeSpan"), TEXT("1e-7"), "" },
		{ TEXT("/Script/Engine.Actor"), TEXT("InitialLifeSpan"), TEXT("1e39"), "it is not a finite number within float range" },
		{ TEXT("/Script/Engine.Actor"), TEXT("InitialLifeSpan"), TEXT("2.5 watts"), "'watts' is left after the value" },
		{ TEXT("/Script/Engine.SceneComponent"), TEXT("RelativeScale3D"), TEXT("(X=1,Y=2,Z=1e400)"), "Z: '1e400': it is not a finite number" },
		{ TEXT("/Script/Engine.SceneComponent"), TEXT("Mobility"), TEXT("Movable"), "" },
		{ TEXT("/Script/Engine.SceneComponent"), TEXT("Mobility"), TEXT("EComponentMobility_MAX"), "the enumeration's _MAX end is no value" },
	};
	for (const FRow& Row : Rows)
	{
		const UClass* Class = FindObject<UClass>(nullptr, Row.Class);
		// A class that isn't found leads to a null property, so the assertion below covers both
		// lookups and ends the test before the pointer is used.
		const FProperty* Property = Class ? Class->FindPropertyByName(FName(Row.Property)) : nullptr;
		ASSERT_NE(Property, nullptr) << Utf8(Row.Property);
		TArray<uint8> Value;
		// The 16 extra bytes start as zero and are part of the later comparison, so a refused
		// import that writes past the property's end is noticed too.
		Value.SetNumZeroed(Property->GetSize() + 16);
		// The property has to construct its value in the raw memory before the import may touch
		// it; DestroyValue at the end of the loop is the counterpart.
		Property->InitializeValue(Value.GetData());
		// A byte copy is enough because the properties in the table are plain numbers, a vector
		// and an enumeration, with no memory of their own.
		TArray<uint8> Before = Value;
		FString Problem;
		const bool bImported = OrvaneAIRequestValues::ImportWholeText(Property, Row.Text, Value.GetData(), nullptr, Problem);
		EXPECT_EQ(bImported, *Row.Problem == 0) << Utf8(Row.Text);
		EXPECT_EQ(Utf8(Problem), Row.Problem) << Utf8(Row.Text);
		// The scale row matters most here: X=1 and Y=2 are valid and only Z fails, so an import
		// that wrote members as it went would leave the first two behind.
		if (!bImported) { EXPECT_EQ(Value, Before) << "a refused text leaves the value as it was: " << Utf8(Row.Text); }
		Property->DestroyValue(Value.GetData());
	}
}
