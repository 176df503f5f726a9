// read_widget: the whole widget tree (describe_widget) and the short overview (widget_overview), with the request
// checks both modes share.
#include "WidgetToolsTestSupport.h"

#include "Animation/WidgetAnimation.h"
#include "Blueprint/UserWidget.h"
#include "Components/Border.h"
#include "Components/BorderSlot.h"
#include "Components/GridPanel.h"
#include "Components/GridSlot.h"
#include "Components/HorizontalBox.h"
#include "Components/HorizontalBoxSlot.h"
#include "Components/NamedSlot.h"
#include "Components/Overlay.h"
#include "Components/OverlaySlot.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "WidgetBlueprint.h"

using namespace WidgetToolsTest;

namespace
{
	// Shared fixture of the read_widget tests. Its two request helpers send the same body to the
	// two handlers, so a test can compare both views of one blueprint, and the static helpers
	// flatten JSON into arrays that compare in one step.
	class FReadWidgetTest : public FWidgetToolsTest
	{
	protected:
		// Asks for the full tree. The path is passed on as given, so a test may use the package
		// path or the full object path.
		FToolAnswer Describe(const FString& Widget)
		{
			const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
			Body->SetStringField(TEXT("widget"), Widget);
			return Call(&FOrvaneAIModule::HandleDescribeWidget, Body);
		}

		// Same request as Describe, sent to the handler for the short summary.
		FToolAnswer Overview(const FString& Widget)
		{
			const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
			Body->SetStringField(TEXT("widget"), Widget);
			return Call(&FOrvaneAIModule::HandleWidgetOverview, Body);
		}

		// Yields the names in insertion order, so comparing them with a literal list checks which
		// fields exist, that there are no others, and the order in which they were written.
		static TArray<FString> Keys(const TSharedPtr<FJsonObject>& Object)
		{
			TArray<FString> Names;
			for (const auto& Entry : Object->Values) { Names.Add(Entry.Key); }
			return Names;
		}

		// Reads an array field as doubles, so that positions, sizes and margins can be compared as
		// a whole, including their length.
		static TArray<double> Numbers(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field)
		{
			TArray<double> Values;
			for (const TSharedPtr<FJsonValue>& Value : Object->GetArrayField(Field)) { Values.Add(Value->AsNumber()); }
			return Values;
		}
	};
}

