// SScrollBox: slots in a scrollable column (headless: never scrolls).
#pragma once

#include "Widgets/SPanel.h"
#include "Styling/SlateTypes.h"

// Collects child slots in the inherited Slots array and remembers an orientation. Slots arrive
// through the declarative arguments or later through AddSlot, and the scroll calls leave all state
// unchanged.
class SLATE_API SScrollBox : public SPanel
{
public:
	struct FSlot
	{
		typedef FStandInSlotArguments FSlotArguments;
	};
	static FStandInSlotArguments Slot() { return FStandInSlotArguments(); }
	// Works on this box's own Slots, whereas the static Slot() makes arguments that belong to no
	// box yet.
	FScopedWidgetSlotArguments AddSlot() { return FScopedWidgetSlotArguments(Slots); }

	SLATE_BEGIN_ARGS(SScrollBox) : _Orientation(Orient_Vertical) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_STYLE_ARGUMENT(FScrollBoxStyle, Style)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; Orientation = InArgs._Orientation; }
	void ScrollToEnd() {}
	void ScrollToStart() {}

private:
	EOrientation Orientation = Orient_Vertical;
};
