// The T3D import tool end to end: checks before anything changes, the import with placement, compile and save,
// partial imports with their warnings, and the envelope the agent reads back.
#include "BlueprintToolsTestSupport.h"

#include "EdGraphNode_Comment.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Editor/Transactor.h"
#include "K2Node_Knot.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "HAL/PlatformFileManager.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Package.h"

using namespace BlueprintToolsTest;

namespace
{
	// Drives HandleInjectT3D with JSON request bodies and checks both the answer and the graph
	// left behind. The fixture points the project at a temporary directory, so a test can look for
	// the saved package on disk. PrintBlock writes the T3D text, Inject wraps it in a request, and
	// the assertions find nodes again by the names given to PrintBlock. The requests name
	// /Game/Tests/BP_Test, so a test must call MakeActorBlueprint before it can expect a
	// successful import. Tests that look at undo also create the editor engine first, and TearDown
	// destroys it.
	class FInjectT3DTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			// The base fixture is set up before the project path is changed, and TearDown undoes
			// the base part before it replaces the path.
			FBlueprintToolsTest::SetUp();
			UE::StandIn::SetProjectFile(FPaths::Combine(Project.Path(), TEXT("Demo.uproject")));
		}

		void TearDown() override
		{
			// This runs after each test of the fixture, also after those that never created an
			// editor engine, so it must cope with there being none. The project path is held
			// outside the fixture object and would otherwise carry over into later tests.
			UE::StandIn::DestroyEditorEngine();
			FBlueprintToolsTest::TearDown();
			UE::StandIn::SetProjectFile(FString());
		}

		// An empty Graph is still sent as a field, and the nodes then land in the event graph. The
		// helper does not send auto_layout, so tests that need it build the request themselves.
		FToolAnswer Inject(const FString& Blueprint, const FString& Graph, const FString& T3D)
		{
			return Call(&FOrvaneAIModule::HandleInjectT3D, Body({ { TEXT("blueprint"), Blueprint }, { TEXT("graph"), Graph }, { TEXT("t3d"), T3D } }));
		}

		// The ids are placeholders made from Name: for "A" they are LINK_A_EXEC, LINK_A_THEN and
		// LINK_A_STR. Another block in the same text can link to them, while a pin already in the
		// graph must be named by its real PinId. ExecLinks holds "NodeName PinId" without the
		// closing comma, so "A LINK_A_THEN" becomes ",LinkedTo=(A LINK_A_THEN,)". Passing another
		// Function gives a node whose function may not resolve.
		static FString PrintBlock(const TCHAR* Name, const FString& ExecLinks = FString(), const TCHAR* Function = TEXT("PrintString"))
		{
			return FString::Printf(TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"%s\"\n"), Name)
				+ FString::Printf(TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"%s\")\n"), Function)
				+ FString::Printf(TEXT("   NodeGuid=GUID_%s\n"), Name)
				+ FString::Printf(TEXT("   CustomProperties Pin (PinId=LINK_%s_EXEC,PinName=\"execute\",PinType.PinCategory=\"exec\"%s)\n"), Name,
					ExecLinks.IsEmpty() ? TEXT("") : *(TEXT(",LinkedTo=(") + ExecLinks + TEXT(",)")))
				+ FString::Printf(TEXT("   CustomProperties Pin (PinId=LINK_%s_THEN,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n"), Name)
				+ FString::Printf(TEXT("   CustomProperties Pin (PinId=LINK_%s_STR,PinName=\"InString\",PinType.PinCategory=\"string\",DefaultValue=\"From %s\")\n"), Name, Name)
				+ TEXT("End Object\n");
		}

		// A missing field gives an empty array, so a comparison with an expected list fails with a
		// readable difference instead of stopping the run. Data is dereferenced unchecked, which
		// is why callers assert success first.
		static TArray<FString> Strings(const TSharedPtr<FJsonObject>& Data, const TCHAR* Field)
		{
			TArray<FString> Out;
			const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
			if (Data->TryGetArrayField(Field, Values)) { for (const TSharedPtr<FJsonValue>& Value : *Values) { Out.Add(Value->AsString()); } }
			return Out;
		}

		// Turns a long package name into the path of its .uasset file. The result depends on the
		// project set in SetUp, so call it only from within a test.
		FString PackageFile(const TCHAR* PackageName) const
		{
			return FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
		}

		// The test framework builds a new fixture object for each test, so this directory object
		// is not shared between tests. As a member it outlives TearDown.
		UE::StandIn::Test::FTempDir Project;
	};
}

