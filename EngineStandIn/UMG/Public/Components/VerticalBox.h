// UVerticalBox: children stacked top to bottom (UVerticalBoxSlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"
#include "Components/VerticalBoxSlot.h"

// Names UVerticalBoxSlot as the slot class, so children added through the inherited UPanelWidget
// methods get the layout values of a vertical box.
class UMG_API UVerticalBox : public UPanelWidget
{
	DECLARE_CLASS(UVerticalBox, UPanelWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UVerticalBox() = default;

protected:
	UClass* GetSlotClass() const override { return UVerticalBoxSlot::StaticClass(); }
};
