// edit_blueprint: the batch frame (results, counts, atomic rollback, compile and save, warnings) and the wiring
// operations.
#include "GraphEditToolsTestSupport.h"

#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Editor/Transactor.h"
#include "K2Node_CustomEvent.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/EditorSeams.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "TestOnlyNodes.h"

using namespace GraphEditTest;

namespace
{
	// Sends batches for the inherited BP_Test through HandleEditGraph. Link counts are then read
	// from the live pins, so a test sees both what the answer claims and what the graph holds.
	class FEditGraphTest : public FEventAndPrintTest
	{
	protected:
		FToolAnswer Edit(const FString& Operations, const TCHAR* Extra = TEXT(""))
		{
			// Extra follows the operations array directly and has to start with a comma. Nothing
			// is escaped, so the arguments must already be valid inside JSON.
			return CallWithText(&FOrvaneAIModule::HandleEditGraph,
				FString::Printf(TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "operations": %s%s})"), *Operations, Extra));
		}

		// Action is passed through as given, which lets the tests vary its case. The source is
		// meant to be an output pin and the target an input pin; one test swaps them to get an
		// error.
		FString Wire(const TCHAR* Action, const FString& SourceNode, const TCHAR* SourcePin, const FString& TargetNode, const TCHAR* TargetPin) const
		{
			return FString::Printf(TEXT(R"({"action": "%s", "source_node": "%s", "source_pin": "%s", "target_node": "%s", "target_pin": "%s"})"),
				Action, *SourceNode, SourcePin, *TargetNode, TargetPin);
		}

		// Mixes cases on purpose: a capitalized action, an upper-case node name and "Execute" for
		// the pin "execute". The tests that use this as their good operation therefore also depend
		// on lookup ignoring case.
		FString Connect() const { return Wire(TEXT("Connect"), Event->GetName().ToUpper(), TEXT("then"), Print->GetName(), TEXT("Execute")); }

		static TSharedPtr<FJsonObject> Result(const FToolAnswer& Answer, int32 Index)
		{
			return Answer.Data->GetArrayField(TEXT("results"))[Index]->AsObject();
		}

		// Turns the asset's package name into the path of its file on disk. SetUp points the
		// project at a scratch folder first, so a path under /Game resolves there.
		static FString FileOf(const UObject* Asset)
		{
			return FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
		}

	};
}

TEST_F(FEditGraphTest, ConnectAndDisconnectByNameInAnyCase)
{
	const FToolAnswer Answer = Edit(FString::Printf(TEXT("[%s]"), *Connect()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 1);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 0);
	// The action comes back spelled as it was sent, not in a normalized form.
	EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("action")), TEXT("Connect"));
	EXPECT_TRUE(Result(Answer, 0)->GetBoolField(TEXT("success")));
	ASSERT_EQ(Pin(Print, TEXT("execute"))->LinkedTo.Num(), 1);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compile_success")));
	EXPECT_TRUE(Answer.Data->HasField(TEXT("compile_messages")));
	// The batch also saves: the Blueprint was created in memory, so a file at this path comes from
	// the call.
	EXPECT_TRUE(FPaths::FileExists(FileOf(Blueprint)));

	// The second operation finds the link already gone and still counts as a success, which makes
	// it harmless to repeat a disconnect.
	const FToolAnswer Undone = Edit(FString::Printf(TEXT("[%s, %s]"),
		*Wire(TEXT("DISCONNECT"), Event->GetName(), TEXT("then"), Print->GetName(), TEXT("execute")),
		*Wire(TEXT("disconnect"), Event->GetName(), TEXT("then"), Print->GetName(), TEXT("execute"))));
	EXPECT_EQ(Undone.Data->GetNumberField(TEXT("operations_succeeded")), 2) << "disconnecting unlinked pins succeeds";
	EXPECT_EQ(Pin(Print, TEXT("execute"))->LinkedTo.Num(), 0);
}

