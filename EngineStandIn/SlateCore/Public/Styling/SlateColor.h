// FSlateColor: a specified colour or one of the widget-style colours (foreground, subdued foreground).
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

// Selects where a colour comes from: the value stored in FSlateColor, or a foreground colour that
// the reader must supply. Readers therefore check the rule before they use the stored colour.
enum class ESlateColorStylingMode : uint8
{
	UseColor_Specified,
	UseColor_Foreground,
	UseColor_Foreground_Subdued,
};

struct FSlateColor
{
	// The default follows the foreground; the white stored here is only a filler, unlike
	// FSlateColor(FLinearColor::White), which specifies white.
	FSlateColor() : SpecifiedColor(FLinearColor::White), ColorUseRule(ESlateColorStylingMode::UseColor_Foreground) {}
	FSlateColor(const FLinearColor& InColor) : SpecifiedColor(InColor), ColorUseRule(ESlateColorStylingMode::UseColor_Specified) {}

	static FSlateColor UseForeground() { return FSlateColor(ESlateColorStylingMode::UseColor_Foreground); }
	static FSlateColor UseSubduedForeground() { return FSlateColor(ESlateColorStylingMode::UseColor_Foreground_Subdued); }

	bool IsColorSpecified() const { return ColorUseRule == ESlateColorStylingMode::UseColor_Specified; }
	const FLinearColor& GetSpecifiedColor() const { return SpecifiedColor; }
	ESlateColorStylingMode GetColorUseRule() const { return ColorUseRule; }

	bool operator==(const FSlateColor& Other) const
	{
		// The stored colour counts only under the specified rule, so two foreground colours are
		// equal whatever they hold.
		return ColorUseRule == Other.ColorUseRule && (!IsColorSpecified() || SpecifiedColor == Other.SpecifiedColor);
	}
	bool operator!=(const FSlateColor& Other) const { return !(*this == Other); }

private:
	// Private, so outside code picks a foreground rule through the two Use functions.
	explicit FSlateColor(ESlateColorStylingMode InRule) : SpecifiedColor(FLinearColor::White), ColorUseRule(InRule) {}
	FLinearColor SpecifiedColor;
	ESlateColorStylingMode ColorUseRule;
};
