#include "SOrvaneAIPanel.h"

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
	TArray<FString> Queued = MoveTemp(PendingScripts);
	PendingScripts.Reset();
	for (const FString& Script : Queued) { ScriptSink(Script); }
}
