// SCompoundWidget: a widget made of one child slot that its Construct fills (`ChildSlot [ ... ]`).
#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateColor.h"

// Wraps one child slot, reported as a one-element child list, and holds two colour attributes that
// are evaluated on each read.
class SLATECORE_API SCompoundWidget : public SWidget
{
public:
	TArray<TSharedRef<SWidget>> GetStandInChildren() const override { return { ChildSlot.GetWidget() }; }
	// While unset, this defers to the inherited foreground colour.
	FSlateColor GetForegroundColor() const { return ForegroundColor.Get(FSlateColor::UseForeground()); }
	void SetForegroundColor(TAttribute<FSlateColor> InColor) { ForegroundColor = InColor; }
	// White is the neutral fallback, since multiplying by it changes no colour.
	FLinearColor GetColorAndOpacity() const { return ColorAndOpacity.Get(FLinearColor::White); }
	void SetColorAndOpacity(const TAttribute<FLinearColor>& InColor) { ColorAndOpacity = InColor; }

protected:
	FSimpleSlot ChildSlot;
	TAttribute<FSlateColor> ForegroundColor;
	TAttribute<FLinearColor> ColorAndOpacity;
};
