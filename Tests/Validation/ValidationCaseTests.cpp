// Table-driven checks of every tool validator: each row of validation_cases.jsonl names a tool, an argument
// object (null for a missing one) and the exact errors expected, in order. Every row also checks that the
// validator leaves its argument unchanged and that a failed result renders the envelope it describes.
#include "Validation/OrvaneAIValidation.h"
#include "ValidationTestSupport.h"

#include <gtest/gtest.h>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
	using namespace OrvaneValidationTest;

	// Each line of the case table becomes one row, and each row becomes one parameterized test.
	// AllRows loads the table once, RowIndexes turns it into test parameters, and a test uses its
	// index to fetch the row, run the validator and compare the errors. A separate test checks
	// that the table covers each editor tool, with both a valid object and a null argument.
	struct FCaseRow
	{
		int32 Line = 0;
		std::string Case;
		FString Tool;
		TSharedPtr<FJsonObject> Args;
		std::vector<FExpectedError> Errors;
	};

	const std::string& CasesPath()
	{
		static const std::string Path = std::string(ORVANE_SOURCE_DIR) + "/Tests/Validation/validation_cases.jsonl";
		return Path;
	}

	/** Rows that cannot be read are kept with an empty tool, so the row test reports them by line. */
	std::vector<FCaseRow> LoadRows()
	{
		std::vector<FCaseRow> Rows;
		std::ifstream File(CasesPath(), std::ios::binary);
		std::string Text;
		int32 Line = 0;
		while (std::getline(File, Text))
		{
			// Counted before blank lines are skipped, so the number matches the line in the file
			// and can be used in traces and test names.
			++Line;
			// The file is opened in binary mode, so a line may still end in \r; such a line counts
			// as blank too.
			if (Text.find_first_not_of(" \t\r") == std::string::npos)
			{
				continue;
			}
			FCaseRow Row;
			Row.Line = Line;
			const TSharedPtr<FJsonValue> Parsed = ParseJson(Text);
			const TSharedPtr<FJsonObject> Object = Parsed.IsValid() && Parsed->Type == EJson::Object ? Parsed->AsObject() : nullptr;
			const TArray<TSharedPtr<FJsonValue>>* Errors = nullptr;
			if (Object.IsValid() && Object->TryGetStringField(TEXT("tool"), Row.Tool) && Object->TryGetArrayField(TEXT("errors"), Errors))
			{
				Row.Case = ToUtf8(Object->GetStringField(TEXT("case")));
				const TSharedPtr<FJsonObject>* Args = nullptr;
				// Fails for a null "args", which leaves Row.Args null; this is how a row asks for
				// the missing-argument case.
				if (Object->TryGetObjectField(TEXT("args"), Args))
				{
					Row.Args = *Args;
				}
				for (const TSharedPtr<FJsonValue>& Error : *Errors)
				{
					const TArray<TSharedPtr<FJsonValue>>& Pair = Error->AsArray();
					// A pair with missing parts is filled with empty strings, so a malformed row
					// shows up as a mismatch in the comparison and not as an index out of range.
					Row.Errors.push_back({ ToUtf8(Pair.Num() > 0 ? Pair[0]->AsString() : FString()), ToUtf8(Pair.Num() > 1 ? Pair[1]->AsString() : FString()) });
				}
			}
			Rows.push_back(MoveTemp(Row));
		}
		return Rows;
	}

	const std::vector<FCaseRow>& AllRows()
	{
		// Built on the first call and kept, so the indexes handed out as parameters refer to the
		// same rows in each test.
		static const std::vector<FCaseRow> Rows = LoadRows();
		return Rows;
	}

	std::string Describe(const std::vector<FExpectedError>& Errors)
	{
		std::ostringstream Out;
		for (const FExpectedError& Error : Errors)
		{
			Out << "\n    [" << Error.Field << "] " << Error.Message;
		}
		return Errors.empty() ? std::string("\n    (none)") : Out.str();
	}

	class FValidationCaseTest : public testing::TestWithParam<int32> {};

	TEST_P(FValidationCaseTest, GivesExactlyTheExpectedErrors)
	{
		const FCaseRow& Row = AllRows()[(size_t)GetParam()];
		SCOPED_TRACE(CasesPath() + ":" + std::to_string(Row.Line) + " (" + ToUtf8(Row.Tool) + ": " + Row.Case + ")");
		ASSERT_FALSE(Row.Tool.IsEmpty()) << "row is not {\"case\", \"tool\", \"args\", \"errors\"}";

		const FOrvaneAIValidation::FToolValidator Validate = FOrvaneAIValidation::FindToolValidator(Row.Tool);
		ASSERT_NE(Validate, nullptr) << "no validator for the row's tool";

		// The arguments are compared as text before and after the call, because the validator
		// works on the same shared object. A null argument has nothing to compare.
		const std::string Before = Row.Args.IsValid() ? ToCondensedJson(Row.Args.ToSharedRef()) : std::string();
		const FValidationResult Result = Validate(Row.Args);
		const std::vector<FExpectedError> Actual = ErrorsOf(Result);

		EXPECT_EQ(Actual, Row.Errors) << "expected:" << Describe(Row.Errors) << "\nactual:" << Describe(Actual);
		// The flag and the list have to agree: valid exactly when there are no errors.
		EXPECT_EQ(Result.bValid, Result.Errors.IsEmpty());
		if (Row.Args.IsValid())
		{
			EXPECT_EQ(ToCondensedJson(Row.Args.ToSharedRef()), Before) << "the validator changed its argument object";
		}
		if (!Result.bValid)
		{
			ExpectEnvelopeOf(Result);
		}
	}

	std::vector<int32> RowIndexes()
	{
		std::vector<int32> Indexes;
		// An unreadable table gives no indexes and so no row tests to fail; the table test below
		// catches that with its check for an empty list.
		for (size_t Index = 0; Index < AllRows().size(); ++Index)
		{
			Indexes.push_back((int32)Index);
		}
		return Indexes;
	}

	INSTANTIATE_TEST_SUITE_P(Rows, FValidationCaseTest, testing::ValuesIn(RowIndexes()),
		[](const testing::TestParamInfo<int32>& Info)
		{
			const FCaseRow& Row = AllRows()[(size_t)Info.param];
			std::string Name = "line" + std::to_string(Row.Line) + "_" + ToUtf8(Row.Tool);
			for (char& C : Name)
			{
				// GoogleTest accepts only letters, digits and underscores in these names. The cast
				// matters because isalnum is undefined for negative char values.
				C = std::isalnum((unsigned char)C) ? C : '_';
			}
			return Name;
		});

	TEST(ValidationCaseTable, HasAValidAndANullRowForEveryEditorTool)
	{
		ASSERT_FALSE(AllRows().empty()) << "cannot read " << CasesPath();
		std::set<std::string> WithValidObject, WithNull;
		for (const FCaseRow& Row : AllRows())
		{
			// Rows may spell a tool in any case, so names are lowered before they are compared
			// with EditorToolNames.
			const std::string Tool = ToUtf8(Row.Tool.ToLower());
			// A null row counts whatever errors it expects, while an object row counts only if it
			// expects none. Object rows that expect errors add to neither set.
			if (!Row.Args.IsValid())
			{
				WithNull.insert(Tool);
			}
			else if (Row.Errors.empty())
			{
				WithValidObject.insert(Tool);
			}
		}
		for (const TCHAR* Tool : EditorToolNames)
		{
			const std::string Name = ToUtf8(Tool);
			EXPECT_TRUE(WithValidObject.count(Name)) << Name << " has no row with valid input";
			EXPECT_TRUE(WithNull.count(Name)) << Name << " has no null-argument row";
		}
	}
}
