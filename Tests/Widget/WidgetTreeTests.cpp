// The widget tree and panels: visiting order, attaching children, finding and constructing widgets.
#include "WidgetTestSupport.h"

#include "Blueprint/UserWidget.h"
#include "Components/Border.h"
#include "Components/Button.h"
#include "Components/CanvasPanel.h"
#include "Components/GridPanel.h"
#include "Components/HorizontalBox.h"
#include "Components/NamedSlot.h"
#include "Components/Overlay.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"

using namespace UE::StandIn::Test;

namespace
{
	class FWidgetTreeTest : public FWidgetTest {};
}

TEST_F(FWidgetTreeTest, ForEachWidgetVisitsNamedSlotContentsBeforeChildrenAndSkipsOrphans)
{
	// A Widget Blueprint class with two named slots, "Header" then "Body", used inside another tree.
	UWidgetBlueprint* Card = MakeWidgetBlueprint(TEXT("WBP_Card"));
	// Make needs the tree that will own the widget, so the card's widgets are built in the card's
	// own tree and not in the one tested below.
	UCanvasPanel* CardRoot = Make<UCanvasPanel>(Card->WidgetTree, TEXT("CardRoot"));
	Card->WidgetTree->RootWidget = CardRoot;
	CardRoot->AddChild(Make<UNamedSlot>(Card->WidgetTree, TEXT("Header")));
	CardRoot->AddChild(Make<UNamedSlot>(Card->WidgetTree, TEXT("Body")));
	// The compile has to come before GeneratedClass is used below: it puts the two named slots
	// into the class that CardA is made from.
	FKismetEditorUtilities::CompileBlueprint(Card);

	UWidgetTree* Tree = MakeTree();
	UCanvasPanel* Root = Make<UCanvasPanel>(Tree, TEXT("Root"));
	Tree->RootWidget = Root;
	UUserWidget* CardWidget = Tree->ConstructWidget<UUserWidget>(Card->GeneratedClass.Get(), FName(TEXT("CardA")));
	ASSERT_NE(CardWidget, nullptr);
	Root->AddChild(CardWidget);
	UVerticalBox* BodyBox = Make<UVerticalBox>(Tree, TEXT("BodyBox"));
	BodyBox->AddChild(Make<UTextBlock>(Tree, TEXT("BodyText")));
	CardWidget->SetContentForSlot(FName(TEXT("Body")), BodyBox);
	CardWidget->SetContentForSlot(FName(TEXT("Header")), Make<UTextBlock>(Tree, TEXT("HeaderText")));
	Root->AddChild(Make<UButton>(Tree, TEXT("Ok")));
	// This slot belongs to the tree itself, not to CardA, and its content is visited after the
	// whole root hierarchy.
	Tree->NamedSlotBindings.Add(FName(TEXT("Footer")), Make<UTextBlock>(Tree, TEXT("FooterText")));
	Make<UTextBlock>(Tree, TEXT("Orphan"));

	// Slot-name order is the class's order (Header, Body), not the order the contents were set.
	EXPECT_EQ(VisitOrder(Tree), "Root CardA HeaderText BodyBox BodyText Ok FooterText");
	// Lookup ignores case, as the BodyText check below shows, so the null result comes from Orphan
	// being unattached and not from the spelling.
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("orphan"))), nullptr);
	bool bOrphanHasOuter = false;
	// Looks at the objects directly owned by the tree, to prove that Orphan does exist there and
	// was skipped on purpose.
	ForEachObjectWithOuter(Tree, [&](UObject* Object) { bOrphanHasOuter |= Object->GetName() == TEXT("Orphan"); }, false);
	EXPECT_TRUE(bOrphanHasOuter);
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("bodytext"))), Tree->FindWidget(FName(TEXT("BodyText"))));
	// Needed beside the line above, which would also hold if both lookups returned null.
	EXPECT_NE(Tree->FindWidget(FName(TEXT("bodytext"))), nullptr);

	// BodyBox sits in a named slot rather than under a panel. Removing it must empty that slot,
	// and BodyText disappears from the visit with it.
	EXPECT_TRUE(Tree->RemoveWidget(BodyBox));
	EXPECT_EQ(CardWidget->GetContentForSlot(FName(TEXT("Body"))), nullptr);
	EXPECT_EQ(VisitOrder(Tree), "Root CardA HeaderText Ok FooterText");
}

