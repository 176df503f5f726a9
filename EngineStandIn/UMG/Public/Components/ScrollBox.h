// UScrollBox: children in a scrolling column or row (UScrollBoxSlot). Orientation, scroll bar and overscroll
// settings are reflected properties of the catalogue.
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"
#include "Components/ScrollBoxSlot.h"

class UMG_API UScrollBox : public UPanelWidget
{
	DECLARE_CLASS(UScrollBox, UPanelWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UScrollBox() = default;

protected:
	UClass* GetSlotClass() const override { return UScrollBoxSlot::StaticClass(); }
};
