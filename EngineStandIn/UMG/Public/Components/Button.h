// UButton: a clickable widget holding one child (UButtonSlot).
#pragma once

#include "CoreMinimal.h"
#include "Components/ContentWidget.h"
#include "Components/ButtonSlot.h"

class UMG_API UButton : public UContentWidget
{
	DECLARE_CLASS(UButton, UContentWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UButton() = default;

protected:
	UClass* GetSlotClass() const override { return UButtonSlot::StaticClass(); }
};
