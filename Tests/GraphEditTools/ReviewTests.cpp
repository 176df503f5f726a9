// Review of agent changes: baseline and comparison, marks and highlights, accept / reject / re-apply, the saved
// review file, and the move of a parked agent node at its first wire.
#include "GraphEditToolsTestSupport.h"

#include "Dom/JsonValue.h"
#include "K2Node_CustomEvent.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "Misc/Paths.h"
#include "Common/OrvaneAIUtils.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "EdGraphUtilities.h"
#include "Review/OrvaneAIDiffNodeFactory.h"
#include "Rendering/DrawElements.h"
#include "EditorUI/SOrvaneAIPanel.h"
#include "StandIn/GraphNodeWidgetSeams.h"
#include "StandIn/LogCapture.h"

using namespace GraphEditTest;

namespace
{
	const TCHAR* const BlueprintPath = TEXT("/Game/Tests/BP_Test");

	// Arms a review before each test, so whatever the graph holds at that moment is the baseline
	// and nodes a test adds later count as changes of the run. The tests then watch three places:
	// the state in the module, the saved review file, and the scripts sent to the panel.
	class FReviewTest : public FEventAndPrintTest
	{
	protected:
		void SetUp() override
		{
			FEventAndPrintTest::SetUp();
			Module->CreateDiffNodeFactory();
			Module->RegisterPanel(&Panel);
			// An empty id asks the module to choose a conversation id, which is kept for all later
			// lookups. The panel is registered before this, so it can receive every script the
			// review causes.
			Session = Module->ArmDiffSessionForRun(FString(), BlueprintPath);
		}

		// The factory is released before the base class tears down, while the module that holds it
		// is still in use.
		void TearDown() override
		{
			Module->ReleaseDiffNodeFactory();
			FEventAndPrintTest::TearDown();
		}

		// FindDiffState gives null for an unknown conversation, so this may be used only while the
		// module holds a state for Session.
		const FOrvaneAIModule::FDiffState& State() const { return *Module->FindDiffState(Session); }

		/** What a run typically does: one new call node and one changed default on an existing node. */
		UK2Node_CallFunction* RunChanges()
		{
			// Both edits come before the comparison, which records how the graph differs from the
			// baseline at the time of the call. They count as two changes, one node and one pin,
			// and the scripts checked in several tests carry that 2.
			UK2Node_CallFunction* Added = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 0);
			Pin(Print, TEXT("InString"))->DefaultValue = TEXT("changed");
			Module->ComputeDiffAndMarkNodes();
			return Added;
		}

		FString SavedFile() const
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *FOrvaneAIModule::GetDiffStatePath());
			return Text;
		}

		/** The Blueprint's package file as the last save left it. */
		FString SavedPackage() const
		{
			FString Text;
			FFileHelper::LoadFileToString(Text, *FPackageName::LongPackageNameToFilename(Blueprint->GetOutermost()->GetName(), FPackageName::GetAssetPackageExtension()));
			return Text;
		}

		/** What each tool call of a run does after its change: the Blueprint is saved. */
		void SaveAsAToolDoes()
		{
			// Marks the package as changed first, as a tool's edit would, so that a later check
			// for a clean package says something about the save.
			Blueprint->MarkPackageDirty();
			AutoSaveBlueprint(Blueprint);
		}

		// Counts instead of searching for one match, because a re-apply gone wrong would show as
		// two nodes with the same GUID.
		int32 NodesWithGuid(const FGuid& Guid) const
		{
			return Graph->Nodes.FilterByPredicate([&Guid](const UEdGraphNode* Node) { return Node && Node->NodeGuid == Guid; }).Num();
		}

		UK2Node_CustomEvent* AddEvent(const TCHAR* Name)
		{
			return AddNode<UK2Node_CustomEvent>(Graph, [Name](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(Name); });
		}

		SOrvaneAIPanel Panel;
		FString Session;
	};
}