TEST_F(FReadWidgetTest, TreeDescribesWidgetsSlotsTextsAndChildren)
{
	ASSERT_NE(BuildMenu(), nullptr);
	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/WBP_Menu"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Answer.bWrappedAsToolError);
	const TSharedPtr<FJsonObject> Data = Answer.Data;
	// The exact list also shows that orphaned, truncated and note are left out when there is
	// nothing to report.
	EXPECT_EQ(Keys(Data), (TArray<FString>{ TEXT("widget"), TEXT("parent_class"), TEXT("root"), TEXT("named_slots"), TEXT("widget_count") }));
	EXPECT_EQ(Data->GetStringField(TEXT("widget")), TEXT("/Game/Tests/WBP_Menu.WBP_Menu"));
	EXPECT_EQ(Data->GetStringField(TEXT("parent_class")), TEXT("UserWidget"));
	// RootCanvas, Title, Stack and OkButton: the root itself is counted.
	EXPECT_EQ(Data->GetNumberField(TEXT("widget_count")), 4);
	EXPECT_EQ(Data->GetObjectField(TEXT("named_slots"))->Values.Num(), 0);

	const TSharedPtr<FJsonObject> Root = Data->GetObjectField(TEXT("root"));
	EXPECT_EQ(Keys(Root), (TArray<FString>{ TEXT("name"), TEXT("class"), TEXT("is_variable"), TEXT("children") })) << "the root has no slot";
	EXPECT_EQ(Root->GetStringField(TEXT("class")), TEXT("CanvasPanel"));

	const TSharedPtr<FJsonObject> Title = FindWidgetJson(Data, TEXT("Title"));
	ASSERT_TRUE(Title);
	// A text block is no panel, so it has no children field at all, unlike the button below, which
	// reports an empty array.
	EXPECT_EQ(Keys(Title), (TArray<FString>{ TEXT("name"), TEXT("class"), TEXT("is_variable"), TEXT("slot"), TEXT("text") }));
	EXPECT_EQ(Title->GetStringField(TEXT("class")), TEXT("TextBlock"));
	EXPECT_TRUE(Title->GetBoolField(TEXT("is_variable")));
	EXPECT_EQ(Title->GetStringField(TEXT("text")), TEXT("Hello"));
	const TSharedPtr<FJsonObject> TitleSlot = Title->GetObjectField(TEXT("slot"));
	EXPECT_EQ(Keys(TitleSlot), (TArray<FString>{ TEXT("class"), TEXT("position"), TEXT("size"), TEXT("anchors"), TEXT("alignment"), TEXT("auto_size"), TEXT("z_order") }));
	EXPECT_EQ(TitleSlot->GetStringField(TEXT("class")), TEXT("CanvasPanelSlot"));
	// These values have to match the canvas slot that BuildMenu gives Title; changing the layout
	// there means changing them here.
	EXPECT_EQ(Numbers(TitleSlot, TEXT("position")), (TArray<double>{ 100.0, 50.0 }));
	EXPECT_EQ(Numbers(TitleSlot, TEXT("size")), (TArray<double>{ 200.0, 30.0 }));
	EXPECT_EQ(Numbers(TitleSlot, TEXT("anchors")), (TArray<double>{ 0.0, 0.0, 0.0, 0.0 }));

	const TSharedPtr<FJsonObject> Stack = FindWidgetJson(Data, TEXT("Stack"));
	// Stack is the one menu widget that is not a variable. The flag is written as false rather
	// than left out, while the text field is missing for a widget without text.
	EXPECT_FALSE(Stack->GetBoolField(TEXT("is_variable")));
	EXPECT_FALSE(Stack->HasField(TEXT("text")));
	const TSharedPtr<FJsonObject> OkButton = FindWidgetJson(Data, TEXT("OkButton"));
	EXPECT_EQ(OkButton->GetStringField(TEXT("class")), TEXT("Button"));
	// Same menu, different slot: a child of a vertical box reports padding, size rule and
	// alignment where a canvas child reports position, size and anchors.
	EXPECT_EQ(Keys(OkButton->GetObjectField(TEXT("slot"))),
		(TArray<FString>{ TEXT("class"), TEXT("padding"), TEXT("size_rule"), TEXT("fill"), TEXT("h_align"), TEXT("v_align") }));
	EXPECT_EQ(OkButton->GetObjectField(TEXT("slot"))->GetStringField(TEXT("class")), TEXT("VerticalBoxSlot"));
	EXPECT_EQ(OkButton->GetArrayField(TEXT("children")).Num(), 0) << "a button is a panel: an empty children array";
}

