// UHorizontalBox: children side by side, left to right (UHorizontalBoxSlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelWidget.h"
#include "Components/HorizontalBoxSlot.h"

class UMG_API UHorizontalBox : public UPanelWidget
{
	DECLARE_CLASS(UHorizontalBox, UPanelWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UHorizontalBox() = default;

protected:
	UClass* GetSlotClass() const override { return UHorizontalBoxSlot::StaticClass(); }
};
