// insert_node: matching (action menu, standard macros, getter fallback), animation-graph rules, wiring, placement,
// compile and save, and the failure answers.
#include "GraphEditToolsTestSupport.h"

#include "AnimGraphNode_Root.h"
#include "AnimGraphNode_TwoWayBlend.h"
#include "Animation/AnimSequence.h"
#include "Animation/Skeleton.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Dom/JsonValue.h"
#include "EdGraphSchema_K2.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Editor/Transactor.h"
#include "GraphEdit/OrvaneAIGraphEditTools.h"
#include "K2Node_CustomEvent.h"
#include "K2Node_VariableGet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Common/OrvaneAIUtils.h"
#include "Layout/OrvaneAILayout.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/StandardMacros.h"
#include "TestOnlyNodes.h"
#include "UObject/Package.h"

using namespace GraphEditTest;

namespace
{
	const TCHAR* const BlueprintPath = TEXT("/Game/Tests/BP_Test");

	// Gives each test its own actor Blueprint, since the test framework builds a new fixture
	// object for every TEST_F. The tests run the real handler through Insert, then look the new
	// node up with Inserted, so the answer text and the graph are checked against each other.
	class FInsertNodeTest : public FGraphEditToolsTest
	{
	protected:
		void SetUp() override
		{
			FGraphEditToolsTest::SetUp();
			Blueprint = MakeActorBlueprint();
			Graph = EventGraph(Blueprint);
		}

		// Takes the request as raw text rather than a JSON object, so a body that does not parse
		// can go down the same path as a good one.
		FToolAnswer Insert(const FString& Json)
		{
			return CallWithText(&FOrvaneAIModule::HandleInsertNode, Json);
		}

		// The function name is fixed to "Go". A test that needs a further event in the same graph
		// creates it itself under another name, as
		// ConnectFromReplacesSplicesOrExplainsThePreviousLink does with "Lonely" and "Fresh".
		UK2Node_CustomEvent* AddEvent(int32 X = 0, int32 Y = 0)
		{
			return AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Go")); }, X, Y);
		}

		UK2Node_CallFunction* AddPrint(int32 X = 0, int32 Y = 0)
		{
			return AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), X, Y);
		}

		/** The node an answer names, in the actor Blueprint's event graph or in the given graph. */
		UEdGraphNode* Inserted(const FToolAnswer& Answer, const UEdGraph* In = nullptr) const
		{
			// Needs an answer that carries node_name, so callers check bSuccess first or expect
			// the insert to succeed. The result is null when no node of the searched graph has
			// that name, which the undo check uses as proof that the node is gone.
			const FString Name = Answer.Data->GetStringField(TEXT("node_name"));
			for (UEdGraphNode* Node : (In ? In : Graph)->Nodes) { if (Node->GetName() == Name) { return Node; } }
			return nullptr;
		}

		// Compares the two boxes at their estimated sizes. The comparisons are strict, so boxes
		// that only share an edge do not overlap: with A at x 0 and 200 wide and B at x 200, the
		// test 200 < 0 + 200 fails and the result is false.
		static bool Overlap(const UEdGraphNode* A, const UEdGraphNode* B)
		{
			const FNodeSize SizeA = FOrvaneAILayout::EstimateNodeSize(A);
			const FNodeSize SizeB = FOrvaneAILayout::EstimateNodeSize(B);
			return A->NodePosX < B->NodePosX + SizeB.Width && B->NodePosX < A->NodePosX + SizeA.Width
				&& A->NodePosY < B->NodePosY + SizeB.Height && B->NodePosY < A->NodePosY + SizeA.Height;
		}

		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
	};
}

