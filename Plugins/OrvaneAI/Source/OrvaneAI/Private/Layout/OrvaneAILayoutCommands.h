// The editor command set of the graph layout: "Format Graph" (Ctrl+Shift+L inside Blueprint editors).
// Its action is FOrvaneAILayout::FormatGraphAsUndoableStep on the focused graph.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/Commands.h"

class FOrvaneAILayoutCommands : public TCommands<FOrvaneAILayoutCommands>
{
public:
	FOrvaneAILayoutCommands();

	void RegisterCommands() override;

	TSharedPtr<FUICommandInfo> FormatGraph;
};