TEST_F(FReadWidgetTest, SlotKeysFollowTheSlotClass)
{
	UWidgetBlueprint* Blueprint = MakeWidgetBlueprint(TEXT("WBP_Slots"));
	UWidgetTree* Tree = Blueprint->WidgetTree;
	UOverlay* Root = Make<UOverlay>(Tree, TEXT("Root"));
	Tree->RootWidget = Root;
	UHorizontalBox* Row = Make<UHorizontalBox>(Tree, TEXT("Row"));
	// The panel decides the class of the slot that AddChild returns, so each cast here has to
	// match the parent and not the child: Row is a horizontal box but sits in an overlay slot.
	UOverlaySlot* RowSlot = Cast<UOverlaySlot>(Root->AddChild(Row));
	RowSlot->SetHorizontalAlignment(HAlign_Right);
	RowSlot->SetVerticalAlignment(VAlign_Bottom);
	UHorizontalBoxSlot* CellSlot = Cast<UHorizontalBoxSlot>(Row->AddChild(Make<UTextBlock>(Tree, TEXT("Cell"))));
	CellSlot->SetSize(FSlateChildSize(ESlateSizeRule::Automatic));
	// Must follow SetSize, which replaces the whole size including its value. Setting 2.5 first
	// would lose it, and the check on fill would fail.
	CellSlot->Size.Value = 2.5f;
	UGridPanel* Grid = Make<UGridPanel>(Tree, TEXT("Grid"));
	Row->AddChild(Grid);
	UGridSlot* GridSlot = Cast<UGridSlot>(Grid->AddChild(Make<UTextBlock>(Tree, TEXT("GridCell"))));
	// Row and column span get different values, 2 and 3, so mixing up the two fields would show.
	// Column and row span keep their defaults and are checked by name only.
	GridSlot->SetRow(2);
	GridSlot->SetColumnSpan(3);
	UBorder* Frame = Make<UBorder>(Tree, TEXT("Frame"));
	Root->AddChild(Frame);
	// No padding is set here, so the 4, 2, 4, 2 expected below are the border slot's own defaults.
	Frame->AddChild(Make<UTextBlock>(Tree, TEXT("Framed")));

	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/WBP_Slots"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TSharedPtr<FJsonObject> Overlaid = FindWidgetJson(Answer.Data, TEXT("Row"))->GetObjectField(TEXT("slot"));
	EXPECT_EQ(Keys(Overlaid), (TArray<FString>{ TEXT("class"), TEXT("padding"), TEXT("h_align"), TEXT("v_align") }));
	EXPECT_EQ(Overlaid->GetStringField(TEXT("h_align")), TEXT("Right"));
	EXPECT_EQ(Overlaid->GetStringField(TEXT("v_align")), TEXT("Bottom"));
	const TSharedPtr<FJsonObject> Cell = FindWidgetJson(Answer.Data, TEXT("Cell"))->GetObjectField(TEXT("slot"));
	// The engine's Automatic rule is reported under the shorter name Auto.
	EXPECT_EQ(Cell->GetStringField(TEXT("size_rule")), TEXT("Auto"));
	EXPECT_EQ(Cell->GetNumberField(TEXT("fill")), 2.5) << "the fill value is written whatever the rule";
	// The cell's alignment was never set, so this is the slot's default.
	EXPECT_EQ(Cell->GetStringField(TEXT("h_align")), TEXT("Fill"));
	const TSharedPtr<FJsonObject> InGrid = FindWidgetJson(Answer.Data, TEXT("GridCell"))->GetObjectField(TEXT("slot"));
	EXPECT_EQ(Keys(InGrid), (TArray<FString>{ TEXT("class"), TEXT("row"), TEXT("column"), TEXT("row_span"), TEXT("column_span") }));
	EXPECT_EQ(InGrid->GetNumberField(TEXT("row")), 2);
	EXPECT_EQ(InGrid->GetNumberField(TEXT("column_span")), 3);
	const TSharedPtr<FJsonObject> Bordered = FindWidgetJson(Answer.Data, TEXT("Framed"))->GetObjectField(TEXT("slot"));
	EXPECT_EQ(Bordered->GetStringField(TEXT("class")), TEXT("BorderSlot"));
	EXPECT_EQ(Numbers(Bordered, TEXT("padding")), (TArray<double>{ 4.0, 2.0, 4.0, 2.0 }));
}

TEST_F(FReadWidgetTest, EmptyBlueprintHasANullRootAndNoOrphans)
{
	// The blueprint has a widget tree but no root widget, the smallest input both modes have to
	// handle.
	MakeWidgetBlueprint(TEXT("WBP_Empty"));
	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/WBP_Empty"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->HasField(TEXT("root")));
	// The field has to be present and hold an explicit null, so that a reader can tell an empty
	// tree from a missing field. Reading it with EJson::None accepts a value of any type; asking
	// for an object would not fit a null.
	EXPECT_TRUE(Answer.Data->GetField<EJson::None>(TEXT("root"))->IsNull());
	EXPECT_EQ(Answer.Data->GetObjectField(TEXT("named_slots"))->Values.Num(), 0);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("widget_count")), 0);
	// With no orphans the field is left out, whereas named_slots stays as an empty object.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("orphaned")));

	const FToolAnswer Summary = Overview(TEXT("/Game/Tests/WBP_Empty"));
	ASSERT_TRUE(Summary.bSuccess);
	// The overview gives a class name instead of a tree, so a missing root becomes an empty string
	// and not null.
	EXPECT_EQ(Summary.Data->GetStringField(TEXT("root_class")), TEXT(""));
	EXPECT_EQ(Summary.Data->GetNumberField(TEXT("widget_count")), 0);
	EXPECT_EQ(Summary.Data->GetArrayField(TEXT("variables")).Num(), 0);
}

