// Start-up and shut-down of the module. Each step is one call so that the order stays readable here; a step
// never stops the sequence, it logs its own trouble and the next one runs.
#include "Module/OrvaneAIModule.h"

#include "Misc/ScopeLock.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Modules/ModuleManager.h"
#include "Layout/OrvaneAILayout.h"
#include "Layout/OrvaneAILayoutCommands.h"
#include "ToolServer/OrvaneAIServerAuth.h"
#include "EditorUI/OrvaneAIStyle.h"
#include "Account/OrvaneAITelemetry.h"
#include "Account/OrvaneAIUpdater.h"

DEFINE_LOG_CATEGORY(LogOrvaneAI);

FOrvaneAIModule::~FOrvaneAIModule() = default;

FOrvaneAIModule& FOrvaneAIModule::Get()
{
	return FModuleManager::LoadModuleChecked<FOrvaneAIModule>(TEXT("OrvaneAI"));
}

void FOrvaneAIModule::StartupModule()
{
	UE_LOG(LogOrvaneAI, Log, TEXT("Orvane starting up..."));
	SetAliveToken(MakeShared<uint8, ESPMode::ThreadSafe>((uint8)0));

	CleanupStaleUpdateFiles();
	SweepStaleRequestFiles();
	RunSessionRetentionSweep();
	LoadAnthropicApiKey();
	LoadOpenAIApiKey();
	LoadCodexProxySettings();
	LoadMinimaxApiKey();
	LoadSettings();
	ApplyEvaluationOverrides();
	OrvaneAIServerAuth::Initialize();
	StartHttpServer();
	InitializeStyle();
	RegisterLayoutCommands();
	RegisterTabSpawner();
	RegisterToolMenusStartupCallback();
	RegisterBlueprintEditorExtension();
	CreateDiffNodeFactory();
	LoadDiffStates();
	WatchForStaleReviewMarks();
	AssetRenamedHandle = FAssetRegistryModule::GetRegistry().OnAssetRenamed().AddRaw(this, &FOrvaneAIModule::HandleAssetRenamed);
	InitializeTelemetry();
}

void FOrvaneAIModule::ShutdownModule()
{
	UE_LOG(LogOrvaneAI, Log, TEXT("Orvane shutting down..."));
	// From here on, game-thread tasks of a run (and queued tool dispatches) find no token and leave the
	// module alone.
	SetAliveToken(nullptr);

	ShutdownTelemetry();
	AbortAgent();
	Panels.Empty();
	StopWatchingForStaleReviewMarks();
	if (AssetRenamedHandle.IsValid() && FModuleManager::Get().IsModuleLoaded(TEXT("AssetRegistry"))) { FAssetRegistryModule::GetRegistry().OnAssetRenamed().Remove(AssetRenamedHandle); }
	AssetRenamedHandle.Reset();
	ReleaseDiffNodeFactory();
	UnregisterTabSpawner();
	UnregisterBlueprintEditorExtension();
	UnregisterToolMenus();
	UnregisterLayoutCommands();
	ShutdownStyle();
	StopHttpServer();
	// Nothing is written here: settings are saved when they change, and the server token file stays.
}

void FOrvaneAIModule::SetAliveToken(TSharedPtr<uint8, ESPMode::ThreadSafe> NewToken)
{
	TSharedPtr<uint8, ESPMode::ThreadSafe> Released;
	{
		FScopeLock Lock(&AliveTokenLock);
		Released = MoveTemp(AliveToken);
		AliveToken = MoveTemp(NewToken);
	}
}

TWeakPtr<uint8, ESPMode::ThreadSafe> FOrvaneAIModule::GetAliveToken() const
{
	FScopeLock Lock(&AliveTokenLock);
	return AliveToken;
}

// ---------------------------------------------------------------------------------------------------------
// Steps of the other subsystems. Those whose subsystem is not part of this build yet stay no-ops, so the order
// above never changes.

void FOrvaneAIModule::FormatFocusedGraph(UEdGraph* Graph)
{
	if (!Graph)
	{
		UE_LOG(LogOrvaneAI, Warning, TEXT("FormatFocusedGraph: no focused graph"));
		return;
	}
	FOrvaneAILayout::FormatGraphAsUndoableStep(Graph);
}

/** The updater removes what an earlier installation left behind. */
void FOrvaneAIModule::CleanupStaleUpdateFiles() { FOrvaneAIUpdater::CleanupStaleFiles(); }
/** Request files of model calls that a killed editor left behind (one holds a key). */
void FOrvaneAIModule::SweepStaleRequestFiles() { FOrvaneAIAgent::SweepStaleRequestFiles(); }
/** The log forwarder, the background crash-report scan and the plugin-loaded event. */
void FOrvaneAIModule::InitializeTelemetry() { OrvaneAITelemetry::Initialize(); }
/** Reports that the plugin was unloaded and removes the log forwarder. */
void FOrvaneAIModule::ShutdownTelemetry() { OrvaneAITelemetry::Shutdown(); }
/** The Format Graph command set. */
void FOrvaneAIModule::RegisterLayoutCommands()
{
	FOrvaneAILayoutCommands::Register();
	UE_LOG(LogOrvaneAI, Log, TEXT("Registered command set OrvaneAILayout (FormatGraph, Ctrl+Shift+L)"));
}
void FOrvaneAIModule::UnregisterLayoutCommands() { FOrvaneAILayoutCommands::Unregister(); }
/** The Slate style set with the toolbar icons. */
void FOrvaneAIModule::InitializeStyle() { FOrvaneAIStyle::Initialize(); }
void FOrvaneAIModule::ShutdownStyle() { FOrvaneAIStyle::Shutdown(); }
// The tab spawner, tool menus and Blueprint-editor hooks live with the other editor entry points.

IMPLEMENT_MODULE(FOrvaneAIModule, OrvaneAI)
