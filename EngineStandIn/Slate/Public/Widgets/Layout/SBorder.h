// SBorder: a brush behind one child, with padding and alignment.
#pragma once

#include "Widgets/SCompoundWidget.h"
#include "Styling/SlateBrush.h"

// Wraps one child with a background brush and its colour. The child and its padding live in the
// inherited ChildSlot, while the brush and colour are attributes of this class, so the accessors
// split between these two places.
class SLATE_API SBorder : public SCompoundWidget
{
public:
	// An unspecified padding is 2 units on each side, not zero; pass FMargin(0.0f) for content
	// flush with the border.
	SLATE_BEGIN_ARGS(SBorder) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill), _Padding(FMargin(2.0f)), _BorderBackgroundColor(FLinearColor::White) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(const FSlateBrush*, BorderImage)
		SLATE_ATTRIBUTE(FSlateColor, BorderBackgroundColor)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_ATTRIBUTE(FLinearColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot[InContent]; }
	TSharedRef<SWidget> GetContent() const { return ChildSlot.GetWidget(); }
	void SetBorderImage(const TAttribute<const FSlateBrush*>& InBorderImage) { BorderImage = InBorderImage; }
	void SetBorderBackgroundColor(const TAttribute<FSlateColor>& InColor) { BorderBackgroundColor = InColor; }
	// Goes straight to the slot, which GetPadding also reads, so no second copy can drift out of
	// step.
	void SetPadding(const TAttribute<FMargin>& InPadding) { ChildSlot.Padding(InPadding); }

	/** Stand-in reads. */
	const FSlateBrush* GetBorderImage() const { return BorderImage.Get(nullptr); }
	FSlateColor GetBorderBackgroundColor() const { return BorderBackgroundColor.Get(FSlateColor(FLinearColor::White)); }
	FMargin GetPadding() const { return ChildSlot.GetPadding(); }

private:
	// Non-owning pointer: the style or caller that supplies the brush must keep it alive.
	TAttribute<const FSlateBrush*> BorderImage;
	TAttribute<FSlateColor> BorderBackgroundColor;
};