// Follows one comparison through everything it feeds: the recorded lists, the mark on the new
// event, the script for the panel and the saved file.
TEST_F(FReviewTest, ComparisonRecordsAddedNodesAndChangedDefaultsAndTellsThePanels)
{
	EXPECT_FALSE(Session.IsEmpty());
	EXPECT_EQ(Module->GetCurrentSessionId(), Session);
	EXPECT_EQ(State().Snapshot.Num(), Graph->Nodes.Num());
	Pin(Print, TEXT("bPrintToScreen"))->DefaultValue = TEXT("True"); // only the letter case differs from "true"
	UK2Node_CustomEvent* NewEvent = AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Later")); });
	UK2Node_CallFunction* Added = RunChanges();

	EXPECT_TRUE(State().bHasPendingDiff);
	// The event was created before the call node, and the recorded lists are expected in that
	// order.
	EXPECT_EQ(State().AddedNodeGuids, (TArray<FGuid>{ NewEvent->NodeGuid, Added->NodeGuid }));
	EXPECT_EQ(State().AddedNodeNames, (TArray<FString>{ NewEvent->GetName(), Added->GetName() }));
	// One entry, though two defaults were touched: "True" against "true" is not a change, so only
	// InString is recorded.
	ASSERT_EQ(State().PinModifications.Num(), 1);
	EXPECT_EQ(State().PinModifications[0].Pin, TEXT("InString"));
	EXPECT_EQ(State().PinModifications[0].New, TEXT("changed"));
	EXPECT_EQ(State().ModifiedNodeGuids, (TArray<FGuid>{ Print->NodeGuid }));
	EXPECT_TRUE(State().AddedNodesT3D.Contains(Added->GetName()));
	EXPECT_EQ(NewEvent->NodeComment, TEXT("Added by Orvane")) << "events carry the mark as a pinned comment";
	EXPECT_TRUE(NewEvent->bCommentBubblePinned && NewEvent->bCommentBubbleVisible);
	EXPECT_TRUE(Added->NodeComment.IsEmpty());
	// The 3 is made up of two added nodes and one changed default.
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffReady && window.onDiffReady(3, false, \"BP_Test\")"));
	EXPECT_TRUE(SavedFile().Contains(Session));
}

// The widget for a node depends on the review at the time it is created: added and modified nodes
// get the highlighting type, the untouched event the default one.
TEST_F(FReviewTest, HighlightWidgetsFollowTheReview)
{
	UK2Node_CallFunction* Added = RunChanges();
	const TSharedPtr<SGraphNode> AddedWidget = UE::StandIn::CreateNodeWidget(Added);
	const TSharedPtr<SGraphNode> ModifiedWidget = UE::StandIn::CreateNodeWidget(Print);
	EXPECT_EQ(AddedWidget->GetType(), FName(TEXT("SGraphNodeK2Diff")));
	EXPECT_EQ(ModifiedWidget->GetType(), FName(TEXT("SGraphNodeK2Diff")));
	EXPECT_EQ(UE::StandIn::CreateNodeWidget(Event)->GetType(), FName(TEXT("SGraphNodeK2Default")));

	FSlateWindowElementList Elements;
	// The node is 200 by 150, so its shorter side is 150. The margin for that is 8.5, and the glow
	// starts 8.5 units outside the top left corner on both axes.
	UE::StandIn::PaintNodeWidget(*AddedWidget, FGeometry::MakeRoot(FVector2D(200, 150), FSlateLayoutTransform(FVector2D(0, 0))), Elements, 0);
	EXPECT_EQ(Elements.GetStandInElements()[0].Tint, FOrvaneAIDiffNodeFactory::AddedTint);
	EXPECT_EQ(Elements.GetStandInElements()[0].LocalOffset, FVector2D(-8.5, -8.5));
	// The width is twice the height in each row, so the height is the shorter side that decides
	// the margin; 150 gives the same 8.5 as the painted widget above.
	for (const auto& [Short, Margin] : TArray<TPair<double, double>>{ { 60, 6.0 }, { 150, 8.5 }, { 400, 14.0 } })
	{
		EXPECT_DOUBLE_EQ(SGraphNodeK2Diff::GlowMargin(Short * 2, Short), Margin) << Short;
	}

	Module->AcceptChanges();
	EXPECT_EQ(UE::StandIn::CreateNodeWidget(Added)->GetType(), FName(TEXT("SGraphNodeK2Default"))) << "no open review, no highlight";
}

