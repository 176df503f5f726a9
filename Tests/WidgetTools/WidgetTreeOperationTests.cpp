// edit_widget's structural actions: add, remove, reparent, rename and replace widgets.
#include "WidgetToolsTestSupport.h"

#include "Animation/WidgetAnimation.h"
#include "Components/Border.h"
#include "EdGraph/EdGraph.h"
#include "K2Node_VariableGet.h"
#include "UObject/UObjectGlobals.h"
#include "WidgetBlueprint.h"

using namespace WidgetToolsTest;

namespace
{
	// Fixture for the structural actions. Tests run operations through edit_widget and then look
	// at both the report and the live widget tree.
	class FWidgetTreeOperationTest : public FWidgetToolsTest
	{
	protected:
		/** The one operation's report of an edit_widget call. */
		TSharedPtr<FJsonObject> RunOne(const FString& OperationJson, const FString& Widget = TEXT("/Game/Tests/WBP_Menu"))
		{
			// The envelope is expected to report success even for a refused operation, because the
			// refusal belongs to that operation's report.
			const FToolAnswer Answer = Edit(TEXT("[") + OperationJson + TEXT("]"), Widget);
			EXPECT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
			const TArray<TSharedPtr<FJsonObject>> Reports = Results(Answer);
			// An empty object takes the place of a missing report, so the field reads in the
			// callers have something to work on and fail as ordinary checks.
			return Reports.Num() == 1 ? Reports[0] : MakeShared<FJsonObject>();
		}

		// Takes a finished report, unlike a helper that runs the operation, so callers can choose
		// the Blueprint to edit. The message is compared whole.
		static void ExpectFailure(const TSharedPtr<FJsonObject>& Report, const TCHAR* Code, const FString& Message)
		{
			EXPECT_FALSE(Report->GetBoolField(TEXT("success"))) << Utf8(Message);
			EXPECT_EQ(Utf8(Report->GetStringField(TEXT("error_code"))), Utf8(Code));
			EXPECT_EQ(Utf8(Report->GetStringField(TEXT("message"))), Utf8(Message));
		}
	};
}

TEST_F(FWidgetTreeOperationTest, ABatchBuildsATreeOnAnEmptyWidgetBlueprint)
{
	UWidgetBlueprint* Blueprint = MakeWidgetBlueprint(TEXT("WBP_New"));
	// The operations run in the order written, so a later one can name a parent that an earlier
	// one created. The first gives no parent and, with the tree still empty, becomes the root.
	const FToolAnswer Answer = Edit(TEXT(R"([
		{"action": "add_widget", "class": "CanvasPanel", "name": "RootCanvas"},
		{"action": "add_widget", "class": "TextBlock", "name": "Title", "parent": "RootCanvas", "is_variable": true},
		{"action": "add_widget", "class": "VerticalBox", "name": "Stack", "parent": "RootCanvas", "is_variable": false},
		{"action": "add_widget", "class": "Button", "name": "OkButton", "parent": "Stack"}])"), TEXT("/Game/Tests/WBP_New"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_FALSE(Answer.bWrappedAsToolError);
	const TArray<TSharedPtr<FJsonObject>> Reports = Results(Answer);
	// Stops the test on a wrong count, because the lines below index reports 0 to 3.
	ASSERT_EQ(Reports.Num(), 4);
	EXPECT_EQ(Reports[0]->GetStringField(TEXT("set_as_root")), TEXT("true"));
	// A root has no parent and so no slot to name. The two fields part the cases: the root reports
	// "set_as_root", the children report "slot_class".
	EXPECT_FALSE(Reports[0]->HasField(TEXT("slot_class")));
	for (int32 Index = 1; Index < 4; ++Index) { EXPECT_FALSE(Reports[Index]->HasField(TEXT("set_as_root"))); }
	EXPECT_EQ(Reports[1]->GetStringField(TEXT("name")), TEXT("Title"));
	EXPECT_EQ(Reports[1]->GetStringField(TEXT("slot_class")), TEXT("CanvasPanelSlot"));
	// The slot class comes from the parent, not from the widget: a child of the canvas gets a
	// CanvasPanelSlot, a child of the vertical box a VerticalBoxSlot.
	EXPECT_EQ(Reports[3]->GetStringField(TEXT("slot_class")), TEXT("VerticalBoxSlot"));

	UWidgetTree* Tree = Blueprint->WidgetTree;
	EXPECT_TRUE(Tree->RootWidget->IsA<UCanvasPanel>());
	EXPECT_TRUE(Tree->FindWidget(FName(TEXT("Title")))->bIsVariable);
	EXPECT_FALSE(Tree->FindWidget(FName(TEXT("Stack")))->bIsVariable);
	EXPECT_TRUE(Tree->FindWidget(FName(TEXT("OkButton")))->GetParent()->IsA<UVerticalBox>());
	// Stack must have an entry as well, although it was added with "is_variable" false; the map
	// covers widgets whether or not they are variables.
	for (const TCHAR* Name : { TEXT("RootCanvas"), TEXT("Title"), TEXT("Stack"), TEXT("OkButton") })
	{
		EXPECT_TRUE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(Name))) << Utf8(Name);
	}
	// The answer carries the tree as it stands after the batch, so a caller sees the new widgets
	// without a second request.
	const TSharedPtr<FJsonObject> TreeJson = Answer.Data->GetObjectField(TEXT("tree"));
	EXPECT_TRUE(FindWidgetJson(TreeJson, TEXT("Title")));
	EXPECT_TRUE(FindWidgetJson(TreeJson, TEXT("OkButton")));
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compiled")));
	EXPECT_NE(Blueprint->GeneratedClass->FindPropertyByName(FName(TEXT("Title"))), nullptr) << "the compile made the variable";
}

