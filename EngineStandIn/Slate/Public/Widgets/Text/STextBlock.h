// STextBlock: a read-only text with font, colour and wrapping (attributes evaluated when read).
#pragma once

#include "Widgets/SWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateColor.h"
#include "Styling/SlateTypes.h"

namespace ETextJustify { enum Type : uint8 { Left, Center, Right }; }

// Stores text and its appearance as attributes, so bound values are evaluated by the getters and
// not at construction. Construct takes the initial arguments and the setters replace single
// attributes, including their bindings. Each appearance getter supplies a fallback for an unset
// attribute.
class SLATE_API STextBlock : public SWidget
{
public:
	// The default colour is the inherited foreground, not a fixed white, so text follows the
	// colour of its surroundings.
	SLATE_BEGIN_ARGS(STextBlock) : _ColorAndOpacity(FSlateColor::UseForeground()), _AutoWrapText(false), _Justification(ETextJustify::Left) {}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(float, WrapTextAt)
		SLATE_ATTRIBUTE(ETextJustify::Type, Justification)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// Returns a reference obtained from the attribute itself, so copy the text if it must survive
	// a later SetText or another evaluation of a binding.
	const FText& GetText() const { return BoundText.Get(); }
	void SetText(const TAttribute<FText>& InText) { BoundText = InText; }
	void SetFont(const TAttribute<FSlateFontInfo>& InFont) { Font = InFont; }
	void SetColorAndOpacity(const TAttribute<FSlateColor>& InColor) { ColorAndOpacity = InColor; }
	void SetAutoWrapText(const TAttribute<bool>& InAutoWrap) { AutoWrapText = InAutoWrap; }
	void SetJustification(const TAttribute<ETextJustify::Type>& InJustification) { Justification = InJustification; }

	/** Stand-in reads. */
	FSlateFontInfo GetFont() const { return Font.Get(FSlateFontInfo()); }
	// Uses the same fallback as the arguments, so an unset colour still means the inherited
	// foreground.
	FSlateColor GetColorAndOpacity() const { return ColorAndOpacity.Get(FSlateColor::UseForeground()); }
	bool GetAutoWrapText() const { return AutoWrapText.Get(false); }
	ETextJustify::Type GetJustification() const { return Justification.Get(ETextJustify::Left); }

private:
	TAttribute<FText> BoundText;
	TAttribute<FSlateFontInfo> Font;
	TAttribute<FSlateColor> ColorAndOpacity;
	TAttribute<bool> AutoWrapText;
	TAttribute<ETextJustify::Type> Justification;
};