TEST_F(FEditGraphTest, OperationFailuresAreResultsAndTheBatchGoesOn)
{
	// Eight elements: a good connect, an empty action, a missing action, a bare number, an unknown
	// action, an unknown source, an unknown target and swapped pins. The number gets no result and
	// is not counted, which leaves one success, six failures and seven results. Indexes shift
	// after it: "explode" is element 4 but result 3.
	const FString Ops = FString::Printf(TEXT(R"([%s, {"action": ""}, {"source_node": "x"}, 7, {"action": "explode"}, %s, %s, %s])"),
		*Connect(),
		*Wire(TEXT("connect"), TEXT("Ghost"), TEXT("then"), Print->GetName(), TEXT("execute")),
		*Wire(TEXT("connect"), Event->GetName(), TEXT("then"), TEXT("Ghost"), TEXT("execute")),
		*Wire(TEXT("connect"), Print->GetName(), TEXT("execute"), Event->GetName(), TEXT("then")));
	const FToolAnswer Answer = Edit(Ops);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 1);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 6);
	ASSERT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 7) << "an element that is no object gets no result";
	// With an empty action there is nothing to echo, so the field is left out instead of being
	// sent empty.
	EXPECT_FALSE(Result(Answer, 1)->HasField(TEXT("action")));
	EXPECT_EQ(Result(Answer, 1)->GetStringField(TEXT("error")), TEXT("'action' field is required"));
	EXPECT_EQ(Result(Answer, 2)->GetStringField(TEXT("error_code")), TEXT("MISSING_FIELD"));
	EXPECT_EQ(Result(Answer, 3)->GetStringField(TEXT("error")), TEXT("Unknown action: explode"));
	EXPECT_EQ(Result(Answer, 4)->GetStringField(TEXT("error")), TEXT("Source node not found: Ghost"));
	EXPECT_EQ(Result(Answer, 5)->GetStringField(TEXT("error")), TEXT("Target node not found: Ghost"));
	EXPECT_EQ(Result(Answer, 6)->GetStringField(TEXT("error_code")), TEXT("PIN_NOT_FOUND"));
	// PrintString does have a pin called execute, but it is an input. The lookup takes direction
	// into account, and the message says which direction it wanted.
	EXPECT_EQ(Result(Answer, 6)->GetStringField(TEXT("error")), FString::Printf(TEXT("Source pin not found: %s.execute (output)"), *Print->GetName()));
	EXPECT_EQ(Pin(Print, TEXT("execute"))->LinkedTo.Num(), 1) << "the good operation stays applied";
}

TEST_F(FEditGraphTest, IncompatiblePinsFailWithTheSchemaMessage)
{
	// "then" carries execution and "InString" carries a string. Both pins exist in the right
	// direction, so the failure comes from the connection and not from the lookup.
	const FToolAnswer Answer = Edit(FString::Printf(TEXT("[%s]"), *Wire(TEXT("connect"), Event->GetName(), TEXT("then"), Print->GetName(), TEXT("InString"))));
	const TSharedPtr<FJsonObject> Failed = Result(Answer, 0);
	EXPECT_EQ(Failed->GetStringField(TEXT("error_code")), TEXT("CONNECTION_FAILED"));
	EXPECT_TRUE(Failed->GetStringField(TEXT("error")).StartsWith(TEXT("Connection failed: "))) << Utf8(Answer.Raw);
	// Being longer than the bare prefix shows that a reason follows it, without tying the test to
	// the schema's wording.
	EXPECT_GT(Failed->GetStringField(TEXT("error")).Len(), FString(TEXT("Connection failed: ")).Len());
}

