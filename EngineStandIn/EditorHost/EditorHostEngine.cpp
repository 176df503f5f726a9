#include "EditorHostEngine.h"
#include "HostExitSave.h"
#include "HostModules.h"

#include "HAL/PlatformOutputDevices.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/App.h"
#include "Misc/CoreDelegates.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "StandIn/GameThread.h"
#include "StandIn/Project.h"
#if WITH_STANDIN_OBJECTS
#include "StandIn/ObjectSystem.h"
#include "StandIn/EditorSeams.h"
#endif
#if WITH_STANDIN_HTTPSERVER
#include "HttpServerModule.h"
#endif
#if WITH_STANDIN_UI
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformMisc.h"
#include "Misc/FileHelper.h"
#include "StandIn/SlateJournal.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/ToolMenusSeams.h"
#endif

DEFINE_LOG_CATEGORY_STATIC(LogEditorHost, Log, All);

namespace
{
	constexpr double FrameSeconds = 0.016;
	constexpr double CollectionIntervalSeconds = 1.0;
}

bool FEditorHostEngine::Start(const FString& ProjectFile)
{
	UE::StandIn::SetGameThreadToCurrent();
	UE::StandIn::SetProjectFile(ProjectFile);
	InstallLogDevices();
	UE_LOG(LogInit, Display, TEXT("EditorHost: project %s (%s)"), *FApp::GetProjectName(), *FPaths::GetProjectFilePath());
	UE_LOG(LogInit, Log, TEXT("Log file: %s"), *FPlatformOutputDevices::GetAbsoluteLogFilename());

#if WITH_STANDIN_UI
	// The editor keeps no journal of its UI calls; a test that reads it asks for it (below).
	UE::StandIn::SetUIRecording(!FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_HOST_UI_JOURNAL")).IsEmpty());
#endif
	InitializeObjectSystemAndEditor();
	StartEngineModules();
	if (!LoadPluginModules()) { return false; }
#if WITH_STANDIN_UI
	// Menus become ready once the modules that extend them have started (their start-up callbacks run now).
	UE::StandIn::SetToolMenusReady();
	WriteUIJournalWhenAsked();
#endif

	GIsRunning = true;
	bStarted = true;
	FCoreDelegates::OnFEngineLoopInitComplete.Broadcast();
	FCoreDelegates::OnPostEngineInit.Broadcast();
	UE_LOG(LogInit, Display, TEXT("Engine is initialized."));
	LastFrameSeconds = FPlatformTime::Seconds();
	return true;
}

#if WITH_STANDIN_UI
// Test seam of the host: ORVANE_HOST_UI_JOURNAL names a file that gets the headless UI's journal (one call a line)
// once the plugins have started and again after they have shut down, so tests outside the process can read it.
void FEditorHostEngine::WriteUIJournalWhenAsked()
{
	const FString Path = FPlatformMisc::GetEnvironmentVariable(TEXT("ORVANE_HOST_UI_JOURNAL"));
	if (Path.IsEmpty()) { return; }
	FString Text;
	for (const UE::StandIn::FUIJournalEntry& Entry : UE::StandIn::GetUIJournal()) { Text += Entry.ToString() + TEXT("\n"); }
	FFileHelper::SaveStringToFile(Text, *Path);
}
#endif

void FEditorHostEngine::InstallLogDevices()
{
	FPlatformOutputDevices::SetupOutputDevices(true);
}

void FEditorHostEngine::InitializeObjectSystemAndEditor()
{
	// Start-up steps 2-4 of the editor: read the reflection catalogue and register the native classes, mount
	// /Game/ and /Engine/ (package names follow the project folder) and scan the asset registry, create GEditor
	// with its transaction buffer. The headless UI recorders join here when they exist.
#if WITH_STANDIN_OBJECTS
	UE::StandIn::InitializeObjectSystem();
	FModuleManager::Get().LoadModule(FName(TEXT("AssetRegistry")));
	UE::StandIn::CreateEditorEngine();
#endif
#if WITH_STANDIN_UI
	UE::StandIn::InitializeSlateApplication();
#endif
}

void FEditorHostEngine::StartEngineModules()
{
	FModuleManager& Modules = FModuleManager::Get();
	for (const FName& Name : GetHostEngineModuleNames())
	{
		if (Modules.LoadModule(Name)) { UE_LOG(LogEditorHost, Verbose, TEXT("Started engine module %s"), *Name.ToString()); }
	}
}

bool FEditorHostEngine::LoadPluginModules()
{
	IPluginManager& Plugins = IPluginManager::Get();
	Plugins.RefreshPluginsList();
	if (!Plugins.FindPlugin(TEXT("OrvaneAI")))
	{
		UE_LOG(LogEditorHost, Warning, TEXT("Plugin OrvaneAI not found in %s"), *FPaths::ProjectPluginsDir());
	}
	for (const TSharedRef<IPlugin>& Plugin : Plugins.GetEnabledPlugins())
	{
		for (const FModuleDescriptor& Module : Plugin->GetDescriptor().Modules) { PluginModuleNames.AddUnique(Module.Name); }
	}
	for (int32 Phase = ELoadingPhase::EarliestPossible; Phase <= ELoadingPhase::PostEngineInit; ++Phase)
	{
		if (!Plugins.LoadModulesForEnabledPlugins((ELoadingPhase::Type)Phase))
		{
			UE_LOG(LogEditorHost, Error, TEXT("A plugin module could not be loaded; the editor stops."));
			return false;
		}
	}
	return true;
}

void FEditorHostEngine::Run(TFunctionRef<bool()> ShouldStop)
{
	while (!ShouldStop() && !IsEngineExitRequested())
	{
		Tick();
		// Sleep until a task arrives or the frame time is up.
		UE::StandIn::WaitForGameThreadTask(FrameSeconds);
	}
}

void FEditorHostEngine::Tick()
{
	UE::StandIn::AdvanceFrameCounter();
	const double Now = FPlatformTime::Seconds();
	const float Delta = (float)(Now - LastFrameSeconds);
	LastFrameSeconds = Now;
	// Runs the tasks queued before this frame (HTTP requests and completions arrive this way), ticks the
	// tickers with the measured delta and delivers log lines queued by other threads.
	UE::StandIn::PumpGameThread(Delta);
#if WITH_STANDIN_UI
	if (FSlateApplication::IsInitialized()) { FSlateApplication::Get().TickStandIn(Delta); }
#endif
	ConditionalCollectGarbage(Now);
}

void FEditorHostEngine::ConditionalCollectGarbage(double Now)
{
#if WITH_STANDIN_OBJECTS
	// As the engine collects from its frame loop: what compiles retired is freed at most once a second, so a run of
	// writes to a large Blueprint does not pile up its previous classes, nor pay for a collection each.
	if (UE::StandIn::GetRetirementsSinceCollection() == 0 || Now - LastCollectionSeconds < CollectionIntervalSeconds) { return; }
	CollectGarbage(GARBAGE_COLLECTION_KEEPFLAGS);
	LastCollectionSeconds = Now;
#endif
}

void FEditorHostEngine::Stop(const TCHAR* Reason)
{
	// The editor asks about unsaved changes before it closes; the headless editor answers "save", while every
	// module that may have changed a package is still loaded.
	if (bStarted) { SaveDirtyPackagesOnExit(); }
	if (!IsEngineExitRequested()) { RequestEngineExit(Reason); }
	FCoreDelegates::OnEnginePreExit.Broadcast();
	FCoreDelegates::OnPreExit.Broadcast();
	GIsRunning = false;

	StopServingPages();
	ShutdownPluginModules();
#if WITH_STANDIN_UI
	WriteUIJournalWhenAsked();
	UE::StandIn::ShutdownSlateApplication();
#endif
	// Nothing queued for a module that is gone may run.
	UE::StandIn::DiscardGameThreadTasks();
	StopHttpListeners();
	FModuleManager::Get().UnloadModulesAtShutdown();
	UE::StandIn::DiscardGameThreadTasks();
	FCoreDelegates::OnExit.Broadcast();

	UE_LOG(LogExit, Log, TEXT("Exiting."));
	GLog->Flush();
	GLog->TearDown();
}

void FEditorHostEngine::ShutdownPluginModules()
{
	FModuleManager& Modules = FModuleManager::Get();
	TArray<FName> Loaded = Modules.GetLoadedModuleNames();
	for (int32 Index = Loaded.Num() - 1; Index >= 0; --Index)
	{
		if (PluginModuleNames.Contains(Loaded[Index])) { Modules.UnloadModule(Loaded[Index], true); }
	}
}

void FEditorHostEngine::StopHttpListeners()
{
#if WITH_STANDIN_HTTPSERVER
	// Only when the module is still loaded: asking for it here must not load it again.
	if (FHttpServerModule* Http = FModuleManager::GetModulePtr<FHttpServerModule>(TEXT("HTTPServer"))) { Http->StopAllListeners(); }
#endif
}