// The inputs show the order of the checks. The second request both lacks t3d and names a Blueprint
// that does not exist, and MISSING_FIELD has to win; only when t3d is filled in does the same path
// give BLUEPRINT_NOT_FOUND.
TEST_F(FInjectT3DTest, FieldsAreCheckedBeforeLookupsAndNothingChangesOnInvalidText)
{
	// This is well-formed JSON, but an array. The handler needs an object at the top level and
	// answers with the same code as for text it cannot parse.
	FToolAnswer Answer = CallWithText(&FOrvaneAIModule::HandleInjectT3D, TEXT("[1,2]"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_JSON"));
	Answer = Call(&FOrvaneAIModule::HandleInjectT3D, Body({ { TEXT("blueprint"), TEXT("/Game/Nowhere/BP_None") } }));
	EXPECT_EQ(Answer.ErrorCode, TEXT("MISSING_FIELD"));
	EXPECT_EQ(Answer.Message, TEXT("'t3d' field is required and must be non-empty"));
	EXPECT_EQ(Answer.Suggestions, (TArray<FString>{ TEXT("Check the required fields in the tool schema") }));
	Answer = Inject(TEXT("/Game/Nowhere/BP_None"), FString(), PrintBlock(TEXT("A")));
	EXPECT_EQ(Answer.ErrorCode, TEXT("BLUEPRINT_NOT_FOUND"));

	UBlueprint* Blueprint = MakeActorBlueprint();
	Answer = Inject(TEXT("/Game/Tests/BP_Test"), TEXT("Nope"), PrintBlock(TEXT("A")));
	EXPECT_EQ(Answer.ErrorCode, TEXT("GRAPH_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Graph not found: Nope"));

	// Counted just before the refused import, so that the equal count at the end shows the links
	// were checked before any node was added.
	const int32 NodesBefore = EventGraph(Blueprint)->Nodes.Num();
	// The id has the right form, 32 digits, but no block in the text defines it, so the whole text
	// is refused rather than the one link dropped.
	Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), PrintBlock(TEXT("A"), TEXT("Somewhere 22222222222222222222222222222222")));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_T3D"));
	// Only the start of the message is fixed here. The case option is given because StartsWith
	// ignores case by default.
	EXPECT_TRUE(Answer.Message.StartsWith(TEXT("LinkedTo references PinId '22222222222222222222222222222222'"), ESearchCase::CaseSensitive)) << Utf8(Answer.Message);
	EXPECT_EQ(Answer.Suggestions.Num(), 3);
	EXPECT_EQ(EventGraph(Blueprint)->Nodes.Num(), NodesBefore);
}

