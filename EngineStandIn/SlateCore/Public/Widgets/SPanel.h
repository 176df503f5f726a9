// SPanel: a widget with any number of slots.
#pragma once

#include "Widgets/DeclarativeSyntaxSupport.h"

class SLATECORE_API SPanel : public SWidget
{
public:
	TArray<TSharedRef<SWidget>> GetStandInChildren() const override;
	int32 NumSlots() const { return Slots.Num(); }
	const FStandInSlot& GetSlot(int32 Index) const { return Slots[Index]; }
	void ClearChildren() { Slots.Reset(); }
	/** Removes the slot holding the widget; its index, or INDEX_NONE. */
	int32 RemoveSlot(const TSharedRef<SWidget>& SlotWidget);

protected:
	TArray<FStandInSlot> Slots;
};
