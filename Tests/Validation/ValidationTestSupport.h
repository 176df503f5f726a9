// Helpers shared by the validation tests: JSON text in and out, error lists as plain UTF-8 pairs, and the
// envelope check that every failed result must pass.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Validation/OrvaneAIValidation.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace OrvaneValidationTest
{
	/** The 27 editor tools, by the names the model sees. */
	inline const TCHAR* const EditorToolNames[] = {
		TEXT("read_blueprint"), TEXT("write_blueprint"), TEXT("compile_blueprint"), TEXT("layout_graph"), TEXT("insert_node"),
		TEXT("edit_blueprint"), TEXT("manage_blueprint"), TEXT("search_nodes"), TEXT("inspect_class"), TEXT("manage_components"),
		TEXT("manage_state_machine"), TEXT("manage_animation"), TEXT("search_assets"), TEXT("manage_asset"), TEXT("create_asset"),
		TEXT("get_references"), TEXT("read_source"), TEXT("read_logs"), TEXT("read_material"), TEXT("compile_material"),
		TEXT("create_material_expression"), TEXT("edit_material"), TEXT("create_material_instance"),
		TEXT("set_material_instance_parameter"), TEXT("manage_material"), TEXT("read_widget"), TEXT("edit_widget"),
	};

	// The explicit length carries the text over whole, including a null character inside it, and
	// the returned string owns its bytes, so it outlives the temporary converter.
	inline std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), (size_t)Converted.Length());
	}

	// The length passed to FString counts converted characters, not bytes: the two UTF-8 bytes of
	// "é" become one TCHAR.
	inline FString FromUtf8(const std::string& Text)
	{
		const FUTF8ToTCHAR Converted(Text.data(), (int32)Text.size());
		return FString(Converted.Length(), Converted.Get());
	}

	/** Any JSON value, or null when the text does not parse. */
	inline TSharedPtr<FJsonValue> ParseJson(const std::string& Utf8Text)
	{
		TSharedPtr<FJsonValue> Value;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FromUtf8(Utf8Text)), Value);
		return Value;
	}

	// Gives null both for text that does not parse and for valid JSON with another root, such as
	// "[1]". The type is tested first, so AsObject runs on objects alone.
	inline TSharedPtr<FJsonObject> ParseObject(const std::string& Utf8Text)
	{
		const TSharedPtr<FJsonValue> Value = ParseJson(Utf8Text);
		return Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
	}

	// The condensed policy writes no spaces or line breaks, so expected text must be compact too,
	// as in {"a":1}.
	inline std::string ToCondensedJson(const TSharedRef<FJsonObject>& Object)
	{
		FString Text;
		FJsonSerializer::Serialize(Object, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
		return ToUtf8(Text);
	}

	struct FExpectedError
	{
		std::string Field;
		std::string Message;
		// Both comparisons are case-sensitive, unlike FString's operator==, so a wrong capital in
		// a message makes the test fail.
		bool operator==(const FExpectedError& Other) const { return Field == Other.Field && Message == Other.Message; }
	};

	// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to
	// stay in the namespace of FExpectedError.
	inline void PrintTo(const FExpectedError& Error, std::ostream* Out)
	{
		*Out << "[" << Error.Field << "] " << Error.Message;
	}

	// Keeps the order of Result.Errors, so comparing the vector with an expected list also checks
	// the order of the errors.
	inline std::vector<FExpectedError> ErrorsOf(const FValidationResult& Result)
	{
		std::vector<FExpectedError> Errors;
		for (const FValidationError& Error : Result.Errors)
		{
			Errors.push_back({ ToUtf8(Error.Field), ToUtf8(Error.Message) });
		}
		return Errors;
	}

	/** The envelope parses, says "success": false literally, and carries the first message and one suggestion per error. */
	inline void ExpectEnvelopeOf(const FValidationResult& Result)
	{
		const std::string Text = ToUtf8(Result.ToJsonString());
		// Searches the raw text because parsing would hide the spacing: one space after the colon
		// is part of what is checked.
		EXPECT_NE(Text.find("\"success\": false"), std::string::npos) << Text;
		const TSharedPtr<FJsonObject> Envelope = ParseObject(Text);
		// A failed ASSERT leaves this helper but not the test that called it.
		ASSERT_TRUE(Envelope.IsValid()) << Text;
		bool bSuccess = true;
		EXPECT_TRUE(Envelope->TryGetBoolField(TEXT("success"), bSuccess) && !bSuccess);
		const TSharedPtr<FJsonObject>* Error = nullptr;
		ASSERT_TRUE(Envelope->TryGetObjectField(TEXT("error"), Error)) << Text;
		EXPECT_EQ(ToUtf8((*Error)->GetStringField(TEXT("error_code"))), "VALIDATION_ERROR");
		FString Message;
		if (Result.Errors.IsEmpty())
		{
			// Without errors the key itself must be absent; an empty message would fail here.
			EXPECT_FALSE((*Error)->HasField(TEXT("message"))) << Text;
		}
		else
		{
			EXPECT_TRUE((*Error)->TryGetStringField(TEXT("message"), Message));
			EXPECT_EQ(ToUtf8(Message), ToUtf8(Result.Errors[0].Message));
		}
		const TArray<TSharedPtr<FJsonValue>>* Suggestions = nullptr;
		ASSERT_TRUE((*Error)->TryGetArrayField(TEXT("suggestions"), Suggestions)) << Text;
		// Equal counts are asserted before the loop, which uses one index for both arrays.
		ASSERT_EQ(Suggestions->Num(), Result.Errors.Num());
		for (int32 Index = 0; Index < Suggestions->Num(); ++Index)
		{
			const FValidationError& Each = Result.Errors[Index];
			// Field "name" with message "is required" must read: Field 'name': is required.
			EXPECT_EQ(ToUtf8((*Suggestions)[Index]->AsString()), "Field '" + ToUtf8(Each.Field) + "': " + ToUtf8(Each.Message));
		}
	}
}
