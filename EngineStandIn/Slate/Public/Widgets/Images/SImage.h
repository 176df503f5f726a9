// SImage: a brush with a tint.
#pragma once

#include "Widgets/SWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Styling/SlateBrush.h"

// Keeps a brush pointer and a tint as attributes, so a bound value is evaluated when a getter
// runs. Construct copies both from the arguments, and the setters later replace them, binding
// included.
class SLATE_API SImage : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SImage) : _ColorAndOpacity(FLinearColor::White) {}
		SLATE_ATTRIBUTE(const FSlateBrush*, Image)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(FVector2D, DesiredSizeOverride)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Image = InArgs._Image; ColorAndOpacity = InArgs._ColorAndOpacity; }
	void SetImage(TAttribute<const FSlateBrush*> InImage) { Image = InImage; }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColor) { ColorAndOpacity = InColor; }
	// Null when no image was set. The brush is not owned here, so it must outlive its use by this
	// widget.
	const FSlateBrush* GetImage() const { return Image.Get(nullptr); }
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity.Get(FSlateColor(FLinearColor::White)); }

private:
	TAttribute<const FSlateBrush*> Image;
	TAttribute<FSlateColor> ColorAndOpacity;
};
