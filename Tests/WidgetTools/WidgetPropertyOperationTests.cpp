// edit_widget's property actions: slot layout values and reflected widget properties.
#include "WidgetToolsTestSupport.h"

#include "Components/CanvasPanelSlot.h"
#include "Components/GridPanel.h"
#include "Components/GridSlot.h"
#include "Components/PanelWidget.h"
#include "Components/VerticalBoxSlot.h"
#include "StandIn/UMGSeams.h"
#include "WidgetBlueprint.h"

using namespace WidgetToolsTest;

namespace
{
	// Fixture that runs single property operations on a fresh menu and checks their reports, while
	// tests read the resulting slots and widgets directly from the Blueprint.
	class FWidgetPropertyOperationTest : public FWidgetToolsTest
	{
	protected:
		void SetUp() override
		{
			FWidgetToolsTest::SetUp();
			Blueprint = BuildMenu();
		}

		// Wraps one operation in an array and sends it through edit_widget. The call as a whole is
		// expected to succeed even when the operation is refused, since a refusal is told in the
		// operation's own report. If there is not exactly one report, an empty object comes back,
		// so callers can read fields without meeting a null pointer.
		TSharedPtr<FJsonObject> RunOne(const FString& OperationJson)
		{
			const FToolAnswer Answer = Edit(TEXT("[") + OperationJson + TEXT("]"));
			EXPECT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
			const TArray<TSharedPtr<FJsonObject>> Reports = Results(Answer);
			return Reports.Num() == 1 ? Reports[0] : MakeShared<FJsonObject>();
		}

		// Runs the operation itself and then compares the code and the whole message, so wording
		// and punctuation are part of the check. Anything the refused operation did change stays
		// in the Blueprint for the lines that follow.
		void ExpectFailure(const FString& OperationJson, const TCHAR* Code, const FString& Message)
		{
			const TSharedPtr<FJsonObject> Report = RunOne(OperationJson);
			EXPECT_FALSE(Report->GetBoolField(TEXT("success"))) << Utf8(OperationJson);
			EXPECT_EQ(Utf8(Report->GetStringField(TEXT("error_code"))), Utf8(Code)) << Utf8(OperationJson);
			EXPECT_EQ(Utf8(Report->GetStringField(TEXT("message"))), Utf8(Message)) << Utf8(OperationJson);
		}

		void ExpectSuccess(const FString& OperationJson)
		{
			const TSharedPtr<FJsonObject> Report = RunOne(OperationJson);
			EXPECT_TRUE(Report->GetBoolField(TEXT("success"))) << Utf8(OperationJson) << " -> " << Utf8(Report->GetStringField(TEXT("message")));
		}

		// The named widget must exist, as the result of FindWidget is dereferenced unchecked. The
		// cast gives null when the slot belongs to another kind of panel.
		template <typename T>
		T* SlotOf(const TCHAR* Name) const { return Cast<T>(Blueprint->WidgetTree->FindWidget(FName(Name))->Slot); }

		UWidgetBlueprint* Blueprint = nullptr;
	};

	// These lists are the tail of the expected refusal messages, so the order of the names matters
	// as much as the names themselves.
	const TCHAR* const CanvasList = TEXT("position, size, anchors, alignment, auto_size, z_order");
	const TCHAR* const BoxList = TEXT("padding, size_rule, fill, h_align, v_align");
}

TEST_F(FWidgetPropertyOperationTest, CanvasSlotValuesAreSet)
{
	// One call covers the six canvas keys. "Size" is capitalised to show that keys match in any
	// case, and it carries a third element, 99, that a two-number value has no place for.
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "Title", "properties": {"position": [120, 60], "Size": [240, 40, 99],
		"anchors": [0.5, 0, 1, 1], "alignment": [0.5, 0.5], "auto_size": true, "z_order": 2.7}})"));
	const UCanvasPanelSlot* Slot = SlotOf<UCanvasPanelSlot>(TEXT("Title"));
	EXPECT_EQ(Slot->GetPosition(), FVector2D(120.0, 60.0));
	EXPECT_EQ(Slot->GetSize(), FVector2D(240.0, 40.0)) << "further elements are ignored";
	EXPECT_EQ(Slot->GetAnchors(), FAnchors(0.5f, 0.0f, 1.0f, 1.0f));
	EXPECT_EQ(Slot->GetAlignment(), FVector2D(0.5, 0.5));
	EXPECT_TRUE(Slot->GetAutoSize());
	EXPECT_EQ(Slot->GetZOrder(), 2) << "the fraction is cut off";
}

