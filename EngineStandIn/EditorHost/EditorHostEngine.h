// The headless editor's engine loop: start-up, one game-thread frame at a time, and the orderly stop.
#pragma once

#include "CoreMinimal.h"

class FEditorHostEngine
{
public:
	/** Opens the project and starts the engine and the project's plugins. False (logged) when an enabled
	 *  plugin's module cannot be loaded: the editor does not run without a plugin it was told to load. */
	bool Start(const FString& ProjectFile);
	/** Real-browser mode: serves the browser widgets' pages on 127.0.0.1, opens every registered tab as the
	 *  editor's layout would, and prints the address of each panel's page on standard output. */
	void ServePagesToRealBrowser();
	/** Runs frames until ShouldStop() holds or something requests the engine exit. */
	void Run(TFunctionRef<bool()> ShouldStop);
	/** One frame: frame counter, game-thread tasks, tickers, queued log lines. */
	void Tick();
	/** Saves the project's changed packages (once started), then shuts everything down in order and closes the log. */
	void Stop(const TCHAR* Reason);

private:
	void InstallLogDevices();
	void InitializeObjectSystemAndEditor();
	void StartEngineModules();
	bool LoadPluginModules();
	void ShutdownPluginModules();
	void StopHttpListeners();
	void StopServingPages();
	void WriteUIJournalWhenAsked();
	/** Collects garbage when something was retired and the last collection is old enough. */
	void ConditionalCollectGarbage(double Now);

	TArray<FName> PluginModuleNames;
	double LastFrameSeconds = 0.0;
	double LastCollectionSeconds = 0.0;
	bool bStarted = false;
};
