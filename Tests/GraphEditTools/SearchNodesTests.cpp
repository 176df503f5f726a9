// search_nodes: scoring and its order, the limit, filters, function pins and the animation-graph context.
#include "GraphEditToolsTestSupport.h"

#include "Dom/JsonValue.h"

using namespace GraphEditTest;

namespace
{
	// Every test goes through Search and reads the answer with Results or Named. Both open the
	// "results" array of Answer.Data, so they are meant for answers that carry data, not for a
	// refused body.
	class FSearchNodesTest : public FGraphEditToolsTest
	{
	protected:
		// The body goes in as raw text, not as a built JSON object, so that a test can also send
		// something that does not parse.
		FToolAnswer Search(const FString& Json)
		{
			return CallWithText(&FOrvaneAIModule::HandleSearchNodes, Json);
		}

		// Keeps the order of the answer, which the score and first-entry tests depend on.
		static TArray<TSharedPtr<FJsonObject>> Results(const FToolAnswer& Answer)
		{
			TArray<TSharedPtr<FJsonObject>> Out;
			for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("results"))) { Out.Add(Value->AsObject()); }
			return Out;
		}

		// Gives the first entry with that name, or nullptr when the answer lists none. An entry
		// that matched but fell beyond the limit is also absent, so tests on broad queries raise
		// the limit to 100.
		static TSharedPtr<FJsonObject> Named(const FToolAnswer& Answer, const TCHAR* Name)
		{
			for (const TSharedPtr<FJsonObject>& Entry : Results(Answer))
			{
				if (Entry->GetStringField(TEXT("name")) == Name) { return Entry; }
			}
			return nullptr;
		}

		/** The score the menu gives an entry: exact name, name prefix, name substring, keywords. */
		static int32 ExpectedScore(const FString& Query, const TSharedPtr<FJsonObject>& Entry)
		{
			// Only the name and keywords are lowered here, so the caller must pass Query in lower
			// case already; the comparisons below then respect case without missing anything.
			const FString Name = Entry->GetStringField(TEXT("name")).ToLower();
			FString Keywords;
			Entry->TryGetStringField(TEXT("keywords"), Keywords);
			// The first rule that fits decides and scores are not added up: an exact name is also
			// its own prefix and substring, so this test has to come first. For "not", the name
			// "NOT Boolean" is lowered to "not boolean" and gets 50 as a prefix match.
			if (Name == Query) { return 100; }
			if (Name.StartsWith(Query, ESearchCase::CaseSensitive)) { return 50; }
			if (Name.Contains(Query, ESearchCase::CaseSensitive)) { return 30; }
			// An entry without keywords leaves Keywords empty and ends at 0, which means that no
			// rule explains why it was listed.
			return Keywords.ToLower().Contains(Query, ESearchCase::CaseSensitive) ? 20 : 0;
		}
	};
}

