// Names over the engine's length limit and oversized batches, from the agent's path: refused with a
// VALIDATION_ERROR naming the field before anything turns them into engine names (which aborts).
#include "BlueprintToolsTestSupport.h"

#include "Common/OrvaneAINames.h"
#include "ToolServer/OrvaneAIRequestLimits.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

using namespace BlueprintToolsTest;

namespace
{
	// Requests are written as JSON text, so a test sets nesting, array positions and even member
	// names exactly; the error messages are then checked against those positions.
	class FNameBoundsTest : public FBlueprintToolsTest
	{
	protected:
		// Json must hold a JSON object, because ToSharedRef needs a valid pointer and EXPECT_TRUE
		// records a failure without leaving the function.
		FToolAnswer CallJson(FOrvaneAIModule::FToolHandler Handler, const FString& Json)
		{
			TSharedPtr<FJsonObject> Object;
			EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Json), Object)) << Utf8(Json.Left(200));
			return Call(Handler, Object.ToSharedRef());
		}

		// Builds a JSON array of Count add_variable operations. The index makes each name distinct
		// (Count 2 gives V0 and V1), so no name clash can disturb the number of variables a batch
		// adds.
		static FString Operations(int32 Count)
		{
			TArray<FString> Entries;
			for (int32 Index = 0; Index < Count; ++Index) { Entries.Add(FString::Printf(TEXT("{\"action\":\"add_variable\",\"name\":\"V%d\",\"type\":\"int\"}"), Index)); }
			return TEXT("[") + FString::Join(Entries, TEXT(",")) + TEXT("]");
		}
	};

	// One character over the limit, so a check that is off by one lets it through; LongestAllowed
	// below sits exactly on the limit and covers the other side.
	const FString TooLong = FString::ChrN(OrvaneAIRequestLimits::MaxNameLength + 1, TEXT('N'));
	const FString LongestAllowed = FString::ChrN(OrvaneAIRequestLimits::MaxNameLength, TEXT('N'));
}

