#include "BlueprintEditor.h"
#include "BlueprintEditorModule.h"
#include "BlueprintEditorTabs.h"
#include "BlueprintEditorModes.h"
#include "Toolkits/AssetEditorToolkitMenuContext.h"
#include "WorkflowOrientedApp/WorkflowTabManager.h"
#include "Engine/Blueprint.h"
#include "EdGraph/EdGraph.h"
#include "Modules/ModuleManager.h"
#include "UObject/GeneratedCppIncludes.h"
#include "StandIn/BlueprintEditorSeams.h"
#include "StandIn/SlateJournal.h"

IMPLEMENT_MODULE(FBlueprintEditorModule, Kismet)
IMPLEMENT_CLASS(UAssetEditorToolkitMenuContext)

using UE::StandIn::RecordUICall;

const FName FBlueprintEditorTabs::DetailsID(TEXT("Inspector"));
const FName FBlueprintEditorTabs::DefaultEditorID(TEXT("DefaultEditor"));
const FName FBlueprintEditorTabs::GraphEditorID(TEXT("Document"));
const FName FBlueprintEditorTabs::PaletteID(TEXT("PaletteList"));
const FName FBlueprintEditorTabs::MyBlueprintID(TEXT("MyBlueprint"));
const FName FBlueprintEditorTabs::CompilerResultsID(TEXT("CompilerResults"));
const FName FBlueprintEditorTabs::FindResultsID(TEXT("FindResults"));
const FName FBlueprintEditorTabs::ConstructionScriptEditorID(TEXT("ComponentsTab"));
const FName FBlueprintEditorTabs::SCSViewportID(TEXT("SCSViewport"));

const FName FBlueprintEditorApplicationModes::StandardBlueprintEditorMode(TEXT("GraphName"));
const FName FBlueprintEditorApplicationModes::BlueprintDefaultsMode(TEXT("DefaultsName"));
const FName FBlueprintEditorApplicationModes::BlueprintComponentsMode(TEXT("ComponentsName"));

// ---------------------------------------------------------------------------------------------------------------
// Toolkits

FAssetEditorToolkit::FAssetEditorToolkit() : ToolkitCommands(MakeShared<FUICommandList>()), TabManager(FTabManager::New()) {}
FAssetEditorToolkit::~FAssetEditorToolkit() = default;

void FAssetEditorToolkit::FocusWindow(UObject*)
{
	RecordUICall(TEXT("FAssetEditorToolkit::FocusWindow"), { GetToolkitFName().ToString() });
}

TArray<UObject*> UAssetEditorToolkitMenuContext::GetEditingObjects() const
{
	TSharedPtr<FAssetEditorToolkit> Pinned = Toolkit.Pin();
	return Pinned.IsValid() ? *Pinned->GetObjectsCurrentlyBeingEdited() : TArray<UObject*>();
}

FBlueprintEditor::FBlueprintEditor(UBlueprint* InBlueprint) : Blueprint(InBlueprint), CurrentMode(FBlueprintEditorApplicationModes::StandardBlueprintEditorMode)
{
	EditingObjects.Add(InBlueprint);
}

FBlueprintEditor::~FBlueprintEditor() = default;

UBlueprint* FBlueprintEditor::GetBlueprintObj() const
{
	return Blueprint.Get();
}

UEdGraph* FBlueprintEditor::GetFocusedGraph() const
{
	return FocusedGraph.Get();
}

void FBlueprintEditor::SetStandInFocusedGraph(UEdGraph* Graph)
{
	FocusedGraph = Graph;
}

// ---------------------------------------------------------------------------------------------------------------
// Tab factories

FWorkflowTabFactory::FWorkflowTabFactory(FName InIdentifier, TSharedPtr<FAssetEditorToolkit> InHostingApp) : TabIdentifier(InIdentifier), HostingApp(InHostingApp) {}

TSharedRef<SDockTab> FWorkflowTabFactory::SpawnTab(const FWorkflowTabSpawnInfo& Info) const
{
	RecordUICall(TEXT("FWorkflowTabFactory::SpawnTab"), { TabIdentifier.ToString() });
	return SNew(SDockTab).TabRole(TabRole).Label(ConstructTabName(Info))[CreateTabBody(Info)];
}

TSharedRef<SWidget> FWorkflowTabFactory::CreateTabBody(const FWorkflowTabSpawnInfo&) const
{
	return SNullWidget::NullWidget;
}

void FWorkflowAllowedTabSet::RegisterFactory(TSharedPtr<FWorkflowTabFactory> Factory)
{
	check(Factory.IsValid());
	for (TSharedPtr<FWorkflowTabFactory>& Existing : Factories)
	{
		if (Existing->GetIdentifier() == Factory->GetIdentifier())
		{
			Existing = Factory;
			return;
		}
	}
	Factories.Add(Factory);
}

void FWorkflowAllowedTabSet::UnregisterFactory(FName FactoryID)
{
	Factories.RemoveAll([FactoryID](const TSharedPtr<FWorkflowTabFactory>& Factory) { return Factory->GetIdentifier() == FactoryID; });
}

