// Widgets: declaration syntax, attributes evaluated on read, events fired as a user would.
#include "UITestSupport.h"
#include "StandIn/SlateSeams.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSpacer.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	/** A compound widget shaped like the plugin's dialogs: SP-bound handlers, SAssignNew members, slots. */
	class SCounterDialog : public SCompoundWidget
	{
	public:
		// Start defaults to 0, so a dialog declared without it shows 1 after the first click.
		SLATE_BEGIN_ARGS(SCounterDialog) : _Start(0) {}
			SLATE_ARGUMENT(int32, Start)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			Count = InArgs._Start;
			ChildSlot
			[
				SNew(SBorder)
				.BorderImage(FAppStyle::GetBrush("ToolPanel.GroupBorder"))
				.Padding(16.0f)
				[
					SNew(SVerticalBox)
					+ SVerticalBox::Slot().AutoHeight().Padding(0, 0, 0, 8)
					[
						SAssignNew(CountText, STextBlock)
						.Text_Lambda([this]() { return FText::FromString(FString::FromInt(Count)); })
						.Font(FCoreStyle::GetDefaultFontStyle("Bold", 14))
					]
					+ SVerticalBox::Slot().AutoHeight().HAlign(HAlign_Right)
					[
						SAssignNew(AddButton, SButton).Text(FText::FromString(TEXT("Add"))).OnClicked(this, &SCounterDialog::OnAddClicked)
					]
					+ SVerticalBox::Slot().FillHeight(1.0f)
					[
						SAssignNew(Box, SEditableTextBox)
						.IsPassword(true)
						.HintText(FText::FromString(TEXT("Key")))
						.OnTextChanged(this, &SCounterDialog::OnChanged)
						.OnTextCommitted(this, &SCounterDialog::OnCommitted)
					]
				]
			];
		}

		// Reports the click as handled; this reply is what FSlateTestDriver::Click gives back, so
		// the click test can tell a handled click from an ignored one.
		FReply OnAddClicked() { ++Count; return FReply::Handled(); }
		void OnChanged(const FText& Text) { Changes.Add(Text.ToString()); }
		// Tells Enter from the other kinds of commit, which all end in "|Other": text "ab" gives
		// "ab|Enter" or "ab|Other".
		void OnCommitted(const FText& Text, ETextCommit::Type Commit) { Commits.Add(Text.ToString() + (Commit == ETextCommit::OnEnter ? TEXT("|Enter") : TEXT("|Other"))); }

		// CountText reads this through its lambda whenever its text is asked for, so writing here
		// changes the shown number without any call to the widget.
		int32 Count = 0;
		TArray<FString> Changes;
		TArray<FString> Commits;
		// These three are filled by SAssignNew while Construct builds the tree. Being shared
		// pointers, they let a test keep a child alive after the dialog is gone.
		TSharedPtr<STextBlock> CountText;
		TSharedPtr<SButton> AddButton;
		TSharedPtr<SEditableTextBox> Box;
	};

	class FWidgetTest : public FUITest {};
}

TEST_F(FWidgetTest, DeclarationBuildsTheTreeWithSlotsAndMembers)
{
	TSharedRef<SCounterDialog> Dialog = SNew(SCounterDialog).Start(3);
	ASSERT_TRUE(Dialog->CountText.IsValid());
	ASSERT_TRUE(Dialog->AddButton.IsValid());
	EXPECT_EQ(Dialog->GetType(), FName(TEXT("SCounterDialog")));

	const TArray<TSharedRef<SBorder>> Borders = FindWidgetsOfType<SBorder>(Dialog, TEXT("SBorder"));
	ASSERT_EQ(Borders.Num(), 1);
	EXPECT_EQ(Borders[0]->GetBorderImage()->StandInStyleName, FName(TEXT("ToolPanel.GroupBorder")));
	EXPECT_EQ(Borders[0]->GetPadding(), FMargin(16.0f));

	const TArray<TSharedRef<SVerticalBox>> Boxes = FindWidgetsOfType<SVerticalBox>(Dialog, TEXT("SVerticalBox"));
	ASSERT_EQ(Boxes.Num(), 1);
	ASSERT_EQ(Boxes[0]->NumSlots(), 3);
	// Slots are numbered in the order of the "+" lines in Construct: 0 is the count, 1 the button,
	// 2 the text box.
	EXPECT_EQ(Boxes[0]->GetSlot(0).GetSizeRule(), ESlateSizeRule::Automatic);
	EXPECT_EQ(Boxes[0]->GetSlot(0).GetPadding(), FMargin(0, 0, 0, 8));
	EXPECT_EQ(Boxes[0]->GetSlot(1).GetHorizontalAlignment(), HAlign_Right);
	EXPECT_EQ(Boxes[0]->GetSlot(2).GetSizeRule(), ESlateSizeRule::Fill);
	EXPECT_EQ(Dialog->CountText->GetFont(), FSlateFontInfo("Bold", 14));
	EXPECT_TRUE(Dialog->Box->IsPasswordField());
	EXPECT_EQ(Utf8(Dialog->Box->GetHintText().ToString()), "Key");
	EXPECT_EQ(Utf8(Dialog->AddButton->GetStandInLabel().ToString()), "Add");
}