TEST_F(FWidgetPropertyOperationTest, RefusedSlotValuesFailTheOperationButKeepTheRest)
{
	ExpectFailure(TEXT(R"({"action": "set_slot_property", "name": "Title", "properties": {"position": [1]}})"), TEXT("INVALID_SLOT_PROPERTY"),
		FString::Printf(TEXT("failed: position ('position' must be [x,y]). Valid properties for CanvasPanelSlot: %s"), CanvasList));
	// Two bad keys in one operation give one message: the reasons follow the order of the keys,
	// are joined by "; ", and share a single list of valid names at the end.
	ExpectFailure(TEXT(R"({"action": "set_slot_property", "name": "Title", "properties": {"position": 5, "anchors": [1, 2]}})"), TEXT("INVALID_SLOT_PROPERTY"),
		FString::Printf(TEXT("failed: position ('position' must be [x,y]); anchors ('anchors' must be [minX,minY,maxX,maxY]). Valid properties for CanvasPanelSlot: %s"), CanvasList));
	// Here a good key stands beside an unknown one. The operation reports failure, yet the message
	// names just "wobble", and the position read below is the new 7,8.
	ExpectFailure(TEXT(R"({"action": "set_slot_property", "name": "Title", "properties": {"Position": [7, 8], "wobble": 1}})"), TEXT("INVALID_SLOT_PROPERTY"),
		FString::Printf(TEXT("failed: wobble (unknown slot property 'wobble'). Valid properties for CanvasPanelSlot: %s"), CanvasList));
	EXPECT_EQ(SlotOf<UCanvasPanelSlot>(TEXT("Title"))->GetPosition(), FVector2D(7.0, 8.0)) << "the valid key was set all the same";
}

TEST_F(FWidgetPropertyOperationTest, BoxSlotPaddingAlignmentAndSize)
{
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "OkButton", "properties": {"padding": [4, 8, 4, 8], "h_align": "CENTER", "v_align": "bottom"}})"));
	// The same pointer is read after the later edits, so those edits have to change this slot in
	// place rather than put another one in its stead.
	const UVerticalBoxSlot* Slot = SlotOf<UVerticalBoxSlot>(TEXT("OkButton"));
	EXPECT_EQ(Slot->GetPadding(), FMargin(4.0f, 8.0f, 4.0f, 8.0f));
	EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Center);
	EXPECT_EQ(Slot->GetVerticalAlignment(), VAlign_Bottom);

	// Size is a pair of rule and value, and each key must change its own half. Fill 3 alone leaves
	// the rule Automatic; the next call sets the rule alone and must still find the 3.
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "OkButton", "properties": {"fill": 3}})"));
	EXPECT_EQ(Slot->GetSize().Value, 3.0f);
	EXPECT_EQ(Slot->GetSize().SizeRule, ESlateSizeRule::Automatic) << "the rule stays";
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "OkButton", "properties": {"size_rule": "FILL"}})"));
	EXPECT_EQ(Slot->GetSize().SizeRule, ESlateSizeRule::Fill);
	EXPECT_EQ(Slot->GetSize().Value, 3.0f) << "the fill value stays";
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "OkButton", "properties": {"size_rule": "stretchy"}})"));
	EXPECT_EQ(Slot->GetSize().SizeRule, ESlateSizeRule::Automatic) << "any other text is the automatic rule";

	ExpectFailure(TEXT(R"({"action": "set_slot_property", "name": "OkButton", "properties": {"padding": 4}})"), TEXT("INVALID_SLOT_PROPERTY"),
		FString::Printf(TEXT("failed: padding ('padding' must be [l,t,r,b]). Valid properties for VerticalBoxSlot: %s"), BoxList));
	// "left" is a good horizontal value but no vertical one, so the two alignment keys are checked
	// against separate word lists.
	ExpectFailure(TEXT(R"({"action": "set_slot_property", "name": "OkButton", "properties": {"h_align": "middle", "v_align": "left"}})"), TEXT("INVALID_SLOT_PROPERTY"),
		FString::Printf(TEXT("failed: h_align ('h_align' must be Left|Center|Right|Fill); v_align ('v_align' must be Top|Center|Bottom|Fill). Valid properties for VerticalBoxSlot: %s"), BoxList));
	// The Center set at the start survives the refused "middle": a refused key leaves the old
	// value instead of falling back to a default.
	EXPECT_EQ(Slot->GetHorizontalAlignment(), HAlign_Center);
}