TEST_F(FReadWidgetTest, NamedSlotsAndWidgetsOutsideTheRootHierarchy)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	UWidgetTree* Tree = Blueprint->WidgetTree;
	UPanelWidget* Root = Cast<UPanelWidget>(Tree->RootWidget);
	// One named slot stays empty and the other gets content, because the tree answer maps each
	// slot to the name of its content, with an empty string for none.
	Root->AddChild(Make<UNamedSlot>(Tree, TEXT("EmptySlot")));
	UNamedSlot* Filled = Make<UNamedSlot>(Tree, TEXT("FilledSlot"));
	Root->AddChild(Filled);
	Filled->AddChild(Make<UTextBlock>(Tree, TEXT("SlotText")));
	// A parent-class slot that this tree fills: the enumeration reaches it, the root's panels do not.
	UVerticalBox* Extra = Make<UVerticalBox>(Tree, TEXT("Extra"));
	Extra->AddChild(Make<UTextBlock>(Tree, TEXT("ExtraText")));
	// Extra hangs on the tree through this binding alone. It has no parent panel under the root,
	// which is what makes it and its child orphans in the answer.
	Tree->NamedSlotBindings.Add(FName(TEXT("Header")), Extra);

	const FToolAnswer Answer = Describe(TEXT("/Game/Tests/WBP_Menu"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TSharedPtr<FJsonObject> Slots = Answer.Data->GetObjectField(TEXT("named_slots"));
	EXPECT_EQ(Slots->GetStringField(TEXT("EmptySlot")), TEXT(""));
	EXPECT_EQ(Slots->GetStringField(TEXT("FilledSlot")), TEXT("SlotText"));
	// The four menu widgets plus EmptySlot, FilledSlot, SlotText, Extra and ExtraText make 9.
	// Widgets outside the root hierarchy count too, and ExtraText counts once although it is
	// listed twice.
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("widget_count")), 9);
	const TArray<TSharedPtr<FJsonValue>>& Orphaned = Answer.Data->GetArrayField(TEXT("orphaned"));
	// Each widget that the root does not reach gets an entry of its own, and an entry also carries
	// its children. ExtraText therefore appears inside Extra and again by itself.
	ASSERT_EQ(Orphaned.Num(), 2);
	EXPECT_EQ(Orphaned[0]->AsObject()->GetStringField(TEXT("name")), TEXT("Extra"));
	EXPECT_EQ(Orphaned[0]->AsObject()->GetArrayField(TEXT("children"))[0]->AsObject()->GetStringField(TEXT("name")), TEXT("ExtraText"));
	EXPECT_EQ(Orphaned[1]->AsObject()->GetStringField(TEXT("name")), TEXT("ExtraText")) << "listed again on its own";

	const FToolAnswer Summary = Overview(TEXT("/Game/Tests/WBP_Menu"));
	ASSERT_TRUE(Summary.bSuccess);
	TArray<FString> SlotNames;
	for (const TSharedPtr<FJsonValue>& Value : Summary.Data->GetArrayField(TEXT("named_slots"))) { SlotNames.Add(Value->AsString()); }
	// The overview lists the names of the NamedSlot widgets without their content. Header is a
	// binding and not such a widget, so it is not among them.
	EXPECT_EQ(SlotNames, (TArray<FString>{ TEXT("EmptySlot"), TEXT("FilledSlot") }));
}

