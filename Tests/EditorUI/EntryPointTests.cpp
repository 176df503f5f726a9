// The editor entry points of the module: the nomad chat tab, the toolbar and asset-editor buttons, the Blueprint
// editor's chat tab, layout and Format Graph binding, the panel registry, and what shut-down undoes.
#include "EditorUITestSupport.h"

#include "BlueprintEditorTabs.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Framework/Commands/InputChord.h"
#include "K2Node_CallFunction.h"
#include "K2Node_CustomEvent.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Layout/OrvaneAILayoutCommands.h"
#include "Styling/SlateStyleRegistry.h"
#include "Toolkits/AssetEditorToolkitMenuContext.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "Widgets/Docking/SDockTab.h"
#include "WorkflowOrientedApp/WorkflowTabManager.h"

using namespace EditorUITest;

namespace
{
	// The same id names the nomad tab in the global tab manager and the chat tab in each Blueprint
	// editor's own manager. Which of the two is meant depends only on the manager that is asked.
	const FName TabId(TEXT("OrvaneAIPanel"));
	const FName LevelToolbar(TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar"));
	const FName AssetToolbar(TEXT("AssetEditorToolbar.CommonActions"));

	/** A Blueprint whose event graph holds a custom event wired to two print nodes, all at one spot. */
	struct FStackedGraph
	{
		UBlueprint* Blueprint = nullptr;
		UEdGraph* Graph = nullptr;
		// In execution order: the event first, then the two print nodes. The layout check relies
		// on this order.
		TArray<UEdGraphNode*> Chain;
	};

	// Builds the graph through the regular node creators, links the nodes and only then stacks
	// them, so that a layout pass has both something to sort by and something to change.
	FStackedGraph MakeStackedGraph(const TCHAR* Name)
	{
		FStackedGraph Made;
		Made.Blueprint = MakeTestBlueprint(Name);
		Made.Graph = FBlueprintEditorUtils::FindEventGraph(Made.Blueprint);
		// Drops the nodes a new Blueprint's event graph starts with, leaving just the three made
		// here.
		Made.Graph->Nodes.Reset();
		FGraphNodeCreator<UK2Node_CustomEvent> EventCreator(*Made.Graph);
		UK2Node_CustomEvent* Event = EventCreator.CreateNode(false);
		// Name and function are set between CreateNode and Finalize, because Finalize allocates
		// the pins from what the node is by then. A creator also has to be finalized before it
		// goes out of scope.
		Event->CustomFunctionName = FName(TEXT("OnGo"));
		EventCreator.Finalize();
		Made.Chain.Add(Event);
		const UClass* Library = FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary"));
		for (int32 Index = 0; Index < 2; ++Index)
		{
			FGraphNodeCreator<UK2Node_CallFunction> Creator(*Made.Graph);
			UK2Node_CallFunction* Print = Creator.CreateNode(false);
			Print->SetFromFunction(Library->FindFunctionByName(FName(TEXT("PrintString"))));
			Creator.Finalize();
			Made.Chain.Add(Print);
		}
		for (int32 Index = 0; Index + 1 < Made.Chain.Num(); ++Index)
		{
			// Links each node's outgoing execution pin to the next node's incoming one. Three
			// nodes give two links, 0 to 1 and 1 to 2.
			Made.Chain[Index]->FindPin(UEdGraphSchema_K2::PN_Then)->MakeLinkTo(Made.Chain[Index + 1]->FindPin(UEdGraphSchema_K2::PN_Execute));
		}
		// Equal positions make IsLaidOutLeftToRight false at the start, so a later true can only
		// come from a layout that really ran.
		for (UEdGraphNode* Node : Made.Chain) { Node->NodePosX = 999; Node->NodePosY = 999; }
		return Made;
	}

	// Compares strictly, so nodes sharing an X do not count as laid out: 999, 999, 999 gives
	// false. It looks at X only, and the chain must hold three nodes.
	bool IsLaidOutLeftToRight(const FStackedGraph& Made)
	{
		return Made.Chain[0]->NodePosX < Made.Chain[1]->NodePosX && Made.Chain[1]->NodePosX < Made.Chain[2]->NodePosX;
	}
}

// Checks each registration twice, present after start-up and gone after unloading, with a chat tab
// left open across the unload.
TEST_F(FEditorUITest, StartupRegistersTabCommandAndToolbarEntriesAndShutdownRemovesThem)
{
	StartModule();

	const FTabSpawnerEntry* Spawner = FGlobalTabmanager::Get()->FindStandInSpawner(TabId);
	ASSERT_NE(Spawner, nullptr);
	EXPECT_EQ(Utf8(Spawner->GetDisplayName().ToString()), "Orvane");
	EXPECT_EQ(Utf8(Spawner->GetTooltipText().ToString()), "AI-driven Blueprint editing");
	EXPECT_EQ(Spawner->GetIcon().GetStyleSetName(), FName(TEXT("OrvaneAIStyle")));
	EXPECT_EQ(Spawner->GetIcon().GetStyleName(), FName(TEXT("OrvaneAI.ToolbarIcon")));
	EXPECT_EQ(Spawner->GetMenuType(), ETabSpawnerMenuType::Enabled);

	ASSERT_TRUE(FOrvaneAILayoutCommands::IsRegistered());
	EXPECT_NE(FSlateStyleRegistry::FindSlateStyle(TEXT("OrvaneAIStyle")), nullptr);

	struct FExpectedEntry { FName Menu; const TCHAR* Name; const char* Label; const char* ToolTip; const char* Icon; };
	// The asset toolbar carries both buttons, while the level toolbar gets only the one that opens
	// the panel, as there is no Blueprint graph to format there.
	for (const FExpectedEntry& Expected : {
		FExpectedEntry{ LevelToolbar, TEXT("OpenOrvaneAI"), "Orvane", "Open Orvane Panel", "OrvaneAI.ToolbarIcon" },
		FExpectedEntry{ AssetToolbar, TEXT("OpenOrvaneAI"), "Orvane", "Open Orvane Panel", "OrvaneAI.ToolbarIcon" },
		FExpectedEntry{ AssetToolbar, TEXT("OrvaneFormatGraph"), "Format Graph", "Auto-layout the current Blueprint graph (Ctrl+Shift+L)", "GraphEditor.StraightenConnections" } })
	{
		const FToolMenuEntry* Entry = UE::StandIn::FindToolMenuEntry(Expected.Menu, FName(Expected.Name));
		// The entry is dereferenced next, so a missing one ends the test here; the message names
		// the menu and the entry, as the loop covers three.
		ASSERT_NE(Entry, nullptr) << Utf8(Expected.Menu.ToString()) << " " << Utf8(Expected.Name);
		EXPECT_EQ(Entry->Type, EMultiBlockType::ToolBarButton);
		EXPECT_EQ(Utf8(Entry->Label.Get().ToString()), Expected.Label);
		EXPECT_EQ(Utf8(Entry->ToolTip.Get().ToString()), Expected.ToolTip);
		EXPECT_EQ(Entry->Icon.Get().GetStyleName(), FName(Expected.Icon));
	}

	// The level toolbar's button opens the nomad tab, whose panel lists itself with the module.
	ASSERT_TRUE(UE::StandIn::ExecuteToolMenuEntry(LevelToolbar, TEXT("OpenOrvaneAI")));
	// Holding the tab in a shared pointer keeps it, and the panel in it, alive beyond the unload
	// below.
	const TSharedPtr<SDockTab> Tab = FGlobalTabmanager::Get()->FindExistingLiveTab(TabId);
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(Tab->GetTabRole(), ETabRole::NomadTab);
	EXPECT_EQ(FOrvaneAIModule::Get().GetPanelCount(), 1);

	FModuleManager::Get().UnloadModule(TEXT("OrvaneAI"));
	// Looked up again instead of using the earlier Spawner pointer, since the entry it pointed to
	// has been unregistered.
	EXPECT_EQ(FGlobalTabmanager::Get()->FindStandInSpawner(TabId), nullptr);
	EXPECT_EQ(UE::StandIn::FindToolMenuEntry(LevelToolbar, TEXT("OpenOrvaneAI")), nullptr);
	EXPECT_EQ(UE::StandIn::FindToolMenuEntry(AssetToolbar, TEXT("OrvaneFormatGraph")), nullptr);
	EXPECT_FALSE(FOrvaneAILayoutCommands::IsRegistered());
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("OrvaneAIStyle")), nullptr);
	// The panel outlives the module here; closing its tab now must not reach the unloaded module.
	Tab->RequestCloseTab();
}

