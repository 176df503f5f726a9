// SEditableTextBox: one line of editable text with hint and password mode.
#pragma once

#include "Widgets/SCompoundWidget.h"
#include "Framework/SlateDelegates.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateTypes.h"

// Holds the text, hint and password flag of an input line as attributes, together with the
// delegates for changed and committed text. Construct takes the declarative arguments; afterwards
// the setters swap whole attributes and the getters evaluate them on demand.
class SLATE_API SEditableTextBox : public SCompoundWidget
{
public:
	// Both flags start as plain false values, so a box is editable and unmasked unless the caller
	// says otherwise.
	SLATE_BEGIN_ARGS(SEditableTextBox) : _IsPassword(false), _IsReadOnly(false) {}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(bool, IsPassword)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_ATTRIBUTE(FSlateColor, ForegroundColor)
		SLATE_STYLE_ARGUMENT(FEditableTextBoxStyle, Style)
		SLATE_ARGUMENT(bool, SelectAllTextWhenFocused)
		SLATE_ARGUMENT(bool, ClearKeyboardFocusOnCommit)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	// With a bound attribute this runs the binding; an unset one gives empty text.
	FText GetText() const { return Text.Get(FText::GetEmpty()); }
	/** Sets the text without firing the events (as the engine's programmatic set). */
	void SetText(const TAttribute<FText>& InNewText) { Text = InNewText; }
	void SetHintText(const TAttribute<FText>& InHintText) { HintText = InHintText; }
	void SetIsPassword(TAttribute<bool> InIsPassword) { IsPassword = InIsPassword; }
	FText GetHintText() const { return HintText.Get(FText::GetEmpty()); }
	bool IsPasswordField() const { return IsPassword.Get(false); }

private:
	TAttribute<FText> Text;
	TAttribute<FText> HintText;
	TAttribute<bool> IsPassword;
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;

	// Lets the test driver reach the private text and delegates.
	friend struct UE::StandIn::FSlateTestDriver;
};