// Covers both ways to name a link target in one import: a real PinId for a node already in the
// graph and a placeholder id for a node in the same text.
TEST_F(FInjectT3DTest, NewNodesAreWiredToExistingOnesCompiledSavedAndReadBack)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 400, 96);
	UEdGraphPin* ExistingThen = Pin(Existing, TEXT("then"));
	// The chain is Existing.then to First.execute, then First.then to Second.execute. Each link is
	// written on its input side only, so the import has to fill in the output side itself.
	const FString Text = PrintBlock(TEXT("First"), Existing->GetName() + TEXT(" ") + ExistingThen->PinId.ToString())
		+ PrintBlock(TEXT("Second"), TEXT("First LINK_First_THEN"));
	// Without this check, a file left from elsewhere would make the save test at the end pass even
	// if nothing had been saved.
	ASSERT_FALSE(FPaths::FileExists(PackageFile(TEXT("/Game/Tests/BP_Test"))));

	const FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), TEXT("EventGraph"), Text);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TSharedPtr<FJsonObject> Data = Answer.Data;
	EXPECT_EQ(Data->GetIntegerField(TEXT("nodes_requested")), 2);
	EXPECT_EQ(Data->GetIntegerField(TEXT("nodes_imported")), 2);
	EXPECT_FALSE(Data->HasField(TEXT("nodes_rejected")));
	EXPECT_FALSE(Data->HasField(TEXT("import_warnings"))) << Utf8(Answer.Raw);
	EXPECT_TRUE(Data->GetBoolField(TEXT("compile_success")));
	TArray<FString> Keys;
	// The arrays are compared element by element, so this fixes the order of the fields as well as
	// their names. A new field in a plain successful answer fails here until it is added to the
	// list.
	Data->Values.GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("nodes_requested"), TEXT("nodes_imported"), TEXT("compile_success"), TEXT("compile_messages"), TEXT("imported_nodes"), TEXT("readback_t3d") }));

	const TArray<TSharedPtr<FJsonValue>> Nodes = Data->GetArrayField(TEXT("imported_nodes"));
	ASSERT_EQ(Nodes.Num(), 2);
	const TSharedPtr<FJsonObject> First = Nodes[0]->AsObject();
	EXPECT_EQ(First->GetStringField(TEXT("name")), TEXT("First"));
	EXPECT_EQ(First->GetStringField(TEXT("class")), TEXT("K2Node_CallFunction"));
	const TArray<TSharedPtr<FJsonValue>> Pins = First->GetArrayField(TEXT("pins"));
	// The pins are read by index below, in the order of the text: execute, then, InString. A
	// different count must therefore stop the test before an index goes out of range.
	ASSERT_EQ(Pins.Num(), 3);
	const TSharedPtr<FJsonObject> Exec = Pins[0]->AsObject();
	EXPECT_EQ(Exec->GetStringField(TEXT("direction")), TEXT("input"));
	EXPECT_EQ(Exec->GetStringField(TEXT("type")), TEXT("exec"));
	EXPECT_EQ(Strings(Exec, TEXT("linked_to")), (TArray<FString>{ Existing->GetName() + TEXT(".then") }));
	// A pin without a default value has no such field at all, which differs from a field holding
	// an empty string.
	EXPECT_FALSE(Exec->HasField(TEXT("default")));
	EXPECT_EQ(Strings(Pins[1]->AsObject(), TEXT("linked_to")), (TArray<FString>{ TEXT("Second.execute") }));
	EXPECT_EQ(Pins[2]->AsObject()->GetStringField(TEXT("default")), TEXT("From First"));

	UEdGraphNode* FirstNode = nullptr;
	// The name "First" was free in the graph, so the imported node keeps it and can be found by
	// it. A taken name would be changed on import.
	for (UEdGraphNode* Node : Graph->Nodes) { if (Node && Node->GetName() == TEXT("First")) { FirstNode = Node; } }
	ASSERT_NE(FirstNode, nullptr);
	// A link is stored in both pins. The JSON above showed it from the new node's side; this looks
	// at the old node's pin, which would stay empty if the link had been made on one side only.
	EXPECT_EQ(ExistingThen->LinkedTo, (TArray<UEdGraphPin*>{ Pin(FirstNode, TEXT("execute")) })) << "the existing pin lists the new one";
	// The text gives no position, so the tool must choose one. Existing stands at X 400, and First
	// has to end up to the right of that.
	EXPECT_GT(FirstNode->NodePosX, Existing->NodePosX) << "placed after the node that feeds it";

	const FString Readback = Data->GetStringField(TEXT("readback_t3d"));
	EXPECT_TRUE(Readback.Contains(TEXT("Name=\"First\""))) << Utf8(Readback);
	// Exported node text can carry an ExportPath attribute on its Begin Object lines; the text
	// handed back to the agent must not contain it.
	EXPECT_FALSE(Readback.Contains(TEXT("ExportPath=")));
	EXPECT_TRUE(FPaths::FileExists(PackageFile(TEXT("/Game/Tests/BP_Test")))) << "the Blueprint was saved";
}

TEST_F(FInjectT3DTest, BlocksTheEngineDoesNotImportAreReportedByName)
{
	MakeActorBlueprint();
	// The class path leads to a package that does not exist, so the engine can create no node for
	// this block. It is well formed otherwise and passes the text checks.
	const FString Unknown = TEXT("Begin Object Class=/Script/Nowhere.NotANode Name=\"Ghost\"\nEnd Object\n");
	// The unknown block stands between two good ones, which shows that a block that fails does not
	// stop those after it: 3 requested, 2 imported, 1 rejected.
	FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), PrintBlock(TEXT("Kept")) + Unknown + PrintBlock(TEXT("AlsoKept")));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_requested")), 3);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_imported")), 2);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_rejected")), 1);
	// The full warning is compared, advice included, so a change of wording in the tool has to be
	// made here too.
	EXPECT_EQ(Strings(Answer.Data, TEXT("import_warnings")), (TArray<FString>{
		TEXT("WARNING: 1 of 3 nodes failed to import (silently rejected by UE). Missing: Ghost. Unknown node class: Ghost (/Script/Nowhere.NotANode). Check FunctionReference paths. For math: use MemberParent=Class'/Script/Engine.KismetMathLibrary', MemberName=\"Multiply_DoubleDouble\"") }));

	// When no block at all becomes a node, the answer is an error instead of a success with
	// warnings. "Nothing" has no package path and is reported just as it was written.
	Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), Unknown + TEXT("Begin Object Class=Nothing Name=\"Other\"\nEnd Object\n"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("IMPORT_FAILED"));
	EXPECT_EQ(Answer.Message, TEXT("ImportNodesFromText produced no nodes from 2 Begin Object block(s). Check T3D format. Requested nodes: Ghost, Other. Unknown node class: Ghost (/Script/Nowhere.NotANode), Other (Nothing)"));
	EXPECT_EQ(Answer.Suggestions.Num(), 3);
}

