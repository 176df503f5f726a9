// The one conversion table between JSON kinds, read through every access path: FJsonObject's
// TryGet*Field and Get*Field and FJsonValue's TryGet* and As*. Every path must agree with the table.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "StandIn/LogCapture.h"
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{
	enum class ERead { String, Double, Int32, Int64, UInt32, UInt64, Bool, Array, Object };

	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }
	std::string Fmt(double V) { char B[64]; std::snprintf(B, sizeof(B), "%.17g", V); return B; }

	// Every read gives the canonical text of its result, or nullopt when it fails.
	using FReadResult = std::optional<std::string>;

	template <typename T>
	std::string IntText(T V) { return std::to_string(V); }

	// A bool read twice, from a true and from a false sentinel: a failure must leave both in place.
	template <typename ReadType>
	FReadResult ReadBool(const ReadType& Read)
	{
		bool bFromTrue = true;
		bool bFromFalse = false;
		const bool bOk = Read(bFromTrue);
		EXPECT_EQ(Read(bFromFalse), bOk);
		if (!bOk)
		{
			EXPECT_TRUE(bFromTrue);
			EXPECT_FALSE(bFromFalse);
			return std::nullopt;
		}
		EXPECT_EQ(bFromTrue, bFromFalse);
		return bFromTrue ? "true" : "false";
	}

	// FJsonValue::TryGet*; a failed read must leave the sentinel in place.
	FReadResult TryReadValue(const FJsonValue& Value, ERead Kind)
	{
		auto Number = [&](auto Sentinel) -> FReadResult {
			auto Out = Sentinel;
			if (!Value.TryGetNumber(Out)) { EXPECT_EQ(Out, Sentinel); return std::nullopt; }
			if constexpr (std::is_floating_point_v<decltype(Out)>) { return Fmt(Out); }
			else { return IntText(Out); }
		};
		switch (Kind)
		{
		case ERead::String: { FString Out(TEXT("untouched")); if (!Value.TryGetString(Out)) { EXPECT_EQ(Utf8(Out), "untouched"); return std::nullopt; } return Utf8(Out); }
		case ERead::Double: return Number(-42.0);
		case ERead::Int32: return Number(int32(-42));
		case ERead::Int64: return Number(int64(-42));
		case ERead::UInt32: return Number(uint32(42424242));
		case ERead::UInt64: return Number(uint64(42424242));
		case ERead::Bool: return ReadBool([&](bool& Out) { return Value.TryGetBool(Out); });
		case ERead::Array: { const TArray<TSharedPtr<FJsonValue>>* Out = nullptr; if (!Value.TryGetArray(Out)) { EXPECT_EQ(Out, nullptr); return std::nullopt; } return "array"; }
		case ERead::Object: { const TSharedPtr<FJsonObject>* Out = nullptr; if (!Value.TryGetObject(Out)) { EXPECT_EQ(Out, nullptr); return std::nullopt; } return "object"; }
		}
		return std::nullopt;
	}

	// FJsonObject::TryGet*Field, same contract.
	FReadResult TryReadField(const FJsonObject& Object, const FString& Field, ERead Kind)
	{
		auto Number = [&](auto Sentinel) -> FReadResult {
			auto Out = Sentinel;
			if (!Object.TryGetNumberField(Field, Out)) { EXPECT_EQ(Out, Sentinel); return std::nullopt; }
			if constexpr (std::is_floating_point_v<decltype(Out)>) { return Fmt(Out); }
			else { return IntText(Out); }
		};
		switch (Kind)
		{
		case ERead::String: { FString Out(TEXT("untouched")); if (!Object.TryGetStringField(Field, Out)) { EXPECT_EQ(Utf8(Out), "untouched"); return std::nullopt; } return Utf8(Out); }
		case ERead::Double: return Number(-42.0);
		case ERead::Int32: return Number(int32(-42));
		case ERead::Int64: return Number(int64(-42));
		case ERead::UInt32: return Number(uint32(42424242));
		case ERead::UInt64: return Number(uint64(42424242));
		case ERead::Bool: return ReadBool([&](bool& Out) { return Object.TryGetBoolField(Field, Out); });
		case ERead::Array: { const TArray<TSharedPtr<FJsonValue>>* Out = nullptr; if (!Object.TryGetArrayField(Field, Out)) { EXPECT_EQ(Out, nullptr); return std::nullopt; } return "array"; }
		case ERead::Object: { const TSharedPtr<FJsonObject>* Out = nullptr; if (!Object.TryGetObjectField(Field, Out)) { EXPECT_EQ(Out, nullptr); return std::nullopt; } return "object"; }
		}
		return std::nullopt;
	}

	// Get*Field / As*: the default on failure, with exactly one Error in LogJson; no log on success.
	std::string DefaultText(ERead Kind)
	{
		switch (Kind)
		{
		case ERead::String: return "";
		case ERead::Double: return Fmt(0.0);
		case ERead::Bool: return "false";
		case ERead::Array: return "empty array";
		case ERead::Object: return "null object";
		default: return "0";
		}
	}

	std::string GetField(const FJsonObject& Object, const FString& Field, ERead Kind)
	{
		switch (Kind)
		{
		case ERead::String: return Utf8(Object.GetStringField(Field));
		case ERead::Double: return Fmt(Object.GetNumberField(Field));
		case ERead::Int32: return IntText(Object.GetIntegerField(Field));
		case ERead::Bool: return Object.GetBoolField(Field) ? "true" : "false";
		case ERead::Array: { const auto& A = Object.GetArrayField(Field); return A.IsEmpty() ? "empty array" : "array"; }
		case ERead::Object: return Object.GetObjectField(Field).IsValid() ? "object" : "null object";
		default: return "unsupported";
		}
	}

	std::string AsValue(const FJsonValue& Value, ERead Kind)
	{
		switch (Kind)
		{
		case ERead::String: return Utf8(Value.AsString());
		case ERead::Double: return Fmt(Value.AsNumber());
		case ERead::Bool: return Value.AsBool() ? "true" : "false";
		case ERead::Array: return Value.AsArray().IsEmpty() ? "empty array" : "array";
		case ERead::Object: return Value.AsObject().IsValid() ? "object" : "null object";
		default: return "unsupported";
		}
	}

	bool HasGetter(ERead Kind) { return Kind != ERead::Int64 && Kind != ERead::UInt32 && Kind != ERead::UInt64; }

	// The table's columns, one field each; "missing" is absent.
	TSharedRef<FJsonObject> MakeColumns()
	{
		TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("abc"), TEXT("abc"));
		Object->SetStringField(TEXT("str12.5"), TEXT("12.5"));
		Object->SetNumberField(TEXT("5"), 5);
		Object->SetNumberField(TEXT("2.5"), 2.5);
		Object->SetBoolField(TEXT("true"), true);
		Object->SetField(TEXT("null"), MakeShared<FJsonValueNull>());
		TArray<TSharedPtr<FJsonValue>> Elements;
		Elements.Add(MakeShared<FJsonValueNumber>(1));
		Object->SetArrayField(TEXT("array"), Elements);
		TSharedRef<FJsonObject> Inner = MakeShared<FJsonObject>();
		Inner->SetNumberField(TEXT("x"), 1);
		Object->SetObjectField(TEXT("object"), Inner);
		return Object;
	}

	struct FCell
	{
		const TCHAR* Column;
		ERead Kind;
		const char* Expected; // nullptr: the read fails
	};

	void CheckCell(const FJsonObject& Object, const FCell& Cell)
	{
		SCOPED_TRACE(Utf8(Cell.Column) + " as kind " + std::to_string((int)Cell.Kind));
		const FReadResult Expected = Cell.Expected ? FReadResult(Cell.Expected) : std::nullopt;
		EXPECT_EQ(TryReadField(Object, Cell.Column, Cell.Kind), Expected);
		const TSharedPtr<FJsonValue> Value = Object.TryGetField(Cell.Column);
		if (Value.IsValid())
		{
			EXPECT_EQ(TryReadValue(*Value, Cell.Kind), Expected);
		}
		if (!HasGetter(Cell.Kind))
		{
			return;
		}
		UE::StandIn::FLogCapture Log;
		const std::string Got = GetField(Object, Cell.Column, Cell.Kind);
		const int32 FieldErrors = Log.CountIn(TEXT("LogJson"), ELogVerbosity::Error);
		EXPECT_EQ(Got, Cell.Expected ? std::string(Cell.Expected) : DefaultText(Cell.Kind));
		EXPECT_EQ(FieldErrors, Cell.Expected ? 0 : 1);
		if (Value.IsValid() && Cell.Kind != ERead::Int32)
		{
			Log.Clear();
			EXPECT_EQ(AsValue(*Value, Cell.Kind), Cell.Expected ? std::string(Cell.Expected) : DefaultText(Cell.Kind));
			EXPECT_EQ(Log.CountIn(TEXT("LogJson"), ELogVerbosity::Error), Cell.Expected ? 0 : 1);
		}
	}
}