// The user's comment has the very text the review uses as its mark. Clearing by text alone would
// delete it, so the test shows that only nodes the review added lose their comment.
TEST_F(FReviewTest, AcceptClearsOnlyTheMarksTheReviewSet)
{
	UK2Node_CustomEvent* NewEvent = AddNode<UK2Node_CustomEvent>(Graph, [](UK2Node_CustomEvent* Node) { Node->CustomFunctionName = FName(TEXT("Later")); });
	Event->NodeComment = TEXT("Added by Orvane"); // the user's own comment on a node of the baseline
	RunChanges();
	Module->AcceptChanges();
	EXPECT_TRUE(NewEvent->NodeComment.IsEmpty());
	EXPECT_FALSE(NewEvent->bCommentBubblePinned);
	EXPECT_EQ(Event->NodeComment, TEXT("Added by Orvane"));
	EXPECT_FALSE(State().bHasPendingDiff);
	// A closed review needs no baseline any more, and it drops out of the saved file as well.
	EXPECT_TRUE(State().Snapshot.IsEmpty());
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffResolved && window.onDiffResolved('accepted')"));
	EXPECT_FALSE(SavedFile().Contains(Session)) << "a closed review is not saved";
}

TEST_F(FReviewTest, RejectRestoresAndReapplyBringsTheChangesBack)
{
	const FString Original = Pin(Print, TEXT("InString"))->DefaultValue;
	UK2Node_CallFunction* Added = RunChanges();
	// GUID and position are copied now, because the node object is taken out of the graph by the
	// reject and a new one comes back.
	const FGuid AddedGuid = Added->NodeGuid;
	const int32 AddedX = Added->NodePosX;
	// Wired after the comparison, so the node that has to go is connected to one that stays.
	Link(Print, TEXT("then"), Added, TEXT("execute"));

	EXPECT_TRUE(Module->RejectChanges());
	EXPECT_FALSE(Graph->Nodes.Contains(Added));
	EXPECT_EQ(Pin(Print, TEXT("InString"))->DefaultValue, Original);
	EXPECT_TRUE(State().bCanReapply);
	// The true matches bCanReapply above, and the empty list at the end means that nothing was
	// left outside the review.
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffResolved && window.onDiffResolved('rejected', true, \"BP_Test\", [])"));

	Module->ReapplyChanges();
	// The restored node is a different object, so it is found by the GUID it must have kept.
	const auto* Back = Graph->Nodes.FindByPredicate([&](const UEdGraphNode* Node) { return Node && Node->NodeGuid == AddedGuid; });
	ASSERT_NE(Back, nullptr) << "the node came back with its GUID";
	EXPECT_EQ((*Back)->NodePosX, AddedX) << "re-applied nodes keep the positions of the stored text";
	EXPECT_EQ(Pin(Print, TEXT("InString"))->DefaultValue, TEXT("changed"));
	EXPECT_TRUE(State().bHasPendingDiff);
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffReady && window.onDiffReady(2, false, \"BP_Test\")"));
}

// Giving a node a new GUID while it keeps its name imitates a different node that later took over
// the name. The GUID decides for the added node and for the changed default alike, so both are
// left alone and the reject still returns true.
TEST_F(FReviewTest, RejectNeverTouchesANewerNodeThatTookARecordedName)
{
	UK2Node_CallFunction* Impostor = RunChanges();
	Impostor->NodeGuid = FGuid::NewGuid(); // another node now holds the recorded name, as after a delete and a new spawn
	Pin(Print, TEXT("InString"))->DefaultValue = TEXT("by hand");
	Print->NodeGuid = FGuid::NewGuid();
	EXPECT_TRUE(Module->RejectChanges());
	EXPECT_TRUE(Graph->Nodes.Contains(Impostor)) << "same name, other GUID: not the node the review recorded";
	EXPECT_EQ(Pin(Print, TEXT("InString"))->DefaultValue, TEXT("by hand"));
}