// The event stands at x 400, not at the origin, so a node dropped at a default position of 0 would
// fail the placement check.
TEST_F(FInsertNodeTest, UnwiredNodeComesWithItsPinsRightOfEverythingCompiledAndUndoable)
{
	// Must come before the insert: the transaction queue and the undo below are both reached
	// through GEditor.
	UE::StandIn::CreateEditorEngine();
	UK2Node_CustomEvent* Event = AddEvent(400, 0);
	const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Print String"})"), BlueprintPath));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->GetStringField(TEXT("node_class")).Contains(TEXT("CallFunction")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("matched_menu_name")), TEXT("Print String"));
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compile_success")));
	// Both fields have to be absent, not just empty: a caller can take the presence of "errors" as
	// a failed compile, and connect_from_result belongs only to a request that asked for a wire.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("errors")));
	EXPECT_FALSE(Answer.Data->HasField(TEXT("connect_from_result")));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("note")), TEXT("Node spawned with real pins. Wire it to other nodes with edit_blueprint using the pin NAMES above. Do not re-create it with write_blueprint."));
	const TArray<TSharedPtr<FJsonValue>> Pins = Answer.Data->GetArrayField(TEXT("pins"));
	// Stops the test before the first element is read if the pin list is shorter than expected.
	ASSERT_GE(Pins.Num(), 2);
	// The order matters as well as the content: the exec input is expected first in the list,
	// under its internal name, because edit_blueprint is to be called with these names.
	EXPECT_EQ(Pins[0]->AsObject()->GetStringField(TEXT("name")), TEXT("execute"));
	EXPECT_EQ(Pins[0]->AsObject()->GetStringField(TEXT("category")), TEXT("exec"));
	UEdGraphNode* Node = Inserted(Answer);
	ASSERT_NE(Node, nullptr);
	EXPECT_GT(Node->NodePosX, Event->NodePosX) << "unwired nodes go right of everything";
	// Exactly one entry means that spawning and all that follows it share a transaction. With two,
	// the single undo below would leave part of the change behind.
	EXPECT_EQ(GEditor->Trans->GetQueueLength(), 1);
	GEditor->UndoTransaction();
	// Looks the node up again by the name kept in the answer instead of using Node, because the
	// pointer says nothing about whether the graph still lists it.
	EXPECT_EQ(Inserted(Answer), nullptr) << "one undo takes the node back";
	UE::StandIn::DestroyEditorEngine();
}

// Places an existing node at (0, 300), below the event, so that the new node has an obstacle near
// the spot it is meant to take.
TEST_F(FInsertNodeTest, WiredFromAnEventItSitsBesideItWithoutMovingAnything)
{
	UK2Node_CustomEvent* Event = AddEvent(0, 0);
	UK2Node_CallFunction* Existing = AddPrint(0, 300);
	// The positions are copied before the call, since the same node objects are read again
	// afterwards.
	const FIntPoint EventAt(Event->NodePosX, Event->NodePosY);
	const FIntPoint ExistingAt(Existing->NodePosX, Existing->NodePosY);
	// Sends the event's name in capitals to show that the source is found whatever the letter
	// case.
	const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "print string", "connect_from": {"node": "%s"}})"), BlueprintPath, *Event->GetName().ToUpper()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	UEdGraphNode* Node = Inserted(Answer);
	ASSERT_NE(Node, nullptr);
	// The source appears as the request spelled it, in capitals, while the new node appears under
	// its real name.
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("connect_from_result")), FString::Printf(TEXT("wired %s.then -> %s.execute"), *Event->GetName().ToUpper(), *Node->GetName()));
	EXPECT_EQ(FIntPoint(Event->NodePosX, Event->NodePosY), EventAt);
	EXPECT_EQ(FIntPoint(Existing->NodePosX, Existing->NodePosY), ExistingAt);
	EXPECT_GT(Node->NodePosX, Event->NodePosX);
	// Beside the event is taken loosely: a vertical offset of up to 599 units either way passes,
	// which leaves room to step clear of the other node.
	EXPECT_LT(FMath::Abs(Node->NodePosY - Event->NodePosY), 600);
	EXPECT_FALSE(Overlap(Node, Event));
	EXPECT_FALSE(Overlap(Node, Existing));
}