TEST_F(FSearchNodesTest, ResultsComeByScoreThenByNameIgnoringCase)
{
	// Sent as "Not" but scored below as "not", so the test also shows that the handler ignores the
	// case of the query.
	const FToolAnswer Answer = Search(TEXT(R"({"query": "Not", "limit": 100})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TArray<TSharedPtr<FJsonObject>> Entries = Results(Answer);
	ASSERT_GT(Entries.Num(), 2);
	TSet<int32> ScoresSeen;
	for (int32 Index = 0; Index < Entries.Num(); ++Index)
	{
		const int32 Score = ExpectedScore(TEXT("not"), Entries[Index]);
		ASSERT_GT(Score, 0) << Utf8(Entries[Index]->GetStringField(TEXT("name")));
		ScoresSeen.Add(Score);
		if (Index == 0) { continue; }
		// Comparing each entry with the one before it is enough to prove the whole list sorted.
		// The expected scores are worked out again from name and keywords, not read from the
		// answer.
		const int32 Previous = ExpectedScore(TEXT("not"), Entries[Index - 1]);
		ASSERT_GE(Previous, Score) << Utf8(Entries[Index]->GetStringField(TEXT("name")));
		if (Previous == Score)
		{
			// Equal names may stand next to each other, so 0 is accepted as well as a negative
			// result.
			EXPECT_LE(Entries[Index - 1]->GetStringField(TEXT("name")).Compare(Entries[Index]->GetStringField(TEXT("name")), ESearchCase::IgnoreCase), 0);
		}
	}
	// If all entries had one score, the check that scores never rise would pass without testing
	// anything.
	EXPECT_GE(ScoresSeen.Num(), 2) << "the query should meet more than one rule";
}

TEST_F(FSearchNodesTest, ExactNameComesFirstAndSpacesCount)
{
	const FToolAnswer Exact = Search(TEXT(R"({"query": "print string"})"));
	ASSERT_TRUE(Exact.bSuccess) << Utf8(Exact.Raw);
	// Must hold before the first result is read by index below.
	ASSERT_GT(Exact.Data->GetNumberField(TEXT("count")), 0);
	EXPECT_EQ(Results(Exact)[0]->GetStringField(TEXT("name")), TEXT("Print String"));
	EXPECT_EQ(Results(Exact)[0]->GetStringField(TEXT("node_class")), TEXT("K2Node_CallFunction"));

	const FToolAnswer Compact = Search(TEXT(R"({"query": "printstring"})"));
	EXPECT_EQ(Named(Compact, TEXT("Print String")), nullptr) << "unlike insert_node, the search compares spaces as they stand";
}

TEST_F(FSearchNodesTest, LimitIsCutToAWholeNumberAndHeldToOneToHundred)
{
	// Limit is a piece of JSON text placed after the query, and Most is the number of entries
	// expected back.
	struct FCase { const TCHAR* Limit; int32 Most; };
	// The number is cut before the range is applied: 0.5 becomes 0 and gives the default 20 just
	// as 0 does, while 7.9 becomes 7. Outside the range, 150 comes down to 100 and -3 goes up to
	// 1.
	const FCase Cases[] = { { TEXT(""), 20 }, { TEXT(R"(, "limit": 0)"), 20 }, { TEXT(R"(, "limit": 0.5)"), 20 },
		{ TEXT(R"(, "limit": 150)"), 100 }, { TEXT(R"(, "limit": -3)"), 1 }, { TEXT(R"(, "limit": 7.9)"), 7 } };
	for (const FCase& Case : Cases)
	{
		// The piece brings its own leading comma, so the last case makes {"query": "e", "limit":
		// 7.9}.
		const FToolAnswer Answer = Search(FString::Printf(TEXT(R"({"query": "e"%s})"), Case.Limit));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		const int32 Total = static_cast<int32>(Answer.Data->GetNumberField(TEXT("total_matches")));
		// total_matches counts the matches before the cut. With more than 100 of them, the count
		// returned can only be the limit in force, not a shortage of matches.
		ASSERT_GT(Total, 100) << "the query must match more actions than any limit";
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("count")), Case.Most) << Utf8(Case.Limit);
		EXPECT_EQ(Results(Answer).Num(), Case.Most) << Utf8(Case.Limit);
	}
}