TEST_F(FWidgetTest, AttributesAreEvaluatedWhenRead)
{
	TSharedRef<SCounterDialog> Dialog = SNew(SCounterDialog).Start(3);
	EXPECT_EQ(Utf8(Dialog->CountText->GetText().ToString()), "3");
	// Written directly, without telling the text block; the next GetText must still return the new
	// number.
	Dialog->Count = 41;
	EXPECT_EQ(Utf8(Dialog->CountText->GetText().ToString()), "41");

	// The lambda holds a reference to this variable, so it is declared before the widget that
	// reads it.
	bool bVisible = false;
	TSharedRef<STextBlock> Text = SNew(STextBlock).Visibility_Lambda([&bVisible]() { return bVisible ? EVisibility::Visible : EVisibility::Collapsed; });
	EXPECT_EQ(Text->GetVisibility(), EVisibility::Collapsed);
	bVisible = true;
	EXPECT_EQ(Text->GetVisibility(), EVisibility::Visible);
	Text->SetColorAndOpacity(FLinearColor(0.95f, 0.4f, 0.4f, 1.0f));
	EXPECT_EQ(Text->GetColorAndOpacity().GetSpecifiedColor(), FLinearColor(0.95f, 0.4f, 0.4f, 1.0f));
	// Subdued foreground is a styling rule and not a fixed colour, so the check below reads the
	// rule instead of a colour value.
	Text->SetColorAndOpacity(FSlateColor::UseSubduedForeground());
	EXPECT_EQ(Text->GetColorAndOpacity().GetColorUseRule(), ESlateColorStylingMode::UseColor_Foreground_Subdued);
}

TEST_F(FWidgetTest, ClickRunsTheHandlerOnlyWhileTheWidgetLivesAndIsEnabled)
{
	// A shared pointer rather than a shared reference, because the dialog has to be released later
	// in the test.
	TSharedPtr<SCounterDialog> Dialog = SNew(SCounterDialog);
	// A separate reference to the button keeps it alive when the dialog is dropped, so it can
	// still be clicked.
	TSharedRef<SButton> Button = Dialog->AddButton.ToSharedRef();
	EXPECT_TRUE(FSlateTestDriver::Click(*Button).IsEventHandled());
	EXPECT_EQ(Dialog->Count, 1);

	Button->SetEnabled(false);
	EXPECT_FALSE(FSlateTestDriver::Click(*Button).IsEventHandled());
	EXPECT_EQ(Dialog->Count, 1);

	// The handler is bound through a weak reference: once the dialog is gone a click does nothing.
	Button->SetEnabled(true);
	// The button was enabled again first, so the unhandled click below can be put down to the
	// missing dialog and not to the disabled state.
	Dialog.Reset();
	EXPECT_FALSE(FSlateTestDriver::Click(*Button).IsEventHandled());
	// Clicks that ran no handler are journaled too: one handled, one on the disabled button, one
	// after the dialog was gone.
	EXPECT_EQ(JournalTexts(TEXT("SButton::Click")).Num(), 3);
}