// Looks at the package file after each step, because a graph put right only in memory would bring
// the old state back at the next start.
TEST_F(FReviewTest, RejectAndReapplyLeaveTheSavedBlueprintAsTheReviewShows)
{
	AddEvent(TEXT("Later"));
	UK2Node_CallFunction* Added = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 0);
	Pin(Print, TEXT("InString"))->DefaultValue = TEXT("changed");
	// Saved before the comparison, as in a real run: the file already holds the changes, and the
	// reject has something to remove from it.
	SaveAsAToolDoes();
	Module->ComputeDiffAndMarkNodes();
	const FString AddedGuid = Added->NodeGuid.ToString(EGuidFormats::Digits);
	ASSERT_TRUE(SavedPackage().Contains(AddedGuid));

	ASSERT_TRUE(Module->RejectChanges());
	EXPECT_FALSE(SavedPackage().Contains(AddedGuid)) << "the rejected node is gone from disk too";
	EXPECT_FALSE(SavedPackage().Contains(TEXT("DefaultValue=\"changed\"")));
	// A clean package shows that the reject saved its own edit instead of leaving that to the
	// user.
	EXPECT_FALSE(Blueprint->GetOutermost()->IsDirty());

	Module->ReapplyChanges();
	ASSERT_TRUE(State().bHasPendingDiff);
	EXPECT_TRUE(SavedPackage().Contains(AddedGuid));
	EXPECT_TRUE(SavedPackage().Contains(TEXT("DefaultValue=\"changed\"")));
	// The added event carries the mark in memory while the review is open, and the saved text must
	// not contain it.
	EXPECT_FALSE(SavedPackage().Contains(TEXT("Added by Orvane"))) << "the review's marks never reach the package";
}

TEST_F(FReviewTest, ReapplyNeverMakesASecondNodeOfAGuidAndReviewsEveryNodeItStandsFor)
{
	// Only added nodes: a re-apply that changed nothing but nodes must still be reviewed, not closed as unchanged.
	UK2Node_CallFunction* First = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 0);
	UK2Node_CallFunction* Second = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 800, 300);
	const FGuid FirstGuid = First->NodeGuid;
	const FGuid SecondGuid = Second->NodeGuid;
	Module->ComputeDiffAndMarkNodes();
	ASSERT_TRUE(Module->RejectChanges());

	// The first node is back in the graph with its GUID (an older reject that never reached the disk brings it back).
	TSet<UEdGraphNode*> Back;
	// The stored text brings back both nodes; the loop then removes the second, which leaves a
	// graph where one recorded node exists and the other is missing.
	FEdGraphUtilities::ImportNodesFromText(Graph, State().AddedNodesT3D, Back);
	for (UEdGraphNode* Node : Back)
	{
		if (Node->NodeGuid == SecondGuid) { Graph->RemoveNode(Node); }
	}
	ASSERT_EQ(NodesWithGuid(FirstGuid), 1);
	ASSERT_EQ(NodesWithGuid(SecondGuid), 0);

	Module->ReapplyChanges();
	EXPECT_EQ(NodesWithGuid(FirstGuid), 1) << "no second node with the same GUID";
	EXPECT_EQ(NodesWithGuid(SecondGuid), 1);
	EXPECT_TRUE(State().bHasPendingDiff);
	// Compared as sets, since the order in which the two nodes are recorded again does not matter.
	// The node that was already there belongs to the review as much as the one brought back.
	EXPECT_EQ(TSet<FGuid>(State().AddedNodeGuids), TSet<FGuid>({ FirstGuid, SecondGuid }));
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffReady && window.onDiffReady(2, false, \"BP_Test\")"));
}