// Sends the overlong name through several handlers and nesting depths. The Blueprint exists and
// the rest of each request is short, so the name is what gets refused.
TEST_F(FNameBoundsTest, EveryOverlongNameIsRefusedNamingItsField)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	// Baseline for the check after the refused requests that none of them added a variable.
	const int32 VariablesBefore = Blueprint->NewVariables.Num();
	using M = FOrvaneAIModule;
	// Field keeps its quotes so that the whole path has to match: 'name' is not found inside
	// 'operations[0].name'.
	struct FCase { const char* Name; M::FToolHandler Handler; FString Json; const TCHAR* Field; };
	// The expected field is the full path to the value, with zero-based indexes. In the nodes row
	// "a" is short and the second entry is too long, so the message must say nodes[1]. The rename
	// row names a variable the Blueprint does not have, yet the expected answer is still the
	// length error.
	const FCase Cases[] = {
		{ "asset name", &M::HandleCreateAsset, FString::Printf(TEXT("{\"asset_type\":\"Blueprint\",\"name\":\"%s\",\"path\":\"/Game/Tests\"}"), *TooLong), TEXT("'name'") },
		{ "variable name", &M::HandleManageBlueprint, FString::Printf(TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"%s\",\"type\":\"int\"}]}"), *TooLong), TEXT("'operations[0].name'") },
		{ "function name", &M::HandleManageBlueprint, FString::Printf(TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":[{\"action\":\"add_function\",\"name\":\"%s\"}]}"), *TooLong), TEXT("'operations[0].name'") },
		{ "rename target", &M::HandleManageBlueprint, FString::Printf(TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":[{\"action\":\"rename_variable\",\"name\":\"A\",\"new_name\":\"%s\"}]}"), *TooLong), TEXT("'operations[0].new_name'") },
		{ "Blueprint path", &M::HandleManageBlueprint, FString::Printf(TEXT("{\"blueprint\":\"/Game/%s\",\"operations\":[]}"), *TooLong), TEXT("'blueprint'") },
		{ "deleted asset path", &M::HandleManageAsset, FString::Printf(TEXT("{\"action\":\"delete\",\"asset_path\":\"/Game/%s\"}"), *TooLong), TEXT("'asset_path'") },
		{ "references of a path", &M::HandleGetReferences, FString::Printf(TEXT("{\"asset_path\":\"/Game/%s\"}"), *TooLong), TEXT("'asset_path'") },
		{ "path in an array", &M::HandleExportT3D, FString::Printf(TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"nodes\":[\"a\",\"%s\"]}"), *TooLong), TEXT("'nodes[1]'") },
	};
	for (const FCase& Case : Cases)
	{
		// Puts the case's name on each failure in this pass, since the checks below are the same
		// for all rows.
		SCOPED_TRACE(Case.Name);
		const FToolAnswer Answer = CallJson(Case.Handler, Case.Json);
		EXPECT_FALSE(Answer.bSuccess);
		EXPECT_EQ(Answer.ErrorCode, TEXT("VALIDATION_ERROR")) << Utf8(Answer.Raw.Left(300));
		EXPECT_TRUE(Answer.Message.Contains(Case.Field)) << Utf8(Answer.Message.Left(200));
		// The number is written out while TooLong follows MaxNameLength, so a changed limit fails
		// here until this text is changed too.
		EXPECT_TRUE(Answer.Message.Contains(TEXT("at most 1023"))) << Utf8(Answer.Message.Left(200));
	}
	// Here the overlong text is a key, not a value: the property's value is just 1. A check that
	// looked at string values alone would miss it, and the message speaks of a member name.
	const FToolAnswer LongKey = CallJson(&M::HandleManageComponents, FString::Printf(
		TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":[{\"action\":\"set_property\",\"component\":\"Root\",\"properties\":{\"%s\":1}}]}"), *TooLong));
	EXPECT_EQ(LongKey.ErrorCode, TEXT("VALIDATION_ERROR"));
	EXPECT_TRUE(LongKey.Message.Contains(TEXT("member name"))) << Utf8(LongKey.Message.Left(200));
	// An error answer alone would not show that the Blueprint was left as it was; the unchanged
	// count does.
	EXPECT_EQ(Blueprint->NewVariables.Num(), VariablesBefore);

	// The longest name the engine takes passes the bound and reaches the tool.
	const FToolAnswer Longest = CallJson(&M::HandleManageBlueprint, FString::Printf(
		TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"%s\",\"type\":\"int\"}]}"), *LongestAllowed));
	// Rules out only the length refusal. The tool may still answer with an error of its own, so
	// success is not asserted.
	EXPECT_NE(Longest.ErrorCode, TEXT("VALIDATION_ERROR")) << Utf8(Longest.Raw.Left(300));
	// Free text may be long.
	const FToolAnswer Tooltip = CallJson(&M::HandleManageBlueprint, FString::Printf(
		TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"Documented\",\"type\":\"string\",\"tooltip\":\"%s\",\"default_value\":\"%s\"}]}"), *TooLong, *TooLong));
	// Tooltip and default value are each one character over the name limit while the variable's
	// own name is short, so the bound must depend on the field and not on string length alone.
	EXPECT_NE(Tooltip.ErrorCode, TEXT("VALIDATION_ERROR")) << Utf8(Tooltip.Raw.Left(300));
}

