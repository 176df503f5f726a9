// Tab factories of workflow editors: a factory makes one kind of tab (id, label, icon, body).
// Header: the engine keeps it in UnrealEd; the stand-in keeps it with the Blueprint editor.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Docking/SDockTab.h"
#include "Textures/SlateIcon.h"

class FAssetEditorToolkit;

struct FWorkflowTabSpawnInfo
{
	TSharedPtr<FTabManager> TabManager;
};

class KISMET_API FWorkflowTabFactory : public TSharedFromThis<FWorkflowTabFactory>
{
public:
	virtual ~FWorkflowTabFactory() = default;

	/** A dock tab labelled ConstructTabName holding CreateTabBody (journaled "FWorkflowTabFactory::SpawnTab"). */
	virtual TSharedRef<SDockTab> SpawnTab(const FWorkflowTabSpawnInfo& Info) const;
	virtual TSharedRef<SWidget> CreateTabBody(const FWorkflowTabSpawnInfo& Info) const;
	virtual FText ConstructTabName(const FWorkflowTabSpawnInfo& Info) const { return TabLabel; }
	virtual FText GetTabToolTipText(const FWorkflowTabSpawnInfo& Info) const { return ViewMenuTooltip; }
	virtual const FSlateBrush* GetTabIcon(const FWorkflowTabSpawnInfo& Info) const { return TabIcon.GetIcon(); }

	FName GetIdentifier() const { return TabIdentifier; }
	bool IsSingleton() const { return bIsSingleton; }
	const FText& GetViewMenuDescription() const { return ViewMenuDescription; }
	const FText& GetViewMenuTooltip() const { return ViewMenuTooltip; }
	const FSlateIcon& GetTabIconSpec() const { return TabIcon; }
	TSharedPtr<FAssetEditorToolkit> GetHostingApp() const { return HostingApp.Pin(); }

protected:
	FWorkflowTabFactory(FName InIdentifier, TSharedPtr<FAssetEditorToolkit> InHostingApp);

	FName TabIdentifier;
	FText TabLabel;
	FSlateIcon TabIcon;
	bool bIsSingleton = false;
	FText ViewMenuDescription;
	FText ViewMenuTooltip;
	ETabRole TabRole = ETabRole::PanelTab;
	TWeakPtr<FAssetEditorToolkit> HostingApp;
};
