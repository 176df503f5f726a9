// SSeparator: a line between rows or columns.
#pragma once

#include "Widgets/SWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Remembers the direction of a dividing line, horizontal unless the arguments choose otherwise.
class SLATE_API SSeparator : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SSeparator) : _Orientation(Orient_Horizontal), _Thickness(1.0f) {}
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_ARGUMENT(float, Thickness)
		SLATE_ATTRIBUTE(FSlateColor, ColorAndOpacity)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Orientation = InArgs._Orientation; }
	EOrientation GetOrientation() const { return Orientation; }

private:
	// Repeats the argument default so the value is defined even before Construct runs.
	EOrientation Orientation = Orient_Horizontal;
};