TEST_F(FEditorUITest, BlueprintEditorOffersTheChatTabInEveryModeAndMapsFormatGraphOnce)
{
	StartModule();
	const FStackedGraph Made = MakeStackedGraph(TEXT("BP_Chord"));
	const UE::StandIn::FOpenedBlueprintEditor Opened = UE::StandIn::OpenBlueprintEditor(Made.Blueprint);
	ASSERT_TRUE(Opened.Editor.IsValid());
	// More than one mode is needed for the next check to mean something: with a single mode,
	// mapping once per mode would also give 1.
	EXPECT_GT(Opened.Modes.Num(), 1);
	// SetUp cleared the journal, so the count covers the module's start and the opening of this
	// one editor.
	EXPECT_EQ(UE::StandIn::FindUICalls(TEXT("FUICommandList::MapAction")).Num(), 1) << "one mapping per editor, whatever the number of modes";

	// The chat tab sits closed after Details in the editor's layout.
	ASSERT_EQ(Opened.LayoutExtender->GetStandInExtensions().Num(), 1);
	const FLayoutExtender::FStandInExtension& Extension = Opened.LayoutExtender->GetStandInExtensions()[0];
	EXPECT_EQ(Extension.PredicateTabId.TabType, FBlueprintEditorTabs::DetailsID);
	EXPECT_EQ(Extension.Position, ELayoutExtensionPosition::After);
	EXPECT_EQ(Extension.TabToAdd.TabId.TabType, TabId);
	EXPECT_EQ(Extension.TabToAdd.TabState, ETabState::ClosedTab);

	// Ctrl+Shift+L inside the editor lays out the focused graph.
	Opened.Editor->SetStandInFocusedGraph(Made.Graph);
	ASSERT_TRUE(Opened.Editor->GetToolkitCommands()->StandInProcessChord(FInputChord(EModifierKey::Control | EModifierKey::Shift, EKeys::L)));
	EXPECT_TRUE(IsLaidOutLeftToRight(Made));
}