TEST_F(FWidgetTreeOperationTest, AddWidgetFailuresNameTheirCause)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	// Two classes that share the beginning "WBP_Card" make that name ambiguous, which the "did you
	// mean" case below relies on. With one of them the prefix would resolve.
	BuildMenu(TEXT("WBP_CardA"));
	BuildMenu(TEXT("WBP_CardB"));
	// A Border holds a single child. Inside takes that place, so the next widget aimed at Frame
	// must meet PARENT_FULL.
	ASSERT_EQ(RunOne(TEXT(R"({"action": "add_widget", "class": "Border", "name": "Frame", "parent": "RootCanvas"})"))->GetBoolField(TEXT("success")), true);
	ASSERT_EQ(RunOne(TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "Inside", "parent": "Frame"})"))->GetBoolField(TEXT("success")), true);
	// Counted after the two additions: the menu's four widgets plus Frame and Inside make six, and
	// the refused operations must leave it at that.
	const int32 WidgetsBefore = Blueprint->GetAllSourceWidgets().Num();

	// Parents and names match in any case, but messages repeat the spelling of the request, as
	// with 'title'. Once a root exists, a missing parent is an error and is looked up as an empty
	// name. 'TITLE' clashes with a widget and 'EventGraph' with the Blueprint's graph, so a new
	// name must be free among both. 'Bad.Name' fails earlier, on its characters, and gets another
	// message.
	const struct { const TCHAR* Operation; const TCHAR* Code; const TCHAR* Message; } Cases[] = {
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock"})"), TEXT("PARENT_NOT_FOUND"), TEXT("parent '' not found") },
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock", "parent": "Nowhere"})"), TEXT("PARENT_NOT_FOUND"), TEXT("parent 'Nowhere' not found") },
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock", "parent": "title"})"), TEXT("PARENT_NOT_PANEL"),
			TEXT("parent 'title' (TextBlock) is not a panel and cannot hold children") },
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock", "parent": "Frame"})"), TEXT("PARENT_FULL"), TEXT("parent 'Frame' (Border) cannot accept more children") },
		{ TEXT(R"({"action": "add_widget", "class": "NotARealWidgetXyz", "parent": "Stack"})"), TEXT("UNKNOWN_WIDGET_CLASS"), TEXT("unknown widget class 'NotARealWidgetXyz'") },
		{ TEXT(R"({"action": "add_widget", "class": "WBP_Card", "parent": "Stack"})"), TEXT("UNKNOWN_WIDGET_CLASS"),
			TEXT("unknown widget class 'WBP_Card' (did you mean: WBP_CardA_C, WBP_CardB_C)") },
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "TITLE", "parent": "Stack"})"), TEXT("INVALID_NAME"), TEXT("name 'TITLE' is not valid/unique") },
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "EventGraph", "parent": "Stack"})"), TEXT("INVALID_NAME"), TEXT("name 'EventGraph' is not valid/unique") },
		{ TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "Bad.Name", "parent": "Stack"})"), TEXT("INVALID_NAME"), TEXT("'name' is not a valid widget name: 'Bad.Name' contains '.'") },
	};
	// The cases share one Blueprint and run in turn, so each relies on the ones before it having
	// changed nothing.
	for (const auto& Case : Cases) { ExpectFailure(RunOne(Case.Operation), Case.Code, Case.Message); }
	EXPECT_EQ(Blueprint->GetAllSourceWidgets().Num(), WidgetsBefore);
}

