// UScrollBoxSlot: a child of a scroll box: padding, size (automatic by default) and alignment (fill).
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelSlot.h"
#include "Components/SlateWrapperTypes.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"

// Plain store of layout values for one scroll box child; each setter replaces a whole value and
// getters return copies, so a changed margin or size must be set again to take effect.
class UMG_API UScrollBoxSlot : public UPanelSlot
{
	DECLARE_CLASS(UScrollBoxSlot, UPanelSlot, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UScrollBoxSlot() = default;

	FMargin Padding;
	// The rule is passed explicitly because a default FSlateChildSize uses Fill; this constructor
	// also sets Value to 1.0, the share that applies once the rule becomes Fill.
	FSlateChildSize Size = FSlateChildSize(ESlateSizeRule::Automatic);
	TEnumAsByte<EHorizontalAlignment> HorizontalAlignment = HAlign_Fill;
	TEnumAsByte<EVerticalAlignment> VerticalAlignment = VAlign_Fill;

	void SetPadding(FMargin InPadding) { Padding = InPadding; }
	FMargin GetPadding() const { return Padding; }
	void SetSize(FSlateChildSize InSize) { Size = InSize; }
	FSlateChildSize GetSize() const { return Size; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }
};
