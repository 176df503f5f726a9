// UContentWidget: a panel that holds at most one child (its content).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"

class UMG_API UContentWidget : public UPanelWidget
{
	DECLARE_CLASS(UContentWidget, UPanelWidget, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UContentWidget() { bCanHaveMultipleChildren = false; }

	UWidget* GetContent() const { return GetChildAt(0); }
	UPanelSlot* GetContentSlot() const { return Slots.Num() > 0 ? Slots[0].Get() : nullptr; }
	/** Replaces the content (the previous one is detached); null only clears it. */
	UPanelSlot* SetContent(UWidget* Content);
};