TEST_F(FReadWidgetTest, OverviewListsVariablesAnimationsBindingsAndGraphs)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	// Turns the root into a variable, so that it has to show up in the variables list next to
	// Title and OkButton. Stack keeps its flag off and has to stay out.
	Blueprint->WidgetTree->RootWidget->bIsVariable = true;
	FDelegateEditorBinding Binding;
	Binding.ObjectName = TEXT("Title");
	Binding.PropertyName = FName(TEXT("Text"));
	Binding.FunctionName = FName(TEXT("GetTitleText"));
	// Add stores a copy, so the same struct can be refilled for the second binding. Kind is not
	// set for this first one, which is expected to be reported as Function.
	Blueprint->Bindings.Add(Binding);
	Binding.ObjectName = TEXT("OkButton");
	Binding.PropertyName = FName(TEXT("bIsEnabled"));
	Binding.FunctionName = FName(TEXT("CanConfirm"));
	Binding.Kind = EBindingKind::Property;
	Blueprint->Bindings.Add(Binding);
	Blueprint->Animations.Add(NewObject<UWidgetAnimation>(Blueprint, UWidgetAnimation::StaticClass(), FName(TEXT("FadeIn")), RF_Transactional));
	// A null entry in the array has to be skipped: two entries go in, and one name comes out.
	Blueprint->Animations.Add(nullptr);
	// CreateNewGraph only makes the graph. AddFunctionGraph then registers it with the blueprint's
	// function graphs, and without that step the overview would have nothing to list.
	UEdGraph* Function = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("GetTitleText")), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
	FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Function, true, nullptr);

	const FToolAnswer Answer = Overview(TEXT("/Game/Tests/WBP_Menu"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Keys(Answer.Data), (TArray<FString>{ TEXT("widget"), TEXT("parent_class"), TEXT("root_class"), TEXT("widget_count"), TEXT("variables"),
		TEXT("named_slots"), TEXT("animations"), TEXT("bindings"), TEXT("graphs") }));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("root_class")), TEXT("CanvasPanel"));
	// Animations, bindings and graphs are no widgets, so the count stays at the menu's four.
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("widget_count")), 4);
	TArray<FString> Variables;
	for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("variables")))
	{
		// Joins name and class, as in "Title:TextBlock", so that one array comparison checks the
		// pairs and their order.
		Variables.Add(Value->AsObject()->GetStringField(TEXT("name")) + TEXT(":") + Value->AsObject()->GetStringField(TEXT("class")));
	}
	EXPECT_EQ(Variables, (TArray<FString>{ TEXT("RootCanvas:CanvasPanel"), TEXT("Title:TextBlock"), TEXT("OkButton:Button") }));
	const TArray<TSharedPtr<FJsonValue>>& Animations = Answer.Data->GetArrayField(TEXT("animations"));
	ASSERT_EQ(Animations.Num(), 1);
	EXPECT_EQ(Animations[0]->AsString(), TEXT("FadeIn"));

	const TArray<TSharedPtr<FJsonValue>>& Bindings = Answer.Data->GetArrayField(TEXT("bindings"));
	ASSERT_EQ(Bindings.Num(), 2);
	const TSharedPtr<FJsonObject> ToFunction = Bindings[0]->AsObject();
	EXPECT_EQ(Keys(ToFunction), (TArray<FString>{ TEXT("widget"), TEXT("property"), TEXT("function"), TEXT("kind") }));
	EXPECT_EQ(ToFunction->GetStringField(TEXT("widget")), TEXT("Title"));
	EXPECT_EQ(ToFunction->GetStringField(TEXT("property")), TEXT("Text"));
	EXPECT_EQ(ToFunction->GetStringField(TEXT("function")), TEXT("GetTitleText"));
	EXPECT_EQ(ToFunction->GetStringField(TEXT("kind")), TEXT("Function"));
	// The second binding was given its kind explicitly, so the two entries together cover both
	// names.
	EXPECT_EQ(Bindings[1]->AsObject()->GetStringField(TEXT("kind")), TEXT("Property"));

	TArray<FString> Graphs;
	for (const TSharedPtr<FJsonValue>& Value : Answer.Data->GetArrayField(TEXT("graphs"))) { Graphs.Add(Value->AsString()); }
	// Last needs a non-empty array, so this has to stop the test before the next check.
	ASSERT_FALSE(Graphs.IsEmpty());
	EXPECT_EQ(Graphs.Last(), TEXT("GetTitleText")) << "event graphs first, then function graphs";
	// The number of event graphs depends on how the blueprint was created, so it is read from the
	// blueprint instead of written down. The one added is GetTitleText.
	EXPECT_EQ(Graphs.Num(), Blueprint->UbergraphPages.Num() + 1);
}

