// layout_graph: request checks, node selection by name, the move count, undo and saving without compiling.
#include "GraphEditToolsTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Editor/Transactor.h"
#include "K2Node_CustomEvent.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/EditorSeams.h"

using namespace GraphEditTest;

namespace
{
	// Each test starts with Event -> First -> Second, created without positions so that they lie
	// on top of each other. The exec links are what the layout has to go by when it puts them in
	// order.
	class FLayoutGraphTest : public FGraphEditToolsTest
	{
	protected:
		void SetUp() override
		{
			FGraphEditToolsTest::SetUp();
			Blueprint = MakeActorBlueprint();
			Graph = EventGraph(Blueprint);
			Event = AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Go")); });
			First = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
			Second = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
			Link(Event, TEXT("then"), First, TEXT("execute"));
			Link(First, TEXT("then"), Second, TEXT("execute"));
		}

		FToolAnswer Layout(const FString& Json)
		{
			return CallWithText(&FOrvaneAIModule::HandleLayoutGraph, Json);
		}

		// Lists the positions in the order of Graph->Nodes, including nodes the Blueprint came
		// with. Two lists can be compared only while no node is added, removed or reordered
		// between them.
		TArray<FIntPoint> Positions() const
		{
			TArray<FIntPoint> Out;
			for (const UEdGraphNode* Node : Graph->Nodes) { Out.Emplace(Node->NodePosX, Node->NodePosY); }
			return Out;
		}

		// Turns the package name into the file a save writes, for instance /Game/Tests/BP_Test
		// into Tests/BP_Test.uasset below the content folder.
		static FString FileOf(const UObject* Asset)
		{
			return FPackageName::LongPackageNameToFilename(Asset->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension());
		}

		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
		UK2Node_CustomEvent* Event = nullptr;
		UK2Node_CallFunction* First = nullptr;
		UK2Node_CallFunction* Second = nullptr;
	};
}

TEST_F(FLayoutGraphTest, StackedChainIsSpreadLeftToRightAndSavedWithoutCompiling)
{
	// The counter is compared with its value from before the call, so compiles done during set-up
	// do not matter.
	const int32 CompilesBefore = UE::StandIn::GetCompileCount();
	const int32 NodesBefore = Graph->Nodes.Num();
	const FToolAnswer Answer = Layout(TEXT(R"({"blueprint": "/Game/Tests/BP_Test"})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("graph")), Graph->GetName());
	EXPECT_GT(Answer.Data->GetNumberField(TEXT("nodes_moved")), 0);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("nodes_total")), NodesBefore);
	// The field is absent instead of false, because a compile that did not run has no result to
	// report.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("compile_success")));
	EXPECT_LT(Event->NodePosX, First->NodePosX);
	EXPECT_LT(First->NodePosX, Second->NodePosX);
	EXPECT_EQ(UE::StandIn::GetCompileCount(), CompilesBefore) << "a pure layout change is never compiled";
	EXPECT_TRUE(FPaths::FileExists(FileOf(Blueprint)));

	// An empty list means the whole graph, like no list at all.
	for (UEdGraphNode* Node : Graph->Nodes) { Node->NodePosX = Node->NodePosY = 0; }
	// All nodes were put back at the origin, so a request that took the empty list as "no nodes"
	// would move nothing and fail the checks below.
	const FToolAnswer Again = Layout(TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "nodes": []})"));
	ASSERT_TRUE(Again.bSuccess) << Utf8(Again.Raw);
	EXPECT_GT(Again.Data->GetNumberField(TEXT("nodes_moved")), 0);
	EXPECT_LT(Event->NodePosX, First->NodePosX);
	EXPECT_LT(First->NodePosX, Second->NodePosX);
}

// The unknown name stands second in the list. Names therefore have to be resolved completely
// before the first move, or the node named ahead of it could already have been shifted.
TEST_F(FLayoutGraphTest, UnknownNodeNameFailsBeforeAnythingMoves)
{
	UE::StandIn::CreateEditorEngine();
	const TArray<FIntPoint> Before = Positions();
	const FToolAnswer Answer = Layout(TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "nodes": ["K2Node_CustomEvent_0", "NoSuchNode"]})"));
	EXPECT_FALSE(Answer.bSuccess);
	EXPECT_EQ(Answer.ErrorCode, TEXT("NODE_NOT_FOUND"));
	EXPECT_EQ(Answer.Message, TEXT("Node not found: NoSuchNode"));
	EXPECT_EQ(Answer.Suggestions, TArray<FString>({ TEXT("Use read_blueprint(mode=\"describe\") to see available node names") }));
	EXPECT_EQ(Positions(), Before);
	// An empty queue shows that no transaction was recorded, so the user finds no undo step for a
	// request that did nothing.
	EXPECT_EQ(GEditor->Trans->GetQueueLength(), 0);
	UE::StandIn::DestroyEditorEngine();
}

// Names one node twice, in capitals and in small letters. Both spellings must lead to the same
// node, and the whole layout has to fit in one undo step.
TEST_F(FLayoutGraphTest, NamesMatchInAnyCaseAndOneUndoRestoresEveryPosition)
{
	UE::StandIn::CreateEditorEngine();
	const TArray<FIntPoint> Before = Positions();
	const FString Upper = First->GetName().ToUpper();
	const FToolAnswer Answer = Layout(FString::Printf(TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "nodes": ["%s", "%s"]})"), *Upper, *First->GetName().ToLower()));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_GT(Answer.Data->GetNumberField(TEXT("nodes_moved")), 0) << "the chain wired to the named node is laid out";
	EXPECT_EQ(GEditor->Trans->GetQueueLength(), 1);
	GEditor->UndoTransaction();
	// Compares every node of the graph, not only the named one, since the layout may also move
	// what is wired to it.
	EXPECT_EQ(Positions(), Before);
	UE::StandIn::DestroyEditorEngine();
}

// The two options let the layout add nodes of its own. The total is taken before the call, so
// helpers counted by mistake would push the reported numbers above it.
TEST_F(FLayoutGraphTest, NodesAddedByTheLayoutAreNotCounted)
{
	const int32 NodesBefore = Graph->Nodes.Num();
	const FToolAnswer Answer = Layout(TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "reroute": true, "group": true})"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("nodes_total")), NodesBefore);
	EXPECT_LE(Answer.Data->GetNumberField(TEXT("nodes_moved")), NodesBefore);
}

TEST_F(FLayoutGraphTest, RequestErrors)
{
	struct FCase { const TCHAR* Body; const TCHAR* Code; const TCHAR* Message; };
	// "[1]" parses as JSON but is no object, and is refused like broken text. A missing and an
	// empty "blueprint" share one answer, and names that are not found come back as the request
	// wrote them.
	const FCase Cases[] = {
		{ TEXT("[1]"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON") },
		{ TEXT("{}"), TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required and must be a non-empty string") },
		{ TEXT(R"({"blueprint": ""})"), TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required and must be a non-empty string") },
		{ TEXT(R"({"blueprint": "BP_Missing"})"), TEXT("BLUEPRINT_NOT_FOUND"), TEXT("Blueprint not found: BP_Missing") },
		{ TEXT(R"({"blueprint": "/Game/Tests/BP_Test", "graph": "Nowhere"})"), TEXT("GRAPH_NOT_FOUND"), TEXT("Graph not found: Nowhere") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Layout(Case.Body);
		EXPECT_FALSE(Answer.bSuccess) << Utf8(Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Message, Case.Message) << Utf8(Case.Body);
	}
}
