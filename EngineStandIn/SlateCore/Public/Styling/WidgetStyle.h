// FWidgetStyle: colours inherited down the widget tree while painting.
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

// Carries a tint and a foreground colour, both white until set; the setters change this object in
// place and return it for chaining, so copy it first when the original colours must survive.
class FWidgetStyle
{
public:
	FWidgetStyle() = default;
	const FLinearColor& GetColorAndOpacityTint() const { return ColorAndOpacityTint; }
	const FLinearColor& GetForegroundColor() const { return ForegroundColor; }
	FWidgetStyle& SetColorAndOpacityTint(const FLinearColor& In) { ColorAndOpacityTint = In; return *this; }
	FWidgetStyle& SetForegroundColor(const FLinearColor& In) { ForegroundColor = In; return *this; }

private:
	FLinearColor ColorAndOpacityTint = FLinearColor::White;
	FLinearColor ForegroundColor = FLinearColor::White;
};
