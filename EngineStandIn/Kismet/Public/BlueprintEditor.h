// FBlueprintEditor: the editor of one Blueprint. Headless: a recording editor with a focused graph (tests set
// it), a real command list and a tab manager holding the tab factories of its current mode.
#pragma once

#include "CoreMinimal.h"
#include "Toolkits/AssetEditorToolkit.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UBlueprint;
class UEdGraph;

class KISMET_API FBlueprintEditor : public FAssetEditorToolkit
{
public:
	explicit FBlueprintEditor(UBlueprint* InBlueprint);
	~FBlueprintEditor() override;

	UBlueprint* GetBlueprintObj() const;
	/** The graph that has the focus, or null. */
	UEdGraph* GetFocusedGraph() const;
	FName GetToolkitFName() const override { return FName(TEXT("BlueprintEditor")); }
	bool IsBlueprintEditor() const override { return true; }
	FName GetCurrentMode() const { return CurrentMode; }

	/** Stand-in: focus a graph (null clears the focus). */
	void SetStandInFocusedGraph(UEdGraph* Graph);
	void SetStandInCurrentMode(FName InMode) { CurrentMode = InMode; }

private:
	TWeakObjectPtr<UBlueprint> Blueprint;
	TWeakObjectPtr<UEdGraph> FocusedGraph;
	FName CurrentMode;
};
