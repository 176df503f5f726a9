// Slots: the places where panels and compound widgets hold their children, with padding, alignment and size rule.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWidget.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"

/** One child with its layout settings. */
struct FStandInSlot
{
	TSharedPtr<SWidget> Widget;
	TAttribute<FMargin> SlotPadding = FMargin(0.0f);
	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;
	ESlateSizeRule::Type SizeRule = ESlateSizeRule::Fill;
	float SizeValue = 1.0f;
	float MaxSize = 0.0f;

	TSharedRef<SWidget> GetWidget() const { return Widget.IsValid() ? Widget.ToSharedRef() : SNullWidget::NullWidget; }
	FMargin GetPadding() const { return SlotPadding.Get(FMargin(0.0f)); }
	EHorizontalAlignment GetHorizontalAlignment() const { return HAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VAlignment; }
	ESlateSizeRule::Type GetSizeRule() const { return SizeRule; }
	float GetSizeValue() const { return SizeValue; }
};

/** Chained setters of a slot; `[ Widget ]` sets its content. */
template <typename ArgsType>
struct TStandInSlotSetters : public FStandInSlot
{
	ArgsType& Me() { return static_cast<ArgsType&>(*this); }

	ArgsType& Padding(float Uniform) { SlotPadding = FMargin(Uniform); return Me(); }
	ArgsType& Padding(float Horizontal, float Vertical) { SlotPadding = FMargin(Horizontal, Vertical); return Me(); }
	ArgsType& Padding(float Left, float Top, float Right, float Bottom) { SlotPadding = FMargin(Left, Top, Right, Bottom); return Me(); }
	ArgsType& Padding(const TAttribute<FMargin>& InPadding) { SlotPadding = InPadding; return Me(); }
	ArgsType& HAlign(EHorizontalAlignment InAlign) { HAlignment = InAlign; return Me(); }
	ArgsType& VAlign(EVerticalAlignment InAlign) { VAlignment = InAlign; return Me(); }
	ArgsType& AutoHeight() { SizeRule = ESlateSizeRule::Automatic; return Me(); }
	ArgsType& AutoWidth() { SizeRule = ESlateSizeRule::Automatic; return Me(); }
	ArgsType& FillHeight(float Value) { SizeRule = ESlateSizeRule::Fill; SizeValue = Value; return Me(); }
	ArgsType& FillWidth(float Value) { SizeRule = ESlateSizeRule::Fill; SizeValue = Value; return Me(); }
	ArgsType& MaxHeight(float Value) { MaxSize = Value; return Me(); }
	ArgsType& MaxWidth(float Value) { MaxSize = Value; return Me(); }
	ArgsType& operator[](const TSharedRef<SWidget>& InWidget) { Widget = InWidget; return Me(); }
	ArgsType& AttachWidget(const TSharedRef<SWidget>& InWidget) { Widget = InWidget; return Me(); }
};

/** Declarative slot arguments (`+ SVerticalBox::Slot()...`). */
struct FStandInSlotArguments : public TStandInSlotSetters<FStandInSlotArguments>
{
};

/** A slot added at run time (`Box->AddSlot()...[ W ]`): joins its panel at the end of the statement. */
struct FScopedWidgetSlotArguments : public TStandInSlotSetters<FScopedWidgetSlotArguments>
{
	explicit FScopedWidgetSlotArguments(TArray<FStandInSlot>& InTarget, int32 InIndex = INDEX_NONE) : Target(&InTarget), Index(InIndex) {}
	FScopedWidgetSlotArguments(const FScopedWidgetSlotArguments&) = delete;
	~FScopedWidgetSlotArguments()
	{
		if (Index == INDEX_NONE || Index >= Target->Num())
		{
			Target->Add(static_cast<const FStandInSlot&>(*this));
		}
		else
		{
			Target->Insert(static_cast<const FStandInSlot&>(*this), Index);
		}
	}

private:
	TArray<FStandInSlot>* Target;
	int32 Index;
};

/** The single child slot of compound widgets, borders and boxes. */
struct FSimpleSlot : public TStandInSlotSetters<FSimpleSlot>
{
};
