// UCanvasPanel: children placed by anchors and offsets (UCanvasPanelSlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"
#include "Components/CanvasPanelSlot.h"

class UMG_API UCanvasPanel : public UPanelWidget
{
	DECLARE_CLASS(UCanvasPanel, UPanelWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UCanvasPanel() = default;

protected:
	// Consulted by UPanelWidget::AddChild, so each child added to a canvas gets a
	// UCanvasPanelSlot, starting with that class's default layout data.
	UClass* GetSlotClass() const override { return UCanvasPanelSlot::StaticClass(); }
};