TEST_F(FWidgetTreeTest, SingleChildPanelsRefuseASecondChildAndEveryPanelMakesItsSlotClass)
{
	UWidgetTree* Tree = MakeTree();
	// Each row names a panel class, the class of slot it makes and whether it takes more than one
	// child. NamedSlot has no slot class of its own and uses the plain PanelSlot.
	const struct { const TCHAR* Panel; const TCHAR* Slot; bool bMultiple; } Cases[] = {
		{ TEXT("CanvasPanel"), TEXT("CanvasPanelSlot"), true }, { TEXT("VerticalBox"), TEXT("VerticalBoxSlot"), true },
		{ TEXT("HorizontalBox"), TEXT("HorizontalBoxSlot"), true }, { TEXT("GridPanel"), TEXT("GridSlot"), true },
		{ TEXT("Overlay"), TEXT("OverlaySlot"), true }, { TEXT("Border"), TEXT("BorderSlot"), false },
		{ TEXT("Button"), TEXT("ButtonSlot"), false }, { TEXT("NamedSlot"), TEXT("PanelSlot"), false },
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Panel));
		UPanelWidget* Panel = Cast<UPanelWidget>(Tree->ConstructWidgetOfClass(WidgetClass(Case.Panel), NAME_None));
		ASSERT_NE(Panel, nullptr);
		// All rows share one tree, so the panel's name goes in front to keep the text block names
		// unique.
		UTextBlock* First = Make<UTextBlock>(Tree, *(FString(Case.Panel) + TEXT("_First")));
		UPanelSlot* Slot = Panel->AddChild(First);
		ASSERT_NE(Slot, nullptr);
		EXPECT_EQ(Slot->GetClass()->GetName(), FString(Case.Slot));
		EXPECT_EQ(First->Slot, Slot);
		EXPECT_EQ(First->GetParent(), Panel);
		EXPECT_EQ(Panel->CanHaveMultipleChildren(), Case.bMultiple);
		UTextBlock* Second = Make<UTextBlock>(Tree, *(FString(Case.Panel) + TEXT("_Second")));
		// A refused child is reported by a null slot, and the next line checks that it was not
		// half attached.
		EXPECT_EQ(Panel->AddChild(Second) != nullptr, Case.bMultiple);
		EXPECT_EQ(Second->GetParent() != nullptr, Case.bMultiple);
	}
}

TEST_F(FWidgetTreeTest, InsertChildAtClampsTheIndexAndRemoveChildUnlinksBothSides)
{
	UWidgetTree* Tree = MakeTree();
	UVerticalBox* Box = Make<UVerticalBox>(Tree, TEXT("Box"));
	Box->AddChild(Make<UTextBlock>(Tree, TEXT("A")));
	Box->AddChild(Make<UTextBlock>(Tree, TEXT("B")));
	// The box holds A and B, so valid positions are 0 to 2: -5 becomes 0, and 99 becomes 2, which
	// is the end.
	const struct { int32 Index; const char* Expected; } Cases[] = { { -5, "X A B" }, { 1, "A X B" }, { 2, "A B X" }, { 99, "A B X" } };
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Index);
		UTextBlock* Inserted = Make<UTextBlock>(Tree, TEXT("X"));
		ASSERT_NE(Box->InsertChildAt(Case.Index, Inserted), nullptr);
		std::string Order;
		for (UWidget* Child : Box->GetAllChildren())
		{
			if (!Order.empty()) { Order += ' '; }
			Order += Utf8(Child->GetName());
		}
		EXPECT_EQ(Order, Case.Expected);

		// Kept here because RemoveChild clears Inserted->Slot, and the slot's own links to content
		// and parent have to be checked too.
		UPanelSlot* Slot = Inserted->Slot;
		EXPECT_TRUE(Box->RemoveChild(Inserted));
		EXPECT_EQ(Inserted->Slot, nullptr);
		EXPECT_EQ(Slot->Content, nullptr);
		EXPECT_EQ(Slot->Parent, nullptr);
		// Removing a widget that is no longer a child returns false.
		EXPECT_FALSE(Box->RemoveChild(Inserted));
		// Moves the widget out of the tree so that the next pass can construct another "X"; the
		// name would otherwise still be taken.
		Inserted->Rename(nullptr, GetTransientPackage());
	}
}

