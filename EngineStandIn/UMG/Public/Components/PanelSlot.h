// UPanelSlot: the link between a panel and one child, holding the layout values the panel kind defines.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

class UPanelWidget;
class UWidget;

class UMG_API UPanelSlot : public UObject
{
	DECLARE_CLASS(UPanelSlot, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UPanelSlot() = default;

	TObjectPtr<UPanelWidget> Parent;
	TObjectPtr<UWidget> Content;

	virtual void SynchronizeProperties() {}
};
