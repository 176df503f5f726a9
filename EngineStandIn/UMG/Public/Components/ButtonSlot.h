// UButtonSlot: the child of a button: padding (4, 2 by default) and alignment (centred).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelSlot.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"

// Holds layout values for one button child. The setters only store what they are given, without
// clamping or notifying the button.
class UMG_API UButtonSlot : public UPanelSlot
{
	DECLARE_CLASS(UButtonSlot, UPanelSlot, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UButtonSlot() = default;

	// The two-argument margin is horizontal then vertical: left and right become 4, top and bottom
	// 2.
	FMargin Padding = FMargin(4.0f, 2.0f);
	// TEnumAsByte keeps the enum in one byte and converts back in the getter.
	TEnumAsByte<EHorizontalAlignment> HorizontalAlignment = HAlign_Center;
	TEnumAsByte<EVerticalAlignment> VerticalAlignment = VAlign_Center;

	void SetPadding(FMargin InPadding) { Padding = InPadding; }
	FMargin GetPadding() const { return Padding; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }
};
