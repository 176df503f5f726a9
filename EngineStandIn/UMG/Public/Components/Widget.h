// UWidget: the base of everything placed in a widget tree.
//
// - Slot is the layout record the parent panel made for the widget (null for the root and unattached widgets);
//   GetParent is that slot's panel.
// - bIsVariable exposes the widget as a member of its Widget Blueprint's class when it compiles.
// - Modify also records the widget's slot: undo of a move or removal then restores the slot's links as well.
// - SynchronizeProperties pushes edited values to the live widget; the stand-in only counts the calls
//   (StandIn/UMGSeams.h).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "Components/SlateWrapperTypes.h"

class UPanelSlot;
class UPanelWidget;

class UMG_API UWidget : public UObject
{
	DECLARE_CLASS(UWidget, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UWidget() = default;

	TObjectPtr<UPanelSlot> Slot;
	bool bIsVariable = true;
	bool bIsEnabled = true;
	ESlateVisibility Visibility = ESlateVisibility::Visible;
	float RenderOpacity = 1.0f;
	FText ToolTipText;

	UPanelWidget* GetParent() const;
	/** Detaches the widget from its parent panel (nothing when it has none). */
	void RemoveFromParent();
	virtual void SynchronizeProperties();

	void SetDisplayLabel(const FString& InDisplayLabel) { DisplayLabel = InDisplayLabel; }
	const FString& GetDisplayLabel() const { return DisplayLabel; }
	/** The designer label when set, else the object name. */
	FString GetLabelText() const { return DisplayLabel.IsEmpty() ? GetName() : DisplayLabel; }

	void SetVisibility(ESlateVisibility InVisibility) { Visibility = InVisibility; }
	ESlateVisibility GetVisibility() const { return Visibility; }
	void SetIsEnabled(bool bInIsEnabled) { bIsEnabled = bInIsEnabled; }
	bool GetIsEnabled() const { return bIsEnabled; }
	void SetRenderOpacity(float InOpacity) { RenderOpacity = InOpacity; }
	float GetRenderOpacity() const { return RenderOpacity; }
	void SetToolTipText(const FText& InToolTipText) { ToolTipText = InToolTipText; }

	bool Modify(bool bAlwaysMarkDirty = true) override;

	FString DisplayLabel;
};
