// Base of the widget style records (button, check box, text box styles) that styles hand out by name.
#pragma once

#include "CoreMinimal.h"

struct FSlateWidgetStyle
{
	virtual ~FSlateWidgetStyle() = default;
	virtual const FName GetTypeName() const = 0;
	/** Stand-in: the name the style was looked up by (placeholder styles have no other content). */
	FName StandInStyleName;
};
