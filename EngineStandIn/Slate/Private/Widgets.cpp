/*
 * Builds the common text, button, check box, text box, border and box widgets from their
 * declarative arguments, and fires their events without real input. Each Construct copies
 * attributes and delegates into members, and the widgets that hold content also fill ChildSlot.
 * The FSlateTestDriver functions work on those same members, so a handler passed at construction
 * runs synchronously inside the driver call. CollectWidgets flattens a widget tree, and SButton
 * relies on it to find a label inside arbitrary content.
 */
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/SlateJournal.h"

void STextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	AutoWrapText = InArgs._AutoWrapText;
	Justification = InArgs._Justification;
	// An explicit font wins over the style. Only the style's font is read, and it is copied once
	// here, so the style pointer is not kept.
	if (InArgs._TextStyle && !Font.IsSet())
	{
		Font = InArgs._TextStyle->Font;
	}
}

void SButton::Construct(const FArguments& InArgs)
{
	OnClicked = InArgs._OnClicked;
	Text = InArgs._Text;
	ContentPadding = InArgs._ContentPadding;
	Style = InArgs._ButtonStyle;
	ForegroundColor = InArgs._ForegroundColor;
	// Content takes precedence over Text. With neither given, ChildSlot is left as it was.
	if (InArgs._Content.Widget.IsValid())
	{
		ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[InArgs._Content.Widget.ToSharedRef()];
	}
	else if (Text.IsSet())
	{
		// Passes the attribute rather than its current value, so bound text stays live in the
		// block.
		ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign)[SNew(STextBlock).Text(Text)];
	}
}

// Prefers the Text argument, even when Content is what the button shows. Otherwise it takes the
// first text block in depth-first order: content holding an image and then the text "Save" gives
// "Save". Content without a text block gives an empty text.
FText SButton::GetStandInLabel() const
{
	if (Text.IsSet())
	{
		return Text.Get();
	}
	for (const TSharedRef<SWidget>& Widget : UE::StandIn::CollectWidgets(ChildSlot.GetWidget()))
	{
		// The static cast below is unchecked, so this exact type name test must come first. A
		// widget declared under another type name is passed over.
		if (Widget->GetType() == FName(TEXT("STextBlock")))
		{
			return StaticCastSharedRef<STextBlock>(Widget)->GetText();
		}
	}
	return FText::GetEmpty();
}

void SCheckBox::Construct(const FArguments& InArgs)
{
	IsCheckboxChecked = InArgs._IsChecked;
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	ForegroundColor = InArgs._ForegroundColor;
	ChildSlot.Padding(InArgs._Padding.IsSet() ? InArgs._Padding : TAttribute<FMargin>(FMargin(0.0f)))[InArgs._Content.GetWidget()];
}

// Any state that IsChecked does not count as checked turns into Checked. Going through
// SetCheckState keeps the handling of bound states and the notification in one place.
void SCheckBox::ToggleCheckedState()
{
	const ECheckBoxState NewState = IsChecked() ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
	UE::StandIn::FSlateTestDriver::SetCheckState(*this, NewState);
}

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	HintText = InArgs._HintText;
	IsPassword = InArgs._IsPassword;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
	ForegroundColor = InArgs._ForegroundColor;
}

void SMultiLineEditableTextBox::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	HintText = InArgs._HintText;
	AutoWrapText = InArgs._AutoWrapText;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
}

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	BorderBackgroundColor = InArgs._BorderBackgroundColor;
	ForegroundColor = InArgs._ForegroundColor;
	// Assigned only when set, so that an omitted argument leaves the member's existing value in
	// place.
	if (InArgs._ColorAndOpacity.IsSet())
	{
		ColorAndOpacity = InArgs._ColorAndOpacity;
	}
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding)[InArgs._Content.GetWidget()];
}

void SBox::Construct(const FArguments& InArgs)
{
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	MinDesiredHeight = InArgs._MinDesiredHeight;
	MaxDesiredWidth = InArgs._MaxDesiredWidth;
	MaxDesiredHeight = InArgs._MaxDesiredHeight;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding)[InArgs._Content.GetWidget()];
}

namespace UE::StandIn
{
	FReply FSlateTestDriver::Click(SButton& Button)
	{
		check(IsInGameThread());
		// Recorded before the enabled test, so a click that ends up Unhandled still leaves an
		// entry.
		RecordUICall(TEXT("SButton::Click"), { Button.GetStandInLabel().ToString() });
		// Execute needs a bound delegate, so an unbound button has to leave here.
		if (!Button.IsEnabled() || !Button.OnClicked.IsBound())
		{
			return FReply::Unhandled();
		}
		return Button.OnClicked.Execute();
	}

	void FSlateTestDriver::TypeText(SEditableTextBox& Box, const FText& NewText)
	{
		// Stored before the delegate fires, so a handler that reads the box back sees the new
		// text. The whole text is replaced: typing "Hel" and then "Hello" leaves "Hello". No
		// commit follows; that takes a separate Commit call.
		Box.Text = NewText;
		Box.OnTextChanged.ExecuteIfBound(NewText);
	}

	void FSlateTestDriver::TypeText(SMultiLineEditableTextBox& Box, const FText& NewText)
	{
		Box.Text = NewText;
		Box.OnTextChanged.ExecuteIfBound(NewText);
	}

	void FSlateTestDriver::Commit(SEditableTextBox& Box, ETextCommit::Type CommitType)
	{
		Box.OnTextCommitted.ExecuteIfBound(Box.GetText(), CommitType);
	}

	void FSlateTestDriver::Commit(SMultiLineEditableTextBox& Box, ETextCommit::Type CommitType)
	{
		Box.OnTextCommitted.ExecuteIfBound(Box.GetText(), CommitType);
	}

	void FSlateTestDriver::SetCheckState(SCheckBox& CheckBox, ECheckBoxState NewState)
	{
		// A bound state belongs to whoever supplied the binding, and assigning a value would cut
		// that binding. In that case only the delegate fires, and its handler must update the
		// source for the box to change. The delegate fires even if NewState equals the current
		// state.
		if (!CheckBox.IsCheckboxChecked.IsBound())
		{
			CheckBox.IsCheckboxChecked = NewState;
		}
		CheckBox.OnCheckStateChanged.ExecuteIfBound(NewState);
	}

	namespace
	{
		void CollectInto(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& Out)
		{
			// The null widget is a shared placeholder for empty content, so it is left out of the
			// result.
			if (Widget == SNullWidget::NullWidget)
			{
				return;
			}
			// Adding the parent before its children gives the order: a root A with children B
			// (holding C) and D yields A, B, C, D.
			Out.Add(Widget);
			for (const TSharedRef<SWidget>& Child : Widget->GetStandInChildren())
			{
				CollectInto(Child, Out);
			}
		}
	}

	// The result holds strong references, so keeping the array keeps the widgets alive. A null
	// widget as Root gives an empty array.
	TArray<TSharedRef<SWidget>> CollectWidgets(const TSharedRef<SWidget>& Root)
	{
		TArray<TSharedRef<SWidget>> Out;
		CollectInto(Root, Out);
		return Out;
	}
}