// One graph is carried through the first steps, so their order matters. It starts as Event -> Old,
// the splice makes it Event -> Middle -> Old, and the plain insert then takes Event's output for
// itself and cuts Middle off. The later steps use sources of their own.
TEST_F(FInsertNodeTest, ConnectFromReplacesSplicesOrExplainsThePreviousLink)
{
	UK2Node_CustomEvent* Event = AddEvent();
	UK2Node_CallFunction* Old = AddPrint(400, 0);
	Link(Event, TEXT("then"), Old, TEXT("execute"));
	const FString Source = Event->GetName();

	const FToolAnswer Spliced = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Print String", "connect_from": {"node": "%s", "splice": true}})"), BlueprintPath, *Source));
	ASSERT_TRUE(Spliced.bSuccess) << Utf8(Spliced.Raw);
	UEdGraphNode* Middle = Inserted(Spliced);
	// The text reports both halves of a splice: the wire from the source into the new node, then
	// the wire from the new node to the earlier target.
	EXPECT_EQ(Spliced.Data->GetStringField(TEXT("connect_from_result")), FString::Printf(TEXT("wired %s.then -> %s.execute; spliced: %s.then -> %s.execute (previous link re-routed through the new node)"),
		*Source, *Middle->GetName(), *Middle->GetName(), *Old->GetName()));
	// An exec input may hold several links, so the count matters: a direct link left over from
	// Event would show up here as a second one.
	ASSERT_EQ(Pin(Old, TEXT("execute"))->LinkedTo.Num(), 1);
	EXPECT_EQ(Pin(Old, TEXT("execute"))->LinkedTo[0]->GetOwningNode(), Middle);

	const FToolAnswer Replaced = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Print String", "connect_from": {"node": "%s", "pin": "then"}})"), BlueprintPath, *Source));
	// The note names Middle, not Old, because the splice above made Middle the node that Event led
	// to. Only the end of the text is compared, as the start holds the name of the node just
	// inserted.
	EXPECT_TRUE(Replaced.Data->GetStringField(TEXT("connect_from_result")).EndsWith(FString::Printf(TEXT("; note: %s.then previously linked to %s.execute and is now disconnected (pass splice=true to re-route it through the new node)"),
		*Source, *Middle->GetName()))) << Utf8(Replaced.Raw);
	// Without splice the earlier target is left unwired, and the note in the answer is how the
	// caller learns of it.
	EXPECT_EQ(Pin(Middle, TEXT("execute"))->LinkedTo.Num(), 0);

	// An event with nothing behind it: splice has no link to re-route, so the request falls back
	// to an ordinary append and says so.
	UK2Node_CustomEvent* Lonely = AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Lonely")); });
	const FToolAnswer Plain = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Print String", "connect_from": {"node": "%s", "splice": true}})"), BlueprintPath, *Lonely->GetName()));
	EXPECT_TRUE(Plain.Data->GetStringField(TEXT("connect_from_result")).EndsWith(TEXT("; splice: source pin had no existing link (plain append)"))) << Utf8(Plain.Raw);

	// A node without a "then" pin continues through its first exec output.
	UE::StandIn::EnsureStandardMacroLibraries();
	// A source and target of their own, placed 600 units lower, because the links of the first
	// event have already been rearranged by the steps above.
	UK2Node_CustomEvent* Fresh = AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Fresh")); }, 0, 600);
	UK2Node_CallFunction* Next = AddPrint(400, 600);
	Link(Fresh, TEXT("then"), Next, TEXT("execute"));
	const FToolAnswer Gated = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "DoOnce", "connect_from": {"node": "%s", "splice": true}})"), BlueprintPath, *Fresh->GetName()));
	UEdGraphNode* Once = Inserted(Gated);
	ASSERT_NE(Once, nullptr) << Utf8(Gated.Raw);
	// DoOnce calls its exec output "Completed", so a splice that looked only for "then" would find
	// no way onward.
	EXPECT_TRUE(Gated.Data->GetStringField(TEXT("connect_from_result")).EndsWith(FString::Printf(TEXT("; spliced: %s.Completed -> %s.execute (previous link re-routed through the new node)"),
		*Once->GetName(), *Next->GetName()))) << Utf8(Gated.Raw);
	// The count again rules out that the direct link from Fresh survived next to the new one.
	ASSERT_EQ(Pin(Next, TEXT("execute"))->LinkedTo.Num(), 1);
	EXPECT_EQ(Pin(Next, TEXT("execute"))->LinkedTo[0]->GetOwningNode(), Once);
}

