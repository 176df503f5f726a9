/*
 * Delivers JavaScript to the chat page, holding statements back until the page has loaded and a
 * sink is set. A stop notice waits for the next tick and then takes the same route through
 * ExecuteJavascriptSafe.
 */
#include "SOrvaneAIPanel.h"

#include "Modules/ModuleManager.h"
#include "OrvaneAIModule.h"

namespace
{
	/** The module while it is loaded; panels outlive it at editor exit. */
	FOrvaneAIModule* LoadedModule() { return FModuleManager::GetModulePtr<FOrvaneAIModule>(TEXT("OrvaneAI")); }
}

void SOrvaneAIPanel::Construct(const FArguments& InArgs)
{
	if (FOrvaneAIModule* Module = LoadedModule()) { Module->RegisterPanel(this); }
}

SOrvaneAIPanel::~SOrvaneAIPanel()
{
	// The module was handed a raw pointer to this panel, so it must be withdrawn before the memory
	// goes.
	if (FOrvaneAIModule* Module = LoadedModule()) { Module->UnregisterPanel(this); }
}

void SOrvaneAIPanel::Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime)
{
	if (!PendingAgentStopped.IsSet()) { return; }
	const bool bNextLaunches = *PendingAgentStopped;
	// Cleared before the script runs, so a stop reported while it runs is kept for the next tick.
	PendingAgentStopped.Reset();
	ExecuteJavascriptSafe(FString::Printf(TEXT("window.onAgentStopped && window.onAgentStopped(%s)"), bNextLaunches ? TEXT("true") : TEXT("false")));
}

void SOrvaneAIPanel::ExecuteJavascriptSafe(const FString& Script)
{
	if (bPageLoaded && ScriptSink)
	{
		ScriptSink(Script);
		return;
	}
	PendingScripts.Add(Script);
}

void SOrvaneAIPanel::OnPageLoaded()
{
	bPageLoaded = true;
	if (!ScriptSink) { return; }
	// Taken out of the member first, so a second load notice does not run the same statements
	// again.
	TArray<FString> Queued = MoveTemp(PendingScripts);
	PendingScripts.Reset();
	for (const FString& Script : Queued) { ScriptSink(Script); }
}