TEST_F(FReviewTest, ANewRunClearsTheMarksOfTheReviewItReplaces)
{
	UK2Node_CustomEvent* Marked = AddEvent(TEXT("Later"));
	Event->NodeComment = TEXT("Added by Orvane"); // the user's own comment on a node of the baseline
	RunChanges();
	ASSERT_EQ(Marked->NodeComment, TEXT("Added by Orvane"));

	// Arming again with the id of an existing conversation returns the same id and replaces its
	// open review. The marks of that review have to go now, since the new baseline would otherwise
	// take them for ordinary comments.
	EXPECT_EQ(Module->ArmDiffSessionForRun(Session, BlueprintPath), Session);
	EXPECT_TRUE(Marked->NodeComment.IsEmpty());
	EXPECT_FALSE(Marked->bCommentBubbleVisible || Marked->bCommentBubblePinned);
	EXPECT_EQ(Event->NodeComment, TEXT("Added by Orvane"));
	EXPECT_FALSE(State().bHasPendingDiff);
}

TEST_F(FReviewTest, PinChangesSavedWithoutANodeGuidAreFoundByNodeName)
{
	const FString Original = Pin(Print, TEXT("InString"))->DefaultValue;
	RunChanges();
	const FString Saved = SavedFile();
	ASSERT_TRUE(Saved.Contains(TEXT("\"node_guid\"")));
	// Renames the key in the file, so the loader finds no GUID for the pin change and has to fall
	// back on the node's name.
	FFileHelper::SaveStringToFile(Saved.Replace(TEXT("\"node_guid\""), TEXT("\"written_before_guids\"")), *FOrvaneAIModule::GetDiffStatePath());

	FOrvaneAIModule Restarted;
	Restarted.LoadDiffStates();
	// RejectChanges takes no id and works on the current conversation, which a newly made module
	// has to be told.
	Restarted.SetCurrentSessionId(Session);
	ASSERT_TRUE(Restarted.FindDiffState(Session)->bHasPendingDiff);
	EXPECT_TRUE(Restarted.RejectChanges());
	EXPECT_EQ(Pin(Print, TEXT("InString"))->DefaultValue, Original);
}

TEST_F(FReviewTest, RejectOfAGoneBlueprintSaysSoAndSavesTheState)
{
	RunChanges();
	// Copies the state, changes only the path and writes it back, which makes the review point to
	// a Blueprint that does not exist while the rest stays as recorded.
	FOrvaneAIModule::FDiffState Moved = State();
	Moved.BlueprintPath = TEXT("/Game/Tests/BP_Gone");
	const_cast<FOrvaneAIModule::FDiffState&>(State()) = Moved;
	EXPECT_FALSE(Module->RejectChanges());
	EXPECT_FALSE(State().bHasPendingDiff);
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffResolved && window.onDiffResolved('blueprint_missing')"));
	EXPECT_FALSE(SavedFile().Contains(TEXT("BP_Gone"))) << "the saved file no longer offers the review";
}

// Loads the file into new module objects in turn: as written, with GUIDs in another format, with
// the added node gone, and cut in half.
TEST_F(FReviewTest, SavedStateSurvivesARestartAndADamagedFileIsRefusedWhole)
{
	UK2Node_CallFunction* Added = RunChanges();
	const FString Saved = SavedFile();
	ASSERT_TRUE(Saved.Contains(TEXT("\"added_node_guids\"")));

	FOrvaneAIModule Restarted;
	Restarted.LoadDiffStates();
	const FOrvaneAIModule::FDiffState* Loaded = Restarted.FindDiffState(Session);
	ASSERT_NE(Loaded, nullptr);
	EXPECT_TRUE(Loaded->bHasPendingDiff);
	EXPECT_EQ(Loaded->AddedNodeGuids, (TArray<FGuid>{ Added->NodeGuid }));
	ASSERT_EQ(Loaded->PinModifications.Num(), 1);
	EXPECT_EQ(Loaded->PinModifications[0].NodeGuid, Print->NodeGuid);
	// The baseline is not restored from the file. What was added and changed is enough to accept
	// or reject.
	EXPECT_TRUE(Loaded->Snapshot.IsEmpty());

	// Hyphenated GUIDs load too; a pending review whose added nodes are all gone loads as no review.
	FString Edited = Saved.Replace(*Added->NodeGuid.ToString(EGuidFormats::Digits), *Added->NodeGuid.ToString(EGuidFormats::DigitsWithHyphens));
	FFileHelper::SaveStringToFile(Edited, *FOrvaneAIModule::GetDiffStatePath());
	FOrvaneAIModule Hyphenated;
	Hyphenated.LoadDiffStates();
	EXPECT_EQ(Hyphenated.FindDiffState(Session)->AddedNodeGuids.Num(), 1);
	// The file still lists the node, but the graph no longer has it, so nothing is left for the
	// review to offer.
	Graph->RemoveNode(Added);
	FOrvaneAIModule Emptied;
	Emptied.LoadDiffStates();
	EXPECT_FALSE(Emptied.FindDiffState(Session)->bHasPendingDiff);

	UE::StandIn::FLogCapture Log;
	// Half the text is no complete JSON. The loader must not use the part that can be read, and
	// the log has to say where the file was kept.
	FFileHelper::SaveStringToFile(Saved.Left(Saved.Len() / 2), *FOrvaneAIModule::GetDiffStatePath());
	FOrvaneAIModule Damaged;
	Damaged.LoadDiffStates();
	EXPECT_EQ(Damaged.FindDiffState(Session), nullptr) << "a cut file applies nothing";
	EXPECT_TRUE(Log.ContainsText(FOrvaneAIModule::GetDiffStatePath() + TEXT(" is not valid JSON; kept it as ")));
}