TEST_F(FWidgetPropertyOperationTest, GridSlotCellsCutFractions)
{
	// The menu has no grid, so one is added first. The slot type follows the parent, which is why
	// Cell gets a GridSlot with row and column keys.
	Edit(TEXT(R"([{"action": "add_widget", "class": "GridPanel", "name": "Grid", "parent": "RootCanvas"}, {"action": "add_widget", "class": "TextBlock", "name": "Cell", "parent": "Grid"}])"));
	// Fractions are cut towards zero rather than rounded down: 1.9 becomes 1 and -1.5 becomes -1,
	// not -2. The negative span is stored as given.
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "Cell", "properties": {"row": 1.9, "column": 2, "row_span": 3, "column_span": -1.5}})"));
	const UGridSlot* Slot = SlotOf<UGridSlot>(TEXT("Cell"));
	EXPECT_EQ(Slot->GetRow(), 1);
	EXPECT_EQ(Slot->GetColumn(), 2);
	EXPECT_EQ(Slot->GetRowSpan(), 3);
	EXPECT_EQ(Slot->GetColumnSpan(), -1);
	// Text where a number belongs is refused, never read as 0.
	for (const TCHAR* Refused : { TEXT(R"({"row": "three"})"), TEXT(R"({"column": "2x"})"), TEXT(R"({"row_span": [2]})") })
	{
		const TSharedPtr<FJsonObject> Report = RunOne(FString::Printf(TEXT(R"({"action": "set_slot_property", "name": "Cell", "properties": %s})"), Refused));
		EXPECT_EQ(Utf8(Report->GetStringField(TEXT("error_code"))), "INVALID_SLOT_PROPERTY") << Utf8(Refused);
	}
	// After the three refusals the cells still hold what the first operation stored; a text read
	// as 0 would have shown up here.
	EXPECT_EQ(Slot->GetRow(), 1);
	EXPECT_EQ(Slot->GetColumn(), 2);
	EXPECT_EQ(Slot->GetRowSpan(), 3);
}

TEST_F(FWidgetPropertyOperationTest, SlotFailuresBeforeAnyKey)
{
	// A child of a button sits in a ButtonSlot, the example here of a slot that exists but offers
	// no layout keys.
	Edit(TEXT(R"([{"action": "add_widget", "class": "TextBlock", "name": "Caption", "parent": "OkButton"}])"));
	// The failures come from successive stages: finding the widget, having a slot, having a
	// "properties" object, and the slot type knowing the key. The first two cases pass an empty
	// but valid object, so the widget itself is the cause. An array in place of the object counts
	// as missing.
	const struct { const TCHAR* Operation; const TCHAR* Code; const TCHAR* Message; } Cases[] = {
		{ TEXT(R"({"action": "set_slot_property", "name": "Nobody", "properties": {}})"), TEXT("WIDGET_NOT_FOUND"), TEXT("widget 'Nobody' not found") },
		{ TEXT(R"({"action": "set_slot_property", "name": "RootCanvas", "properties": {}})"), TEXT("NO_SLOT"), TEXT("widget 'RootCanvas' has no slot (not parented)") },
		{ TEXT(R"({"action": "set_slot_property", "name": "Title"})"), TEXT("MISSING_FIELD"), TEXT("'properties' object is required") },
		{ TEXT(R"({"action": "set_slot_property", "name": "Title", "properties": [1]})"), TEXT("MISSING_FIELD"), TEXT("'properties' object is required") },
		{ TEXT(R"({"action": "set_slot_property", "name": "Caption", "properties": {"padding": [1, 1, 1, 1]}})"), TEXT("INVALID_SLOT_PROPERTY"),
			TEXT("failed: padding (slot type 'ButtonSlot' has no settable layout properties). Valid properties for ButtonSlot: (this slot type exposes no editable layout properties)") },
	};
	for (const auto& Case : Cases) { ExpectFailure(Case.Operation, Case.Code, Case.Message); }
	// The object has to be present but may be empty; with no key to refuse, the operation
	// succeeds.
	ExpectSuccess(TEXT(R"({"action": "set_slot_property", "name": "Title", "properties": {}})"));
}

