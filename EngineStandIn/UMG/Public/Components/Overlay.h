// UOverlay: children layered over each other (UOverlaySlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"
#include "Components/OverlaySlot.h"

// Names UOverlaySlot as the slot class, so children added through the inherited UPanelWidget
// methods carry their own alignment.
class UMG_API UOverlay : public UPanelWidget
{
	DECLARE_CLASS(UOverlay, UPanelWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UOverlay() = default;

protected:
	UClass* GetSlotClass() const override { return UOverlaySlot::StaticClass(); }
};