// Both batches use the same valid, short-named operations, so their count is the one thing that
// differs.
TEST_F(FNameBoundsTest, ABatchOverTheBoundIsRefusedWholeAndOneAtTheBoundRuns)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	const int32 Bound = OrvaneAIRequestLimits::MaxBatchOperations;
	const FToolAnswer Over = CallJson(&FOrvaneAIModule::HandleManageBlueprint,
		TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":") + Operations(Bound + 1) + TEXT("}"));
	EXPECT_EQ(Over.ErrorCode, TEXT("VALIDATION_ERROR"));
	EXPECT_TRUE(Over.Message.Contains(FString::Printf(TEXT("at most %d"), Bound))) << Utf8(Over.Message);
	// Zero rather than Bound: the batch must not be cut down to the allowed size and run in part.
	EXPECT_EQ(Blueprint->NewVariables.Num(), 0) << "nothing of a refused batch runs";

	// Depends on the refused batch having left the Blueprint empty: both batches start at V0, so
	// leftovers would clash with these names and upset the final count.
	const FToolAnswer AtBound = CallJson(&FOrvaneAIModule::HandleManageBlueprint,
		TEXT("{\"blueprint\":\"/Game/Tests/BP_Test\",\"operations\":") + Operations(Bound) + TEXT("}"));
	EXPECT_TRUE(AtBound.bSuccess) << Utf8(AtBound.Raw.Left(300));
	EXPECT_EQ(Blueprint->NewVariables.Num(), Bound);
}

TEST_F(FNameBoundsTest, OverlongNamesInT3DTextAreRefusedNamingTheirField)
{
	MakeActorBlueprint();
	// The five placeholders are, in order, the node's name, the MemberName, the first pin's name,
	// extra text inside the first pin, and the second pin's default value.
	const FString Node = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"%s\"\n")
		TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"%s\")\n")
		TEXT("   CustomProperties Pin (PinId=11111111111111111111111111111111,PinName=\"%s\",PinType.PinCategory=\"exec\"%s)\n")
		TEXT("   CustomProperties Pin (PinId=22222222222222222222222222222222,PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"%s\")\n")
		TEXT("End Object\n");
	// Argument order must follow the placeholders in Node. Links lands directly before the pin's
	// closing bracket, so text given there has to start with a comma; an empty string leaves the
	// pin unlinked.
	auto Text = [&Node](const FString& NodeName, const FString& Member, const FString& PinName, const FString& Links, const FString& Default)
	{
		return FString::Printf(*Node, *NodeName, *Member, *PinName, *Links, *Default);
	};
	struct FCase { const char* Name; FString T3D; const TCHAR* Field; };
	// Each row makes one value too long and keeps the others short, so the field in the message
	// can only come from that value.
	const FCase Cases[] = {
		{ "node name", Text(TooLong, TEXT("PrintString"), TEXT("execute"), TEXT(""), TEXT("x")), TEXT("'Name'") },
		{ "member name", Text(TEXT("A"), TooLong, TEXT("execute"), TEXT(""), TEXT("x")), TEXT("'MemberName'") },
		{ "pin name", Text(TEXT("A"), TEXT("PrintString"), TooLong, TEXT(""), TEXT("x")), TEXT("'PinName'") },
		{ "linked node", Text(TEXT("A"), TEXT("PrintString"), TEXT("execute"), TEXT(",LinkedTo=(") + TooLong + TEXT(" 33333333333333333333333333333333,)"), TEXT("x")), TEXT("'LinkedTo'") },
		// The importer takes blanks around "=": the check reads the key and its value as the importer does.
		{ "blanks around =", Text(TEXT("A"), TEXT("PrintString"), TEXT("execute"), TEXT(",PinType.PinSubCategory = \"") + TooLong + TEXT("\""), TEXT("x")), TEXT("'PinType.PinSubCategory'") },
		{ "blanks before =", Text(TEXT("A"), TEXT("PrintString"), TEXT("execute"), TEXT(",PinType.PinCategory =\"") + TooLong + TEXT("\""), TEXT("x")), TEXT("'PinType.PinCategory'") },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The t3d text as a whole is also longer than a name may be, yet the message has to name
		// the field inside it. Body takes it as a plain string, so its quotes and line breaks need
		// no JSON escaping.
		const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleInjectT3D, Body({ { TEXT("blueprint"), TEXT("/Game/Tests/BP_Test") }, { TEXT("graph"), TEXT("EventGraph") }, { TEXT("t3d"), Case.T3D } }));
		EXPECT_FALSE(Answer.bSuccess);
		EXPECT_TRUE(Answer.Message.Contains(Case.Field)) << Utf8(Answer.Message.Left(300));
		// The message gives the value's own length: a limit of 1023 plus one makes 1024.
		EXPECT_TRUE(Answer.Message.Contains(TEXT("is too long: 1024 characters"))) << Utf8(Answer.Message.Left(300));
	}
	// The default value has 1024 + 10 characters and still goes in. It also shows that the node
	// template itself imports, so the refusals above are due to the names.
	const FToolAnswer LongDefault = Call(&FOrvaneAIModule::HandleInjectT3D, Body({ { TEXT("blueprint"), TEXT("/Game/Tests/BP_Test") }, { TEXT("graph"), TEXT("EventGraph") },
		{ TEXT("t3d"), Text(TEXT("A"), TEXT("PrintString"), TEXT("execute"), TEXT(""), TooLong + TEXT(" free text")) } }));
	EXPECT_TRUE(LongDefault.bSuccess) << Utf8(LongDefault.Raw.Left(300));
}