// A wire that cannot be made is reported in connect_from_result while the call still succeeds and
// the node stays. All rows run against the same two sources, so the checks after the loop cover
// every attempt together.
TEST_F(FInsertNodeTest, ConnectFromProblemsNeverFailTheInsert)
{
	UK2Node_CustomEvent* Event = AddEvent();
	UK2Node_CallFunction* Not = AddCall(Graph, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Not_PreBool"), 0, 300);
	struct FCase { FString Node; FString FromSpec; FString Expected; };
	// Row 1 offers a boolean output to an exec input. Row 2 names a missing pin and also inserts a
	// pure node; the answer speaks of the pin, so the source side is reported first. Row 3 leaves
	// the pin out and so gets as far as the missing exec input. Rows 4 and 5 have no source to
	// find, and an object without "node" is treated as an empty name.
	const FCase Cases[] = {
		{ TEXT("Print String"), FString::Printf(TEXT(R"({"node": "%s", "pin": "ReturnValue"})"), *Not->GetName()), FString::Printf(TEXT("connect_from failed: schema rejected %s.ReturnValue -> exec input"), *Not->GetName()) },
		{ TEXT("NOT Boolean"), FString::Printf(TEXT(R"({"node": "%s", "pin": "nope"})"), *Event->GetName()), FString::Printf(TEXT("connect_from skipped: output pin 'nope' not found on '%s'"), *Event->GetName()) },
		{ TEXT("NOT Boolean"), FString::Printf(TEXT(R"({"node": "%s"})"), *Event->GetName()), TEXT("connect_from skipped: inserted node has no exec input (it may be a pure node)") },
		{ TEXT("Print String"), TEXT(R"({"node": "Ghost"})"), TEXT("connect_from skipped: node 'Ghost' not found in graph") },
		{ TEXT("Print String"), TEXT("{}"), TEXT("connect_from skipped: node '' not found in graph") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "%s", "connect_from": %s})"), BlueprintPath, *Case.Node, *Case.FromSpec));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("connect_from_result")), Case.Expected);
		// The answer's text alone would not show it, so the graph itself is asked whether the node
		// was kept.
		EXPECT_NE(Inserted(Answer), nullptr);
	}
	// Checked after the loop: had any row wired the event, even one whose text says it was
	// skipped, a link would remain here.
	EXPECT_EQ(Pin(Event, TEXT("then"))->LinkedTo.Num(), 0);
	EXPECT_EQ(Pin(Not, TEXT("ReturnValue"))->LinkedTo.Num(), 0) << "a refused connect_from leaves the source as it was";
}

// Covers a splice that fails halfway. The first wire is made and displaces the earlier target, but
// the second cannot follow, so the answer has to name the node that is now loose.
TEST_F(FInsertNodeTest, ASpliceThatTheNewNodeCannotCarryOnSaysSoAndLeavesTheTargetLoose)
{
	struct FCase { const TCHAR* Node; const TCHAR* Expected; };
	// %n and %t are markers of this test, not format codes. They stand for the new node and the
	// earlier target, whose names are known only once the nodes exist. The first node has no exec
	// output at all; the second has a "then" pin whose connection the schema refuses.
	const FCase Cases[] = {
		{ TEXT("Test Exec Sink"), TEXT("; splice skipped: inserted node has no exec output \u2014 %t.execute is now disconnected, rewire it with edit_blueprint") },
		{ TEXT("Test Stuck Exec"), TEXT("; splice failed: schema rejected %n.then -> %t.execute \u2014 rewire it with edit_blueprint") },
	};
	for (const FCase& Case : Cases)
	{
		// Each row needs a fresh source and target, because the row before it has already moved
		// its source's link to the inserted node.
		UK2Node_CallFunction* Event = AddPrint(0, 600); // the source: its "then" leads to Print
		UK2Node_CallFunction* Print = AddPrint(400, 600);
		Link(Event, TEXT("then"), Print, TEXT("execute"));
		const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "%s", "connect_from": {"node": "%s", "splice": true}})"), BlueprintPath, Case.Node, *Event->GetName()));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		UEdGraphNode* Node = Inserted(Answer);
		ASSERT_NE(Node, nullptr) << Utf8(Answer.Raw);
		const FString Wired = FString::Printf(TEXT("wired %s.then -> %s.execute"), *Event->GetName(), *Node->GetName());
		// Fills the markers in. The first row holds no %n, so that replacement leaves its text as
		// it is.
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("connect_from_result")), Wired + FString(Case.Expected).Replace(TEXT("%n"), *Node->GetName()).Replace(TEXT("%t"), *Print->GetName()));
		EXPECT_EQ(Pin(Print, TEXT("execute"))->LinkedTo.Num(), 0) << Utf8(Case.Node) << ": the earlier target is loose, as the text says";
		// The source keeps the wire to the new node: the failed second half does not take the
		// first half back.
		ASSERT_EQ(Pin(Event, TEXT("then"))->LinkedTo.Num(), 1);
		EXPECT_EQ(Pin(Event, TEXT("then"))->LinkedTo[0]->GetOwningNode(), Node);
	}
}

