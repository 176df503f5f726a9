// SVerticalBox / SHorizontalBox: children stacked in slot order.
#pragma once

#include "Widgets/SPanel.h"

// Keeps child slots in the array inherited from the panel base. A declaration collects slots with
// `+` and Construct copies them in, replacing the array; AddSlot and InsertSlot work on the live
// array afterwards. The vertical and horizontal boxes store no direction, so only their types
// differ.
class SLATECORE_API SBoxPanel : public SPanel
{
public:
	struct FSlot
	{
		typedef FStandInSlotArguments FSlotArguments;
	};
	static FStandInSlotArguments Slot() { return FStandInSlotArguments(); }
	FScopedWidgetSlotArguments AddSlot() { return FScopedWidgetSlotArguments(Slots); }
	FScopedWidgetSlotArguments InsertSlot(int32 Index) { return FScopedWidgetSlotArguments(Slots, Index); }
};

class SLATECORE_API SVerticalBox : public SBoxPanel
{
public:
	SLATE_BEGIN_ARGS(SVerticalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
};

class SLATECORE_API SHorizontalBox : public SBoxPanel
{
public:
	SLATE_BEGIN_ARGS(SHorizontalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Slots = InArgs._Slots; }
};