TEST_F(FWidgetTreeOperationTest, AWidgetThatFoundNoParentLeavesNothingBehind)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	ExpectFailure(RunOne(TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "Ghost", "parent": "Nowhere"})")), TEXT("PARENT_NOT_FOUND"),
		TEXT("parent 'Nowhere' not found"));
	// This finds any object that has the widget tree as its outer, attached to a panel or not. A
	// search from the root down would miss a widget that was created and then left without a
	// parent.
	EXPECT_EQ(StaticFindObjectFast(nullptr, Blueprint->WidgetTree, FName(TEXT("Ghost"))), nullptr) << "no unattached widget stays in the tree";

	const TSharedPtr<FJsonObject> Retry = RunOne(TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "Ghost", "parent": "Stack", "index": 0.9})"));
	EXPECT_TRUE(Retry->GetBoolField(TEXT("success"))) << "the name is still free";
	// The index is cut from 0.9 to 0, which puts Ghost in front of OkButton; rounding would have
	// placed it behind.
	EXPECT_EQ(VisitOrder(Blueprint->WidgetTree), "RootCanvas Title Stack Ghost OkButton") << "index 0.9 is index 0";
}

TEST_F(FWidgetTreeOperationTest, WithoutARootANamedParentIsStillRequiredToExist)
{
	UWidgetBlueprint* Blueprint = MakeWidgetBlueprint(TEXT("WBP_Empty"));
	// An empty tree does not excuse a wrong parent name. If the name were ignored here, the text
	// block would silently become the root.
	ExpectFailure(RunOne(TEXT(R"({"action": "add_widget", "class": "TextBlock", "parent": "Canvas"})"), TEXT("/Game/Tests/WBP_Empty")), TEXT("PARENT_NOT_FOUND"),
		TEXT("parent 'Canvas' not found"));
	EXPECT_EQ(Blueprint->WidgetTree->RootWidget, nullptr);
	// Neither parent nor name is given, so the widget becomes the root under a generated name. The
	// report must return that name, since the caller has no other way to refer to the widget. The
	// spaced class name shows that the forgiving lookup applies here too.
	const TSharedPtr<FJsonObject> Root = RunOne(TEXT(R"({"action": "add_widget", "class": "Text Block"})"), TEXT("/Game/Tests/WBP_Empty"));
	EXPECT_EQ(Root->GetStringField(TEXT("set_as_root")), TEXT("true")) << "any class may be the root";
	EXPECT_TRUE(Blueprint->WidgetTree->RootWidget->IsA<UTextBlock>());
	EXPECT_EQ(Root->GetStringField(TEXT("name")), Blueprint->WidgetTree->RootWidget->GetName()) << "the engine picked the name";
}

