// The Format Graph command: its command set and the undoable layout of a whole graph.
#include "LayoutTestSupport.h"

#include "EdGraphSchema_K2.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Blueprint.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Layout/OrvaneAILayoutCommands.h"
#include "StandIn/EditorSeams.h"

using namespace OrvaneLayoutTest;

namespace
{
	// Checks the command's registration data and key chord, then the layout it stands for, run
	// through the editor's transaction system. Every test gets a fresh editor engine, so its undo
	// history starts empty. The command set is registered by the test that needs it and removed in
	// TearDown.
	class FFormatGraphCommandTest : public FLayoutTest
	{
	protected:
		void SetUp() override
		{
			FLayoutTest::SetUp();
			UE::StandIn::CreateEditorEngine();
		}
		void TearDown() override
		{
			// Runs even if a test stopped at an ASSERT or never registered the commands. A set
			// left registered would break the check that opens the next test on it. The teardown
			// steps undo the setup in reverse, with the base class last.
			FOrvaneAILayoutCommands::Unregister();
			UE::StandIn::DestroyEditorEngine();
			FLayoutTest::TearDown();
		}
	};
}

TEST_F(FFormatGraphCommandTest, FormatGraphIsBoundToControlShiftL)
{
	EXPECT_FALSE(FOrvaneAILayoutCommands::IsRegistered());
	FOrvaneAILayoutCommands::Register();
	const FOrvaneAILayoutCommands& Commands = FOrvaneAILayoutCommands::Get();
	EXPECT_EQ(Commands.GetContextName(), FName(TEXT("OrvaneAILayout")));
	EXPECT_EQ(Commands.GetStyleSetName(), FName(TEXT("OrvaneAIStyle")));
	EXPECT_EQ(Utf8(Commands.GetContextDesc().ToString()), "OrvaneAI Layout");
	// The lines below dereference the command, so an invalid one has to end the test here.
	ASSERT_TRUE(Commands.FormatGraph.IsValid());
	EXPECT_EQ(Commands.FormatGraph->GetCommandName(), FName(TEXT("FormatGraph")));
	EXPECT_EQ(Utf8(Commands.FormatGraph->GetLabel().ToString()), "Format Graph");
	EXPECT_EQ(Utf8(Commands.FormatGraph->GetDescription().ToString()), "Auto-layout the current Blueprint graph");
	EXPECT_EQ(Utf8(FTextInspector::GetKey(Commands.FormatGraph->GetDescription())), "FormatGraph_ToolTip");
	EXPECT_EQ(Commands.FormatGraph->GetUserInterfaceType(), EUserInterfaceActionType::Button);

	const TSharedRef<const FInputChord> Chord = Commands.FormatGraph->GetActiveChord(EMultipleKeyBindingIndex::Primary);
	EXPECT_TRUE(Chord->IsValidChord());
	EXPECT_EQ(Chord->Key, EKeys::L);
	EXPECT_TRUE(Chord->NeedsControl());
	EXPECT_TRUE(Chord->NeedsShift());
	// Alt and Command are ruled out too, since a chord with an extra modifier would pass the
	// checks above.
	EXPECT_FALSE(Chord->NeedsAlt());
	EXPECT_FALSE(Chord->NeedsCommand());
	EXPECT_FALSE(Commands.FormatGraph->GetActiveChord(EMultipleKeyBindingIndex::Secondary)->IsValidChord());
}

TEST_F(FFormatGraphCommandTest, WholeGraphIsLaidOutAsOneUndoStep)
{
	UEdGraph* Graph = MakeBlueprintGraph();
	UEdGraphNode* Event = AddCustomEvent(Graph, TEXT("OnGo"), 999, 999);
	UEdGraphNode* First = AddPrint(Graph, 999, 999);
	UEdGraphNode* Second = AddPrint(Graph, 999, 999);
	Link(ExecOut(Event), ExecIn(First));
	Link(ExecOut(First), ExecIn(Second));
	UBlueprint* Blueprint = FBlueprintEditorUtils::FindBlueprintForGraph(Graph);
	ASSERT_NE(Blueprint, nullptr);
	// Set by hand so that the dirty status seen later can only come from the format, not from
	// building the graph.
	Blueprint->Status = BS_UpToDate;
	// Building the graph may already have raised the count, so only the growth from here on is
	// compared.
	const int32 Changes = Graph->StandInGetChangeCount();

	FOrvaneAILayout::FormatGraphAsUndoableStep(Graph);
	EXPECT_LT(Event->NodePosX, First->NodePosX);
	EXPECT_LT(First->NodePosX, Second->NodePosX);
	EXPECT_GT(Graph->StandInGetChangeCount(), Changes);
	EXPECT_EQ(Blueprint->Status, BS_Dirty);

	// Undone exactly once. Had each node's move been its own transaction, this would bring back
	// only the last one and leave the others away from 999.
	ASSERT_TRUE(GEditor->UndoTransaction());
	for (const UEdGraphNode* Node : { Event, First, Second })
	{
		EXPECT_EQ(Node->NodePosX, 999);
		EXPECT_EQ(Node->NodePosY, 999);
	}
}

TEST_F(FFormatGraphCommandTest, NoGraphOpensNoTransaction)
{
	FOrvaneAILayout::FormatGraphAsUndoableStep(nullptr);
	// False means there was nothing to undo, so the null graph left not even an empty transaction
	// behind.
	EXPECT_FALSE(GEditor->UndoTransaction());
}
