/*
 * Implements the shared base behaviour of widgets and panels. SWidgetConstruct copies the common
 * arguments into the widget; painting then walks the tree, with Paint as the gate that tests
 * visibility and enabled state before OnPaint, whose default paints what GetStandInChildren
 * returns. Layer numbers go down as arguments and the highest one comes back as the result.
 */
#include "Widgets/SWidget.h"
#include "Widgets/SPanel.h"
#include "Styling/SlateTypes.h"

namespace
{
	/** The widget of empty slots: draws nothing, has no children. */
	class SNullWidgetContent : public SWidget
	{
	};
}

TSharedRef<SWidget> SNullWidget::NullWidget = MakeShareable(new SNullWidgetContent());

const FName FButtonStyle::TypeName(TEXT("FButtonStyle"));
const FName FCheckBoxStyle::TypeName(TEXT("FCheckBoxStyle"));
const FName FTextBlockStyle::TypeName(TEXT("FTextBlockStyle"));
const FName FEditableTextBoxStyle::TypeName(TEXT("FEditableTextBoxStyle"));
const FName FScrollBoxStyle::TypeName(TEXT("FScrollBoxStyle"));

SWidget::~SWidget() = default;

void SWidget::SWidgetConstruct(const FSlateBaseNamedArgs& Args)
{
	check(IsInGameThread());
	Visibility = Args._Visibility;
	EnabledState = Args._IsEnabled;
	ToolTipText = Args._ToolTipText;
	Tag = Args._Tag;
}

int32 SWidget::Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Collapsed and Hidden both skip the whole subtree; handing back LayerId leaves the caller's
	// maximum unchanged.
	if (!GetVisibility().IsVisible())
	{
		return LayerId;
	}
	// The parent's flag is combined with this widget's own, so an enabled child of a disabled
	// parent is still painted as disabled.
	return OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled && IsEnabled());
}

int32 SWidget::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Headless layout: every child gets the whole allotted geometry.
	int32 MaxLayer = LayerId;
	for (const TSharedRef<SWidget>& Child : GetStandInChildren())
	{
		// Siblings start from the same LayerId, not from the running maximum: with LayerId 3 and
		// children returning 5 and 4, the result is 5.
		MaxLayer = FMath::Max(MaxLayer, Child->Paint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
	}
	return MaxLayer;
}

TArray<TSharedRef<SWidget>> SPanel::GetStandInChildren() const
{
	TArray<TSharedRef<SWidget>> Children;
	for (const FStandInSlot& Slot : Slots)
	{
		// An empty slot yields SNullWidget::NullWidget, so the array keeps one entry per slot, in
		// slot order.
		Children.Add(Slot.GetWidget());
	}
	return Children;
}

int32 SPanel::RemoveSlot(const TSharedRef<SWidget>& SlotWidget)
{
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		if (Slots[Index].Widget == SlotWidget)
		{
			// Later slots move down by one, so indices held elsewhere go stale; only the first
			// match is removed.
			Slots.RemoveAt(Index);
			return Index;
		}
	}
	return INDEX_NONE;
}