// Follows two panels in separate editors through opening, a tool call and closing. The tab in
// front is what decides whether it is activated again after the call.
TEST_F(FEditorUITest, ChatTabsOfTwoBlueprintEditorsAreTwoPanelsAndTheLastOneComesBackToFrontAfterToolCalls)
{
	FOrvaneAIModule& Module = StartModule();
	const UE::StandIn::FOpenedBlueprintEditor First = UE::StandIn::OpenBlueprintEditor(MakeStackedGraph(TEXT("BP_One")).Blueprint);
	const UE::StandIn::FOpenedBlueprintEditor Second = UE::StandIn::OpenBlueprintEditor(MakeStackedGraph(TEXT("BP_Two")).Blueprint);
	ASSERT_TRUE(First.Editor->GetTabManager()->TryInvokeTab(TabId).IsValid());
	const TSharedPtr<SDockTab> SecondTab = Second.Editor->GetTabManager()->TryInvokeTab(TabId);
	ASSERT_TRUE(SecondTab.IsValid());
	// Each editor's tab manager makes its own tab with its own panel, and both panels have listed
	// themselves with the module.
	EXPECT_EQ(Module.GetPanelCount(), 2);

	// In front before a tool call: activated again afterwards. Behind: left there.
	SecondTab->StandInSetForeground(true);
	// Opening and raising tabs may have been journaled as well; clearing here limits the count to
	// the tool call that follows.
	UE::StandIn::ClearUIJournal();
	Module.ExecuteHandlerDirect(&FOrvaneAIModule::HandleStatus, MakeShared<FJsonObject>());
	EXPECT_EQ(UE::StandIn::FindUICalls(TEXT("SDockTab::ActivateInParent")).Num(), 1);

	SecondTab->StandInSetForeground(false);
	UE::StandIn::ClearUIJournal();
	Module.ExecuteHandlerDirect(&FOrvaneAIModule::HandleStatus, MakeShared<FJsonObject>());
	// The same tool call with the tab behind: bringing it forward would take the user away from
	// the tab they are looking at.
	EXPECT_EQ(UE::StandIn::FindUICalls(TEXT("SDockTab::ActivateInParent")).Num(), 0);

	// Closing a tab destroys its panel, which leaves the registry.
	SecondTab->RequestCloseTab();
	EXPECT_EQ(Module.GetPanelCount(), 1);
}