TEST_F(FEditGraphTest, AConnectionThatNoSchemaMakesFailsWithItsOwnText)
{
	struct FRow { const TCHAR* Graph; UClass* Schema; const TCHAR* Expected; };
	// The first row has no schema to ask; the second has one that yields no link. Neither supplies
	// a reason, so the handler's own texts are expected.
	const FRow Rows[] = {
		{ TEXT("NoSchema"), nullptr, TEXT("Connection failed: Graph has no schema") },
		{ TEXT("AllowsButFails"), UOrvaneTestAllowButFailSchema::StaticClass(), TEXT("Connection failed: pins may be incompatible") },
	};
	for (const FRow& Row : Rows)
	{
		// The graph starts with the K2 schema so that the call nodes can be built normally. The
		// schema under test replaces it afterwards, just before the edit.
		UEdGraph* Other = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(Row.Graph), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
		ASSERT_NE(Other, nullptr);
		// Lists the graph in the Blueprint, so that the request's "graph" field can find it by
		// name.
		Blueprint->FunctionGraphs.Add(Other);
		UK2Node_CallFunction* First = AddCall(Other, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 0, 0);
		UK2Node_CallFunction* Second = AddCall(Other, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 400, 0);
		Other->Schema = Row.Schema;
		const FToolAnswer Answer = Edit(FString::Printf(TEXT("[%s]"), *Wire(TEXT("connect"), First->GetName(), TEXT("then"), Second->GetName(), TEXT("execute"))),
			*FString::Printf(TEXT(R"(, "graph": "%s")"), Row.Graph));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error_code")), TEXT("CONNECTION_FAILED")) << Utf8(Row.Graph);
		EXPECT_EQ(Result(Answer, 0)->GetStringField(TEXT("error")), Row.Expected) << Utf8(Answer.Raw);
		EXPECT_EQ(Pin(Second, TEXT("execute"))->LinkedTo.Num(), 0) << Utf8(Row.Graph);
	}
}

TEST_F(FEditGraphTest, AtomicBatchWithAFailureIsRolledBackWithoutCompiling)
{
	UE::StandIn::CreateEditorEngine();
	// Taken before the batch, since the claim is about this call adding no compile, not about the
	// total.
	const int32 CompilesBefore = UE::StandIn::GetCompileCount();
	const FString Ops = FString::Printf(TEXT(R"([%s, {"action": "explode"}])"), *Connect());
	const FToolAnswer Answer = Edit(Ops, TEXT(R"(, "atomic": true)"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("rolled_back")));
	// Nothing stays applied after a rollback, so the success count is 0 although result 0 still
	// says success. The results tell how each operation fared on its own, which shows the caller
	// that just "explode" needs fixing.
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 0);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 1);
	EXPECT_TRUE(Result(Answer, 0)->GetBoolField(TEXT("success")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("message")), TEXT("atomic mode: 1 operation(s) failed; all changes rolled back, graph unchanged. Fix the failing operations and resend the full batch."));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("compile_success")));
	EXPECT_EQ(Pin(Print, TEXT("execute"))->LinkedTo.Num(), 0);
	EXPECT_EQ(UE::StandIn::GetCompileCount(), CompilesBefore);

	// The counterpart without a failure: the rolled_back field is absent, not false, and the
	// compile is reported as in a batch that is not atomic.
	const FToolAnswer Clean = Edit(FString::Printf(TEXT("[%s]"), *Connect()), TEXT(R"(, "atomic": true)"));
	EXPECT_FALSE(Clean.Data->HasField(TEXT("rolled_back")));
	EXPECT_TRUE(Clean.Data->HasField(TEXT("compile_success")));
	UE::StandIn::DestroyEditorEngine();
}