// No pins are named in the request, so the handler has to choose the pair itself. Both nodes are
// Print String calls, and the exec pins are the pair expected to be joined.
TEST_F(FInsertNodeTest, ConnectToWiresTheFirstFittingPairAndPlacesTheNodeLeft)
{
	UK2Node_CallFunction* Existing = AddPrint(1000, 0);
	const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Print String", "connect_to": {"node": "%s"}})"), BlueprintPath, *Existing->GetName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	UEdGraphNode* Node = Inserted(Answer);
	EXPECT_TRUE(Answer.Data->GetStringField(TEXT("connect_to_result")).StartsWith(TEXT("wired"))) << Utf8(Answer.Raw);
	ASSERT_EQ(Pin(Existing, TEXT("execute"))->LinkedTo.Num(), 1);
	EXPECT_EQ(Pin(Existing, TEXT("execute"))->LinkedTo[0]->GetOwningNode(), Node);
	// Together with the next line this sets a range: the target stands at 1000, so the new node
	// must lie between 301 and 999, left of it but still near.
	EXPECT_LT(Node->NodePosX, Existing->NodePosX);
	EXPECT_LT(Existing->NodePosX - Node->NodePosX, 700);

	// An empty target name is handled like the connect_from problems: the insert succeeds and only
	// the wiring is skipped, with the missing field named.
	const FToolAnswer NoTarget = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Print String", "connect_to": {"node": ""}})"), BlueprintPath));
	ASSERT_TRUE(NoTarget.bSuccess);
	EXPECT_EQ(NoTarget.Data->GetStringField(TEXT("connect_to_result")), TEXT("connect_to skipped: 'node' (target) is required"));
}

// Inserts the same getter twice. The first shows how loosely the name may be written, the second
// uses the first as a connect_to target that has nowhere to attach.
TEST_F(FInsertNodeTest, GetterOfAVariableThatFitsNoInputIsStillInserted)
{
	FEdGraphPinType BoolType;
	BoolType.PinCategory = UEdGraphSchema_K2::PC_Boolean;
	ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("bShouldJump")), BoolType));
	// Compiling turns the added variable into a property of the generated class, which is what a
	// getter node refers to.
	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	// The request differs from the menu name in leading spaces, in letter case and in a space
	// inside the variable name, yet has to find "Get bShouldJump".
	const FToolAnswer First = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "  GET bShould Jump"})"), BlueprintPath));
	ASSERT_TRUE(First.bSuccess) << Utf8(First.Raw);
	EXPECT_EQ(First.Data->GetStringField(TEXT("matched_menu_name")), TEXT("Get bShouldJump"));
	EXPECT_NE(Cast<UK2Node_VariableGet>(Inserted(First)), nullptr);

	// The getter made first serves as the target, as it offers an output and no input.
	const FString Existing = First.Data->GetStringField(TEXT("node_name"));
	const FToolAnswer Second = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Get bShouldJump", "connect_to": {"node": "%s"}})"), BlueprintPath, *Existing));
	ASSERT_TRUE(Second.bSuccess) << Utf8(Second.Raw);
	// The stand-in's getter has no (hidden) self input, so the target has no input at all here.
	EXPECT_EQ(Second.Data->GetStringField(TEXT("connect_to_result")), FString::Printf(TEXT("connect_to skipped: '%s' has no input pins \u2014 node still inserted, wire it with edit_blueprint"), *Existing)) << Utf8(Second.Raw);
}

// The request is written with spaces and mixed case, while the macro is called "ForEachLoop". The
// matched name and the node class together show that the macro itself was chosen and not another
// entry with a similar title.
TEST_F(FInsertNodeTest, StandardMacroWinsAnEqualScoreThroughTheCompactName)
{
	UE::StandIn::EnsureStandardMacroLibraries(); // the editor makes them when its Blueprint modules start
	const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "%s", "node": "for each LOOP"})"), BlueprintPath));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("matched_menu_name")), TEXT("ForEachLoop"));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("node_class")), TEXT("K2Node_MacroInstance"));
}