// A node whose function cannot be found is still imported, so all 3 count and only a warning tells
// of it. The comment and the knot have no FunctionReference, and the single expected warning shows
// that they are not taken for unresolved calls.
TEST_F(FInjectT3DTest, UnresolvedFunctionsWarnAndCommentsAndKnotsPass)
{
	MakeActorBlueprint();
	const FString Comment = TEXT("Begin Object Class=/Script/UnrealEd.EdGraphNode_Comment Name=\"Note\"\n   NodeComment=\"Hi\"\nEnd Object\n");
	const FString Knot = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"Knot\"\n")
		TEXT("   CustomProperties Pin (PinId=LINK_KI,PinName=\"InputPin\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("   CustomProperties Pin (PinId=LINK_KO,PinName=\"OutputPin\",Direction=\"EGPD_Output\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("End Object\n");
	const FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), PrintBlock(TEXT("Lost"), FString(), TEXT("NoSuchFunction")) + Comment + Knot);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_imported")), 3);
	EXPECT_EQ(Strings(Answer.Data, TEXT("import_warnings")), (TArray<FString>{
		TEXT("WARNING: Node 'Lost' has unresolved function 'NoSuchFunction'. This will cause compilation errors.") }));
	const TArray<TSharedPtr<FJsonValue>> Messages = Answer.Data->GetArrayField(TEXT("compile_messages"));
	// The number and text of the compile messages are left open. Only the vocabulary is fixed:
	// each severity must be one of these four words.
	for (const TSharedPtr<FJsonValue>& Message : Messages)
	{
		const FString Severity = Message->AsObject()->GetStringField(TEXT("severity"));
		EXPECT_TRUE(Severity == TEXT("error") || Severity == TEXT("warning") || Severity == TEXT("note") || Severity == TEXT("info")) << Utf8(Severity);
	}
	// The flag must agree with the messages whichever way the compile went: true exactly when no
	// message is an error. The searched text has a blank after the colon and so has to match the
	// way the answer is printed.
	EXPECT_EQ(Answer.Data->GetBoolField(TEXT("compile_success")), !Answer.Raw.Contains(TEXT("\"severity\": \"error\"")));
}

// The block asks for a name that the graph already uses, so the new node must get another. If
// imported nodes were counted by looking for the requested names, this one would wrongly be
// reported as missing or confused with the old node.
TEST_F(FInjectT3DTest, ARenamedNodeStillCountsAsImported)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraphNode* Existing = AddCall(EventGraph(Blueprint), TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	const FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), PrintBlock(*Existing->GetName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_imported")), 1);
	EXPECT_FALSE(Answer.Data->HasField(TEXT("import_warnings")));
	EXPECT_NE(Answer.Data->GetArrayField(TEXT("imported_nodes"))[0]->AsObject()->GetStringField(TEXT("name")), Existing->GetName());
}