// Parked nodes are those an agent spawned without a wire. They wait to the right until the first
// wire to an ordinary node shows where they belong, and the move must happen only that once.
TEST_F(FReviewTest, ParkedNodesMoveOnceBesideWhatTheyAreFirstWiredTo)
{
	UK2Node_CallFunction* P1 = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 3000, 0);
	UK2Node_CallFunction* P2 = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 3400, 0);
	// Three nodes are handed over and two recorded: Print was there when the baseline was taken
	// and is filtered out.
	Module->RecordUnanchoredSpawns(BlueprintPath, { P1, P2, Print });
	EXPECT_EQ(State().UnanchoredSpawns.Num(), 2) << "nodes of the baseline are never the agent's";

	Link(P1, TEXT("then"), P2, TEXT("execute"));
	Module->MaybeRepositionOnFirstWire(Graph, BlueprintPath, P1, P2);
	EXPECT_EQ(P1->NodePosX, 3000) << "a wire between two parked nodes moves nothing";

	Link(Print, TEXT("then"), P1, TEXT("execute"));
	// P1 is wired to a node that is not parked, so it moves and takes P2, already connected to it,
	// along. The call is repeated with the ends swapped, as a wire may be reported from either
	// side.
	Module->MaybeRepositionOnFirstWire(Graph, BlueprintPath, Print, P1);
	Module->MaybeRepositionOnFirstWire(Graph, BlueprintPath, P1, Print);
	EXPECT_LT(P1->NodePosX, 3000) << "the chain moved beside the node it feeds from";
	EXPECT_LT(P2->NodePosX, 3400);
	EXPECT_EQ(Print->NodePosX, 400) << "nodes of the user never move";
	EXPECT_TRUE(State().UnanchoredSpawns.IsEmpty());

	const int32 X = P1->NodePosX;
	// Neither node is on the list any longer, so from here on the position belongs to the user.
	Module->MaybeRepositionOnFirstWire(Graph, BlueprintPath, P1, Print);
	EXPECT_EQ(P1->NodePosX, X) << "a second wire moves nothing";
}

TEST_F(FReviewTest, AParkedNodeMovedByHandStaysAndOtherPathsFindNoBaseline)
{
	UK2Node_CallFunction* Parked = AddCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"), 3000, 0);
	// The path carries the object name as a suffix. It is compared as written, so it does not
	// match the path the review was armed with, and nothing is recorded.
	Module->RecordUnanchoredSpawns(TEXT("/Game/Tests/BP_Test.BP_Test"), { Parked });
	EXPECT_TRUE(State().UnanchoredSpawns.IsEmpty()) << "another spelling of the path has no baseline";
	Module->RecordUnanchoredSpawns(BlueprintPath, { Parked });
	// The node was recorded at 3000 and now stands at 1234, which marks it as moved by hand. The
	// first wire then drops it from the list and leaves it where it is.
	Parked->NodePosX = 1234;
	Link(Print, TEXT("then"), Parked, TEXT("execute"));
	Module->MaybeRepositionOnFirstWire(Graph, BlueprintPath, Parked, Print);
	EXPECT_EQ(Parked->NodePosX, 1234);
	EXPECT_TRUE(State().UnanchoredSpawns.IsEmpty());
}