// Each row passes the checks of the rows before it and stops at the next one, which also fixes the
// order in which the handler reports problems.
TEST_F(FInsertNodeTest, FailuresBeforeTheTransactionChangeNothing)
{
	const int32 NodesBefore = Graph->Nodes.Num();
	struct FCase { FString Body; const TCHAR* Code; FString Message; };
	// The order is: parse the body, require "blueprint", require "node", find the Blueprint, find
	// the graph, match the node. The last row adds a class filter, which the message repeats so
	// that the caller can see it may have narrowed the search.
	const FCase Cases[] = {
		{ TEXT("nope"), TEXT("INVALID_JSON"), TEXT("Could not parse request body") },
		{ TEXT(R"({"node": "Branch"})"), TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required") },
		{ FString::Printf(TEXT(R"({"blueprint": "%s"})"), BlueprintPath), TEXT("MISSING_FIELD"), TEXT("'node' field is required (the node's menu name, e.g. \"ForEachLoop\", \"Branch\", \"Print String\")") },
		{ TEXT(R"({"blueprint": "/Game/Nope", "node": "Branch"})"), TEXT("BLUEPRINT_NOT_FOUND"), TEXT("Blueprint not found: /Game/Nope") },
		{ FString::Printf(TEXT(R"({"blueprint": "%s", "node": "Branch", "graph": "Nowhere"})"), BlueprintPath), TEXT("GRAPH_NOT_FOUND"), TEXT("Graph not found: Nowhere") },
		{ FString::Printf(TEXT(R"({"blueprint": "%s", "node": "zzqx nothing", "class": "Actor"})"), BlueprintPath), TEXT("NODE_NOT_FOUND"), TEXT("No spawnable node matches 'zzqx nothing' (class filter 'Actor').") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Insert(Case.Body);
		// The request body is added to each failure, since the rows share these lines and could
		// not be told apart otherwise.
		EXPECT_FALSE(Answer.bSuccess) << Utf8(Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Message, Case.Message) << Utf8(Case.Body);
	}
	// Six failed requests and not one node more: none of them spawned something and left it in the
	// graph.
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore);
	// Repeats the fourth row to look at its suggestions, which the table does not carry.
	const FToolAnswer Missing = Insert(TEXT(R"({"blueprint": "/Game/Nope", "node": "Branch"})"));
	EXPECT_EQ(Missing.Suggestions, TArray<FString>({ TEXT("Use search_assets to find the correct asset path") }));
}

namespace
{
	// Adds an Animation Blueprint next to the actor Blueprint of the base fixture. Graph still
	// means the actor's event graph, so a test that looks for an inserted animation node has to
	// pass the animation graph to Inserted.
	class FInsertAnimNodeTest : public FInsertNodeTest
	{
	protected:
		void SetUp() override
		{
			FInsertNodeTest::SetUp();
			AnimBlueprint = MakeAnimBlueprint();
			// A fatal failure during set-up keeps the test body from running, so the tests can use
			// the pointer without checking it again.
			ASSERT_NE(AnimBlueprint, nullptr);
		}

		UAnimBlueprint* AnimBlueprint = nullptr;
	};
}

// The same handler applies stricter rules when the target is an animation graph. Four requests
// show them: a pose node and a pure function are accepted, an exec node is refused with a reason,
// and an unknown name gets hints meant for animation graphs.
TEST_F(FInsertAnimNodeTest, AnimationGraphTakesPoseAndPureNodesOnly)
{
	const FToolAnswer Blend = Insert(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "Blend"})")); // the stand-in menu names the two-way blend "Blend"
	ASSERT_TRUE(Blend.bSuccess) << Utf8(Blend.Raw);
	EXPECT_TRUE(Blend.Data->GetStringField(TEXT("node_class")).Contains(TEXT("TwoWayBlend")));
	// Collects whether at least one pin carries pose data. A blend also has pins without it, so
	// the space is checked only on those that do; without this flag a list with no pose pins at
	// all would pass unnoticed.
	bool bPose = false;
	for (const TSharedPtr<FJsonValue>& Pin : Blend.Data->GetArrayField(TEXT("pins")))
	{
		bPose |= Pin->AsObject()->HasField(TEXT("pose"));
		if (Pin->AsObject()->HasField(TEXT("pose"))) { EXPECT_EQ(Pin->AsObject()->GetStringField(TEXT("pose_space")), TEXT("local")); }
	}
	EXPECT_TRUE(bPose);

	const FToolAnswer Not = Insert(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "NOT Boolean"})"));
	EXPECT_TRUE(Not.bSuccess) << Utf8(Not.Raw);

	const FToolAnswer Branch = Insert(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "Branch"})"));
	// Branch does exist, so the answer is a schema error rather than NODE_NOT_FOUND. That tells
	// the caller to change the kind of node, not its spelling.
	EXPECT_EQ(Branch.ErrorCode, TEXT("SCHEMA_MISMATCH")) << Utf8(Branch.Raw);
	EXPECT_EQ(Branch.Message, TEXT("'Branch' is an impure (exec) node, which is not legal in an animation graph \u2014 pure getters/functions are."));

	const FToolAnswer Nothing = Insert(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "zzqx"})"));
	// The wording differs from the one for an actor Blueprint, which helps a caller who searched
	// in the wrong kind of graph.
	EXPECT_EQ(Nothing.Message, TEXT("No spawnable node matches 'zzqx' in this animation graph."));
	// This check does not stop the test when it fails, so the list is tested for being non-empty
	// once more before its first entry is read.
	EXPECT_EQ(Nothing.Suggestions.Num(), 3);
	// The hint names the two-way blend by the engine's title, the one a lookup finds.
	ASSERT_GT(Nothing.Suggestions.Num(), 0);
	EXPECT_TRUE(Nothing.Suggestions[0].Contains(TEXT("\"Blend\""))) << Utf8(Nothing.Suggestions[0]);
	EXPECT_FALSE(Nothing.Suggestions[0].Contains(TEXT("Two Way Blend"))) << Utf8(Nothing.Suggestions[0]);
}

