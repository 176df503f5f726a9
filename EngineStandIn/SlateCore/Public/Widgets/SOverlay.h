// SOverlay: children layered on top of each other, first slot at the bottom.
#pragma once

#include "Widgets/SPanel.h"

class SLATECORE_API SOverlay : public SPanel
{
public:
	struct FOverlaySlot
	{
		typedef FStandInSlotArguments FSlotArguments;
	};
	static FStandInSlotArguments Slot() { return FStandInSlotArguments(); }
	FScopedWidgetSlotArguments AddSlot() { return FScopedWidgetSlotArguments(Slots); }

	SLATE_BEGIN_ARGS(SOverlay) {}
		SLATE_SLOT_ARGUMENT(FOverlaySlot, Slots)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
};
