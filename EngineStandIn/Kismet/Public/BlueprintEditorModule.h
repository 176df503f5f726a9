// FBlueprintEditorModule (module "Kismet"): the events by which other modules add tabs to every Blueprint editor
// mode and extend the editor's layouts.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "WorkflowOrientedApp/WorkflowTabManager.h"
#include "Framework/Docking/LayoutExtender.h"

class FBlueprintEditor;

class KISMET_API FBlueprintEditorModule : public IModuleInterface
{
public:
	/** Per mode of every opening Blueprint editor: the mode's tab set, the mode name and the editor. */
	FUNC_DECLARE_MULTICAST_DELEGATE(FOnRegisterTabs, void, FWorkflowAllowedTabSet&, FName, TSharedPtr<FBlueprintEditor>)
	/** Once per opening Blueprint editor, while its layouts are built. */
	FUNC_DECLARE_MULTICAST_DELEGATE(FOnRegisterLayoutExtensions, void, FLayoutExtender&)

	void StartupModule() override {}
	void ShutdownModule() override {}

	FOnRegisterTabs& OnRegisterTabsForEditor() { return RegisterTabsForEditor; }
	FOnRegisterLayoutExtensions& OnRegisterLayoutExtensions() { return RegisterLayoutExtensions; }

private:
	FOnRegisterTabs RegisterTabsForEditor;
	FOnRegisterLayoutExtensions RegisterLayoutExtensions;
};