// Both sources are placed in the animation graph itself, one with a pose output and one with only
// a boolean, so each row can fail for a single reason.
TEST_F(FInsertAnimNodeTest, PoseWiringTakesTheFirstPoseOutputAndSaysWhyItCouldNot)
{
	UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(AnimBlueprint);
	UAnimGraphNode_TwoWayBlend* Source = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {}, -600, 0);
	UK2Node_CallFunction* Not = AddCall(AnimGraph, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Not_PreBool"), -600, 400);
	const FString S = Source->GetName();
	const FString N = Not->GetName();
	// "%s" in Expected stands for the inserted node's name.
	struct FCase { const TCHAR* Node; FString FromSpec; FString Expected; };
	// Rows built with Printf write %%s, which becomes %s and is filled in after the insert; the
	// second row is a plain literal and writes %s directly. The first row asks for a splice
	// although nothing is linked yet, and its text is expected without any remark on it. The fifth
	// asks for "returnvalue" and gets the pin's real spelling back.
	const FCase Cases[] = {
		{ TEXT("Blend"), FString::Printf(TEXT(R"({"node": "%s", "splice": true})"), *S), FString::Printf(TEXT("wired pose %s.Pose -> %%s.A"), *S) },
		{ TEXT("NOT Boolean"), FString::Printf(TEXT(R"({"node": "%s"})"), *S), TEXT("connect_from skipped: inserted node '%s' has no pose input (it is a pure data node) \u2014 wire its value output with edit_blueprint") },
		{ TEXT("Blend"), FString::Printf(TEXT(R"({"node": "%s"})"), *N), FString::Printf(TEXT("connect_from skipped: no pose output found on '%s'"), *N) },
		{ TEXT("Blend"), FString::Printf(TEXT(R"({"node": "%s", "pin": "Nope"})"), *S), FString::Printf(TEXT("connect_from skipped: no pose output 'Nope' found on '%s'"), *S) },
		{ TEXT("Blend"), FString::Printf(TEXT(R"({"node": "%s", "pin": "returnvalue"})"), *N), FString::Printf(TEXT("connect_from skipped: pin 'ReturnValue' on '%s' is not a pose pin"), *N) },
		{ TEXT("Blend"), TEXT(R"({"node": "Ghost"})"), TEXT("connect_from skipped: node 'Ghost' not found in graph") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "%s", "connect_from": %s})"), Case.Node, *Case.FromSpec));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		// The graph has to be passed here, as the default would search the actor Blueprint's event
		// graph.
		UEdGraphNode* Node = Inserted(Answer, AnimGraph);
		ASSERT_NE(Node, nullptr) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Data->GetStringField(TEXT("connect_from_result")), Case.Expected.Replace(TEXT("%s"), *Node->GetName())) << Utf8(Case.FromSpec);
	}
	// Read once after all rows: the source has been offered several times, but a link may come
	// only from the row that reported a wire.
	const UEdGraphPin* SourcePose = AnimSpawnerHelpers::GetFirstPoseOutputPin(Source);
	ASSERT_EQ(SourcePose->LinkedTo.Num(), 1) << "only the first case wired anything";
	EXPECT_EQ(SourcePose->LinkedTo[0]->PinName, FName(TEXT("A")));
}

// The pins are both pose pins here, so the earlier checks pass and the refusal comes from the
// schema, whose own words are expected after "connect_from failed:".
TEST_F(FInsertAnimNodeTest, APoseConnectionTheSchemaRefusesIsReportedWithItsReason)
{
	UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(AnimBlueprint);
	UAnimGraphNode_TwoWayBlend* Source = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {}, -600, 0);
	const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "Test Stuck Pose", "connect_from": {"node": "%s"}})"), *Source->GetName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	ASSERT_NE(Inserted(Answer, AnimGraph), nullptr) << "the node is still inserted";
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("connect_from_result")), TEXT("connect_from failed: The pin cannot be connected"));
	EXPECT_EQ(AnimSpawnerHelpers::GetFirstPoseOutputPin(Source)->LinkedTo.Num(), 0);
}

