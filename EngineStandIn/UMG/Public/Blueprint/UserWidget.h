// UUserWidget: the base of widget classes made from Widget Blueprints. Placed inside another tree, an instance
// holds the widgets put into its class's named slots (NamedSlotBindings; the content widgets live in the
// enclosing tree). GetSlotNames lists the class's named slots (compiled from its tree, supers first), then
// bound names the class does not declare, in binding order.
#pragma once

#include "CoreMinimal.h"
#include "Components/Widget.h"

struct UMG_API FNamedSlotBinding
{
	FName Name;
	TObjectPtr<UWidget> Content;

	static UScriptStruct* StaticStruct();
};

class UMG_API UUserWidget : public UWidget
{
	DECLARE_CLASS(UUserWidget, UWidget, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UUserWidget() = default;

	TArray<FNamedSlotBinding> NamedSlotBindings;

	void GetSlotNames(TArray<FName>& SlotNames) const;
	UWidget* GetContentForSlot(FName SlotName) const;
	/** Puts Content into the named slot (null empties it). */
	void SetContentForSlot(FName SlotName, UWidget* Content);
};