TEST(JsonConversionTable, EveryCellThroughEveryAccessPath)
{
	const TSharedRef<FJsonObject> Object = MakeColumns();
	const FCell Cells[] = {
		// read as string
		{ TEXT("abc"), ERead::String, "abc" },
		{ TEXT("str12.5"), ERead::String, "12.5" },
		{ TEXT("5"), ERead::String, "5" },
		{ TEXT("2.5"), ERead::String, "2.5" },
		{ TEXT("true"), ERead::String, "true" },
		{ TEXT("null"), ERead::String, nullptr },
		{ TEXT("array"), ERead::String, nullptr },
		{ TEXT("object"), ERead::String, nullptr },
		{ TEXT("missing"), ERead::String, nullptr },
		// read as number (double)
		{ TEXT("abc"), ERead::Double, nullptr },
		{ TEXT("str12.5"), ERead::Double, "12.5" },
		{ TEXT("5"), ERead::Double, "5" },
		{ TEXT("2.5"), ERead::Double, "2.5" },
		{ TEXT("true"), ERead::Double, "1" },
		{ TEXT("null"), ERead::Double, nullptr },
		{ TEXT("array"), ERead::Double, nullptr },
		{ TEXT("object"), ERead::Double, nullptr },
		{ TEXT("missing"), ERead::Double, nullptr },
		// read as number (int32)
		{ TEXT("abc"), ERead::Int32, nullptr },
		{ TEXT("str12.5"), ERead::Int32, "13" },
		{ TEXT("5"), ERead::Int32, "5" },
		{ TEXT("2.5"), ERead::Int32, "3" },
		{ TEXT("true"), ERead::Int32, "1" },
		{ TEXT("null"), ERead::Int32, nullptr },
		{ TEXT("array"), ERead::Int32, nullptr },
		{ TEXT("object"), ERead::Int32, nullptr },
		{ TEXT("missing"), ERead::Int32, nullptr },
		// read as bool
		{ TEXT("abc"), ERead::Bool, "false" },
		{ TEXT("str12.5"), ERead::Bool, "true" },
		{ TEXT("5"), ERead::Bool, "true" },
		{ TEXT("2.5"), ERead::Bool, "true" },
		{ TEXT("true"), ERead::Bool, "true" },
		{ TEXT("null"), ERead::Bool, nullptr },
		{ TEXT("array"), ERead::Bool, nullptr },
		{ TEXT("object"), ERead::Bool, nullptr },
		{ TEXT("missing"), ERead::Bool, nullptr },
		// read as array
		{ TEXT("abc"), ERead::Array, nullptr },
		{ TEXT("str12.5"), ERead::Array, nullptr },
		{ TEXT("5"), ERead::Array, nullptr },
		{ TEXT("2.5"), ERead::Array, nullptr },
		{ TEXT("true"), ERead::Array, nullptr },
		{ TEXT("null"), ERead::Array, nullptr },
		{ TEXT("array"), ERead::Array, "array" },
		{ TEXT("object"), ERead::Array, nullptr },
		{ TEXT("missing"), ERead::Array, nullptr },
		// read as object
		{ TEXT("abc"), ERead::Object, nullptr },
		{ TEXT("str12.5"), ERead::Object, nullptr },
		{ TEXT("5"), ERead::Object, nullptr },
		{ TEXT("2.5"), ERead::Object, nullptr },
		{ TEXT("true"), ERead::Object, nullptr },
		{ TEXT("null"), ERead::Object, nullptr },
		{ TEXT("array"), ERead::Object, nullptr },
		{ TEXT("object"), ERead::Object, "object" },
		{ TEXT("missing"), ERead::Object, nullptr },
	};
	for (const FCell& Cell : Cells)
	{
		CheckCell(*Object, Cell);
	}
}

