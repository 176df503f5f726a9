// Undo through the editor's transactions: an import, a connection, a node removal.
#include "BlueprintTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "K2Node_IfThenElse.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "ScopedTransaction.h"
#include "StandIn/BlueprintFixtures.h"
#include "StandIn/EditorSeams.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	/** Every pin of the graph: node name, pin id, and the pins it links to, as text. */
	std::string PinState(const UEdGraph* Graph)
	{
		// The text keeps the array order of nodes, pins and links, so two equal states also mean
		// nothing was reordered.
		std::string State;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				State += Utf8(Node->GetName() + TEXT(".") + Pin->PinId.ToString()) + " ->";
				for (const UEdGraphPin* Other : Pin->LinkedTo)
				{
					State += ' ';
					// A null entry in LinkedTo is written as "null" instead of being followed, so
					// a dangling link shows up as a text difference and not as a crash.
					State += Other ? Utf8(Other->GetOwningNode()->GetName() + TEXT(".") + Other->PinId.ToString()) : std::string("null");
				}
				State += "\n";
			}
		}
		return State;
	}

	class FUndoTest : public FBlueprintEditorTest {};
}

TEST_F(FUndoTest, UndoOfAnImportRemovesTheNodesAndLeavesExistingPinsAsTheyWere)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Undo"));
	UEdGraph* Graph = EventGraph(Blueprint);
	const UEdGraphNode* Branch = FindNodeByTitle(Graph, TEXT("Branch"));
	ASSERT_NE(Branch, nullptr);
	const int32 NodesBefore = Graph->Nodes.Num();
	const std::string Before = PinState(Graph);

	{
		// The transaction closes at the end of this block. The undo below has to stay outside it,
		// or the import would not yet be a finished step to take back.
		FScopedTransaction Transaction(FText::FromString(TEXT("Import")));
		Graph->Modify();
		Blueprint->Modify();
		TSet<UEdGraphNode*> Imported;
		// The extra node links to the execute pin of the Branch that is already in the graph, so
		// the import also has to touch an existing pin. Five nodes are expected: this one and four
		// from the fixture text.
		const FString Text = LoadT3DFixture(TEXT("blueprint/linking5-15de791d8e.t3d"))
			+ FString::Printf(TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"Linked\"\n"
				"   CustomProperties Pin (PinId=33333333333333333333333333333333,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\",LinkedTo=(%s %s,),)\n"
				"End Object\n"), *Branch->GetName(), *Branch->FindPin(TEXT("execute"))->PinId.ToString());
		FEdGraphUtilities::ImportNodesFromText(Graph, Text, Imported);
		ASSERT_EQ(Imported.Num(), 5);
	}
	ASSERT_EQ(Graph->Nodes.Num(), NodesBefore + 5);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore);
	// The node count alone would miss a link left behind on the old Branch; the pin text would
	// show it as an extra id after the arrow.
	EXPECT_EQ(PinState(Graph), Before);
	ASSERT_TRUE(GEditor->RedoTransaction());
	EXPECT_EQ(Graph->Nodes.Num(), NodesBefore + 5);
}

TEST_F(FUndoTest, UndoOfAConnectionAndOfANodeRemovalRestoresLinks)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Links"));
	UEdGraph* Graph = EventGraph(Blueprint);
	UEdGraphNode* Branch = FindNodeByTitle(Graph, TEXT("Branch"));
	UEdGraphNode* Print = FindNodeByTitle(Graph, TEXT("Print String"));
	ASSERT_TRUE(Branch && Print);
	const std::string Before = PinState(Graph);

	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Relink")));
		// The else output already leads to the ToggleDoor call: linking it to Print breaks that link.
		ASSERT_TRUE(GetDefault<UEdGraphSchema_K2>()->TryCreateConnection(Branch->FindPin(TEXT("else")), Print->FindPin(TEXT("execute"))));
	}
	// Proves that the connection changed something, as otherwise the comparison after the undo
	// would pass without testing anything.
	EXPECT_NE(PinState(Graph), Before);
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(PinState(Graph), Before);

	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Remove")));
		// The last argument asks for no recompile, which keeps the step to the removal itself.
		FBlueprintEditorUtils::RemoveNode(Blueprint, Branch, true);
	}
	EXPECT_FALSE(Graph->Nodes.Contains(Branch));
	ASSERT_TRUE(GEditor->UndoTransaction());
	// Compares by pointer: the undo must bring back the same node object, not an equal new one.
	EXPECT_TRUE(Graph->Nodes.Contains(Branch));
	EXPECT_EQ(PinState(Graph), Before);
}

TEST_F(FUndoTest, UndoOfARemovedGraphGivesBackItsNodesWithTheirLinks)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Removed"));
	UEdGraph* Toggle = nullptr;
	for (UEdGraph* Graph : Blueprint->FunctionGraphs) { if (Graph->GetName() == TEXT("ToggleDoor")) { Toggle = Graph; } }
	ASSERT_NE(Toggle, nullptr);
	const std::string Before = PinState(Toggle);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Remove function")));
		// Records the Blueprint, which holds the FunctionGraphs list, before the graph is taken
		// out of it.
		Blueprint->Modify();
		FBlueprintEditorUtils::RemoveGraph(Blueprint, Toggle);
	}
	EXPECT_FALSE(Blueprint->FunctionGraphs.Contains(Toggle));
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_TRUE(Blueprint->FunctionGraphs.Contains(Toggle));
	// Being listed again is not enough: a graph still marked as garbage could be lost at a later
	// collection.
	EXPECT_FALSE(Toggle->IsGarbage());
	EXPECT_EQ(PinState(Toggle), Before);
}
