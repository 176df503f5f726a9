// Command sets, command lists and chords; tab spawners, live tabs and layout extensions.
#include "UITestSupport.h"
#include "StandIn/SlateSeams.h"
#include "Framework/Commands/Commands.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/Docking/LayoutExtender.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Text/STextBlock.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

// UI_COMMAND takes the namespace of its texts from this macro, so it must be defined before the
// class below.
#define LOCTEXT_NAMESPACE "TestLayoutCommands"

namespace
{
	// The context name "TestLayout" given to the base identifies the set and also becomes the
	// first part of its icon names.
	class FTestLayoutCommands : public TCommands<FTestLayoutCommands>
	{
	public:
		FTestLayoutCommands()
			: TCommands<FTestLayoutCommands>(TEXT("TestLayout"), NSLOCTEXT("Test", "TestLayoutCommands", "Test Layout"), NAME_None, TEXT("TestStyle")) {}

		void RegisterCommands() override
		{
			// The macro fills the FormatGraph member and derives the text keys from its name:
			// "FormatGraph" for the label and "FormatGraph_ToolTip" for the description. Renaming
			// the member changes the keys and the icon name.
			UI_COMMAND(FormatGraph, "Format Graph", "Auto-layout the current graph", EUserInterfaceActionType::Button,
				FInputChord(EModifierKey::Control | EModifierKey::Shift, EKeys::L));
		}

		TSharedPtr<FUICommandInfo> FormatGraph;
	};

	class FCommandTest : public FUITest
	{
	protected:
		// The command set is shared by the whole process. A set left registered would break the
		// first check of the test that expects none, so it is removed even after a test that
		// already did so.
		void TearDown() override
		{
			FTestLayoutCommands::Unregister();
			FUITest::TearDown();
		}
	};
}

#undef LOCTEXT_NAMESPACE

TEST_F(FCommandTest, CommandSetIsMadeOnceWithLocalisedTextsAndChord)
{
	EXPECT_FALSE(FTestLayoutCommands::IsRegistered());
	FTestLayoutCommands::Register();
	// Repeating the call must change nothing; the journal compared at the end holds a single
	// Register entry.
	FTestLayoutCommands::Register();
	ASSERT_TRUE(FTestLayoutCommands::IsRegistered());
	const TSharedPtr<FUICommandInfo> Command = FTestLayoutCommands::Get().FormatGraph;
	ASSERT_TRUE(Command.IsValid());
	EXPECT_EQ(Utf8(Command->GetLabel().ToString()), "Format Graph");
	EXPECT_EQ(Utf8(FTextInspector::GetNamespace(Command->GetLabel())), "TestLayoutCommands");
	EXPECT_EQ(Utf8(FTextInspector::GetKey(Command->GetLabel())), "FormatGraph");
	EXPECT_EQ(Utf8(FTextInspector::GetKey(Command->GetDescription())), "FormatGraph_ToolTip");
	EXPECT_EQ(Command->GetIcon().GetStyleSetName(), FName(TEXT("TestStyle")));
	// Made of the context name, a dot and the command name. No icon was given to the macro, so
	// this is the default.
	EXPECT_EQ(Command->GetIcon().GetStyleName(), FName(TEXT("TestLayout.FormatGraph")));
	const FInputChord Chord = Command->GetDefaultChord(EMultipleKeyBindingIndex::Primary);
	EXPECT_TRUE(Chord.bCtrl && Chord.bShift && !Chord.bAlt && !Chord.bCmd);
	EXPECT_EQ(Chord.Key, EKeys::L);
	// The macro was given one chord, which fills the primary slot and leaves the secondary one
	// invalid.
	EXPECT_FALSE(Command->GetDefaultChord(EMultipleKeyBindingIndex::Secondary).IsValidChord());
	EXPECT_EQ(Utf8(Command->GetInputText().ToString()), "Ctrl+Shift+L");

	FTestLayoutCommands::Unregister();
	EXPECT_FALSE(FTestLayoutCommands::IsRegistered());
	EXPECT_EQ(JournalTexts(TEXT("TCommands")), (TArray<FString>{ TEXT("TCommands::Register(TestLayout)"), TEXT("TCommands::Unregister(TestLayout)") }));
}

TEST_F(FCommandTest, CommandListRunsMappedActionsByCommandAndChord)
{
	FTestLayoutCommands::Register();
	const TSharedRef<const FUICommandInfo> Command = FTestLayoutCommands::Get().FormatGraph.ToSharedRef();
	TSharedRef<FUICommandList> List = MakeShared<FUICommandList>();
	EXPECT_FALSE(List->IsActionMapped(Command));
	EXPECT_FALSE(List->ExecuteAction(Command));

	int32 Runs = 0;
	bool bCanRun = true;
	// The lambdas refer to local variables, so flipping bCanRun later takes effect without mapping
	// again. The list must not run the action once these locals are gone.
	List->MapAction(Command, FExecuteAction::CreateLambda([&Runs]() { ++Runs; }), FCanExecuteAction::CreateLambda([&bCanRun]() { return bCanRun; }));
	EXPECT_TRUE(List->IsActionMapped(Command));
	EXPECT_TRUE(List->ExecuteAction(Command));
	EXPECT_TRUE(List->StandInProcessChord(FInputChord(EModifierKey::Control | EModifierKey::Shift, EKeys::L)));
	// Ctrl+L lacks the Shift of the command's chord; a partial match must not run the action.
	EXPECT_FALSE(List->StandInProcessChord(FInputChord(EModifierKey::Control, EKeys::L)));
	bCanRun = false;
	EXPECT_FALSE(List->ExecuteAction(Command));
	// One run by command and one by chord. The wrong chord and the call with bCanRun false add
	// nothing.
	EXPECT_EQ(Runs, 2);

	TSharedRef<FUICommandList> Outer = MakeShared<FUICommandList>();
	// Nothing is mapped in Outer itself; it finds the action through the appended list.
	Outer->Append(List);
	EXPECT_TRUE(Outer->IsActionMapped(Command));
}