TEST_F(FSearchNodesTest, FunctionEntriesCarryTheirReferenceAndPins)
{
	const FToolAnswer Answer = Search(TEXT(R"({"query": "print string", "include_pins": true, "limit": 100})"));
	const TSharedPtr<FJsonObject> Print = Named(Answer, TEXT("Print String"));
	ASSERT_TRUE(Print.IsValid()) << Utf8(Answer.Raw);
	const TSharedPtr<FJsonObject> Reference = Print->GetObjectField(TEXT("function_reference"));
	EXPECT_EQ(Reference->GetStringField(TEXT("member_name")), TEXT("PrintString"));
	EXPECT_EQ(Reference->GetStringField(TEXT("member_parent")), TEXT("/Script/Engine.KismetSystemLibrary"));
	const TArray<TSharedPtr<FJsonValue>> Pins = Print->GetArrayField(TEXT("pins"));
	// Two exec pins and at least one parameter; it also guards the reads of the first two pins.
	ASSERT_GE(Pins.Num(), 3);
	EXPECT_EQ(Pins[0]->AsObject()->GetStringField(TEXT("name")), TEXT("execute"));
	EXPECT_EQ(Pins[0]->AsObject()->GetStringField(TEXT("direction")), TEXT("input"));
	EXPECT_EQ(Pins[0]->AsObject()->GetStringField(TEXT("category")), TEXT("exec"));
	EXPECT_EQ(Pins[1]->AsObject()->GetStringField(TEXT("name")), TEXT("then"));
	EXPECT_EQ(Pins[1]->AsObject()->GetStringField(TEXT("direction")), TEXT("output"));

	const FToolAnswer Pure = Search(TEXT(R"({"query": "not boolean", "include_pins": true})"));
	const TSharedPtr<FJsonObject> Not = Named(Pure, TEXT("NOT Boolean"));
	ASSERT_TRUE(Not.IsValid()) << Utf8(Pure.Raw);
	// Needed because the loop alone would pass if the pins were empty or had no return value.
	bool bHasReturn = false;
	for (const TSharedPtr<FJsonValue>& Pin : Not->GetArrayField(TEXT("pins")))
	{
		EXPECT_FALSE(Pin->AsObject()->HasField(TEXT("category"))) << "a pure call has no exec pins";
		if (Pin->AsObject()->GetStringField(TEXT("name")) == TEXT("ReturnValue"))
		{
			bHasReturn = true;
			EXPECT_EQ(Pin->AsObject()->GetStringField(TEXT("direction")), TEXT("output"));
			EXPECT_EQ(Pin->AsObject()->GetStringField(TEXT("type")), TEXT("bool"));
		}
	}
	EXPECT_TRUE(bHasReturn);

	// Pins are listed only on request: the same query without include_pins must leave the field
	// out.
	const FToolAnswer Without = Search(TEXT(R"({"query": "print string"})"));
	EXPECT_FALSE(Named(Without, TEXT("Print String"))->HasField(TEXT("pins")));
	// Branch is not a function call, so it has neither a reference nor pins, even though pins are
	// asked for.
	const FToolAnswer Branch = Search(TEXT(R"({"query": "branch", "include_pins": true})"));
	const TSharedPtr<FJsonObject> BranchEntry = Named(Branch, TEXT("Branch"));
	ASSERT_TRUE(BranchEntry.IsValid()) << Utf8(Branch.Raw);
	EXPECT_FALSE(BranchEntry->HasField(TEXT("function_reference")));
	EXPECT_FALSE(BranchEntry->HasField(TEXT("pins")));
}

TEST_F(FSearchNodesTest, ClassAndCategoryFiltersNarrowTheList)
{
	// The filter is a part of the class name in another case, and it must still select functions
	// whose parent path contains "KismetMath".
	const FToolAnswer ByClass = Search(TEXT(R"({"query": "e", "class": "kismetmath", "limit": 100})"));
	// An empty list would let the loop below pass with nothing checked.
	ASSERT_GT(ByClass.Data->GetNumberField(TEXT("count")), 0) << Utf8(ByClass.Raw);
	for (const TSharedPtr<FJsonObject>& Entry : Results(ByClass))
	{
		ASSERT_TRUE(Entry->HasField(TEXT("function_reference"))) << Utf8(Entry->GetStringField(TEXT("name")));
		EXPECT_TRUE(Entry->GetObjectField(TEXT("function_reference"))->GetStringField(TEXT("member_parent")).Contains(TEXT("KismetMath")));
	}
	const FToolAnswer ByCategory = Search(TEXT(R"({"query": "e", "category": "BOOLEAN", "limit": 100})"));
	ASSERT_GT(ByCategory.Data->GetNumberField(TEXT("count")), 0) << Utf8(ByCategory.Raw);
	for (const TSharedPtr<FJsonObject>& Entry : Results(ByCategory))
	{
		EXPECT_TRUE(Entry->GetStringField(TEXT("category")).Contains(TEXT("boolean"), ESearchCase::IgnoreCase));
	}
}

