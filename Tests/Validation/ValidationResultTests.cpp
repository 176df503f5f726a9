// The result record and its envelope, the tool-name lookup, and inputs that only code (not JSON text) can
// build: null value pointers, object values without an object, and very large batches.
#include "Validation/OrvaneAIValidation.h"
#include "ValidationTestSupport.h"

#include <gtest/gtest.h>

namespace
{
	using namespace OrvaneValidationTest;

	// These tests check the result record, the lookup of validators by name, and the validators
	// themselves on inputs built in code. The record tests add, copy and move errors and compare
	// the envelope text with the list. The lookup tests compare function pointers, so they show
	// which validator a name leads to without running it. The remaining tests call validators
	// directly and compare field paths and messages exactly, or check over many generated inputs
	// that the flag matches the list and the argument is unchanged.
	TEST(FValidationResultTest, NewResultIsValidAndItsEnvelopeHasNoMessage)
	{
		const FValidationResult Result;
		EXPECT_TRUE(Result.bValid);
		EXPECT_TRUE(Result.Errors.IsEmpty());
		ExpectEnvelopeOf(Result);
	}

	TEST(FValidationResultTest, EnvelopeLayoutAndSuggestionsFollowTheErrorList)
	{
		FValidationResult Result;
		Result.AddError(TEXT("blueprint"), TEXT("'blueprint' is required"));
		Result.AddError(TEXT("operations"), TEXT("'operations' array is required"));
		Result.AddError(TEXT("operations[0].action"), TEXT("Unknown action: 'x'"));
		// The same error is added twice on purpose: the list keeps duplicates, which is why five
		// errors are expected below.
		Result.AddError(TEXT("operations[0].action"), TEXT("Unknown action: 'x'"));
		// Covers an empty field name along with a quote and a backslash, which JSON must escape,
		// and a dash outside ASCII.
		Result.AddError(TEXT(""), TEXT("quote \" backslash \\ dash \u2014"));
		EXPECT_FALSE(Result.bValid);
		ASSERT_EQ(Result.Errors.Num(), 5);
		EXPECT_EQ(ToUtf8(Result.Errors[2].Field), "operations[0].action");
		ExpectEnvelopeOf(Result);

		const std::string Text = ToUtf8(Result.ToJsonString());
		EXPECT_NE(Text.find("\"error_code\": \"VALIDATION_ERROR\""), std::string::npos) << Text;
		// The quote and the backslash each gain a backslash in the envelope, the dash is written
		// as itself, and the empty field still gets its "Field ''" prefix.
		EXPECT_NE(Text.find("\"Field '': quote \\\" backslash \\\\ dash \u2014\""), std::string::npos) << Text;
		// The agent wraps the text as it is: it must stand alone, without anything appended.
		EXPECT_EQ(Text.front(), '{');
		// Even a trailing line break would fail here, since the closing brace has to be the last
		// character.
		EXPECT_EQ(Text.back(), '}');
	}

	TEST(FValidationResultTest, MoveLeavesTheSourceValidAndEmptyAndCopyKeepsBoth)
	{
		FValidationResult Source;
		Source.AddError(TEXT("blueprint"), TEXT("'blueprint' is required"));
		// A copy has its own list, so both objects hold one error afterwards.
		const FValidationResult Copy = Source;
		EXPECT_FALSE(Copy.bValid);
		EXPECT_EQ(Copy.Errors.Num(), 1);
		EXPECT_EQ(Source.Errors.Num(), 1);

		FValidationResult Target;
		Target = MoveTemp(Source);
		EXPECT_FALSE(Target.bValid);
		ASSERT_EQ(Target.Errors.Num(), 1);
		EXPECT_EQ(ToUtf8(Target.Errors[0].Message), "'blueprint' is required");
		EXPECT_TRUE(Source.Errors.IsEmpty());
		// Moving only the list and copying the flag would leave the source invalid with no errors.
		// The move has to reset the flag too, so that valid still means an empty list.
		EXPECT_TRUE(Source.bValid);

		// Move construction is checked apart from the move assignment above, as the two are
		// separate operations.
		FValidationResult Constructed(MoveTemp(Target));
		EXPECT_EQ(Constructed.Errors.Num(), 1);
		EXPECT_TRUE(Target.Errors.IsEmpty());
	}