TEST_F(FReviewTest, AStateSaveThatFailsOnAFullDiskLeavesTheSavedReviewAsItWas)
{
	RunChanges();
	const FString Saved = SavedFile();
	ASSERT_TRUE(Saved.Contains(TEXT("\"added_node_guids\"")));
	UE::StandIn::FLogCapture Log;
	{
		// Lasts only to the end of the block, so the saved file is read back under normal
		// conditions.
		UE::StandIn::Test::FScopedFullDisk FullDisk;
		Module->AcceptChanges();
	}
	// The file has to keep its old content byte for byte, so a save may not empty or cut it before
	// the new text is written.
	EXPECT_EQ(SavedFile(), Saved) << "the review stays offered after a restart rather than being lost";
	EXPECT_TRUE(Log.ContainsText(TEXT("Could not save the review state to")));
}

TEST_F(FReviewTest, AReviewBelongsToItsConversationAndARejectNamesWhatItLeaves)
{
	RunChanges();
	// These changes are not part of the node comparison and a reject cannot take them back; they
	// are kept so that the user can be told.
	Module->NoteChangesOutsideReview({ TEXT("members of BP_Test"), TEXT("new material instance MI_Lamp_Red") });
	const FString Other = FOrvaneAISessionStorage::CreateSessionId();
	Module->SetCurrentSessionId(Other);
	// Switching the conversation only hides the bar. The review stays stored under its own id, and
	// switching back announces it again with the same 2 changes.
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffResolved && window.onDiffResolved('none')")) << "another conversation shows no bar";
	Module->SetCurrentSessionId(Session);
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffReady && window.onDiffReady(2, false, \"BP_Test\")"));

	EXPECT_TRUE(Module->RejectChanges());
	// The two notes follow as a list after the Blueprint's name, in the order they were given.
	EXPECT_EQ(Panel.GetPendingScripts().Last(),
		TEXT("window.onDiffResolved && window.onDiffResolved('rejected', true, \"BP_Test\", [\"members of BP_Test\",\"new material instance MI_Lamp_Red\"])"));
	FOrvaneAIModule Restarted;
	Restarted.LoadDiffStates();
	EXPECT_EQ(Restarted.FindDiffState(Session)->ChangesOutsideReview, State().ChangesOutsideReview) << "kept with the saved review";
}

TEST_F(FReviewTest, RenameCarriesTheReviewAndReapplyOfAGoneBlueprintSaysSoAndClearsTheOffer)
{
	RunChanges();
	EXPECT_TRUE(Module->RejectChanges());
	// Only the path in the stored review changes here and the Blueprint itself is not moved, which
	// sets up the missing Blueprint for the re-apply below.
	Module->CarryReviewsAlong(TEXT("/Game/Tests/BP_Test"), TEXT("/Game/Lights/BP_Renamed"));
	EXPECT_EQ(State().BlueprintPath, TEXT("/Game/Lights/BP_Renamed"));
	// The new path has to be in the file at once, or a restart would look for the Blueprint under
	// its old name.
	EXPECT_TRUE(SavedFile().Contains(TEXT("/Game/Lights/BP_Renamed")));

	// The Blueprint is not at the new path here: Re-apply finds nothing to bring back.
	Module->ReapplyChanges();
	EXPECT_FALSE(State().bCanReapply);
	EXPECT_EQ(Panel.GetPendingScripts().Last(), TEXT("window.onDiffResolved && window.onDiffResolved('blueprint_missing')"));
	EXPECT_FALSE(SavedFile().Contains(TEXT("BP_Renamed"))) << "the saved file no longer offers the review";
}
