/*
 * Maintains the links between widgets, slots and panels. A child is attached through a slot
 * object: the panel's Slots array owns the order, the slot points to both Parent and Content, and
 * the widget points back through Slot. Adding and removing update all of these links together, and
 * a widget finds its parent only through its slot. Moving a widget therefore starts by detaching
 * it from the old panel.
 */
#include "Components/Widget.h"

#include "Components/ContentWidget.h"
#include "Components/PanelWidget.h"
#include "StandIn/UMGSeams.h"

namespace
{
	// One counter for all widgets. An override of SynchronizeProperties is counted only if it
	// calls this base version.
	int32 GSynchronizePropertiesCount = 0;
}

namespace UE::StandIn
{
	int32 GetSynchronizePropertiesCount() { return GSynchronizePropertiesCount; }
	void ResetSynchronizePropertiesCount() { GSynchronizePropertiesCount = 0; }
}

// ---------------------------------------------------------------------------------------------
// UWidget

UPanelWidget* UWidget::GetParent() const
{
	return Slot ? Slot->Parent.Get() : nullptr;
}

void UWidget::RemoveFromParent()
{
	if (UPanelWidget* Parent = GetParent())
	{
		Parent->RemoveChild(this);
	}
}

void UWidget::SynchronizeProperties()
{
	++GSynchronizePropertiesCount;
}

bool UWidget::Modify(bool bAlwaysMarkDirty)
{
	const bool bRecorded = Super::Modify(bAlwaysMarkDirty);
	if (Slot)
	{
		Slot->Modify(bAlwaysMarkDirty);
	}
	return bRecorded;
}

// ---------------------------------------------------------------------------------------------
// UPanelWidget

UWidget* UPanelWidget::GetChildAt(int32 Index) const
{
	return Slots.IsValidIndex(Index) && Slots[Index] ? Slots[Index]->Content.Get() : nullptr;
}

TArray<UWidget*> UPanelWidget::GetAllChildren() const
{
	TArray<UWidget*> Children;
	// Empty slots yield null entries, so positions in the result match indices in Slots.
	for (int32 Index = 0; Index < Slots.Num(); ++Index) { Children.Add(GetChildAt(Index)); }
	return Children;
}

int32 UPanelWidget::GetChildIndex(const UWidget* Content) const
{
	if (!Content) { return INDEX_NONE; }
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		if (Slots[Index] && Slots[Index]->Content == Content) { return Index; }
	}
	return INDEX_NONE;
}

UPanelSlot* UPanelWidget::AddChild(UWidget* Content)
{
	if (!Content || Content == this || !CanAddMoreChildren())
	{
		return nullptr;
	}
	// Detaching first means that adding a widget already in this panel moves it to the end instead
	// of listing it twice.
	Content->RemoveFromParent();
	// A slot made for a transient panel is transient too.
	const EObjectFlags SlotFlags = RF_Transactional | (HasAnyFlags(RF_Transient) ? RF_Transient : RF_NoFlags);
	UPanelSlot* NewSlot = NewObject<UPanelSlot>(this, GetSlotClass(), NAME_None, SlotFlags);
	NewSlot->Content = Content;
	NewSlot->Parent = this;
	Content->Slot = NewSlot;
	Slots.Add(NewSlot);
	OnSlotAdded(NewSlot);
	return NewSlot;
}

UPanelSlot* UPanelWidget::InsertChildAt(int32 Index, UWidget* Content)
{
	UPanelSlot* NewSlot = AddChild(Content);
	if (NewSlot)
	{
		ShiftChild(Index, Content);
	}
	return NewSlot;
}

bool UPanelWidget::ShiftChild(int32 Index, UWidget* Child)
{
	const int32 Current = GetChildIndex(Child);
	if (Current == INDEX_NONE)
	{
		return false;
	}
	TObjectPtr<UPanelSlot> Moved = Slots[Current];
	Slots.RemoveAt(Current);
	// Index is the position after removal. With A, B, C, D, shifting A to 2 first leaves B, C, D
	// and then gives B, C, A, D; the clamp turns too large an index into an append.
	Slots.Insert(Moved, FMath::Clamp(Index, 0, Slots.Num()));
	return true;
}

bool UPanelWidget::ReplaceChild(UWidget* CurrentChild, UWidget* NewContent)
{
	const int32 Index = GetChildIndex(CurrentChild);
	if (Index == INDEX_NONE || !NewContent || NewContent == this)
	{
		return false;
	}
	NewContent->RemoveFromParent();
	UPanelSlot* KeptSlot = Slots[Index];
	CurrentChild->Slot = nullptr;
	KeptSlot->Content = NewContent;
	NewContent->Slot = KeptSlot;
	return true;
}

bool UPanelWidget::RemoveChildAt(int32 Index)
{
	if (!Slots.IsValidIndex(Index))
	{
		return false;
	}
	UPanelSlot* Removed = Slots[Index];
	Slots.RemoveAt(Index);
	if (Removed)
	{
		if (Removed->Content && Removed->Content->Slot == Removed)
		{
			Removed->Content->Slot = nullptr;
		}
		// The hook runs after the slot has left Slots but before its links are cleared, so it can
		// still read Parent and Content.
		OnSlotRemoved(Removed);
		Removed->Parent = nullptr;
		Removed->Content = nullptr;
	}
	return true;
}

bool UPanelWidget::RemoveChild(UWidget* Content)
{
	// A null or foreign widget gives INDEX_NONE, which RemoveChildAt rejects with false.
	return RemoveChildAt(GetChildIndex(Content));
}

void UPanelWidget::ClearChildren()
{
	while (Slots.Num() > 0)
	{
		RemoveChildAt(Slots.Num() - 1);
	}
}

bool UPanelWidget::Modify(bool bAlwaysMarkDirty)
{
	const bool bRecorded = Super::Modify(bAlwaysMarkDirty);
	for (UPanelSlot* PanelSlot : Slots)
	{
		if (PanelSlot) { PanelSlot->Modify(bAlwaysMarkDirty); }
	}
	return bRecorded;
}

// ---------------------------------------------------------------------------------------------
// UContentWidget

UPanelSlot* UContentWidget::SetContent(UWidget* Content)
{
	// The old content has to go first, because a content widget has room for one child.
	ClearChildren();
	return Content ? AddChild(Content) : nullptr;
}
