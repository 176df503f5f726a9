// SMultiLineEditableTextBox: editable text of several lines with hint and wrapping.
#pragma once

#include "Widgets/SCompoundWidget.h"
#include "Framework/SlateDelegates.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/SlateTypes.h"

// Holds multi-line text, its hint and the wrapping flag as attributes, with delegates for changed
// and committed text. The setters replace a value or binding, and the getters evaluate the current
// one with a fallback for unset attributes.
class SLATE_API SMultiLineEditableTextBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SMultiLineEditableTextBox) : _AutoWrapText(false), _IsReadOnly(false) {}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(bool, AutoWrapText)
		SLATE_ATTRIBUTE(bool, IsReadOnly)
		SLATE_ATTRIBUTE(FSlateFontInfo, Font)
		SLATE_ATTRIBUTE(FMargin, Padding)
		SLATE_STYLE_ARGUMENT(FEditableTextBoxStyle, Style)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FText GetText() const { return Text.Get(FText::GetEmpty()); }
	// Replaces any binding as well as the value, and calls neither delegate.
	void SetText(const TAttribute<FText>& InNewText) { Text = InNewText; }
	void SetHintText(const TAttribute<FText>& InHintText) { HintText = InHintText; }
	FText GetHintText() const { return HintText.Get(FText::GetEmpty()); }
	// Wrapping is off unless it was requested, matching the default in the arguments.
	bool GetAutoWrapText() const { return AutoWrapText.Get(false); }

private:
	TAttribute<FText> Text;
	TAttribute<FText> HintText;
	TAttribute<bool> AutoWrapText;
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;

	friend struct UE::StandIn::FSlateTestDriver;
};