TEST_F(FWidgetTreeOperationTest, ReparentMovesWidgetsAndKeepsTheHierarchyATree)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	// Frame is filled with Inside at once, to have a full panel for the PARENT_FULL case below.
	RunOne(TEXT(R"({"action": "add_widget", "class": "Border", "name": "Frame", "parent": "RootCanvas"})"));
	RunOne(TEXT(R"({"action": "add_widget", "class": "TextBlock", "name": "Inside", "parent": "Frame"})"));

	// Title leaves the canvas for the vertical box and its slot changes type with it. Index 0 puts
	// it before OkButton, as the visit order below shows.
	const TSharedPtr<FJsonObject> Moved = RunOne(TEXT(R"({"action": "reparent_widget", "name": "Title", "new_parent": "Stack", "index": 0})"));
	EXPECT_TRUE(Moved->GetBoolField(TEXT("success")));
	EXPECT_EQ(Moved->GetStringField(TEXT("slot_class")), TEXT("VerticalBoxSlot"));
	EXPECT_EQ(Blueprint->WidgetTree->FindWidget(FName(TEXT("Title")))->GetParent()->GetName(), TEXT("Stack"));
	EXPECT_EQ(VisitOrder(Blueprint->WidgetTree), "RootCanvas Stack Title OkButton Frame Inside");

	// The first case has neither a valid widget nor a valid parent and reports the widget, so that
	// check comes first. A button is a panel too, so moving Stack into its own OkButton passes the
	// panel check and has to be refused as a cycle: the pair would hold each other and be cut off
	// from the root. Moving the root into Stack is the same mistake. Inside is already Frame's
	// child, yet the full Frame still refuses it.
	const struct { const TCHAR* Operation; const TCHAR* Code; const TCHAR* Message; } Cases[] = {
		{ TEXT(R"({"action": "reparent_widget", "name": "Nobody", "new_parent": "Nowhere"})"), TEXT("WIDGET_NOT_FOUND"), TEXT("widget 'Nobody' not found") },
		{ TEXT(R"({"action": "reparent_widget", "name": "Title", "new_parent": "Nowhere"})"), TEXT("PARENT_NOT_FOUND"), TEXT("new_parent 'Nowhere' not found") },
		{ TEXT(R"({"action": "reparent_widget", "name": "OkButton", "new_parent": "Title"})"), TEXT("PARENT_NOT_PANEL"), TEXT("new_parent 'Title' (TextBlock) is not a panel") },
		{ TEXT(R"({"action": "reparent_widget", "name": "Stack", "new_parent": "Stack"})"), TEXT("INVALID_REPARENT"), TEXT("a widget cannot be parented to itself") },
		{ TEXT(R"({"action": "reparent_widget", "name": "Inside", "new_parent": "Frame"})"), TEXT("PARENT_FULL"), TEXT("new_parent 'Frame' cannot accept more children") },
		{ TEXT(R"({"action": "reparent_widget", "name": "Stack", "new_parent": "OkButton"})"), TEXT("INVALID_REPARENT"),
			TEXT("new_parent 'OkButton' lies inside 'Stack' and cannot hold it") },
		{ TEXT(R"({"action": "reparent_widget", "name": "RootCanvas", "new_parent": "Stack"})"), TEXT("INVALID_REPARENT"),
			TEXT("new_parent 'Stack' lies inside 'RootCanvas' and cannot hold it") },
	};
	for (const auto& Case : Cases) { ExpectFailure(RunOne(Case.Operation), Case.Code, Case.Message); }
	EXPECT_EQ(VisitOrder(Blueprint->WidgetTree), "RootCanvas Stack Title OkButton Frame Inside") << "failures change nothing";
}

// A widget's name is kept in several places besides the widget itself. The test plants one
// reference of each kind, renames once, and checks that they all follow.
TEST_F(FWidgetTreeOperationTest, RenameCarriesVariableBindingsAnimationsAndGetters)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	// The getter refers to the variable by name, so a rename that passed it by would leave it
	// reading a variable that no longer exists.
	UK2Node_VariableGet* Getter = PlaceGetter(Blueprint, TEXT("Title"));
	FDelegateEditorBinding Binding;
	Binding.ObjectName = TEXT("Title");
	Binding.PropertyName = FName(TEXT("Text"));
	Binding.FunctionName = FName(TEXT("GetTitleText"));
	Blueprint->Bindings.Add(Binding);
	UWidgetAnimation* Animation = NewObject<UWidgetAnimation>(Blueprint, UWidgetAnimation::StaticClass(), FName(TEXT("FadeIn")), RF_Transactional);
	FWidgetAnimationBinding AnimationBinding;
	AnimationBinding.WidgetName = FName(TEXT("Title"));
	Animation->AnimationBindings.Add(AnimationBinding);
	Blueprint->Animations.Add(Animation);
	// The GUID is read before the rename, as the old name is expected to lose its entry to the new
	// one.
	const FGuid TitleId = Blueprint->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("Title")));

	// The old name is written in lower case, so the rename has to work from the widget it found.
	// Comparing the request's spelling exactly would miss the references to "Title".
	const FToolAnswer Answer = Edit(TEXT(R"([{"action": "rename_widget", "name": "title", "new_name": "HeaderText"}])"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TSharedPtr<FJsonObject> Report = Results(Answer)[0];
	EXPECT_TRUE(Report->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	EXPECT_EQ(Report->GetStringField(TEXT("new_name")), TEXT("HeaderText"));
	// A successful compile shows that the graph fits the renamed variable, beyond the single
	// references checked below.
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compiled")));
	UWidgetTree* Tree = Blueprint->WidgetTree;
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("Title"))), nullptr);
	ASSERT_NE(Tree->FindWidget(FName(TEXT("HeaderText"))), nullptr);
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("HeaderText")))->GetDisplayLabel(), TEXT("HeaderText"));
	EXPECT_EQ(Getter->GetVarName(), FName(TEXT("HeaderText")));
	// The GUID moves along with the name instead of being made anew, so the variable keeps its
	// identity across the rename.
	EXPECT_EQ(Blueprint->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("HeaderText"))), TitleId);
	// The property binding stores the widget's name as a string and the animation binding as an
	// FName, so the rename has to reach two separate lists.
	EXPECT_EQ(Blueprint->Bindings[0].ObjectName, TEXT("HeaderText"));
	EXPECT_EQ(Animation->AnimationBindings[0].WidgetName, FName(TEXT("HeaderText")));
}

