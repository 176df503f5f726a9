// UNamedSlot: a placeholder of a widget class that Blueprints using the class fill with one widget. Its child
// gets a plain UPanelSlot.
#pragma once

#include "CoreMinimal.h"
#include "Components/ContentWidget.h"

class UMG_API UNamedSlot : public UContentWidget
{
	DECLARE_CLASS(UNamedSlot, UContentWidget, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UNamedSlot() = default;
};