TEST_F(FSearchNodesTest, NothingMatchingAndBadBodies)
{
	// Two things at once: a query that matches nothing is a success with zero counts, and a
	// Blueprint that cannot be found is no error.
	const FToolAnswer None = Search(TEXT(R"({"query": "zzqxnothing", "blueprint": "BP_Nowhere"})"));
	ASSERT_TRUE(None.bSuccess) << "an unknown Blueprint only changes the context";
	EXPECT_EQ(None.Data->GetNumberField(TEXT("count")), 0);
	EXPECT_EQ(None.Data->GetNumberField(TEXT("total_matches")), 0);
	EXPECT_EQ(Results(None).Num(), 0);

	const FToolAnswer Bad = Search(TEXT("not json"));
	EXPECT_EQ(Bad.ErrorCode, TEXT("INVALID_JSON"));
	EXPECT_EQ(Bad.Message, TEXT("Could not parse request body"));
	EXPECT_TRUE(Bad.Suggestions.IsEmpty());
}

TEST_F(FSearchNodesTest, AnimationGraphContextListsPoseAndPureNodesOnly)
{
	// Has to come before the searches that name the Blueprint, since a search with an unknown one
	// still succeeds and would not show the mistake by an error.
	MakeAnimBlueprint();
	const FToolAnswer Anim = Search(TEXT(R"({"query": "b", "blueprint": "/Game/Anim/ABP_Test", "limit": 100})"));
	ASSERT_TRUE(Anim.bSuccess) << Utf8(Anim.Raw);
	EXPECT_TRUE(Named(Anim, TEXT("Blend")).IsValid()) << "animation nodes are listed";
	EXPECT_EQ(Named(Anim, TEXT("Branch")), nullptr) << "exec nodes are not";
	EXPECT_TRUE(Named(Search(TEXT(R"({"query": "not boolean", "blueprint": "/Game/Anim/ABP_Test"})")), TEXT("NOT Boolean")).IsValid()) << "pure functions are";
	EXPECT_EQ(Named(Search(TEXT(R"({"query": "print string", "blueprint": "/Game/Anim/ABP_Test"})")), TEXT("Print String")), nullptr) << "impure functions are not";

	// The same query and limit without the Blueprint, so the context is the only difference, and
	// the two expectations turn round: Branch is listed and Blend is not.
	const FToolAnswer Plain = Search(TEXT(R"({"query": "b", "limit": 100})"));
	EXPECT_EQ(Named(Plain, TEXT("Blend")), nullptr) << "no animation node outside an animation graph";
	EXPECT_TRUE(Named(Plain, TEXT("Branch")).IsValid());
}

TEST_F(FSearchNodesTest, TooltipsLongerThanTwoHundredCharactersAreCut)
{
	UFunction* Function = FindClass(TEXT("/Script/Engine.KismetSystemLibrary"))->FindFunctionByName(FName(TEXT("PrintString")));
	ASSERT_NE(Function, nullptr);
	// The tooltip sits on the engine's own function object, which other tests search too, so the
	// text is kept here and put back after the cases.
	const FString Original = Function->GetMetaData(TEXT("ToolTip"));
	struct FCase { int32 Length; FString Expected; };
	const FString Exact = FString::ChrN(200, TEXT('a'));
	// The two sides of the boundary: 200 characters come back whole, while 201 are cut to the
	// first 200 plus three dots, 203 in all.
	const FCase Cases[] = { { 200, Exact }, { 201, Exact + TEXT("...") } };
	for (const FCase& Case : Cases)
	{
		Function->SetMetaData(FName(TEXT("ToolTip")), FString::ChrN(Case.Length, TEXT('a')));
		const TSharedPtr<FJsonObject> Print = Named(Search(TEXT(R"({"query": "print string"})")), TEXT("Print String"));
		ASSERT_TRUE(Print.IsValid());
		EXPECT_EQ(Print->GetStringField(TEXT("tooltip")), Case.Expected) << Case.Length;
	}
	Function->SetMetaData(FName(TEXT("ToolTip")), Original);
}
