// UBorder: one child inside a frame (UBorderSlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/ContentWidget.h"
#include "Components/BorderSlot.h"

class UMG_API UBorder : public UContentWidget
{
	DECLARE_CLASS(UBorder, UContentWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UBorder() = default;

protected:
	// AddChild creates the slot from this class, so a border's child gets a UBorderSlot with its
	// own padding and alignment.
	UClass* GetSlotClass() const override { return UBorderSlot::StaticClass(); }
};
