// Where the module hooks into the editor: the nomad chat tab, the toolbar buttons of the level editor and of
// asset editors, the chat tab and layout extension of Blueprint editors, and the Format Graph key binding.
// Start-up registers each of them and shut-down undoes them; all of it runs on the game thread.
#include "Module/OrvaneAIModule.h"

#include "BlueprintEditor.h"
#include "BlueprintEditorModule.h"
#include "BlueprintEditorTabs.h"
#include "Framework/Docking/LayoutExtender.h"
#include "Framework/Docking/TabManager.h"
#include "Modules/ModuleManager.h"
#include "Layout/OrvaneAILayoutCommands.h"
#include "EditorUI/OrvaneAIStyle.h"
#include "EditorUI/SOrvaneAIPanel.h"
#include "Styling/AppStyle.h"
#include "Toolkits/AssetEditorToolkitMenuContext.h"
#include "ToolMenus.h"
#include "Widgets/Docking/SDockTab.h"
#include "WorkflowOrientedApp/WorkflowTabFactory.h"

// The LOCTEXT texts below belong to this namespace. The macro is undefined again at the end so
// that it cannot reach other code in the same compilation unit.
#define LOCTEXT_NAMESPACE "OrvaneAI"

// The nomad tab, the Blueprint tab factory, the layout extension and the buttons all use this one
// id. Each tab manager resolves it to its own tab, so changing it in one place only would leave
// buttons that open nothing.
const FName FOrvaneAIModule::OrvaneAIPanelTabId(TEXT("OrvaneAIPanel"));

namespace
{
	const FName KismetModuleName(TEXT("Kismet"));
	const FName LevelEditorToolbarMenu(TEXT("LevelEditor.LevelEditorToolBar.PlayToolBar"));
	const FName AssetEditorToolbarMenu(TEXT("AssetEditorToolbar.CommonActions"));

	FSlateIcon ToolbarIcon() { return FSlateIcon(FOrvaneAIStyle::GetStyleSetName(), FOrvaneAIStyle::ToolbarIconName); }

	/** The toolkit of the asset editor whose toolbar the menu context belongs to, when it still exists. */
	TSharedPtr<FAssetEditorToolkit> FindContextToolkit(const FToolMenuContext& Context)
	{
		const UAssetEditorToolkitMenuContext* EditorContext = Context.FindContext<UAssetEditorToolkitMenuContext>();
		// The context holds the toolkit weakly, so Pin gives null once the editor has closed.
		// Callers have to test the result.
		return EditorContext ? EditorContext->Toolkit.Pin() : nullptr;
	}

	// Prefers the chat tab inside the editor whose button was pressed, and falls back to the
	// global nomad tab when there is no toolkit or it has no tab manager.
	void OpenChatInContextEditor(const FToolMenuContext& Context)
	{
		const TSharedPtr<FAssetEditorToolkit> Toolkit = FindContextToolkit(Context);
		const TSharedPtr<FTabManager> TabManager = Toolkit.IsValid() ? Toolkit->GetTabManager() : nullptr;
		if (TabManager.IsValid()) { TabManager->TryInvokeTab(FOrvaneAIModule::OrvaneAIPanelTabId); }
		else { FGlobalTabmanager::Get()->TryInvokeTab(FOrvaneAIModule::OrvaneAIPanelTabId); }
	}

	void FormatGraphOfContextEditor(const FToolMenuContext& Context)
	{
		const TSharedPtr<FAssetEditorToolkit> Toolkit = FindContextToolkit(Context);
		// The button sits on a toolbar shared by asset editors of all kinds, so other editors do
		// arrive here. The test must also precede the cast below, which checks nothing at run
		// time.
		if (!Toolkit.IsValid() || !Toolkit->IsBlueprintEditor()) { return; }
		FOrvaneAIModule::FormatFocusedGraph(StaticCastSharedPtr<FBlueprintEditor>(Toolkit)->GetFocusedGraph());
	}
}

/** The chat tab of every Blueprint editor mode: one per editor, holding a new chat panel. */
class FOrvaneAIBlueprintTabFactory : public FWorkflowTabFactory
{
public:
	explicit FOrvaneAIBlueprintTabFactory(TSharedPtr<FAssetEditorToolkit> InHostingApp)
		: FWorkflowTabFactory(FOrvaneAIModule::OrvaneAIPanelTabId, InHostingApp)
	{
		TabLabel = LOCTEXT("TabTitle", "Orvane");
		ViewMenuDescription = LOCTEXT("TabTitle", "Orvane");
		ViewMenuTooltip = LOCTEXT("TabTooltip", "AI-driven Blueprint editing");
		TabIcon = ToolbarIcon();
		// Invoking the tab again brings the existing one forward instead of adding another to the
		// same editor.
		bIsSingleton = true;
	}