TSharedPtr<FWorkflowTabFactory> FWorkflowAllowedTabSet::GetFactory(FName FactoryID) const
{
	for (const TSharedPtr<FWorkflowTabFactory>& Factory : Factories)
	{
		if (Factory->GetIdentifier() == FactoryID)
		{
			return Factory;
		}
	}
	return nullptr;
}

void FWorkflowAllowedTabSet::MergeInSet(const FWorkflowAllowedTabSet& OtherSet)
{
	for (const TSharedPtr<FWorkflowTabFactory>& Factory : OtherSet.Factories)
	{
		RegisterFactory(Factory);
	}
}

TArray<TSharedPtr<FWorkflowTabFactory>> FWorkflowAllowedTabSet::GetStandInFactories() const
{
	return Factories;
}

// ---------------------------------------------------------------------------------------------------------------
// Seams

namespace UE::StandIn
{
	namespace
	{
		TArray<TSharedPtr<FBlueprintEditor>>& OpenEditors()
		{
			static TArray<TSharedPtr<FBlueprintEditor>> Editors;
			return Editors;
		}

		void RegisterModeSpawners(const TSharedRef<FBlueprintEditor>& Editor, const FWorkflowAllowedTabSet& TabSet)
		{
			for (const TSharedPtr<FWorkflowTabFactory>& Factory : TabSet.GetStandInFactories())
			{
				TWeakPtr<FTabManager> WeakManager = Editor->GetTabManager();
				Editor->GetTabManager()->RegisterTabSpawner(Factory->GetIdentifier(), FOnSpawnTab::CreateLambda([Factory, WeakManager](const FSpawnTabArgs&)
					{
						FWorkflowTabSpawnInfo Info;
						Info.TabManager = WeakManager.Pin();
						return Factory->SpawnTab(Info);
					}))
					.SetDisplayName(Factory->GetViewMenuDescription())
					.SetTooltipText(Factory->GetViewMenuTooltip())
					.SetIcon(Factory->GetTabIconSpec());
			}
		}
	}

	FOpenedBlueprintEditor OpenBlueprintEditor(UBlueprint* Blueprint)
	{
		check(IsInGameThread());
		check(Blueprint);
		FBlueprintEditorModule& Module = FModuleManager::LoadModuleChecked<FBlueprintEditorModule>(TEXT("Kismet"));
		RecordUICall(TEXT("FBlueprintEditor::Open"), { Blueprint->GetPathName() });

		FOpenedBlueprintEditor Opened;
		Opened.Editor = MakeShared<FBlueprintEditor>(Blueprint);
		Opened.LayoutExtender = MakeShared<FLayoutExtender>();
		OpenEditors().Add(Opened.Editor);

		// The engine builds the layouts (and asks for their extensions) before the modes register their tabs.
		Module.OnRegisterLayoutExtensions().Broadcast(*Opened.LayoutExtender);
		const FName Modes[] = { FBlueprintEditorApplicationModes::StandardBlueprintEditorMode, FBlueprintEditorApplicationModes::BlueprintDefaultsMode,
			FBlueprintEditorApplicationModes::BlueprintComponentsMode };
		for (const FName Mode : Modes)
		{
			FWorkflowAllowedTabSet TabSet;
			Module.OnRegisterTabsForEditor().Broadcast(TabSet, Mode, Opened.Editor);
			Opened.Modes.Add(Mode);
			if (Mode == Opened.Editor->GetCurrentMode())
			{
				RegisterModeSpawners(Opened.Editor.ToSharedRef(), TabSet);
			}
		}
		return Opened;
	}

	bool CloseBlueprintEditor(const TSharedPtr<FBlueprintEditor>& Editor)
	{
		if (!Editor.IsValid() || !OpenEditors().Contains(Editor))
		{
			return false;
		}
		RecordUICall(TEXT("FBlueprintEditor::Close"), { Editor->GetBlueprintObj() ? Editor->GetBlueprintObj()->GetPathName() : FString() });
		for (const TSharedRef<SDockTab>& Tab : Editor->GetTabManager()->GetStandInLiveTabs())
		{
			Tab->RequestCloseTab();
		}
		OpenEditors().Remove(Editor);
		return true;
	}

	void CloseAllBlueprintEditors()
	{
		for (const TSharedPtr<FBlueprintEditor>& Editor : TArray<TSharedPtr<FBlueprintEditor>>(OpenEditors()))
		{
			CloseBlueprintEditor(Editor);
		}
	}

	TArray<TSharedPtr<FBlueprintEditor>> GetOpenBlueprintEditors()
	{
		return OpenEditors();
	}

	UAssetEditorToolkitMenuContext* MakeAssetEditorMenuContext(const TSharedPtr<FAssetEditorToolkit>& Toolkit)
	{
		UAssetEditorToolkitMenuContext* Context = NewObject<UAssetEditorToolkitMenuContext>();
		Context->Toolkit = Toolkit;
		return Context;
	}
}
