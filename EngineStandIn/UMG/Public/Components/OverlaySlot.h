// UOverlaySlot: a child of an overlay: padding and alignment (left, top by default).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelSlot.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"

// Plain store of layout values for one overlay child; setters replace the field and getters return
// copies, so changing a returned margin leaves the slot as it was.
class UMG_API UOverlaySlot : public UPanelSlot
{
	DECLARE_CLASS(UOverlaySlot, UPanelSlot, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UOverlaySlot() = default;

	FMargin Padding = FMargin(0.0f);
	// Unlike the grid, scroll box and size box slots, which fill, a new child here keeps its
	// desired size in the corner.
	TEnumAsByte<EHorizontalAlignment> HorizontalAlignment = HAlign_Left;
	TEnumAsByte<EVerticalAlignment> VerticalAlignment = VAlign_Top;

	void SetPadding(FMargin InPadding) { Padding = InPadding; }
	FMargin GetPadding() const { return Padding; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }
};