TEST_F(FWidgetTreeOperationTest, RenameRefusesMissingEmptyAndTakenNames)
{
	BuildMenu();
	// The refusals fall into three kinds: the widget is missing, the new name is absent or
	// malformed, or the name is taken. 'stack' clashes with Stack because names ignore case.
	// "None" looks like a normal word, but as an FName it equals the empty name.
	const struct { const TCHAR* Operation; const TCHAR* Code; const TCHAR* Message; } Cases[] = {
		{ TEXT(R"({"action": "rename_widget", "name": "Nobody", "new_name": "X"})"), TEXT("WIDGET_NOT_FOUND"), TEXT("widget 'Nobody' not found") },
		{ TEXT(R"({"action": "rename_widget", "name": "Title"})"), TEXT("INVALID_NAME"), TEXT("'new_name' must be non-empty") },
		{ TEXT(R"({"action": "rename_widget", "name": "Title", "new_name": "stack"})"), TEXT("INVALID_NAME"), TEXT("name 'stack' is not valid/unique") },
		{ TEXT(R"({"action": "rename_widget", "name": "Title", "new_name": "EventGraph"})"), TEXT("INVALID_NAME"), TEXT("name 'EventGraph' is not valid/unique") },
		{ TEXT(R"({"action": "rename_widget", "name": "Title", "new_name": "Bad/Name"})"), TEXT("INVALID_NAME"), TEXT("'new_name' is not a valid widget name: 'Bad/Name' contains '/'") },
		{ TEXT(R"({"action": "rename_widget", "name": "Title", "new_name": "None"})"), TEXT("INVALID_NAME"), TEXT("'new_name' is not a valid widget name: None is the engine's empty name") },
	};
	for (const auto& Case : Cases) { ExpectFailure(RunOne(Case.Operation), Case.Code, Case.Message); }
	// The widget already holds this name, so the uniqueness check must leave the widget itself out
	// of the comparison.
	EXPECT_TRUE(RunOne(TEXT(R"({"action": "rename_widget", "name": "Title", "new_name": "Title"})"))->GetBoolField(TEXT("success"))) << "its own name is valid";
}