TEST_F(FWidgetTest, TextEventsReportChangesAndTheCommitKind)
{
	TSharedRef<SCounterDialog> Dialog = SNew(SCounterDialog);
	// Typing reports the whole text in one change, so "ab" gives one entry in Changes and not two.
	FSlateTestDriver::TypeText(*Dialog->Box, FText::FromString(TEXT("ab")));
	// A commit passes on the text already in the box and adds no change, so two commits leave
	// Changes at one entry.
	FSlateTestDriver::Commit(*Dialog->Box, ETextCommit::OnUserMovedFocus);
	FSlateTestDriver::Commit(*Dialog->Box, ETextCommit::OnEnter);
	EXPECT_EQ(Utf8(Dialog->Box->GetText().ToString()), "ab");
	ASSERT_EQ(Dialog->Changes.Num(), 1);
	ASSERT_EQ(Dialog->Commits.Num(), 2);
	EXPECT_EQ(Utf8(Dialog->Commits[0]), "ab|Other");
	EXPECT_EQ(Utf8(Dialog->Commits[1]), "ab|Enter");

	// A programmatic set fires nothing.
	Dialog->Box->SetText(FText::GetEmpty());
	EXPECT_EQ(Dialog->Changes.Num(), 1);

	// Declared before the box because its handler writes here by reference.
	FText Changed;
	TSharedRef<SMultiLineEditableTextBox> Multi = SNew(SMultiLineEditableTextBox).AutoWrapText(true).OnTextChanged_Lambda([&Changed](const FText& T) { Changed = T; });
	FSlateTestDriver::TypeText(*Multi, FText::FromString(TEXT("line 1\nline 2")));
	EXPECT_EQ(Utf8(Changed.ToString()), "line 1\nline 2");
	EXPECT_TRUE(Multi->GetAutoWrapText());
}

TEST_F(FWidgetTest, CheckBoxStoresItsOwnStateButNotABoundOne)
{
	// Shared by both check boxes, so the list at the end shows their reports in one sequence.
	TArray<ECheckBoxState> Reported;
	TSharedRef<SCheckBox> Owned = SNew(SCheckBox).OnCheckStateChanged_Lambda([&Reported](ECheckBoxState S) { Reported.Add(S); });
	EXPECT_FALSE(Owned->IsChecked());
	// Toggling reports like a user's click does: this is the first Checked in the final list.
	Owned->ToggleCheckedState();
	EXPECT_TRUE(Owned->IsChecked());
	FSlateTestDriver::SetCheckState(*Owned, ECheckBoxState::Unchecked);
	EXPECT_FALSE(Owned->IsChecked());

	ECheckBoxState Model = ECheckBoxState::Unchecked;
	TSharedRef<SCheckBox> Bound = SNew(SCheckBox)
		.IsChecked_Lambda([&Model]() { return Model; })
		.OnCheckStateChanged_Lambda([&Reported](ECheckBoxState S) { Reported.Add(S); });
	// The handler reports Checked but does not write Model, so the bound box still reads
	// Unchecked.
	FSlateTestDriver::SetCheckState(*Bound, ECheckBoxState::Checked);
	EXPECT_FALSE(Bound->IsChecked()); // the owner of the bound state decides
	// Changing the bound value fires no event, so Reported stays at three entries: two from Owned
	// and one from Bound.
	Model = ECheckBoxState::Checked;
	EXPECT_TRUE(Bound->IsChecked());
	EXPECT_EQ(Reported, (TArray<ECheckBoxState>{ ECheckBoxState::Checked, ECheckBoxState::Unchecked, ECheckBoxState::Checked }));
}

TEST_F(FWidgetTest, RuntimeSlotsJoinAtTheEndOfTheStatement)
{
	TSharedRef<SVerticalBox> Box = SNew(SVerticalBox);
	// The new slot joins the box when the whole statement ends, after its padding and content are
	// set, so slots are counted in later statements.
	Box->AddSlot().AutoHeight().Padding(0, 4, 0, 4)[SNew(STextBlock).Text(FText::FromString(TEXT("a")))];
	Box->AddSlot()[SNew(SSpacer)];
	ASSERT_EQ(Box->NumSlots(), 2);
	EXPECT_EQ(Box->GetSlot(0).GetPadding(), FMargin(0, 4, 0, 4));

	// Reuses the box from above as the scroll box's content, so its text and spacer are counted in
	// the overlay's tree as well.
	TSharedRef<SOverlay> Overlay = SNew(SOverlay) + SOverlay::Slot()[SNew(SScrollBox) + SScrollBox::Slot()[Box]] + SOverlay::Slot()[SNew(SBox).MinDesiredWidth(480)];
	EXPECT_EQ(CollectWidgets(Overlay).Num(), 6); // overlay, scroll box, box, text, spacer, size box (its empty slot is no widget)
	EXPECT_EQ(FindWidgetsOfType<SBox>(Overlay, TEXT("SBox"))[0]->GetMinDesiredWidth(), 480.0f);
}