TEST_F(FWidgetPropertyOperationTest, WidgetPropertiesImportFromTextAndSynchronize)
{
	// The counter is cleared after the menu was built, so a count above 0 below can come only from
	// the operation that follows.
	UE::StandIn::ResetSynchronizePropertiesCount();
	ExpectSuccess(TEXT(R"({"action": "set_widget_property", "name": "Title", "properties": {"Text": "Hello World"}})"));
	const UTextBlock* Title = Cast<UTextBlock>(Blueprint->WidgetTree->FindWidget(FName(TEXT("Title"))));
	EXPECT_EQ(Title->GetText().ToString(), TEXT("Hello World"));
	EXPECT_GT(UE::StandIn::GetSynchronizePropertiesCount(), 0) << "the widget takes up the imported values";
	// Widget name and property names are matched without regard to case, and values may be JSON
	// numbers and booleans as well as text.
	ExpectSuccess(TEXT(R"({"action": "set_widget_property", "name": "title", "properties": {"text": "Lower", "renderopacity": 0.25, "bIsEnabled": false}})"));
	EXPECT_EQ(Title->GetText().ToString(), TEXT("Lower"));
	EXPECT_EQ(Title->GetRenderOpacity(), 0.25f);
	EXPECT_FALSE(Title->GetIsEnabled());

	// One known and one unknown key: the operation fails, but the message counts the one value
	// that was applied.
	ExpectFailure(TEXT(R"({"action": "set_widget_property", "name": "Title", "properties": {"Text": "Kept", "Bogus": 1}})"), TEXT("UNKNOWN_PROPERTY"),
		TEXT("unknown property on TextBlock: Bogus (applied 1 valid)"));
	EXPECT_EQ(Title->GetText().ToString(), TEXT("Kept")) << "the known property is imported all the same";
	// With more than one unknown name the wording turns to the plural and the names are listed in
	// the order given.
	ExpectFailure(TEXT(R"({"action": "set_widget_property", "name": "Title", "properties": {"Foo": 1, "Bar": "x"}})"), TEXT("UNKNOWN_PROPERTY"),
		TEXT("unknown properties on TextBlock: Foo, Bar (applied 0 valid)"));
	ExpectFailure(TEXT(R"({"action": "set_widget_property", "name": "Nobody", "properties": {}})"), TEXT("WIDGET_NOT_FOUND"), TEXT("widget 'Nobody' not found"));
	ExpectFailure(TEXT(R"({"action": "set_widget_property", "name": "Title", "properties": "Text"})"), TEXT("MISSING_FIELD"), TEXT("'properties' object is required"));
	ExpectSuccess(TEXT(R"({"action": "set_widget_property", "name": "Title", "properties": {}})"));
}

TEST_F(FWidgetPropertyOperationTest, PropertiesThatHoldWidgetsOrSlotsAreRefusedByTheirType)
{
	// A panel's Slots is an array of slot references: "()" would drop a child from the tree for good, a slot of its
	// own panel would make every later save fail. Its type refuses it, as it refuses a widget's own Slot.
	UWidget* Canvas = Blueprint->WidgetTree->FindWidget(FName(TEXT("RootCanvas")));
	// The canvas starts with two children, Title and Stack. The count is taken first so that a
	// refused value that still emptied the list would be noticed.
	const int32 Children = Cast<UPanelWidget>(Canvas)->GetChildrenCount();
	// The first two literals need the "j" delimiter because their text contains a closing
	// parenthesis followed by a quote, which would end a plain raw string early. The lower-case
	// "slots" shows that the refusal holds for any spelling that finds the property.
	for (const TCHAR* Properties : { TEXT(R"j({"Slots": "()"})j"), TEXT(R"j({"slots": "(/Game/UI/WBP_Menu.WBP_Menu:WidgetTree.RootCanvas)"})j"), TEXT(R"({"Slot": "None"})") })
	{
		const TSharedPtr<FJsonObject> Report = RunOne(FString::Printf(TEXT(R"({"action": "set_widget_property", "name": "RootCanvas", "properties": %s})"), Properties));
		EXPECT_EQ(Utf8(Report->GetStringField(TEXT("error_code"))), "INVALID_VALUE") << Utf8(Properties);
		EXPECT_TRUE(Report->GetStringField(TEXT("message")).Contains(TEXT("can hold widgets or slots"))) << Utf8(Report->GetStringField(TEXT("message")));
	}
	EXPECT_EQ(Cast<UPanelWidget>(Canvas)->GetChildrenCount(), Children);
}
