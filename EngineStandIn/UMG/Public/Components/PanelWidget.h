// UPanelWidget: a widget holding children, each through a slot of the panel's slot class.
//
// - AddChild detaches the widget from any previous parent and appends it; a panel that holds a single child
//   and already has one refuses (null). InsertChildAt clamps the index into [0, count]. RemoveChild and
//   RemoveChildAt answer whether a child was removed; the removed slot is unlinked from both sides.
// - New slots are transactional, so Modify on them records them.
// - Modify also records every slot of the panel (see UWidget::Modify).
#pragma once

#include "CoreMinimal.h"
#include "Components/Widget.h"
#include "Components/PanelSlot.h"

class UMG_API UPanelWidget : public UWidget
{
	DECLARE_CLASS(UPanelWidget, UWidget, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UPanelWidget() = default;

	int32 GetChildrenCount() const { return Slots.Num(); }
	UWidget* GetChildAt(int32 Index) const;
	TArray<UWidget*> GetAllChildren() const;
	int32 GetChildIndex(const UWidget* Content) const;
	bool HasChild(UWidget* Content) const { return GetChildIndex(Content) != INDEX_NONE; }
	bool HasAnyChildren() const { return Slots.Num() > 0; }
	bool CanHaveMultipleChildren() const { return bCanHaveMultipleChildren; }
	/** Whether the panel takes one more child now (a single-child panel only while empty). */
	bool CanAddMoreChildren() const { return bCanHaveMultipleChildren || Slots.Num() == 0; }

	UPanelSlot* AddChild(UWidget* Content);
	UPanelSlot* InsertChildAt(int32 Index, UWidget* Content);
	/** Moves a child to another index (clamped); false when it is not a child. */
	bool ShiftChild(int32 Index, UWidget* Child);
	/** Puts NewContent into CurrentChild's slot (same slot object and layout); false when CurrentChild is not a child. */
	bool ReplaceChild(UWidget* CurrentChild, UWidget* NewContent);
	bool RemoveChildAt(int32 Index);
	bool RemoveChild(UWidget* Content);
	void ClearChildren();
	TArray<UPanelSlot*> GetSlots() const
	{
		TArray<UPanelSlot*> Result;
		for (UPanelSlot* PanelSlot : Slots) { Result.Add(PanelSlot); }
		return Result;
	}

	bool Modify(bool bAlwaysMarkDirty = true) override;

	TArray<TObjectPtr<UPanelSlot>> Slots;

protected:
	virtual UClass* GetSlotClass() const { return UPanelSlot::StaticClass(); }
	virtual void OnSlotAdded(UPanelSlot* InSlot) {}
	virtual void OnSlotRemoved(UPanelSlot* InSlot) {}

	bool bCanHaveMultipleChildren = true;
};