	TSharedRef<SDockTab> SpawnTab(const FWorkflowTabSpawnInfo& Info) const override
	{
		const TSharedRef<SDockTab> Tab = FWorkflowTabFactory::SpawnTab(Info);
		// Tells the module which tab was just spawned. GetModulePtr does not load the module, so
		// the tab is still returned when the module is not there.
		if (FOrvaneAIModule* Module = FModuleManager::GetModulePtr<FOrvaneAIModule>(TEXT("OrvaneAI"))) { Module->SetBlueprintEditorChatTab(Tab); }
		return Tab;
	}

	TSharedRef<SWidget> CreateTabBody(const FWorkflowTabSpawnInfo& Info) const override { return SNew(SOrvaneAIPanel); }
};

void FOrvaneAIModule::RegisterTabSpawner()
{
	// The delegate holds a raw pointer to the module and does not keep it alive, so
	// UnregisterTabSpawner must run before the module is destroyed.
	FGlobalTabmanager::Get()->RegisterNomadTabSpawner(OrvaneAIPanelTabId, FOnSpawnTab::CreateRaw(this, &FOrvaneAIModule::SpawnOrvaneAITab))
		.SetDisplayName(LOCTEXT("TabTitle", "Orvane"))
		.SetTooltipText(LOCTEXT("TabTooltip", "AI-driven Blueprint editing"))
		.SetIcon(ToolbarIcon())
		.SetMenuType(ETabSpawnerMenuType::Enabled);
	UE_LOG(LogOrvaneAI, Log, TEXT("Registered tab %s"), *OrvaneAIPanelTabId.ToString());
}

void FOrvaneAIModule::UnregisterTabSpawner()
{
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(OrvaneAIPanelTabId);
}

TSharedRef<SDockTab> FOrvaneAIModule::SpawnOrvaneAITab(const FSpawnTabArgs& Args)
{
	return SNew(SDockTab).TabRole(ETabRole::NomadTab)[SNew(SOrvaneAIPanel)];
}

void FOrvaneAIModule::RegisterToolMenusStartupCallback()
{
	// The callback runs at once if the menu system is already up, and otherwise when it starts, so
	// the order in which modules load does not matter.
	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FOrvaneAIModule::AddToolMenuEntries));
}

void FOrvaneAIModule::AddToolMenuEntries()
{
	// Marks everything added in this scope as owned by the module. UnregisterToolMenus relies on
	// that owner to remove the entries together; an entry added outside the scope would stay
	// behind.
	FToolMenuOwnerScoped OwnerScoped(this);
	UToolMenus* Menus = UToolMenus::Get();
	if (UToolMenu* LevelToolbar = Menus->ExtendMenu(LevelEditorToolbarMenu))
	{
		// The level editor has no asset toolkit to look for, so a plain action that opens the
		// global tab is enough.
		LevelToolbar->FindOrAddSection(TEXT("OrvaneAI")).AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("OpenOrvaneAI"),
			FExecuteAction::CreateLambda([] { FGlobalTabmanager::Get()->TryInvokeTab(OrvaneAIPanelTabId); }),
			LOCTEXT("ToolbarButton", "Orvane"), LOCTEXT("ToolbarButtonTooltip", "Open Orvane Panel"), ToolbarIcon()));
	}
	if (UToolMenu* AssetToolbar = Menus->ExtendMenu(AssetEditorToolbarMenu))
	{
		FToolMenuSection& Section = AssetToolbar->FindOrAddSection(TEXT("OrvaneAI"));
		// This action type receives the menu context, which is how the handler learns which
		// editor's button was pressed.
		Section.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("OpenOrvaneAI"), FToolMenuExecuteAction::CreateStatic(&OpenChatInContextEditor),
			LOCTEXT("ToolbarButton", "Orvane"), LOCTEXT("ToolbarButtonTooltip", "Open Orvane Panel"), ToolbarIcon()));
		Section.AddEntry(FToolMenuEntry::InitToolBarButton(TEXT("OrvaneFormatGraph"), FToolMenuExecuteAction::CreateStatic(&FormatGraphOfContextEditor),
			LOCTEXT("FormatGraphButton", "Format Graph"), LOCTEXT("FormatGraphButtonTooltip", "Auto-layout the current Blueprint graph (Ctrl+Shift+L)"),
			FSlateIcon(FAppStyle::GetAppStyleSetName(), TEXT("GraphEditor.StraightenConnections"))));
	}
	UE_LOG(LogOrvaneAI, Log, TEXT("Registered menu entries OpenOrvaneAI and OrvaneFormatGraph"));
}

