// USizeBox: one child held to a width and height (USizeBoxSlot). Its size overrides (WidthOverride with its
// bOverride_WidthOverride switch and the others) are reflected properties of the catalogue.
#pragma once

#include "CoreMinimal.h"
#include "Components/ContentWidget.h"
#include "Components/SizeBoxSlot.h"

class UMG_API USizeBox : public UContentWidget
{
	DECLARE_CLASS(USizeBox, UContentWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	USizeBox() = default;

protected:
	UClass* GetSlotClass() const override { return USizeBoxSlot::StaticClass(); }
};