TEST_F(FWidgetTreeTest, AddChildMovesAWidgetFromItsPreviousParent)
{
	UWidgetTree* Tree = MakeTree();
	UVerticalBox* From = Make<UVerticalBox>(Tree, TEXT("From"));
	UOverlay* To = Make<UOverlay>(Tree, TEXT("To"));
	UTextBlock* Text = Make<UTextBlock>(Tree, TEXT("Text"));
	From->AddChild(Text);
	// From is never told to let go; AddChild on the new parent has to do that. The overlay then
	// makes a slot of its own class.
	ASSERT_NE(To->AddChild(Text), nullptr);
	EXPECT_EQ(From->GetChildrenCount(), 0);
	EXPECT_EQ(Text->GetParent(), To);
	EXPECT_TRUE(Text->Slot->IsA<UOverlaySlot>());
}

TEST_F(FWidgetTreeTest, ConstructWidgetMakesUnattachedTransactionalWidgetsAndRefusesAbstractClasses)
{
	UWidgetTree* Tree = MakeTree();
	UTextBlock* Text = Tree->ConstructWidget<UTextBlock>();
	ASSERT_NE(Text, nullptr);
	EXPECT_EQ(Text->GetOuter(), Tree);
	EXPECT_TRUE(Text->HasAnyFlags(RF_Transactional));
	EXPECT_EQ(Text->Slot, nullptr);
	// Without a name given, one is generated from the class name.
	EXPECT_TRUE(Text->GetName().StartsWith(TEXT("TextBlock_")));
	// PanelWidget is abstract and, on the next line, WidgetTree is no widget class at all; both
	// give null instead of an object.
	EXPECT_EQ(Tree->ConstructWidgetOfClass(UPanelWidget::StaticClass(), NAME_None), nullptr);
	EXPECT_EQ(Tree->ConstructWidgetOfClass(UWidgetTree::StaticClass(), NAME_None), nullptr);
}

TEST_F(FWidgetTreeTest, ConstructWidgetWithATakenNameChecks)
{
	UWidgetTree* Tree = MakeTree();
	Make<UTextBlock>(Tree, TEXT("Title"));
	// "title" equals "Title" as an object name, even though the classes differ. The construction
	// runs in a child process, so the failed check does not end the test run.
	EXPECT_DEATH(Make<UButton>(Tree, TEXT("title")), "");
}

TEST_F(FWidgetTreeTest, APanelMovedIntoItsOwnChildIsVisitedOnce)
{
	// Nothing stops a caller from bending the hierarchy into a cycle; visiting must still end.
	UWidgetTree* Tree = MakeTree();
	UVerticalBox* Outer = Make<UVerticalBox>(Tree, TEXT("Outer"));
	UOverlay* Inner = Make<UOverlay>(Tree, TEXT("Inner"));
	Tree->RootWidget = Outer;
	Outer->AddChild(Inner);
	// Closes the loop: Outer holds Inner and Inner now holds Outer. A plain recursive walk would
	// never return from this.
	Inner->AddChild(Outer);
	EXPECT_EQ(VisitOrder(Tree), "Outer Inner");
}
