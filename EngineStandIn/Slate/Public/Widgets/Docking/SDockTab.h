// SDockTab: a tab with a role, label and content, living in a tab manager.
#pragma once

#include "Widgets/SCompoundWidget.h"
#include "Framework/Docking/TabManager.h"

enum ETabRole : uint8
{
	MajorTab,
	PanelTab,
	NomadTab,
	DocumentTab,
};

class SLATE_API SDockTab : public SCompoundWidget
{
public:
	DECLARE_DELEGATE_OneParam(FOnTabClosedCallback, TSharedRef<SDockTab>);

	SLATE_BEGIN_ARGS(SDockTab) : _TabRole(ETabRole::PanelTab) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(ETabRole, TabRole)
		SLATE_ATTRIBUTE(FText, Label)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_EVENT(FOnTabClosedCallback, OnTabClosed)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	bool IsForeground() const { return bIsForeground; }
	/** Brings the tab to the front of its manager (journaled "SDockTab::ActivateInParent" with the cause). */
	void ActivateInParent(ETabActivationCause InActivationCause);
	void SetContent(TSharedRef<SWidget> InContent) { ChildSlot[InContent]; }
	TSharedRef<SWidget> GetContent() const { return ChildSlot.GetWidget(); }
	FText GetTabLabel() const { return Label.Get(FText::GetEmpty()); }
	void SetLabel(const TAttribute<FText>& InLabel) { Label = InLabel; }
	ETabRole GetTabRole() const { return TabRole; }
	const FTabId GetLayoutIdentifier() const { return LayoutIdentifier; }
	TSharedPtr<FTabManager> GetTabManagerPtr() const { return OwnerManager.Pin(); }
	/** Closes the tab: it leaves its manager, fires OnTabClosed and drops its content. */
	bool RequestCloseTab();

	/** Used by the tab managers. */
	void StandInSetOwner(const TSharedRef<FTabManager>& InManager, const FTabId& InId) { OwnerManager = InManager; LayoutIdentifier = InId; }
	void StandInSetForeground(bool bInForeground) { bIsForeground = bInForeground; }

private:
	TAttribute<FText> Label;
	ETabRole TabRole = ETabRole::PanelTab;
	FOnTabClosedCallback OnTabClosed;
	TWeakPtr<FTabManager> OwnerManager;
	FTabId LayoutIdentifier;
	bool bIsForeground = false;
};