// Calls CheckT3DNames directly on text, with no Blueprint or handler, to pin down how keys, quotes
// and nesting are read.
TEST(T3DNameBounds, KeysAndValuesAreReadAsTheImporterReadsThem)
{
	const FString Long = FString::ChrN(OrvaneAINames::MaxDerivableNameLength + 1, TEXT('L'));
	const FString Longest = FString::ChrN(OrvaneAINames::MaxDerivableNameLength, TEXT('L'));
	// Refused is the quoted key the error must contain, or null when the text must be accepted.
	struct FRow { const char* Name; FString Text; const TCHAR* Refused; };
	// For a limit of L, the row of escaped quotes holds L - 2 letters and two escaped quotes: L +
	// 2 characters as written, L once unescaped, so it passes. In the next row the value starts
	// with an escaped quote; taking that for the closing quote would read an almost empty name and
	// miss the long one. In the linked pin row only the node name before the blank counts, not the
	// pin id after it.
	const FRow Rows[] = {
		{ "attribute", TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"") + Long + TEXT("\"\nEnd Object"), TEXT("'Name'") },
		{ "property line with blanks", TEXT("Begin Object Name=\"A\"\n  MemberReference = (MemberName = \"") + Long + TEXT("\")\nEnd Object"), TEXT("'MemberName'") },
		{ "bare value in a nested list", TEXT("Begin Object Name=\"A\"\n  Outer=(Inner=((Deep=") + Long + TEXT(")))\nEnd Object"), TEXT("'Deep'") },
		{ "escaped quotes count once", TEXT("  CustomProperties Pin (PinName=\"") + Longest.Left(Longest.Len() - 2) + TEXT("\\\"\\\"\")"), nullptr },
		{ "escaped quotes hold no end", TEXT("  CustomProperties Pin (PinName=\"\\\"") + Long + TEXT("\")"), TEXT("'PinName'") },
		{ "free text", TEXT("  CustomProperties Pin (PinName=\"In\",DefaultValue = \"") + Long + TEXT("\")"), nullptr },
		{ "text macro of free text", TEXT("  NodeComment=NSLOCTEXT(\"\", \"\", \"") + Long + TEXT("\")"), nullptr },
		{ "linked pin", TEXT("  CustomProperties Pin (PinName=\"In\",LinkedTo=(") + Longest + TEXT(" 33333333333333333333333333333333,))"), nullptr },
		{ "prose outside a block", TEXT("Here is the node: ") + Long, nullptr },
	};
	for (const FRow& Row : Rows)
	{
		// Declared inside the loop so that one row's error text cannot satisfy the next row's
		// check.
		FString Error;
		const bool bAccepted = OrvaneAIRequestLimits::CheckT3DNames(Row.Text, Error);
		// Both sides are booleans, so a row fails when a text is wrongly refused as well as when
		// it is wrongly accepted.
		EXPECT_EQ(bAccepted, Row.Refused == nullptr) << Row.Name << ": " << Utf8(Error);
		if (Row.Refused) { EXPECT_TRUE(Error.Contains(Row.Refused)) << Row.Name << ": " << Utf8(Error); }
	}
}