TEST_F(FReadWidgetTest, BothModesCheckTheRequestTheSameWay)
{
	MakeActorBlueprint(TEXT("BP_Actor"));
	// "[1, 2]" is well-formed JSON but no object, and gets the same answer as text that cannot be
	// parsed. An object as the widget value cannot be read as a string, so it counts as a missing
	// field. A null Suggestion again stands for an empty list.
	const struct { const TCHAR* Body; const TCHAR* Code; const TCHAR* Message; const TCHAR* Suggestion; } Cases[] = {
		{ TEXT("not json"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"), nullptr },
		{ TEXT("[1, 2]"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"), nullptr },
		{ TEXT("{}"), TEXT("MISSING_FIELD"), TEXT("'widget' field is required and must be a non-empty string"), TEXT("Check the required fields in the tool schema") },
		{ TEXT("{\"widget\": \"\"}"), TEXT("MISSING_FIELD"), TEXT("'widget' field is required and must be a non-empty string"), TEXT("Check the required fields in the tool schema") },
		{ TEXT("{\"widget\": {\"a\": 1}}"), TEXT("MISSING_FIELD"), TEXT("'widget' field is required and must be a non-empty string"), TEXT("Check the required fields in the tool schema") },
		{ TEXT("{\"widget\": \"/Game/Tests/BP_Actor\"}"), TEXT("WIDGET_BLUEPRINT_NOT_FOUND"), TEXT("'/Game/Tests/BP_Actor' is a Blueprint but not a Widget Blueprint (UMG)"),
			TEXT("read_widget only works on Widget Blueprints; use read_blueprint for ordinary Blueprints") },
		{ TEXT("{\"widget\": \"/Game/Tests/WBP_Gone\"}"), TEXT("WIDGET_BLUEPRINT_NOT_FOUND"), TEXT("Widget Blueprint not found: /Game/Tests/WBP_Gone"),
			TEXT("Use search_assets with class_filter='WidgetBlueprint' to find the correct path") },
	};
	// Seven cases for each of two handlers make 14 requests. The expected texts are shared, so a
	// wording changed for one mode alone fails here; both modes speak of read_widget, the tool the
	// agent sees.
	for (FOrvaneAIModule::FToolHandler Handler : { &FOrvaneAIModule::HandleDescribeWidget, &FOrvaneAIModule::HandleWidgetOverview })
	{
		for (const auto& Case : Cases)
		{
			const FToolAnswer Answer = CallWithText(Handler, Case.Body);
			EXPECT_FALSE(Answer.bSuccess) << Utf8(Case.Body);
			EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
			EXPECT_EQ(Answer.Message, Case.Message) << Utf8(Case.Body);
			EXPECT_EQ(Answer.Suggestions, Case.Suggestion ? TArray<FString>{ Case.Suggestion } : TArray<FString>()) << Utf8(Case.Body);
		}
	}
	// The loop above does not look at the wrapper flag, so one failing request is sent again
	// through Call to check it.
	const TSharedRef<FJsonObject> Body = Json(TEXT("{\"widget\": \"/Game/Tests/WBP_Gone\"}"));
	EXPECT_TRUE(Call(&FOrvaneAIModule::HandleDescribeWidget, Body).bWrappedAsToolError) << "the agent gets failures as tool errors";
}

TEST_F(FReadWidgetTest, LargeTreesAreCutWithANote)
{
	// A chain of nested boxes far deeper than the answer goes, and a box with more children than it lists.
	const struct { const TCHAR* Name; int32 Depth; int32 Width; int32 ShownWidgets; const TCHAR* CutPanel; int32 Omitted; } Cases[] = {
		{ TEXT("WBP_Deep"), 4000, 1, 64, TEXT("Box63"), 1 },
		{ TEXT("WBP_Wide"), 1, 2500, 2000, TEXT("Box0"), 501 },
		{ TEXT("WBP_Small"), 3, 2, 5, nullptr, 0 },
	};
	for (const auto& Case : Cases)
	{
		UWidgetBlueprint* Blueprint = MakeWidgetBlueprint(Case.Name);
		UWidgetTree* Tree = Blueprint->WidgetTree;
		UVerticalBox* Parent = Make<UVerticalBox>(Tree, TEXT("Box0"));
		Tree->RootWidget = Parent;
		// Starts at 1 for Box0. Both loops raise it once for each widget they add, so it ends at
		// 4001, 2501 and 5 for the three cases.
		int32 Total = 1;
		// Starts at level 1 because Box0 already exists, so a depth of 1 adds no box. Parent moves
		// down with every new box and ends at the deepest one.
		for (int32 Level = 1; Level < Case.Depth; ++Level, ++Total)
		{
			UVerticalBox* Box = Make<UVerticalBox>(Tree, *FString::Printf(TEXT("Box%d"), Level));
			Parent->AddChild(Box);
			Parent = Box;
		}
		// The leaves go into the deepest box, which is Box0 itself in the wide case.
		for (int32 Index = 0; Index < Case.Width; ++Index, ++Total) { Parent->AddChild(Make<UTextBlock>(Tree, *FString::Printf(TEXT("Leaf%d"), Index))); }

		// Passes the full object path, while the other tests use the package path.
		const FToolAnswer Answer = Describe(Blueprint->GetPathName());
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Case.Name);
		const TSharedPtr<FJsonObject> Data = Answer.Data;
		// The cut affects the listed widgets and not the count, which has to stay complete so that
		// the reader can tell how much is missing.
		EXPECT_EQ(Data->GetNumberField(TEXT("widget_count")), Total) << Utf8(Case.Name);
		int32 Shown = 0;
		TSharedPtr<FJsonObject> Cut;
		// Walks the answer with a list of pending widgets instead of recursion. Pop takes the last
		// one, so the visiting order is not the tree's order, which does not matter for counting.
		TArray<TSharedPtr<FJsonObject>> Pending = { Data->GetObjectField(TEXT("root")) };
		while (Pending.Num() > 0)
		{
			const TSharedPtr<FJsonObject> Widget = Pending.Pop();
			++Shown;
			// Remembers the panel that reports omitted children. Both cut cases are built so that
			// there is a single such panel: the box at the depth limit, or the one wide box.
			if (Widget->HasField(TEXT("children_omitted"))) { Cut = Widget; }
			const TArray<TSharedPtr<FJsonValue>>* Children = nullptr;
			// Text blocks have no children field, so the lookup may fail, and such a widget then
			// adds nothing to the list.
			if (Widget->TryGetArrayField(TEXT("children"), Children)) { for (const TSharedPtr<FJsonValue>& Child : *Children) { Pending.Add(Child->AsObject()); } }
		}
		EXPECT_EQ(Shown, Case.ShownWidgets) << Utf8(Case.Name);
		EXPECT_EQ(Data->HasField(TEXT("truncated")), Case.CutPanel != nullptr) << Utf8(Case.Name);
		// The small tree ends here: without a cut there is no panel or note to check.
		if (!Case.CutPanel) { continue; }
		ASSERT_TRUE(Cut) << Utf8(Case.Name);
		EXPECT_EQ(Cut->GetStringField(TEXT("name")), Case.CutPanel);
		EXPECT_EQ(Cut->GetNumberField(TEXT("children_omitted")), Case.Omitted) << Utf8(Case.Name);
		// The note has to name the full total, for example "widget_count counts all 4001" for the
		// deep chain, and not the 64 widgets shown.
		EXPECT_TRUE(Data->GetStringField(TEXT("note")).Contains(FString::Printf(TEXT("widget_count counts all %d"), Total))) << Utf8(Data->GetStringField(TEXT("note")));
	}
}
