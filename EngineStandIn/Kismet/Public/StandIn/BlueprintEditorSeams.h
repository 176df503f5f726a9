// Test seams of the Blueprint editor (not engine API).
#pragma once

#include "CoreMinimal.h"
#include "BlueprintEditor.h"
#include "Framework/Docking/LayoutExtender.h"

class UBlueprint;
class UAssetEditorToolkitMenuContext;

namespace UE::StandIn
{
	/** What opening a Blueprint editor produced. */
	struct FOpenedBlueprintEditor
	{
		TSharedPtr<FBlueprintEditor> Editor;
		/** The layout extensions the module's listeners made. */
		TSharedPtr<FLayoutExtender> LayoutExtender;
		/** The modes the tab event ran for, in order. */
		TArray<FName> Modes;
	};

	/** Opens a recording Blueprint editor as the editor would (module "Kismet" loaded): the layout-extension
	 *  event runs once, then the tab event once per mode (graph, defaults, components); the factories of the
	 *  first mode become the spawners of the editor's tab manager. The editor stays open until closed. */
	KISMET_API FOpenedBlueprintEditor OpenBlueprintEditor(UBlueprint* Blueprint);
	/** Closes the editor (its tabs close); false when it was not open. */
	KISMET_API bool CloseBlueprintEditor(const TSharedPtr<FBlueprintEditor>& Editor);
	KISMET_API void CloseAllBlueprintEditors();
	KISMET_API TArray<TSharedPtr<FBlueprintEditor>> GetOpenBlueprintEditors();
	/** The toolbar menu context of an asset editor, as the toolbar would hand it to its entries. */
	KISMET_API UAssetEditorToolkitMenuContext* MakeAssetEditorMenuContext(const TSharedPtr<FAssetEditorToolkit>& Toolkit);
}