TEST_F(FWidgetTreeOperationTest, RemoveReportsGraphReferencesAndDeletesAnyway)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	// Gives Title one reader in the event graph. Stack has none, so the two reports below can be
	// compared.
	UK2Node_VariableGet* Getter = PlaceGetter(Blueprint, TEXT("Title"));
	// Both removals go in one batch, which lets the answer show the reports side by side and a
	// single compile result for the finished state.
	const FToolAnswer Answer = Edit(TEXT(R"([{"action": "remove_widget", "name": "Title"}, {"action": "remove_widget", "name": "Stack"}])"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	const TArray<TSharedPtr<FJsonObject>> Reports = Results(Answer);
	EXPECT_TRUE(Reports[0]->GetBoolField(TEXT("success")));
	const TArray<TSharedPtr<FJsonValue>>& References = Reports[0]->GetArrayField(TEXT("graph_references"));
	ASSERT_EQ(References.Num(), 1);
	// A reference is written as graph name, colon, node name, which is enough to find the node
	// that still reads the removed widget.
	EXPECT_EQ(References[0]->AsString(), Getter->GetGraph()->GetName() + TEXT(":") + Getter->GetName());
	// Without references the field is left out altogether rather than sent as an empty list.
	EXPECT_FALSE(Reports[1]->HasField(TEXT("graph_references")));
	EXPECT_EQ(VisitOrder(Blueprint->WidgetTree), "RootCanvas") << "the subtree went with Stack";
	// The edit as a whole succeeded although the Blueprint no longer compiles, so callers need to
	// read "compiled" separately from success.
	EXPECT_FALSE(Answer.Data->GetBoolField(TEXT("compiled"))) << "the getter now reads nothing";
	ExpectFailure(RunOne(TEXT(R"({"action": "remove_widget", "name": "Title"})")), TEXT("WIDGET_NOT_FOUND"), TEXT("widget 'Title' not found"));
}

TEST_F(FWidgetTreeOperationTest, ReplaceSwapsTheClassInPlace)
{
	UWidgetBlueprint* Blueprint = MakeWidgetBlueprint(TEXT("WBP_Swap"));
	const FString Path = TEXT("/Game/Tests/WBP_Swap");
	// Label comes first under Root so that the replacement's position can be checked, and Column
	// gets two rows so that it cannot fit into a panel for one child.
	Edit(TEXT(R"([{"action": "add_widget", "class": "CanvasPanel", "name": "Root"}, {"action": "add_widget", "class": "TextBlock", "name": "Label", "parent": "Root"},
		{"action": "add_widget", "class": "VerticalBox", "name": "Column", "parent": "Root"}, {"action": "add_widget", "class": "TextBlock", "name": "Row1", "parent": "Column"},
		{"action": "add_widget", "class": "TextBlock", "name": "Row2", "parent": "Column"}])"), Path);

	// Label has no children, so any class can take its place. The new button must keep both the
	// name and index 0, ahead of Column.
	EXPECT_TRUE(RunOne(TEXT(R"({"action": "replace_widget", "name": "Label", "class": "Button"})"), Path)->GetBoolField(TEXT("success")));
	UPanelWidget* Root = Cast<UPanelWidget>(Blueprint->WidgetTree->RootWidget);
	// Stops here if the count is off, since the next lines dereference the child at index 0. A
	// count of 3 would mean the new widget was added beside the old one.
	ASSERT_EQ(Root->GetChildrenCount(), 2);
	EXPECT_TRUE(Root->GetChildAt(0)->IsA<UButton>());
	EXPECT_EQ(Root->GetChildAt(0)->GetName(), TEXT("Label"));

	// The first case names an unknown widget and an unknown class and reports the widget, so that
	// check comes first. In the last, Column's two rows meet a Border with room for one child, and
	// the swap is refused rather than dropping a row.
	const struct { const TCHAR* Operation; const TCHAR* Code; const TCHAR* Message; } Cases[] = {
		{ TEXT(R"({"action": "replace_widget", "name": "Nobody", "class": "Nothing"})"), TEXT("WIDGET_NOT_FOUND"), TEXT("widget 'Nobody' not found") },
		{ TEXT(R"({"action": "replace_widget", "name": "Label", "class": "NotARealWidgetXyz"})"), TEXT("UNKNOWN_WIDGET_CLASS"), TEXT("unknown widget class 'NotARealWidgetXyz'") },
		{ TEXT(R"({"action": "replace_widget", "name": "Column", "class": "Border"})"), TEXT("REPLACE_FAILED"),
			TEXT("could not replace 'Column' (VerticalBox) with Border: its children need a panel that can hold them all") },
	};
	for (const auto& Case : Cases) { ExpectFailure(RunOne(Case.Operation, Path), Case.Code, Case.Message); }
	// Checks order and nesting after the refusals; the class check that follows shows that Column
	// was not left half replaced.
	EXPECT_EQ(VisitOrder(Blueprint->WidgetTree), "Root Label Column Row1 Row2");
	EXPECT_TRUE(Blueprint->WidgetTree->FindWidget(FName(TEXT("Column")))->IsA<UVerticalBox>());
}

TEST_F(FWidgetTreeOperationTest, ARemovalThatLeavesTheWidgetInTheTreeFails)
{
	UWidgetBlueprint* Blueprint = BuildMenu();
	// A widget whose slot no longer names it (what a Slot of None once made) cannot be taken out of its panel.
	UWidget* Title = Blueprint->WidgetTree->FindWidget(FName(TEXT("Title")));
	ASSERT_NE(Title, nullptr);
	// A widget finds its parent through its own Slot, while the panel keeps a separate list of
	// slots. Clearing one side leaves Title in the canvas's list but with no way back to the
	// canvas.
	Title->Slot = nullptr;
	// The operation must judge by the outcome, not by having made the attempt: reporting success
	// here would tell the caller that a widget still in the tree was gone.
	const TSharedPtr<FJsonObject> Report = RunOne(TEXT(R"({"action": "remove_widget", "name": "Title"})"));
	EXPECT_FALSE(Report->GetBoolField(TEXT("success")));
	EXPECT_EQ(Utf8(Report->GetStringField(TEXT("error_code"))), "REMOVE_FAILED");
}
