// SButton: content or a text label; a click runs OnClicked (tests click through the Slate test driver).
#pragma once

#include "Widgets/SCompoundWidget.h"
#include "Framework/SlateDelegates.h"
#include "Styling/SlateTypes.h"

class SLATE_API SButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SButton) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_STYLE_ARGUMENT(FButtonStyle, ButtonStyle)
		SLATE_STYLE_ARGUMENT(FTextBlockStyle, TextStyle)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FSlateColor, ButtonColorAndOpacity)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_EVENT(FOnClicked, OnClicked)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	void SetOnClicked(FOnClicked InOnClicked) { OnClicked = InOnClicked; }
	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot[InContent]; }
	void SetButtonStyle(const FButtonStyle* InStyle) { Style = InStyle; }

	/** Stand-in reads: the label (the Text argument, or the text of a text-block content) and the style's name. */
	FText GetStandInLabel() const;
	FName GetStandInStyleName() const { return Style ? Style->StandInStyleName : NAME_None; }
	FMargin GetContentPadding() const { return ContentPadding.Get(FMargin(0.0f)); }

private:
	FOnClicked OnClicked;
	TAttribute<FText> Text;
	TAttribute<FMargin> ContentPadding;
	const FButtonStyle* Style = nullptr;

	friend struct UE::StandIn::FSlateTestDriver;
};
