// Slot and widget properties in their text forms: export, import through ImportPropertiesFromText.
#include "WidgetTestSupport.h"

#include "Components/CanvasPanel.h"
#include "Components/GridPanel.h"
#include "Components/HorizontalBox.h"
#include "Components/TextBlock.h"
#include "StandIn/UMGSeams.h"
#include "UObject/UnrealType.h"
#include "WidgetBlueprintEditorUtils.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	class FSlotTextTest : public FWidgetTest
	{
	protected:
		// Reads the value through reflection, as text. A misspelled property name gives "<no
		// property>", so the comparison fails with a readable message instead of dereferencing
		// null.
		static std::string Export(UObject* Object, const TCHAR* PropertyName)
		{
			FProperty* Property = Object->GetClass()->FindPropertyByName(FName(PropertyName));
			if (!Property) { return "<no property>"; }
			FString Text;
			// No default value is passed to compare with, and the tests expect members that are
			// zero to be written out as well, such as Y=0.000000.
			Property->ExportTextItem_Direct(Text, Property->ContainerPtrToValuePtr<void>(Object), nullptr, Object, PPF_None);
			return Utf8(Text);
		}
	};
}

TEST_F(FSlotTextTest, SlotPropertiesExportInTheirTextForms)
{
	UWidgetTree* Tree = MakeTree();
	UCanvasPanel* Canvas = Make<UCanvasPanel>(Tree, TEXT("Canvas"));
	UCanvasPanelSlot* CanvasSlot = Cast<UCanvasPanelSlot>(Canvas->AddChild(Make<UTextBlock>(Tree, TEXT("Title"))));
	ASSERT_NE(CanvasSlot, nullptr);
	CanvasSlot->SetPosition(FVector2D(100.0, 50.0));
	CanvasSlot->SetSize(FVector2D(200.0, 30.0));
	// The arguments are minimum X and Y, then maximum X and Y, which gives Minimum=(0.5,0) and
	// Maximum=(0.5,1) in the text below.
	CanvasSlot->SetAnchors(FAnchors(0.5f, 0.0f, 0.5f, 1.0f));
	CanvasSlot->SetZOrder(3);
	// Position is stored as Left and Top, size as Right and Bottom. Right is therefore the width
	// 200, not the edge 100 + 200 = 300.
	EXPECT_EQ(Export(CanvasSlot, TEXT("LayoutData")),
		"(Offsets=(Left=100.000000,Top=50.000000,Right=200.000000,Bottom=30.000000),"
		"Anchors=(Minimum=(X=0.500000,Y=0.000000),Maximum=(X=0.500000,Y=1.000000)),Alignment=(X=0.000000,Y=0.000000))");
	EXPECT_EQ(Export(CanvasSlot, TEXT("ZOrder")), "3");
	EXPECT_EQ(Export(CanvasSlot, TEXT("bAutoSize")), "False");

	UHorizontalBox* Box = Make<UHorizontalBox>(Tree, TEXT("Box"));
	UHorizontalBoxSlot* BoxSlot = Cast<UHorizontalBoxSlot>(Box->AddChild(Make<UTextBlock>(Tree, TEXT("Label"))));
	ASSERT_NE(BoxSlot, nullptr);
	// Checked before any setter runs, to pin down the defaults of a fresh slot.
	EXPECT_EQ(Export(BoxSlot, TEXT("Size")), "(Value=1.000000,SizeRule=Automatic)");
	BoxSlot->SetPadding(FMargin(4.0f, 8.0f, 4.0f, 8.0f));
	BoxSlot->SetSize(FSlateChildSize(ESlateSizeRule::Fill));
	BoxSlot->SetHorizontalAlignment(HAlign_Center);
	EXPECT_EQ(Export(BoxSlot, TEXT("Padding")), "(Left=4.000000,Top=8.000000,Right=4.000000,Bottom=8.000000)");
	EXPECT_EQ(Export(BoxSlot, TEXT("Size")), "(Value=1.000000,SizeRule=Fill)");
	EXPECT_EQ(Export(BoxSlot, TEXT("HorizontalAlignment")), "HAlign_Center");
	// The vertical alignment was never set, so this is the default.
	EXPECT_EQ(Export(BoxSlot, TEXT("VerticalAlignment")), "VAlign_Fill");
}

TEST_F(FSlotTextTest, ImportPropertiesFromTextSetsKnownNamesWithoutCaseAndIgnoresUnknownOnes)
{
	UWidgetTree* Tree = MakeTree();
	UGridPanel* Grid = Make<UGridPanel>(Tree, TEXT("Grid"));
	UTextBlock* Text = Make<UTextBlock>(Tree, TEXT("Text"));
	UGridSlot* GridSlot = Cast<UGridSlot>(Grid->AddChild(Text));
	ASSERT_NE(GridSlot, nullptr);

	TMap<FName, FString> WidgetValues;
	// The property is called Text; the lower-case key still matches because FName comparison
	// ignores case.
	WidgetValues.Add(FName(TEXT("text")), TEXT("Hello World"));
	WidgetValues.Add(FName(TEXT("Visibility")), TEXT("Collapsed"));
	WidgetValues.Add(FName(TEXT("NoSuchProperty")), TEXT("1"));
	FWidgetBlueprintEditorUtils::ImportPropertiesFromText(Text, WidgetValues);
	EXPECT_EQ(Utf8(Text->GetText().ToString()), "Hello World");
	EXPECT_EQ(Text->GetVisibility(), ESlateVisibility::Collapsed);

	TMap<FName, FString> SlotValues;
	SlotValues.Add(FName(TEXT("Row")), TEXT("2"));
	SlotValues.Add(FName(TEXT("columnspan")), TEXT("3"));
	// Members may come in any order and may be left out: Top=6,Left=2 becomes FMargin(2, 6, 0, 0),
	// whose arguments run left, top, right, bottom.
	SlotValues.Add(FName(TEXT("Padding")), TEXT("(Top=6,Left=2)"));
	SlotValues.Add(FName(TEXT("HorizontalAlignment")), TEXT("HAlign_Right"));
	FWidgetBlueprintEditorUtils::ImportPropertiesFromText(GridSlot, SlotValues);
	EXPECT_EQ(GridSlot->GetRow(), 2);
	EXPECT_EQ(GridSlot->GetColumnSpan(), 3);
	// RowSpan is not in the map, so it must keep its default while its neighbours change.
	EXPECT_EQ(GridSlot->GetRowSpan(), 1);
	EXPECT_EQ(GridSlot->Padding, FMargin(2.0f, 6.0f, 0.0f, 0.0f));
	EXPECT_EQ(GridSlot->HorizontalAlignment, HAlign_Right);

	// SetUp put the counter back to zero, so this shows that neither import called
	// SynchronizeProperties. A caller that needs it has to call it, as the next line does.
	EXPECT_EQ(GetSynchronizePropertiesCount(), 0);
	Text->SynchronizeProperties();
	EXPECT_EQ(GetSynchronizePropertiesCount(), 1);
}