TEST_F(FInjectT3DTest, AutoLayoutLaysOutTheNewNodes)
{
	MakeActorBlueprint();
	// The graph field is left out altogether here, and the nodes still go to the event graph.
	TSharedRef<FJsonObject> Request = Body({ { TEXT("blueprint"), TEXT("/Game/Tests/BP_Test") },
		{ TEXT("t3d"), PrintBlock(TEXT("L1")) + PrintBlock(TEXT("L2"), TEXT("L1 LINK_L1_THEN")) } });
	Request->SetBoolField(TEXT("auto_layout"), true);
	const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleInjectT3D, Request);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	UBlueprint* Blueprint = FindObject<UBlueprint>(nullptr, TEXT("/Game/Tests/BP_Test.BP_Test"));
	UEdGraphNode* L1 = nullptr;
	UEdGraphNode* L2 = nullptr;
	for (UEdGraphNode* Node : EventGraph(Blueprint)->Nodes)
	{
		if (Node && Node->GetName() == TEXT("L1")) { L1 = Node; }
		if (Node && Node->GetName() == TEXT("L2")) { L2 = Node; }
	}
	// Both nodes must exist before their positions are read. The text gives no positions, so the
	// order on the X axis comes from the tool, following the link from L1.then to L2.execute.
	ASSERT_TRUE(L1 && L2);
	EXPECT_LT(L1->NodePosX, L2->NodePosX) << "the chain runs left to right";
}

TEST_F(FInjectT3DTest, OneUndoEntryTakesTheImportBackOnlyWhenTheTextPassedTheChecks)
{
	// GEditor and its transaction buffer are used directly below, so the engine has to exist
	// before anything else in the test.
	UE::StandIn::CreateEditorEngine();
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	const int32 NodesBefore = Graph->Nodes.Num();
	// Everything is measured against this length. It is also the index of the next entry: with N
	// entries before, the import's own entry is at index N.
	const int32 EntriesBefore = GEditor->Trans->GetQueueLength();

	FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), TEXT("Begin Object Name=\"X\"\n   CustomProperties Pin (PinId=bad,PinName=\"a\")\nEnd Object\n"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("INVALID_T3D"));
	// An equal length shows that the refusal came before anything was recorded, so the user's next
	// undo still takes back their own last edit.
	EXPECT_EQ(GEditor->Trans->GetQueueLength(), EntriesBefore) << "refused text leaves no undo entry";

	Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), PrintBlock(TEXT("Undone")));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// Exactly one more entry, although the import adds nodes, links and places them. It is
	// asserted because the next line reads the entry by index.
	ASSERT_EQ(GEditor->Trans->GetQueueLength(), EntriesBefore + 1);
	EXPECT_EQ(GEditor->Trans->GetTransaction(EntriesBefore)->GetTransactionContext().Title.ToString(), TEXT("Orvane: Inject T3D Nodes"));
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore + 1);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore);
}

// An exec output holds one link. Linking Inserted to Existing.then therefore pushes out Follower,
// which the text never mentions, and the undo entry must cover that change to an old node too.
TEST_F(FInjectT3DTest, ALinkToAWiredSingleLinkOutputReplacesItsLinkAndOneUndoTakesAllBack)
{
	UE::StandIn::CreateEditorEngine();
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 400, 96);
	UEdGraphNode* Follower = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 96);
	Link(Existing, TEXT("then"), Follower, TEXT("execute"));
	UEdGraphPin* ExistingThen = Pin(Existing, TEXT("then"));
	const int32 NodesBefore = Graph->Nodes.Num();

	TSharedRef<FJsonObject> Request = Body({ { TEXT("blueprint"), TEXT("/Game/Tests/BP_Test") },
		{ TEXT("t3d"), PrintBlock(TEXT("Inserted"), Existing->GetName() + TEXT(" ") + ExistingThen->PinId.ToString()) } });
	// With layout switched on, changes of position fall within the same import, so the single undo
	// below has to restore those as well.
	Request->SetBoolField(TEXT("auto_layout"), true);
	const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleInjectT3D, Request);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compile_success"))) << Utf8(Answer.Raw);
	// Replacing a link is a normal result and not a refusal, so it must bring no warning.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("import_warnings"))) << Utf8(Answer.Raw);
	ASSERT_EQ(ExistingThen->LinkedTo.Num(), 1) << "a single-link exec output keeps one link";
	EXPECT_EQ(ExistingThen->LinkedTo[0]->GetOwningNode()->GetName(), TEXT("Inserted"));
	EXPECT_TRUE(Pin(Follower, TEXT("execute"))->LinkedTo.IsEmpty()) << "the schema broke the old link";

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore);
	// The restored link is checked from both ends, here and on the next line, because undo has to
	// bring back the state of two separate nodes.
	EXPECT_EQ(ExistingThen->LinkedTo, (TArray<UEdGraphPin*>{ Pin(Follower, TEXT("execute")) })) << "the old link is back";
	EXPECT_EQ(Pin(Follower, TEXT("execute"))->LinkedTo, (TArray<UEdGraphPin*>{ ExistingThen }));
	EXPECT_EQ(Existing->NodePosX, 400);
	EXPECT_EQ(Follower->NodePosX, 800);
	// Undo takes Inserted out of the graph's node list, but a pin could still point at it. The
	// walk covers each pin of the remaining nodes. GetOwningNodeUnchecked is used because
	// GetOwningNode asserts when a pin has no owner, which would stop the run instead of failing
	// the test.
	for (const UEdGraphNode* Node : Graph->Nodes)
	{
		for (const UEdGraphPin* NodePin : Node->Pins)
		{
			for (const UEdGraphPin* Linked : NodePin->LinkedTo)
			{
				EXPECT_TRUE(Linked && Graph->Nodes.Contains(Linked->GetOwningNodeUnchecked())) << "no pin links outside the graph after undo";
			}
		}
	}
}