	TEST(FOrvaneAIValidationLookupTest, FindsEveryEditorToolInAnyCase)
	{
		for (const TCHAR* Tool : EditorToolNames)
		{
			const FString Name(Tool);
			const FOrvaneAIValidation::FToolValidator Validator = FOrvaneAIValidation::FindToolValidator(Name);
			ASSERT_NE(Validator, nullptr) << ToUtf8(Name);
			// Comparing pointers shows that the upper-case name reaches the very same validator,
			// not just some validator.
			EXPECT_EQ(FOrvaneAIValidation::FindToolValidator(Name.ToUpper()), Validator) << ToUtf8(Name);
			FString Mixed = Name;
			// Only the first letter changes here, so "edit_blueprint" becomes "Edit_blueprint", a
			// mix that neither lower nor upper case covers.
			Mixed[0] = FChar::ToUpper(Mixed[0]);
			EXPECT_EQ(FOrvaneAIValidation::FindToolValidator(Mixed), Validator) << ToUtf8(Name);
		}
		// The loop shows only that a name gives the same answer in any case. These lines tie three
		// names to the functions they must lead to, including one whose function name differs from
		// the tool name.
		EXPECT_EQ(FOrvaneAIValidation::FindToolValidator(TEXT("Edit_Blueprint")), &FOrvaneAIValidation::ValidateEditBlueprint);
		EXPECT_EQ(FOrvaneAIValidation::FindToolValidator(TEXT("MANAGE_STATE_MACHINE")), &FOrvaneAIValidation::ValidateStateMachine);
		EXPECT_EQ(FOrvaneAIValidation::FindToolValidator(TEXT("read_logs")), &FOrvaneAIValidation::ValidateReadLogs);
	}

	TEST(FOrvaneAIValidationLookupTest, HasNothingForAgentToolsAndUnknownNames)
	{
		// Apart from case a name must match exactly: a trailing space, a missing underscore or an
		// empty name finds nothing, and neither do the agent's own tools, in either case.
		for (const TCHAR* Tool : { TEXT("enter_plan_mode"), TEXT("exit_plan_mode"), TEXT("ask_user"), TEXT("update_todos"),
			TEXT("discover_tools"), TEXT("ASK_USER"), TEXT(""), TEXT("read_blueprint "), TEXT("readblueprint"), TEXT("unknown_tool") })
		{
			EXPECT_EQ(FOrvaneAIValidation::FindToolValidator(Tool), nullptr) << ToUtf8(Tool);
		}
	}