// A pose input takes a single source. The root already has one, so connecting the new blend must
// displace it, and the count, the new owner and the loose earlier blend are each checked.
TEST_F(FInsertAnimNodeTest, ConnectToAPoseInputReplacesItsSingleLink)
{
	UEdGraph* AnimGraph = OrvaneAIUtils::FindAnimGraph(AnimBlueprint);
	const auto* Root = AnimGraph->Nodes.FindByPredicate([](const UEdGraphNode* Node) { return Node && Node->IsA<UAnimGraphNode_Root>(); });
	ASSERT_NE(Root, nullptr);
	UAnimGraphNode_TwoWayBlend* Earlier = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {}, -600, 0);
	// Gives the root its first source, without which the test could not tell replacing from plain
	// wiring.
	Link(Earlier, TEXT("Pose"), *Root, TEXT("Result"));
	const FToolAnswer Answer = Insert(FString::Printf(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "Blend", "connect_to": {"node": "%s"}})"), *(*Root)->GetName()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	UEdGraphNode* Node = Inserted(Answer, AnimGraph);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("connect_to_result")), FString::Printf(TEXT("wired %s.Pose -> %s.Result"), *Node->GetName(), *(*Root)->GetName()));
	const UEdGraphPin* Result = Pin(*Root, TEXT("Result"));
	ASSERT_EQ(Result->LinkedTo.Num(), 1);
	EXPECT_EQ(Result->LinkedTo[0]->GetOwningNode(), Node);
	EXPECT_EQ(Pin(Earlier, TEXT("Pose"))->LinkedTo.Num(), 0) << "the earlier source is disconnected";
}

// An asset that exists but cannot be played here gets an error of its own, and the search must not
// list it either, so that a caller is not led to a node the insert would refuse.
TEST_F(FInsertAnimNodeTest, AssetPlayerForAnotherSkeletonIsNeverOffered)
{
	UPackage* OtherPackage = CreatePackage(TEXT("/Game/Anim/SK_Other"));
	USkeleton* Other = NewObject<USkeleton>(OtherPackage, USkeleton::StaticClass(), FName(TEXT("SK_Other")), RF_Public | RF_Standalone);
	UPackage* Package = CreatePackage(TEXT("/Game/Anim/Jog"));
	UAnimSequence* Jog = NewObject<UAnimSequence>(Package, UAnimSequence::StaticClass(), FName(TEXT("Jog")), RF_Public | RF_Standalone);
	// Jog belongs to SK_Other while the Animation Blueprint targets SK_Test; this difference is
	// the whole cause of the refusal.
	Jog->SetSkeleton(Other);
	// The sequence was made in memory and not found on disk, so the asset registry has to be told
	// about it.
	FAssetRegistryModule::AssetCreated(Jog);

	const FToolAnswer Answer = Insert(TEXT(R"({"blueprint": "/Game/Anim/ABP_Test", "node": "Play 'Jog'"})"));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SKELETON_MISMATCH")) << Utf8(Answer.Raw);
	// Start and end are compared separately, which leaves open how the other skeleton is spelled
	// in between.
	EXPECT_TRUE(Answer.Message.StartsWith(TEXT("Skeleton mismatch: asset 'Jog' uses skeleton '"))) << Utf8(Answer.Message);
	EXPECT_TRUE(Answer.Message.EndsWith(TEXT("' but this Animation Blueprint targets 'SK_Test'. Pick an asset built for the compatible skeleton.")));
	EXPECT_EQ(Answer.Suggestions.Num(), 2);

	// The search is given the Blueprint, so it can apply the same skeleton rule as the insert.
	const FToolAnswer Listed = CallWithText(&FOrvaneAIModule::HandleSearchNodes, TEXT(R"({"query": "jog", "blueprint": "/Game/Anim/ABP_Test"})"));
	EXPECT_EQ(Listed.Data->GetNumberField(TEXT("total_matches")), 0) << Utf8(Listed.Raw);
	const FToolAnswer Anywhere = CallWithText(&FOrvaneAIModule::HandleSearchNodes, TEXT(R"({"query": "jog"})"));
	EXPECT_EQ(Anywhere.Data->GetNumberField(TEXT("total_matches")), 0) << "asset players are animation nodes";
}
