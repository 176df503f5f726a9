// UGridPanel: children in rows and columns (UGridSlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"
#include "Components/GridSlot.h"

// Names UGridSlot as the slot class, so children added through the inherited UPanelWidget methods
// get a row and column.
class UMG_API UGridPanel : public UPanelWidget
{
	DECLARE_CLASS(UGridPanel, UPanelWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UGridPanel() = default;

protected:
	UClass* GetSlotClass() const override { return UGridSlot::StaticClass(); }
};