namespace
{
	// A separate fixture type gives the tab tests their own suite name, with the setup of FUITest
	// unchanged.
	class FTabTest : public FUITest {};

	// Spawns is bound when the delegate is made and points to a counter in the test, which must
	// outlive every call of the spawner. The tab sets no label of its own, so its title can come
	// from the spawner's display name.
	TSharedRef<SDockTab> SpawnPanel(const FSpawnTabArgs&, int32* Spawns)
	{
		++*Spawns;
		return SNew(SDockTab).TabRole(ETabRole::NomadTab)[SNew(STextBlock).Text(FText::FromString(TEXT("panel")))];
	}
}

TEST_F(FTabTest, NomadSpawnerMakesOneLiveTabThatOtherManagersFind)
{
	int32 Spawns = 0;
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(TEXT("Panel"), FOnSpawnTab::CreateStatic(&SpawnPanel, &Spawns))
		.SetDisplayName(FText::FromString(TEXT("Panel Title")))
		.SetIcon(FSlateIcon(TEXT("TestStyle"), TEXT("Test.Icon")))
		.SetMenuType(ETabSpawnerMenuType::Hidden);
	const FTabSpawnerEntry* Entry = FGlobalTabmanager::Get()->FindStandInSpawner(TEXT("Panel"));
	ASSERT_NE(Entry, nullptr);
	EXPECT_EQ(Entry->GetMenuType(), ETabSpawnerMenuType::Hidden);

	TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("Panel")));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_TRUE(Tab->IsForeground());
	EXPECT_EQ(Utf8(Tab->GetTabLabel().ToString()), "Panel Title");
	// A second invoke finds the live tab instead of spawning, which is why Spawns stays at 1.
	EXPECT_EQ(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TEXT("Panel"))), Tab);
	EXPECT_EQ(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TEXT("Panel"))), Tab);
	EXPECT_EQ(Spawns, 1);

	// A toolkit's own manager spawns its own copy through the nomad spawner.
	TSharedRef<FTabManager> Toolkit = FTabManager::New();
	// Toolkit has no "Panel" spawner of its own and falls back to the nomad one, but it does not
	// share the global manager's live tab.
	TSharedPtr<SDockTab> Local = Toolkit->TryInvokeTab(FTabId(TEXT("Panel")));
	ASSERT_TRUE(Local.IsValid());
	EXPECT_NE(Local, Tab);
	EXPECT_EQ(Spawns, 2);

	// The global manager outlasts this test while Spawns does not, so the spawner holding its
	// address is removed here.
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TEXT("Panel"));
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner(TEXT("Panel")));
	EXPECT_FALSE(FTabManager::New()->TryInvokeTab(FTabId(TEXT("Missing"))).IsValid());
}

TEST_F(FTabTest, ActivationAndClosingMoveTheForeground)
{
	int32 Spawns = 0;
	TSharedRef<FTabManager> Manager = FTabManager::New();
	Manager->RegisterTabSpawner(TEXT("Details"), FOnSpawnTab::CreateStatic(&SpawnPanel, &Spawns));
	Manager->RegisterTabSpawner(TEXT("Chat"), FOnSpawnTab::CreateStatic(&SpawnPanel, &Spawns));
	// Details is invoked second and takes the foreground from Chat.
	TSharedPtr<SDockTab> Chat = Manager->TryInvokeTab(FTabId(TEXT("Chat")));
	TSharedPtr<SDockTab> Details = Manager->TryInvokeTab(FTabId(TEXT("Details")));
	EXPECT_FALSE(Chat->IsForeground());
	EXPECT_TRUE(Details->IsForeground());

	Chat->ActivateInParent(ETabActivationCause::SetDirectly);
	EXPECT_TRUE(Chat->IsForeground());
	EXPECT_FALSE(Details->IsForeground());

	// A weak pointer, so that watching the content does not keep it alive.
	TWeakPtr<SWidget> Content = Chat->GetContent();
	Chat->RequestCloseTab();
	// Drops the test's own reference to the tab; while it was held, the tab could still own its
	// content and the next check would prove nothing.
	Chat.Reset();
	EXPECT_FALSE(Content.IsValid()) << "closing a tab destroys its content";
	EXPECT_TRUE(Details->IsForeground());
	// The first recorded activation is the explicit one on Chat, so spawning the two tabs must not
	// have logged any under this name.
	EXPECT_EQ(FindUICalls(TEXT("SDockTab::ActivateInParent"))[0].ToString(), FString(TEXT("SDockTab::ActivateInParent(Chat, SetDirectly)")));
}

TEST_F(FTabTest, LayoutExtensionsAreRecorded)
{
	FLayoutExtender Extender;
	// Nothing is spawned here: the extender only stores the request, with the new tab placed after
	// "Inspector" and closed at first.
	Extender.ExtendLayout(FTabId(TEXT("Inspector")), ELayoutExtensionPosition::After, FTabManager::FTab(FTabId(TEXT("Chat")), ETabState::ClosedTab));
	ASSERT_EQ(Extender.GetStandInExtensions().Num(), 1);
	EXPECT_EQ(Extender.GetStandInExtensions()[0].TabToAdd.TabState, ETabState::ClosedTab);
	// Compares the whole journal, so any further recorded UI call would fail the test as well.
	EXPECT_EQ(JournalTexts(), (TArray<FString>{ TEXT("FLayoutExtender::ExtendLayout(Inspector, After, Chat, ClosedTab)") }));
}
