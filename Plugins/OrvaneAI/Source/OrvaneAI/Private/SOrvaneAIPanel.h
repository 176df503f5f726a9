// The chat panel: the door through which native code reaches the chat page. Statements sent before the page has
// loaded wait in order and run once it has. A panel lists itself with the module while it lives.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"

class SOrvaneAIPanel : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SOrvaneAIPanel) {}
	SLATE_END_ARGS()

	~SOrvaneAIPanel() override;
	void Construct(const FArguments& InArgs);
	void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) override;

	/** Runs one JavaScript statement in the page at once when it has loaded, else queues it until then. */
	void ExecuteJavascriptSafe(const FString& Script);
	/** The page has loaded: the queued statements run in the order they came. */
	void OnPageLoaded();
	/** Where loaded statements go (the page's browser); statements are queued while it is unset. */
	void SetScriptSink(TFunction<void(const FString&)> InSink) { ScriptSink = MoveTemp(InSink); }
	/** The run stopped; bNextLaunches when a queued or steering message starts next. The page hears it at the next tick. */
	void NotifyAgentStopped(bool bNextLaunches) { PendingAgentStopped = bNextLaunches; }

	const TArray<FString>& GetPendingScripts() const { return PendingScripts; }

private:
	TFunction<void(const FString&)> ScriptSink;
	bool bPageLoaded = false;
	TArray<FString> PendingScripts;
	TOptional<bool> PendingAgentStopped;
};
