// FAssetEditorToolkit: an open asset editor: the assets it edits, its command list and its tab manager.
// Header: the engine keeps it in UnrealEd; the stand-in keeps it with the Blueprint editor, its only user here.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/Docking/TabManager.h"

class UObject;

class KISMET_API FAssetEditorToolkit : public TSharedFromThis<FAssetEditorToolkit>
{
public:
	FAssetEditorToolkit();
	virtual ~FAssetEditorToolkit();

	const TArray<UObject*>* GetObjectsCurrentlyBeingEdited() const { return &EditingObjects; }
	/** The editor's own command list (a real one: mapped actions run). */
	const TSharedRef<FUICommandList> GetToolkitCommands() const { return ToolkitCommands; }
	TSharedPtr<FTabManager> GetTabManager() const { return TabManager; }
	virtual FName GetToolkitFName() const { return FName(TEXT("GenericAssetEditor")); }
	virtual bool IsBlueprintEditor() const { return false; }
	virtual void FocusWindow(UObject* ObjectToFocusOn = nullptr);

protected:
	TArray<UObject*> EditingObjects;
	TSharedRef<FUICommandList> ToolkitCommands;
	TSharedPtr<FTabManager> TabManager;
};