TEST_F(FEditGraphTest, ACommittedBatchIsOneUndoStepAndRedoesWhole)
{
	UE::StandIn::CreateEditorEngine();
	// Added outside any batch, so its creation is not part of the undo step: undoing must bring
	// this node back, not remove it.
	UK2Node_CallFunction* Doomed = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 0);
	const FString Original = Pin(Print, TEXT("InString"))->DefaultValue;
	const FToolAnswer Answer = Edit(FString::Printf(TEXT(R"([%s,
		{"action": "set_pin_default", "node": "%s", "pin": "InString", "value": "hello"},
		{"action": "delete_node", "node": "%s"}])"), *Connect(), *Print->GetName(), *Doomed->GetName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 3) << Utf8(Answer.Raw);
	// A link, a pin default and a deletion must share one transaction. With one per operation, a
	// single undo would revert just the deletion.
	ASSERT_EQ(GEditor->Trans->GetQueueLength(), 1);
	EXPECT_EQ(GEditor->Trans->GetTransaction(0)->GetTitle().ToString(), TEXT("Orvane: Edit Graph"));

	// Checks both ends of the link, the default text and the deleted node together, because an
	// undo that restored one side of a link or skipped the node list would leave the graph
	// inconsistent. When tells which of the three stages failed.
	const auto ExpectBatchApplied = [&](bool bApplied, const char* When)
	{
		EXPECT_EQ(Pin(Print, TEXT("execute"))->LinkedTo.Num(), bApplied ? 1 : 0) << When;
		EXPECT_EQ(Pin(Event, TEXT("then"))->LinkedTo.Num(), bApplied ? 1 : 0) << When;
		EXPECT_EQ(Pin(Print, TEXT("InString"))->DefaultValue, bApplied ? FString(TEXT("hello")) : Original) << When;
		EXPECT_EQ(Graph->Nodes.Contains(Doomed), !bApplied) << When;
	};
	ExpectBatchApplied(true, "after the batch");
	ASSERT_TRUE(GEditor->UndoTransaction());
	ExpectBatchApplied(false, "after one undo");
	ASSERT_TRUE(GEditor->RedoTransaction());
	ExpectBatchApplied(true, "after the redo");
	UE::StandIn::DestroyEditorEngine();
}

TEST_F(FEditGraphTest, EmptyBatchStillCompilesAndReportsOrphansOfTheWholeGraph)
{
	// Linking Print to After leaves Event as the node without connections. The two calls are
	// joined to each other but no event feeds them, so they are unreachable and not orphaned. One
	// graph thus gives both kinds of warning.
	UK2Node_CallFunction* After = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 0);
	Link(Print, TEXT("then"), After, TEXT("execute"));
	const int32 CompilesBefore = UE::StandIn::GetCompileCount();
	// No operation touches a node here, so the warnings must come from a look at the whole graph
	// and not just at edited nodes.
	const FToolAnswer Answer = Edit(TEXT("[]"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 0);
	EXPECT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 0);
	EXPECT_GT(UE::StandIn::GetCompileCount(), CompilesBefore);
	TArray<FString> Orphans;
	for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("orphaned_node_warnings"))) { Orphans.Add(Value->AsString()); }
	EXPECT_TRUE(Orphans.Contains(FString::Printf(TEXT("ORPHANED NODE: '%s' (%s) has no connections \u2014 consider deleting it with edit_blueprint delete_node"),
		*Event->GetName(), *Event->GetNodeTitle(ENodeTitleType::FullTitle).ToString())));
	EXPECT_TRUE(Answer.Data->HasField(TEXT("unreachable_node_warnings"))) << "the unfed Print String chain is a dead path";
}

TEST_F(FEditGraphTest, RequestErrors)
{
	// These faults concern the request as a whole, so they are expected in the answer's own
	// ErrorCode and Message and not in a results entry.
	struct FCase { const TCHAR* Body; const TCHAR* Code; const TCHAR* Message; };
	const FCase Cases[] = {
		{ TEXT("[]"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON") },
		{ TEXT(R"({"operations": []})"), TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required and must be a non-empty string") },
		{ TEXT(R"({"blueprint": "/Game/Nope", "operations": []})"), TEXT("BLUEPRINT_NOT_FOUND"), TEXT("Blueprint not found: /Game/Nope") },
		{ TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "graph": "G", "operations": []})"), TEXT("GRAPH_NOT_FOUND"), TEXT("Graph not found: G") },
		{ TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "operations": {}})"), TEXT("MISSING_FIELD"), TEXT("'operations' array is required") },
	};
	for (const FCase& Case : Cases)
	{
		// Sends the body directly, since Edit always adds a valid blueprint and the operations
		// key, which are what these rows leave out or spoil.
		const FToolAnswer Answer = CallWithText(&FOrvaneAIModule::HandleEditGraph, Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Message, Case.Message) << Utf8(Case.Body);
	}
}