// The link joins a string input to an exec output. The node is imported all the same; only the
// link is left out, and the warning gives both ends and the schema's reason.
TEST_F(FInjectT3DTest, ALinkTheSchemaRefusesIsNotMadeAndSaysSo)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraphNode* Existing = AddCall(EventGraph(Blueprint), TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UEdGraphPin* ExistingThen = Pin(Existing, TEXT("then"));
	// The link uses the real id of an existing pin, so the text passes the checks and the refusal
	// can come only later, when the link is made.
	const FString Text = FString::Printf(TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Wrong\"\n")
		TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n")
		TEXT("   CustomProperties Pin (PinId=LINK_S,PinName=\"InString\",PinType.PinCategory=\"string\",LinkedTo=(%s %s,))\n")
		TEXT("End Object\n"), *Existing->GetName(), *ExistingThen->PinId.ToString());
	const FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), Text);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Strings(Answer.Data, TEXT("import_warnings")), (TArray<FString>{ FString::Printf(
		TEXT("WARNING: Link Wrong.InString -> %s.then was refused by the graph's schema (Cannot connect an exec pin to a data pin) and not made."), *Existing->GetName()) }));
	EXPECT_TRUE(ExistingThen->LinkedTo.IsEmpty());
}

TEST_F(FInjectT3DTest, OnlyTopLevelBlocksCountAsRequestedNodes)
{
	MakeActorBlueprint();
	// A legacy node: its pins are nested sub-objects of the one node.
	FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), UE::StandIn::Test::LoadT3DFixture(TEXT("blueprint/nodeFlipFlopLegacy-1d445033de.t3d")));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The count is of blocks at the outermost level. Counting every Begin Object line would report
	// the nested pins as requested nodes and then as rejected ones.
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_requested")), 1);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_imported")), 1);
	EXPECT_FALSE(Answer.Data->HasField(TEXT("nodes_rejected")));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("import_warnings"))) << Utf8(Answer.Raw);

	// A material node holds its expression as a nested object; a Blueprint graph takes neither.
	Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), UE::StandIn::Test::LoadT3DFixture(TEXT("material/nodeSqrt-098eadea6e.t3d")));
	EXPECT_EQ(Answer.ErrorCode, TEXT("IMPORT_FAILED"));
	// Again the nested expression is not counted: the message speaks of 1 block, not 2.
	EXPECT_TRUE(Answer.Message.StartsWith(TEXT("ImportNodesFromText produced no nodes from 1 Begin Object block(s)."))) << Utf8(Answer.Message);

	// A failed block without a name: one full stop before the advice.
	Answer = Inject(TEXT("/Game/Tests/BP_Test"), FString(), PrintBlock(TEXT("Kept")) + TEXT("Begin Object Class=/Script/Nowhere.NotANode\nEnd Object\n"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// With no name to list, both the "Missing:" part and the list of unknown classes are left out,
	// and the advice follows the count directly.
	EXPECT_EQ(Strings(Answer.Data, TEXT("import_warnings")), (TArray<FString>{
		TEXT("WARNING: 1 of 2 nodes failed to import (silently rejected by UE). Check FunctionReference paths. For math: use MemberParent=Class'/Script/Engine.KismetMathLibrary', MemberName=\"Multiply_DoubleDouble\"") }));
}

// A node whose GUID the graph already has (text copied from the graph, or written by hand) gets a fresh one, as
// the editor's paste gives it, and so does a pin that repeats another pin's id on its node; the answer lists them.
TEST_F(FInjectT3DTest, DuplicateNodeGuidsAndPinIdsAreRenewedAndListed)
{
	UBlueprint* Blueprint = MakeActorBlueprint();
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Existing = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 0, 0);
	// 32 digits without dashes, the form used both for NodeGuid in the text below and for old_guid
	// in the answer.
	const FString Taken = Existing->NodeGuid.ToString(EGuidFormats::Digits).ToUpper();
	// Two kinds of clash are set up. Copy takes the GUID of a node in the graph and gives its two
	// pins the same id; Twin and Triplet share a GUID that only the text contains. The single %s
	// receives Taken.
	const FString Text = FString::Printf(TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Copy\"\n")
		TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n")
		TEXT("   NodeGuid=%s\n")
		TEXT("   CustomProperties Pin (PinId=ABABABABABABABABABABABABABABABAB,PinName=\"execute\",PinType.PinCategory=\"exec\")\n")
		TEXT("   CustomProperties Pin (PinId=ABABABABABABABABABABABABABABABAB,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n")
		TEXT("End Object\n")
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Twin\"\n")
		TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n")
		TEXT("   NodeGuid=CDCDCDCDCDCDCDCDCDCDCDCDCDCDCDCD\n")
		TEXT("End Object\n")
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\"Triplet\"\n")
		TEXT("   FunctionReference=(MemberParent=\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\",MemberName=\"PrintString\")\n")
		TEXT("   NodeGuid=CDCDCDCDCDCDCDCDCDCDCDCDCDCDCDCD\n")
		TEXT("End Object\n"), *Taken);

	const FToolAnswer Answer = Inject(TEXT("/Game/Tests/BP_Test"), TEXT("EventGraph"), Text);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TArray<TSharedPtr<FJsonValue>>* Renewed = nullptr;
	ASSERT_TRUE(Answer.Data->TryGetArrayField(TEXT("renewed_guids"), Renewed)) << Utf8(Answer.Raw);
	TArray<FString> Lines;
	for (const TSharedPtr<FJsonValue>& Entry : *Renewed)
	{
		const TSharedPtr<FJsonObject> Object = Entry->AsObject();
		// Entries for a node have no pin field, so this stays empty and the line reads "Copy. "
		// and the GUID, while a pin entry reads "Copy.then " and the id. Within the loop the name
		// hides the Pin helper.
		FString Pin;
		Object->TryGetStringField(TEXT("pin"), Pin);
		Lines.Add(Object->GetStringField(TEXT("node")) + TEXT(".") + Pin + TEXT(" ") + Object->GetStringField(TEXT("old_guid")));
		EXPECT_NE(Object->GetStringField(TEXT("new_guid")), Object->GetStringField(TEXT("old_guid")));
	}
	// The first holder of an id keeps it and only the repeat is renewed. That is why Twin and
	// Copy.execute are not listed, while Triplet and Copy.then are.
	EXPECT_EQ(Lines, (TArray<FString>{ TEXT("Copy. ") + Taken, TEXT("Copy.then ABABABABABABABABABABABABABABABAB"), TEXT("Triplet. CDCDCDCDCDCDCDCDCDCDCDCDCDCDCDCD") }));

	TSet<FGuid> Guids;
	for (const UEdGraphNode* Node : Graph->Nodes)
	{
		EXPECT_FALSE(Guids.Contains(Node->NodeGuid)) << Utf8(Node->GetName());
		Guids.Add(Node->NodeGuid);
		// Made anew for each node: pin ids have to be unique within their node only, whereas node
		// GUIDs are collected over the whole graph.
		TSet<FGuid> PinIds;
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			EXPECT_FALSE(PinIds.Contains(Pin->PinId)) << Utf8(Node->GetName() + TEXT(".") + Pin->PinName.ToString());
			PinIds.Add(Pin->PinId);
		}
	}
	EXPECT_EQ(Existing->NodeGuid.ToString(EGuidFormats::Digits).ToUpper(), Taken) << "the node that was there keeps its GUID";

	// Text with nothing repeated has nothing to list.
	const FToolAnswer Clean = Inject(TEXT("/Game/Tests/BP_Test"), TEXT("EventGraph"), PrintBlock(TEXT("Fresh")));
	ASSERT_TRUE(Clean.bSuccess) << Utf8(Clean.Raw);
	EXPECT_FALSE(Clean.Data->HasField(TEXT("renewed_guids")));
}