TEST(JsonConversionTable, HasFieldIsTrueForEveryStoredValueIncludingNull)
{
	const TSharedRef<FJsonObject> Object = MakeColumns();
	for (const TCHAR* Column : { TEXT("abc"), TEXT("str12.5"), TEXT("5"), TEXT("2.5"), TEXT("true"), TEXT("null"), TEXT("array"), TEXT("object") })
	{
		EXPECT_TRUE(Object->HasField(Column)) << Utf8(Column);
	}
	EXPECT_FALSE(Object->HasField(TEXT("missing")));
}

// The details under the table: number text, numeric strings, integer rounding and ranges, bool rules.
TEST(JsonConversionTable, DetailRules)
{
	struct FRow
	{
		TSharedPtr<FJsonValue> Value;
		ERead Kind;
		const char* Expected;
	};
	auto Num = [](double V) -> TSharedPtr<FJsonValue> { return MakeShared<FJsonValueNumber>(V); };
	auto Str = [](const TCHAR* V) -> TSharedPtr<FJsonValue> { return MakeShared<FJsonValueString>(FString(V)); };
	auto Bool = [](bool V) -> TSharedPtr<FJsonValue> { return MakeShared<FJsonValueBoolean>(V); };
	const double Inf = std::numeric_limits<double>::infinity();
	const FRow Rows[] = {
		{ Num(1e-7), ERead::String, "0" },                       // SanitizeFloat(V, 0)
		{ Num(-0.0), ERead::String, "0" },
		{ Num(1234.5678), ERead::String, "1234.5678" },
		{ Str(TEXT("-")), ERead::Double, "0" },                  // IsNumeric text, then Atod
		{ Str(TEXT(".5")), ERead::Double, "0.5" },
		{ Str(TEXT("1e3")), ERead::Double, nullptr },
		{ Str(TEXT(" 1")), ERead::Double, nullptr },
		{ Str(TEXT("")), ERead::Double, nullptr },
		{ Num(-2.5), ERead::Int32, "-3" },                       // half away from zero
		{ Num(2.4999), ERead::Int32, "2" },
		{ Num(2147483647.4), ERead::Int32, "2147483647" },
		{ Num(2147483647.5), ERead::Int32, nullptr },            // rounds out of range
		{ Num(-2147483648.0), ERead::Int32, "-2147483648" },
		{ Num(-2147483648.5), ERead::Int32, nullptr },
		{ Num(Inf), ERead::Int32, nullptr },
		{ Num(std::nan("")), ERead::Int64, nullptr },
		{ Num(-9223372036854775808.0), ERead::Int64, "-9223372036854775808" },
		{ Num(9223372036854775808.0), ERead::Int64, nullptr },
		{ Num(-0.4), ERead::UInt32, "0" },
		{ Num(-0.5), ERead::UInt32, nullptr },
		{ Num(4294967295.0), ERead::UInt32, "4294967295" },
		{ Num(4294967296.0), ERead::UInt32, nullptr },
		{ Num(18446744073709549568.0), ERead::UInt64, "18446744073709549568" },
		{ Num(18446744073709551616.0), ERead::UInt64, nullptr },
		{ Str(TEXT("7.5")), ERead::UInt64, "8" },
		{ Num(0.0), ERead::Bool, "false" },                      // number -> bool is != 0
		{ Num(-0.0), ERead::Bool, "false" },
		{ Num(0.001), ERead::Bool, "true" },
		{ Str(TEXT("yes")), ERead::Bool, "true" },               // FString::ToBool
		{ Str(TEXT("Off")), ERead::Bool, "false" },
		{ Str(TEXT("0")), ERead::Bool, "false" },
		{ Str(TEXT("")), ERead::Bool, "false" },
		{ Bool(false), ERead::Double, "0" },                     // bool -> number is 1/0
		{ Bool(false), ERead::String, "false" },
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(std::string("kind ") + std::to_string((int)Row.Kind) + ", expected " + (Row.Expected ? Row.Expected : "failure"));
		EXPECT_EQ(TryReadValue(*Row.Value, Row.Kind), Row.Expected ? FReadResult(Row.Expected) : std::nullopt);
	}
}

TEST(JsonConversionTable, FailedReadLogsNameTheFieldAndKinds)
{
	const TSharedRef<FJsonObject> Object = MakeColumns();
	UE::StandIn::FLogCapture Log;
	EXPECT_EQ(Object->GetNumberField(TEXT("abc")), 0.0);
	EXPECT_EQ(Object->GetStringField(TEXT("missing")), TEXT(""));
	const TArray<UE::StandIn::FCapturedLogLine> Lines = Log.GetLines();
	ASSERT_EQ(Lines.Num(), 2);
	EXPECT_TRUE(Lines[0].Text.Contains(TEXT("'abc'"), ESearchCase::CaseSensitive)) << Utf8(Lines[0].Text);
	EXPECT_TRUE(Lines[0].Text.Contains(TEXT("String"), ESearchCase::CaseSensitive)) << Utf8(Lines[0].Text);
	EXPECT_TRUE(Lines[1].Text.Contains(TEXT("'missing'"), ESearchCase::CaseSensitive)) << Utf8(Lines[1].Text);
}