void FOrvaneAIModule::UnregisterToolMenus()
{
	// The callback goes first, so that no entries can be added after the owner's entries have been
	// removed.
	UToolMenus::UnRegisterStartupCallback(this);
	// At shut-down the menu system may already be gone. TryGet reports that without creating it
	// again.
	if (FModuleManager::Get().IsModuleLoaded(TEXT("ToolMenus")) && UToolMenus::TryGet()) { UToolMenus::UnregisterOwner(this); }
}

void FOrvaneAIModule::RegisterBlueprintEditorExtension()
{
	// Loads the module if necessary, since the two events belong to it. The handles are kept
	// because they are the means of removing the raw bindings later.
	FBlueprintEditorModule& BlueprintEditor = FModuleManager::LoadModuleChecked<FBlueprintEditorModule>(KismetModuleName);
	BlueprintEditorTabsHandle = BlueprintEditor.OnRegisterTabsForEditor().AddRaw(this, &FOrvaneAIModule::HandleRegisterBlueprintEditorTabs);
	BlueprintEditorLayoutHandle = BlueprintEditor.OnRegisterLayoutExtensions().AddRaw(this, &FOrvaneAIModule::HandleRegisterBlueprintEditorLayout);
	UE_LOG(LogOrvaneAI, Log, TEXT("Registered Blueprint editor chat tab and layout extension"));
}

void FOrvaneAIModule::UnregisterBlueprintEditorExtension()
{
	// Loading the module just to unsubscribe would be pointless, and the checked getter below
	// requires it to be loaded.
	if (!FModuleManager::Get().IsModuleLoaded(KismetModuleName)) { return; }
	FBlueprintEditorModule& BlueprintEditor = FModuleManager::GetModuleChecked<FBlueprintEditorModule>(KismetModuleName);
	if (BlueprintEditorTabsHandle.IsValid()) { BlueprintEditor.OnRegisterTabsForEditor().Remove(BlueprintEditorTabsHandle); }
	if (BlueprintEditorLayoutHandle.IsValid()) { BlueprintEditor.OnRegisterLayoutExtensions().Remove(BlueprintEditorLayoutHandle); }
	// Cleared handles fail the IsValid tests, so a second call removes nothing.
	BlueprintEditorTabsHandle.Reset();
	BlueprintEditorLayoutHandle.Reset();
}

void FOrvaneAIModule::HandleRegisterBlueprintEditorTabs(FWorkflowAllowedTabSet& TabFactories, FName ModeName, TSharedPtr<FBlueprintEditor> Editor)
{
	// Runs before the early returns, because each mode has its own set of tabs and needs the
	// factory even when the key binding is skipped or already made.
	TabFactories.RegisterFactory(MakeShared<FOrvaneAIBlueprintTabFactory>(Editor));
	// Get may only be used on commands that are registered, so this is tested first.
	if (!Editor.IsValid() || !FOrvaneAILayoutCommands::IsRegistered()) { return; }
	const TSharedRef<FUICommandList> Commands = Editor->GetToolkitCommands();
	const TSharedPtr<FUICommandInfo> FormatGraph = FOrvaneAILayoutCommands::Get().FormatGraph;
	// The event runs once per editor mode; one mapping per editor is enough.
	if (Commands->IsActionMapped(FormatGraph)) { return; }
	// The editor owns the command list, and the list owns the action. A strong pointer in the
	// lambda would close that circle and keep the editor alive after it is closed.
	const TWeakPtr<FBlueprintEditor> WeakEditor = Editor;
	Commands->MapAction(FormatGraph, FExecuteAction::CreateLambda([WeakEditor]
	{
		if (const TSharedPtr<FBlueprintEditor> Pinned = WeakEditor.Pin()) { FormatFocusedGraph(Pinned->GetFocusedGraph()); }
	}));
}

void FOrvaneAIModule::HandleRegisterBlueprintEditorLayout(FLayoutExtender& Extender)
{
	// Gives the tab a place next to the details panel but leaves it closed, so a Blueprint editor
	// does not open the chat unasked. The id must match the one the factory registers.
	Extender.ExtendLayout(FBlueprintEditorTabs::DetailsID, ELayoutExtensionPosition::After, FTabManager::FTab(OrvaneAIPanelTabId, ETabState::ClosedTab));
}

#undef LOCTEXT_NAMESPACE