TEST_F(FEditorUITest, FormatGraphButtonFormatsInBlueprintEditorsOnlyAndOpenButtonUsesTheEditorsTabs)
{
	StartModule();
	const FStackedGraph Made = MakeStackedGraph(TEXT("BP_Button"));
	const UE::StandIn::FOpenedBlueprintEditor Opened = UE::StandIn::OpenBlueprintEditor(Made.Blueprint);
	Opened.Editor->SetStandInFocusedGraph(Made.Graph);

	// Another kind of asset editor: the Format Graph button does nothing there.
	const TSharedPtr<FAssetEditorToolkit> OtherEditor = MakeShared<FAssetEditorToolkit>();
	// The other editor comes first, while the nodes are still stacked. In the opposite order the
	// graph would already be laid out and a wrong format could go unnoticed.
	ASSERT_TRUE(UE::StandIn::ExecuteToolMenuEntry(AssetToolbar, TEXT("OrvaneFormatGraph"), FToolMenuContext(UE::StandIn::MakeAssetEditorMenuContext(OtherEditor))));
	EXPECT_FALSE(IsLaidOutLeftToRight(Made));
	// The same button with the Blueprint editor in its context: the toolkit passed in the menu
	// context decides whether anything is formatted.
	ASSERT_TRUE(UE::StandIn::ExecuteToolMenuEntry(AssetToolbar, TEXT("OrvaneFormatGraph"), FToolMenuContext(UE::StandIn::MakeAssetEditorMenuContext(Opened.Editor))));
	EXPECT_TRUE(IsLaidOutLeftToRight(Made));

	ASSERT_TRUE(UE::StandIn::ExecuteToolMenuEntry(AssetToolbar, TEXT("OpenOrvaneAI"), FToolMenuContext(UE::StandIn::MakeAssetEditorMenuContext(Opened.Editor))));
	// The button opens the chat tab in the manager of the editor it was pressed in, and the global
	// nomad tab stays closed.
	EXPECT_TRUE(Opened.Editor->GetTabManager()->FindExistingLiveTab(TabId).IsValid());
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(TabId).IsValid());
}

TEST_F(FEditorUITest, PanelRegistryKeepsOrderAndBroadcastsToEachLivePanelOnce)
{
	FOrvaneAIModule& Module = StartModule();
	FRecordingPanel& First = OpenPanel();
	FRecordingPanel& Second = OpenPanel();
	FRecordingPanel& Third = OpenPanel();
	// The panel listed itself when it was opened, so this is its second registration. The count
	// stays at 3, and the broadcast below reaches it once and not twice.
	Module.RegisterPanel(First.Panel.Get());
	EXPECT_EQ(Module.GetPanelCount(), 3) << "a second registration keeps one entry";

	Module.UnregisterPanel(Second.Panel.Get());
	// The blank after the callback's name matters: CallsOf looks for statements starting with
	// "window.ping" and a blank.
	Module.BroadcastJS(TEXT("window.ping && window.ping()"));
	EXPECT_EQ(First.CallsOf(TEXT("ping")).Num(), 1);
	EXPECT_EQ(Second.CallsOf(TEXT("ping")).Num(), 0);
	EXPECT_EQ(Third.CallsOf(TEXT("ping")).Num(), 1);

	FModuleManager::Get().UnloadModule(TEXT("OrvaneAI"));
	EXPECT_EQ(Module.GetPanelCount(), 0) << "shut-down empties the list without touching the panels";
}

TEST_F(FEditorUITest, TakenServerPortStillRegistersEveryEditorEntryPoint)
{
	// Someone else listens on the tool server's port: the plugin runs without its server, the editor side is whole.
	httplib::Server Squatter;
	// Binds before the module starts and holds the port until the test returns, as Squatter lives
	// to the end of the scope.
	const int Port = Squatter.bind_to_any_port("127.0.0.1");
	// Replaces the free port chosen in SetUp and has to come before StartModule, which is when the
	// server tries to start.
	Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(Port));
	FOrvaneAIModule& Module = StartModule();
	EXPECT_FALSE(Module.IsServerRunning());
	EXPECT_NE(FGlobalTabmanager::Get()->FindStandInSpawner(TabId), nullptr);
	EXPECT_TRUE(FOrvaneAILayoutCommands::IsRegistered());
	EXPECT_NE(FSlateStyleRegistry::FindSlateStyle(TEXT("OrvaneAIStyle")), nullptr);
	EXPECT_NE(UE::StandIn::FindToolMenuEntry(AssetToolbar, TEXT("OrvaneFormatGraph")), nullptr);
	EXPECT_TRUE(Module.GetDiffNodeFactory().IsValid());
	const UE::StandIn::FOpenedBlueprintEditor Opened = UE::StandIn::OpenBlueprintEditor(MakeStackedGraph(TEXT("BP_NoServer")).Blueprint);
	// Opening a chat tab in a Blueprint editor must work as well, not just the registrations made
	// at start-up.
	EXPECT_TRUE(Opened.Editor->GetTabManager()->TryInvokeTab(TabId).IsValid());
}