	TEST(FOrvaneAIValidationTest, OperationValidatorsCarryTheIndexAndAnswerANullElement)
	{
		const TSharedPtr<FJsonObject> Empty = MakeShared<FJsonObject>();
		// The index argument is used only to build the path, so 7 gives "operations[7]" without
		// any array around the operation. An empty object fails on its action and reports nothing
		// further.
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateManageOperation(Empty, 7)), (std::vector<FExpectedError>{ { "operations[7].action", "'action' is required" } }));
		// With a null operation the path stops at the element, as there is no field to name. The
		// wording differs between validators and is compared exactly, so changing a message means
		// changing it here too.
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateComponentOperation(nullptr, 12)), (std::vector<FExpectedError>{ { "operations[12]", "Operation is null" } }));
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateStateMachineOperation(nullptr, 0)), (std::vector<FExpectedError>{ { "operations[0]", "Operation is null" } }));
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateAnimationOperation(nullptr, 3)), (std::vector<FExpectedError>{ { "operations[3]", "Operation is null" } }));
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateMaterialEditOperation(nullptr, 4)), (std::vector<FExpectedError>{ { "operations[4]", "operation must be an object" } }));
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateWidgetEditOperation(nullptr, 5)), (std::vector<FExpectedError>{ { "operations[5]", "operation must be an object" } }));
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateEditOperation(nullptr, 6)), (std::vector<FExpectedError>{ { "operations[6]", "operation must be a JSON object" } }));
	}

	// Shapes that JSON text cannot produce but code can: an array slot holding no value at all, an object
	// value holding no object, and a key stored with no value. Each reads as "not there" and never crashes.
	TEST(FOrvaneAIValidationTest, EmptyValueSlotsReadAsMissing)
	{
		// Two different kinds of nothing: NoValue is a null pointer in place of a value, while
		// NoObject is a real value of object type whose inner object is null. Checking the value
		// pointer or its type alone would miss the second.
		const TSharedPtr<FJsonValue> NoValue;
		const TSharedPtr<FJsonValue> NoObject = MakeShared<FJsonValueObject>(TSharedPtr<FJsonObject>());

		const TSharedPtr<FJsonObject> Edit = MakeShared<FJsonObject>();
		Edit->SetStringField(TEXT("blueprint"), TEXT("/Game/BP"));
		// Both slots must give the same error, each under its own index, so the first does not
		// stop the check of the second.
		Edit->SetArrayField(TEXT("operations"), { NoValue, NoObject });
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateEditBlueprint(Edit)), (std::vector<FExpectedError>{
			{ "operations[0]", "operation must be a JSON object" }, { "operations[1]", "operation must be a JSON object" } }));

		const TSharedPtr<FJsonObject> Struct = MakeShared<FJsonObject>();
		Struct->SetStringField(TEXT("asset_type"), TEXT("UserDefinedStruct"));
		Struct->SetStringField(TEXT("name"), TEXT("S_Test"));
		Struct->SetStringField(TEXT("path"), TEXT("/Game"));
		Struct->SetArrayField(TEXT("fields"), { NoObject });
		// The key exists but holds no value. It has to read as absent, so the only error expected
		// is the one for the empty element in "fields".
		Struct->SetField(TEXT("entries"), NoValue);
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateCreateAsset(Struct)), (std::vector<FExpectedError>{ { "fields[0]", "Field must be a JSON object" } }));

		const TSharedPtr<FJsonObject> Insert = MakeShared<FJsonObject>();
		Insert->SetStringField(TEXT("blueprint"), TEXT("/Game/BP"));
		Insert->SetStringField(TEXT("node"), TEXT("Branch"));
		Insert->SetField(TEXT("connect_from"), NoObject);
		Insert->SetField(TEXT("connect_to"), NoValue);
		// Both connection fields are optional here, so empty ones count as not given and the call
		// stays valid.
		EXPECT_TRUE(FOrvaneAIValidation::ValidateInsertNode(Insert).bValid);

		const TSharedPtr<FJsonObject> Layout = MakeShared<FJsonObject>();
		Layout->SetStringField(TEXT("blueprint"), TEXT("/Game/BP"));
		Layout->SetArrayField(TEXT("nodes"), { NoValue });
		EXPECT_EQ(ErrorsOf(FOrvaneAIValidation::ValidateLayoutGraph(Layout)), (std::vector<FExpectedError>{ { "nodes[0]", "node name must be a non-empty string" } }));
	}

	TEST(FOrvaneAIValidationTest, LargeBatchReportsEveryElementInOrder)
	{
		constexpr int32 Count = 20000;
		TArray<TSharedPtr<FJsonValue>> Operations;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const TSharedPtr<FJsonObject> Operation = MakeShared<FJsonObject>();
			// Odd indexes become delete_node operations, which need a "node" that is never set;
			// even ones become connect operations with all four of their fields. So 20000
			// operations give 10000 errors, the first at index 1 and the last at 19999.
			Operation->SetStringField(TEXT("action"), Index % 2 ? TEXT("delete_node") : TEXT("connect"));
			Operation->SetStringField(TEXT("source_node"), TEXT("A"));
			Operation->SetStringField(TEXT("source_pin"), TEXT("then"));
			Operation->SetStringField(TEXT("target_node"), TEXT("B"));
			Operation->SetStringField(TEXT("target_pin"), TEXT("execute"));
			Operations.Add(MakeShared<FJsonValueObject>(Operation));
		}
		const TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetStringField(TEXT("blueprint"), TEXT("/Game/BP"));
		Args->SetArrayField(TEXT("operations"), Operations);

		const FValidationResult Result = FOrvaneAIValidation::ValidateEditBlueprint(Args);
		// An assertion, because the lines below index into the list and need it to be filled.
		ASSERT_EQ(Result.Errors.Num(), Count / 2);
		EXPECT_EQ(ToUtf8(Result.Errors[0].Field), "operations[1].node");
		EXPECT_EQ(ToUtf8(Result.Errors.Last().Field), "operations[19999].node");
		EXPECT_EQ(ToUtf8(Result.Errors.Last().Message), "'node' is required for delete_node");
	}

	// Every validator, every key it reads, every kind of JSON value: a result always comes back, with the
	// flag matching the list and the argument untouched.
	TEST(FOrvaneAIValidationTest, EveryValidatorCopesWithEveryValueKindOnEveryKey)
	{
		const char* const Keys[] = { "blueprint", "mode", "offset", "limit", "t3d", "nodes", "node", "connect_from", "connect_to",
			"operations", "query", "class_name", "filter", "asset", "class_filter", "path", "parent_class", "action", "asset_path",
			"new_name", "new_path", "asset_type", "name", "blueprint_type", "fields", "entries", "skeleton", "template",
			"direction", "file", "pattern", "scope", "level", "material", "parameters", "parent", "instance", "blend_mode", "widget" };
		// These are pieces of JSON text, pasted unquoted into the string below, so string values
		// carry their own escaped quotes.
		const char* const Values[] = { "null", "true", "false", "0", "-1", "1e308", "-1e308", "2.5", "\"\"", "\" \"", "\"x\"", "\"12\"",
			"\"-\"", "\"/Game\"", "[]", "{}", "[null]", "[{}]", "[[]]", "[\"\"]", "[1,\"a\",true,{},[],null]", "{\"action\":null}",
			"[{\"action\":\"connect\"},{\"action\":5},{\"action\":[]},{\"action\":{}}]" };
		for (const TCHAR* Tool : EditorToolNames)
		{
			const FOrvaneAIValidation::FToolValidator Validate = FOrvaneAIValidation::FindToolValidator(Tool);
			for (const char* Key : Keys)
			{
				for (const char* Value : Values)
				{
					// Each value is tried both at the top level and inside an operation: the key
					// "node" with null gives
					// {"node":null,"operations":[{"action":"get","node":null}]}. With 39 keys and
					// 23 values that makes 897 inputs for each tool.
					const std::string Text = std::string("{\"") + Key + "\":" + Value + ",\"operations\":[{\"action\":\"get\",\"" + Key + "\":" + Value + "}]}";
					const TSharedPtr<FJsonObject> Args = ParseObject(Text);
					ASSERT_TRUE(Args.IsValid()) << Text;
					const std::string Before = ToCondensedJson(Args.ToSharedRef());
					const FValidationResult Result = Validate(Args);
					// Which errors come back is left open here, as it differs by tool and key;
					// only the agreement of flag and list is checked. The tool and the input text
					// are printed, since the loops give no other clue to the failing case.
					EXPECT_EQ(Result.bValid, Result.Errors.IsEmpty()) << ToUtf8(Tool) << " " << Text;
					EXPECT_EQ(ToCondensedJson(Args.ToSharedRef()), Before) << ToUtf8(Tool) << " " << Text;
				}
			}
		}
	}
}
