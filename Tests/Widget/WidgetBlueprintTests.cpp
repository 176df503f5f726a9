// Widget Blueprints: deleting and replacing widgets, compiling widget variables, names, creation, undo, saving.
#include "WidgetTestSupport.h"

#include "Animation/WidgetAnimation.h"
#include "Blueprint/UserWidget.h"
#include "AssetToolsModule.h"
#include "Components/Border.h"
#include "Components/CanvasPanel.h"
#include "Components/HorizontalBox.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "EdGraph/EdGraph.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HAL/FileManager.h"
#include "IAssetTools.h"
#include "K2Node_VariableGet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/Kismet2NameValidators.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "ScopedTransaction.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "TestSupport.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "WidgetBlueprintEditorUtils.h"
#include "WidgetBlueprintFactory.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	/** Root canvas "Root" holding text "Title" (a variable, placed) and vertical box "Stack" holding button-like
	 *  text "Caption"; one binding and one animation name "Title". */
	class FWidgetBlueprintTest : public FWidgetTest
	{
	protected:
		// The fields below stay null until this runs, so a test that uses them calls it first. A
		// failed ASSERT here ends Build but not the test.
		void Build(const TCHAR* Name = TEXT("WBP_Menu"))
		{
			Blueprint = MakeWidgetBlueprint(Name);
			ASSERT_NE(Blueprint, nullptr);
			Tree = Blueprint->WidgetTree;
			Root = Make<UCanvasPanel>(Tree, TEXT("Root"));
			// Constructing a widget does not make it the root; without this assignment the canvas
			// would be one more unattached widget in the tree.
			Tree->RootWidget = Root;
			Title = Make<UTextBlock>(Tree, TEXT("Title"));
			Title->SetText(FText::FromString(TEXT("Hello")));
			UCanvasPanelSlot* TitleSlot = Cast<UCanvasPanelSlot>(Root->AddChild(Title));
			TitleSlot->SetPosition(FVector2D(100.0, 50.0));
			Stack = Make<UVerticalBox>(Tree, TEXT("Stack"));
			// Cleared before the compile at the end, so the generated class gets no member for
			// Stack while the other widgets keep their default.
			Stack->bIsVariable = false;
			Root->AddChild(Stack);
			Caption = Make<UTextBlock>(Tree, TEXT("Caption"));
			Stack->AddChild(Caption);
			// Gives each source widget's name an id, Stack included. The tests for deleting,
			// saving, renaming and duplicating look these ids up again.
			for (UWidget* Widget : Blueprint->GetAllSourceWidgets()) { Blueprint->OnVariableAdded(Widget->GetFName()); }

			FDelegateEditorBinding Binding;
			Binding.ObjectName = TEXT("Title");
			Binding.PropertyName = FName(TEXT("Text"));
			Binding.FunctionName = FName(TEXT("GetTitleText"));
			Blueprint->Bindings.Add(Binding);
			// Add copied the struct, so it can be changed and added again. Bindings[0] names Title
			// and Bindings[1] names Caption; later tests rely on that order.
			Binding.ObjectName = TEXT("Caption");
			Blueprint->Bindings.Add(Binding);
			// RF_Transactional lets the undo system record changes to the animation.
			UWidgetAnimation* Animation = NewObject<UWidgetAnimation>(Blueprint, UWidgetAnimation::StaticClass(), FName(TEXT("FadeIn")), RF_Transactional);
			FWidgetAnimationBinding AnimationBinding;
			AnimationBinding.WidgetName = FName(TEXT("Title"));
			Animation->AnimationBindings.Add(AnimationBinding);
			// Two entries, Title first and then Root, let a test delete one widget and see that
			// the other entry survives.
			AnimationBinding.WidgetName = FName(TEXT("Root"));
			Animation->AnimationBindings.Add(AnimationBinding);
			Blueprint->Animations.Add(Animation);
			FKismetEditorUtilities::CompileBlueprint(Blueprint);
		}

		// Places a node that reads a variable of the Blueprint itself in the event graph.
		UK2Node_VariableGet* PlaceGetter(const TCHAR* VariableName)
		{
			FGraphNodeCreator<UK2Node_VariableGet> Creator(*FBlueprintEditorUtils::FindEventGraph(Blueprint));
			UK2Node_VariableGet* Node = Creator.CreateNode();
			// The reference has to be set before Finalize, which allocates the pins from it. The
			// creator also requires Finalize to be called before it is destroyed.
			Node->VariableReference.SetSelfMember(FName(VariableName));
			Creator.Finalize();
			return Node;
		}

		// Wraps template widgets in the reference type the editor utilities take. The editor
		// argument is null because no Blueprint editor is open in these tests.
		static TSet<FWidgetReference> Refs(std::initializer_list<UWidget*> Widgets)
		{
			TSet<FWidgetReference> Set;
			for (UWidget* Widget : Widgets) { Set.Add(FWidgetReference::FromTemplate(nullptr, Widget)); }
			return Set;
		}

		// Plain pointers into the Blueprint made by Build. They own nothing and go stale once the
		// objects are reset, in TearDown or in the middle of the saving test.
		UWidgetBlueprint* Blueprint = nullptr;
		UWidgetTree* Tree = nullptr;
		UCanvasPanel* Root = nullptr;
		UTextBlock* Title = nullptr;
		UVerticalBox* Stack = nullptr;
		UTextBlock* Caption = nullptr;
	};
}

// Follows the generated class through three compiles: the one in Build, a clean one with a getter
// placed, and a failing one after the getter's widget is gone.
TEST_F(FWidgetBlueprintTest, CompileAddsOneMemberPerVariableWidgetAndAGetterOfARemovedWidgetFails)
{
	Build();
	UClass* Generated = Blueprint->GeneratedClass.Get();
	ASSERT_TRUE(Generated && Generated->IsA<UWidgetBlueprintGeneratedClass>());
	EXPECT_TRUE(Generated->IsChildOf(UUserWidget::StaticClass()));
	FObjectProperty* TitleProperty = CastField<FObjectProperty>(Generated->FindPropertyByName(FName(TEXT("Title"))));
	ASSERT_NE(TitleProperty, nullptr);
	EXPECT_EQ(TitleProperty->PropertyClass, UTextBlock::StaticClass());
	EXPECT_TRUE(TitleProperty->HasAnyPropertyFlags(CPF_BlueprintVisible));
	// Root's bIsVariable was never touched, so the default is enough to get a member.
	EXPECT_NE(Generated->FindPropertyByName(FName(TEXT("Root"))), nullptr);
	EXPECT_EQ(Generated->FindPropertyByName(FName(TEXT("Stack"))), nullptr); // not a variable

	UK2Node_VariableGet* Getter = PlaceGetter(TEXT("Caption"));
	// The output pin carries the variable's name, so finding it shows that the getter resolved
	// against the class compiled in Build.
	ASSERT_NE(Getter->FindPin(FName(TEXT("Caption"))), nullptr);
	// A clean compile first makes sure that the error counted further down comes from the deletion
	// and not from placing the node.
	FCompilerResultsLog Clean;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Clean);
	EXPECT_EQ(Clean.NumErrors, 0);
	EXPECT_EQ(Blueprint->Status, BS_UpToDate);

	// Only Stack is named here, but the getter reads Caption. Caption is Stack's child and goes
	// with it, which leaves the getter without a variable.
	FWidgetBlueprintEditorUtils::DeleteWidgets(Blueprint, Refs({ Stack }), EDeleteWidgetWarningType::DeleteSilently);
	FCompilerResultsLog Broken;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Broken);
	EXPECT_EQ(Broken.NumErrors, 1);
	// The single error must be filed under the getter node, so that a user can be led to it.
	EXPECT_EQ(Broken.GetMessagesForNode(Getter).Num(), 1);
	EXPECT_EQ(Blueprint->Status, BS_Error);
}

TEST_F(FWidgetBlueprintTest, DeleteWidgetsRemovesTheSubtreeWithItsBindingsAnimationBindingsAndNames)
{
	Build();
	// Caption is not listed; it has to go as part of Stack's subtree.
	FWidgetBlueprintEditorUtils::DeleteWidgets(Blueprint, Refs({ Stack, Title }), EDeleteWidgetWarningType::DeleteSilently);
	EXPECT_EQ(VisitOrder(Tree), "Root");
	EXPECT_EQ(Root->GetChildrenCount(), 0);
	// Both bindings disappear: Title's because it was deleted by name, Caption's because its
	// parent was.
	ASSERT_EQ(Blueprint->Bindings.Num(), 0);
	// Of the two entries, Title and Root, the one for Root is left.
	ASSERT_EQ(Blueprint->Animations[0]->AnimationBindings.Num(), 1);
	EXPECT_EQ(Blueprint->Animations[0]->AnimationBindings[0].WidgetName, FName(TEXT("Root")));
	EXPECT_FALSE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Caption"))));
	EXPECT_TRUE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Root"))));
	// The names are free again: a new widget may take one.
	EXPECT_NE(Make<UTextBlock>(Tree, TEXT("Caption")), nullptr);
	// The fixture still points at the old Caption object. It must have left the tree, because two
	// objects with the same outer cannot share a name.
	EXPECT_NE(Caption->GetOuter(), Tree);

	// The root itself can go too.
	FWidgetBlueprintEditorUtils::DeleteWidgets(Blueprint, Refs({ Root }), EDeleteWidgetWarningType::WarnAndAskUser);
	EXPECT_EQ(Tree->RootWidget, nullptr);
	// The entry for Root was the last one left from the first deletion.
	EXPECT_EQ(Blueprint->Animations[0]->AnimationBindings.Num(), 0);
}

// Replaces a panel, the root and a leaf in turn on the same Blueprint, so each step starts from
// the result of the one before. One refused replacement sits in between.
TEST_F(FWidgetBlueprintTest, ReplaceWidgetsKeepsTheNameSlotChildrenAndReferences)
{
	Build();
	// Taken before the call so that the slot object itself can be compared afterwards: the new box
	// must sit in this very slot, not in a fresh one.
	UPanelSlot* StackSlot = Stack->Slot;
	ASSERT_TRUE(FWidgetBlueprintEditorUtils::ReplaceWidgets(Blueprint, Refs({ Stack }), UHorizontalBox::StaticClass(), EReplaceWidgetNamingMethod::MaintainNameAndReferences));
	UWidget* Replaced = Tree->FindWidget(FName(TEXT("Stack")));
	ASSERT_TRUE(Replaced && Replaced->IsA<UHorizontalBox>());
	EXPECT_EQ(Replaced->Slot, StackSlot);
	// Index 1 because Title is child 0 of the canvas; the replacement must not move to the end.
	EXPECT_EQ(Root->GetChildAt(1), Replaced);
	// Build cleared the flag on the old Stack, and the new widget has to take it over along with
	// the name.
	EXPECT_FALSE(Replaced->bIsVariable);
	EXPECT_EQ(Cast<UPanelWidget>(Replaced)->GetChildAt(0), Caption);
	// The child is the same object, but its slot must now be of the class that a horizontal box
	// makes.
	EXPECT_TRUE(Caption->Slot->IsA<UHorizontalBoxSlot>());
	EXPECT_EQ(VisitOrder(Tree), "Root Title Stack Caption");

	// The root too; the title keeps its canvas slot and position.
	ASSERT_TRUE(FWidgetBlueprintEditorUtils::ReplaceWidgets(Blueprint, Refs({ Root }), UCanvasPanel::StaticClass(), EReplaceWidgetNamingMethod::MaintainNameAndReferences));
	// The name stays while the object changes, so the fixture's Root now points at the replaced
	// canvas.
	EXPECT_NE(Tree->RootWidget.Get(), Root);
	EXPECT_EQ(Tree->RootWidget->GetName(), TEXT("Root"));
	EXPECT_EQ(Cast<UCanvasPanelSlot>(Title->Slot)->GetPosition(), FVector2D(100.0, 50.0));

	// A text block could not hold the box's children: nothing changes.
	EXPECT_FALSE(FWidgetBlueprintEditorUtils::ReplaceWidgets(Blueprint, Refs({ Replaced }), UTextBlock::StaticClass(), EReplaceWidgetNamingMethod::MaintainNameAndReferences));
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("Stack"))), Replaced);
	EXPECT_EQ(VisitOrder(Tree), "Root Title Stack Caption");

	// A leaf widget becomes a button in the same slot; bindings still name it.
	ASSERT_TRUE(FWidgetBlueprintEditorUtils::ReplaceWidgets(Blueprint, Refs({ Title }), FindObject<UClass>(nullptr, TEXT("/Script/UMG.Button")),
		EReplaceWidgetNamingMethod::MaintainNameAndReferences));
	// The button's class is looked up by path and checked by name, so the test needs no include of
	// the Button header.
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("Title")))->GetClass()->GetName(), TEXT("Button"));
	EXPECT_TRUE(Tree->FindWidget(FName(TEXT("Title")))->bIsVariable);
	// Index 0 is the binding that Build added for Title.
	EXPECT_EQ(Blueprint->Bindings[0].ObjectName, TEXT("Title"));
	FCompilerResultsLog Log;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	EXPECT_EQ(Log.NumErrors, 0);
}

// Each case gives a wanted name and the current name of the thing being renamed, or NAME_None for
// something new.
TEST_F(FWidgetBlueprintTest, TheNameValidatorCountsWidgetNamesAsTaken)
{
	Build();
	// Belongs to the tree but hangs under no panel. Its name must still count as taken, since the
	// tree cannot hold a second object with that name.
	Make<UTextBlock>(Tree, TEXT("Unattached"));
	// "stack" collides with Stack because names ignore case. "Title" is taken for a newcomer but
	// fine for the widget that already has that name.
	const struct { const TCHAR* Name; FName Existing; EValidatorResult::Type Expected; } Cases[] = {
		{ TEXT("Title"), NAME_None, EValidatorResult::AlreadyInUse },
		{ TEXT("stack"), NAME_None, EValidatorResult::AlreadyInUse },
		{ TEXT("Unattached"), NAME_None, EValidatorResult::AlreadyInUse },
		{ TEXT("Title"), FName(TEXT("Title")), EValidatorResult::Ok },
		{ TEXT("HeaderText"), FName(TEXT("Title")), EValidatorResult::Ok },
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Name));
		FKismetNameValidator Validator(Blueprint, Case.Existing);
		EXPECT_EQ(Validator.IsValid(FString(Case.Name)), Case.Expected);
	}
}

// Uses one factory object for three assets. Its settings carry over from call to call, so the
// order of the three steps matters.
TEST_F(FWidgetBlueprintTest, TheFactoryMakesWidgetBlueprintsThroughTheAssetTools)
{
	UWidgetBlueprintFactory* Factory = NewObject<UWidgetBlueprintFactory>();
	UWidgetBlueprint* Empty = Cast<UWidgetBlueprint>(IAssetTools::Get().CreateAsset(TEXT("WBP_Empty"), TEXT("/Game/UI"), UWidgetBlueprint::StaticClass(), Factory));
	ASSERT_NE(Empty, nullptr);
	EXPECT_EQ(Empty->GetPathName(), TEXT("/Game/UI/WBP_Empty.WBP_Empty"));
	// No parent class was set on the factory, so UserWidget is its default.
	EXPECT_EQ(Empty->ParentClass.Get(), UUserWidget::StaticClass());
	ASSERT_NE(Empty->WidgetTree, nullptr);
	// Without a root class the tree exists but is empty.
	EXPECT_EQ(Empty->WidgetTree->RootWidget, nullptr);
	EXPECT_TRUE(Empty->GeneratedClass.Get() && Empty->GeneratedClass->IsA<UWidgetBlueprintGeneratedClass>());
	EXPECT_NE(FBlueprintEditorUtils::FindEventGraph(Empty), nullptr);

	Factory->RootWidgetClass = UVerticalBox::StaticClass();
	UWidgetBlueprint* Rooted = Cast<UWidgetBlueprint>(IAssetTools::Get().CreateAsset(TEXT("WBP_Rooted"), TEXT("/Game/UI"), UWidgetBlueprint::StaticClass(), Factory));
	ASSERT_NE(Rooted, nullptr);
	ASSERT_TRUE(Rooted->WidgetTree->RootWidget && Rooted->WidgetTree->RootWidget->IsA<UVerticalBox>());
	// A root made by the factory needs an id in the map just like a widget added later.
	EXPECT_TRUE(Rooted->WidgetVariableNameToGuidMap.Contains(Rooted->WidgetTree->RootWidget->GetFName()));

	// Actor does not derive from UserWidget, so creation has to return null. RootWidgetClass is
	// still VerticalBox here.
	Factory->ParentClass = FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
	EXPECT_EQ(IAssetTools::Get().CreateAsset(TEXT("WBP_Actor"), TEXT("/Game/UI"), UWidgetBlueprint::StaticClass(), Factory), nullptr);
}

TEST_F(FWidgetBlueprintTest, OneUndoTakesBackAWidgetAddAndARemoval)
{
	Build();
	// GEditor carries out the undo and redo below, so the engine has to exist before the first
	// transaction. Build ran earlier and stays outside the undo step.
	CreateEditorEngine();
	{
		// The braces matter: the transaction closes when this object is destroyed, and
		// UndoTransaction must come after that.
		FScopedTransaction Transaction(FText::FromString(TEXT("Add")));
		// Modify records an object's state and therefore comes before its change. An object
		// changed without it would keep the change after undo.
		Blueprint->Modify();
		Tree->Modify();
		UTextBlock* Added = Tree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName(TEXT("Added")));
		Stack->Modify();
		Stack->InsertChildAt(0, Added);
		Blueprint->OnVariableAdded(Added->GetFName());
		// RemoveChild changes both sides, the panel's child list and the widget's Slot, so Title
		// is recorded as well as Root.
		Title->Modify();
		Root->Modify();
		Root->RemoveChild(Title);
	}
	// Title is gone from the canvas, and Added went in at index 0 of Stack, ahead of Caption.
	EXPECT_EQ(VisitOrder(Tree), "Root Stack Added Caption");
	GEditor->UndoTransaction();
	EXPECT_EQ(VisitOrder(Tree), "Root Title Stack Caption");
	EXPECT_EQ(Title->GetParent(), Root);
	// Undo must bring Title back to its old place, not append it behind Stack.
	EXPECT_EQ(Root->GetChildAt(0), Title);
	EXPECT_EQ(Caption->Slot->Parent, Stack);
	// The id map lives in the Blueprint, so the Blueprint's own Modify call covers it.
	EXPECT_FALSE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Added"))));
	GEditor->RedoTransaction();
	EXPECT_EQ(VisitOrder(Tree), "Root Stack Added Caption");
	DestroyEditorEngine();
}

// Nothing here calls Modify, so the full undo shows that DeleteWidgets records the objects it
// changes by itself.
TEST_F(FWidgetBlueprintTest, DeleteWidgetsIsUndoneInOneStep)
{
	Build();
	CreateEditorEngine();
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Delete")));
		FWidgetBlueprintEditorUtils::DeleteWidgets(Blueprint, Refs({ Stack }), EDeleteWidgetWarningType::DeleteSilently);
	}
	EXPECT_EQ(VisitOrder(Tree), "Root Title");
	GEditor->UndoTransaction();
	EXPECT_EQ(VisitOrder(Tree), "Root Title Stack Caption");
	// Deleting moved Caption out of the tree; undo has to restore its outer as well as its place
	// in the panel.
	EXPECT_EQ(Caption->GetOuter(), Tree);
	EXPECT_EQ(Blueprint->Bindings.Num(), 2);
	EXPECT_TRUE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Caption"))));
	DestroyEditorEngine();
}

TEST_F(FWidgetBlueprintTest, ASavedWidgetBlueprintLoadsBackWithItsTreeSlotsAndVariables)
{
	// Sets up a small project on disk, so that the /Game package path has a real content folder to
	// be saved to and loaded from.
	FTempDir Temp;
	FFileHelper::SaveStringToFile(TEXT("{ \"FileVersion\": 3 }"), *(Temp.Path() / TEXT("Test.uproject")));
	IFileManager::Get().MakeDirectory(*(Temp.Path() / TEXT("Content")), true);
	SetProjectFile(Temp.Path() / TEXT("Test.uproject"));
	Build(TEXT("WBP_Saved"));
	// A named slot's content hangs outside the root's hierarchy, so it needs its own check after
	// loading.
	Tree->NamedSlotBindings.Add(FName(TEXT("Footer")), Make<UTextBlock>(Tree, TEXT("FooterText")));
	// A padding other than the default shows that slot values are read from the file and not
	// merely created afresh.
	Cast<UVerticalBoxSlot>(Caption->Slot)->SetPadding(FMargin(4.0f, 8.0f, 4.0f, 8.0f));
	// Copied by value, because the Blueprint no longer exists when the loaded id is compared.
	const FGuid TitleGuid = Blueprint->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("Title")));

	UPackage* Package = Blueprint->GetOutermost();
	// Turns the package name /Game/Tests/WBP_Saved into a path in the project's Content folder
	// with the asset extension.
	const FString File = FPackageName::LongPackageNameToFilename(Package->GetName(), FPackageName::GetAssetPackageExtension());
	FSavePackageArgs Args;
	Args.TopLevelFlags = RF_Public | RF_Standalone;
	ASSERT_TRUE(UPackage::SavePackage(Package, Blueprint, *File, Args));
	// Removes the objects from memory so that the load below must read the file. From here on
	// Blueprint, Tree, Title and the other fixture pointers must not be used.
	ResetObjectsForTest();

	UWidgetBlueprint* Loaded = LoadObject<UWidgetBlueprint>(nullptr, TEXT("/Game/Tests/WBP_Saved.WBP_Saved"));
	ASSERT_NE(Loaded, nullptr);
	ASSERT_NE(Loaded->WidgetTree, nullptr);
	EXPECT_EQ(VisitOrder(Loaded->WidgetTree), "Root Title Stack Caption FooterText");
	UTextBlock* LoadedTitle = Loaded->WidgetTree->FindWidget<UTextBlock>(FName(TEXT("Title")));
	ASSERT_NE(LoadedTitle, nullptr);
	EXPECT_EQ(Utf8(LoadedTitle->GetText().ToString()), "Hello");
	EXPECT_EQ(Cast<UCanvasPanelSlot>(LoadedTitle->Slot)->GetPosition(), FVector2D(100.0, 50.0));
	UWidget* LoadedCaption = Loaded->WidgetTree->FindWidget(FName(TEXT("Caption")));
	EXPECT_EQ(Cast<UVerticalBoxSlot>(LoadedCaption->Slot)->Padding, FMargin(4.0f, 8.0f, 4.0f, 8.0f));
	EXPECT_FALSE(Loaded->WidgetTree->FindWidget(FName(TEXT("Stack")))->bIsVariable);
	// The id must be the saved one; a newly generated id would show that the map had been rebuilt.
	EXPECT_EQ(Loaded->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("Title"))), TitleGuid);
	EXPECT_EQ(Loaded->Bindings.Num(), 2);
	ASSERT_EQ(Loaded->Animations.Num(), 1);
	EXPECT_EQ(Loaded->Animations[0]->AnimationBindings[0].WidgetName, FName(TEXT("Title")));
	ASSERT_NE(Loaded->GeneratedClass.Get(), nullptr);
	// The generated class must be usable after loading, with its widget members in place.
	EXPECT_NE(Loaded->GeneratedClass->FindPropertyByName(FName(TEXT("Title"))), nullptr);
	// The project path set at the start points into Temp, so it is replaced before Temp leaves
	// scope.
	SetProjectFile(FString());
}

// A rename takes three steps here: move the id in the map, rename the widget object, then redirect
// the graph nodes that read the variable.
TEST_F(FWidgetBlueprintTest, RenamingAWidgetVariableMovesItsIdAndGettersFollowTheReferences)
{
	Build();
	UK2Node_VariableGet* Getter = PlaceGetter(TEXT("Title"));
	const FGuid TitleGuid = Blueprint->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("Title")));
	ASSERT_TRUE(TitleGuid.IsValid());

	Title->Modify();
	Blueprint->OnVariableRenamed(FName(TEXT("Title")), FName(TEXT("HeaderText")));
	// No widget has this old name. The call must do nothing, and in particular must not enter
	// "Other" in the map.
	Blueprint->OnVariableRenamed(FName(TEXT("NoSuchWidget")), FName(TEXT("Other")));
	ASSERT_TRUE(Title->Rename(TEXT("HeaderText")));
	FBlueprintEditorUtils::ReplaceVariableReferences(Blueprint, FName(TEXT("Title")), FName(TEXT("HeaderText")));

	// The same id under the new name is what keeps the variable's identity through the rename.
	EXPECT_EQ(Blueprint->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("HeaderText"))), TitleGuid);
	EXPECT_FALSE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Title"))));
	EXPECT_FALSE(Blueprint->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Other"))));
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("HeaderText"))), Title);
	FCompilerResultsLog Log;
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	EXPECT_EQ(Log.NumErrors, 0);
	// The getter was placed for Title and never touched directly, so the new name comes from
	// ReplaceVariableReferences.
	EXPECT_EQ(Getter->GetVarName(), FName(TEXT("HeaderText")));
	// The old member is gone because the class was compiled again after the rename.
	EXPECT_EQ(Blueprint->GeneratedClass->FindPropertyByName(FName(TEXT("Title"))), nullptr);
}

// In both transactions a new object takes over the name of an old one, so undo has to move the
// newcomer aside before the original can have its name back.
TEST_F(FWidgetBlueprintTest, UndoGivesAReplacedOrReAddedNameBackToTheOriginalWidget)
{
	Build();
	CreateEditorEngine();
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Replace")));
		Blueprint->Modify();
		Tree->Modify();
		ASSERT_TRUE(FWidgetBlueprintEditorUtils::ReplaceWidgets(Blueprint, Refs({ Stack }), UHorizontalBox::StaticClass(), EReplaceWidgetNamingMethod::MaintainNameAndReferences));
	}
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Remove and add again")));
		Blueprint->Modify();
		Tree->Modify();
		FWidgetBlueprintEditorUtils::DeleteWidgets(Blueprint, Refs({ Title }), EDeleteWidgetWarningType::DeleteSilently);
		Root->Modify();
		// Constructing this works because DeleteWidgets has just freed the name; a name still in
		// use would trip a check.
		Root->AddChild(Make<UTextBlock>(Tree, TEXT("Title")));
	}
	// Confirms that the name now leads to the new widget, so the check after undo means something.
	EXPECT_NE(Tree->FindWidget(FName(TEXT("Title"))), Title);
	// Undo runs backwards: this reverts removing and re-adding Title, while Stack is still the
	// horizontal box.
	GEditor->UndoTransaction();
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("Title"))), Title);
	EXPECT_EQ(Title->GetName(), TEXT("Title"));
	// The second undo reverts the replacement, so the original vertical box holds Caption again.
	GEditor->UndoTransaction();
	EXPECT_EQ(Tree->FindWidget(FName(TEXT("Stack"))), Stack);
	EXPECT_EQ(VisitOrder(Tree), "Root Title Stack Caption");
	EXPECT_EQ(Caption->GetParent(), Stack);
	DestroyEditorEngine();
}

// The copy must be deep. A tree, widget or animation shared between the two would let an edit of
// one Blueprint change the other.
TEST_F(FWidgetBlueprintTest, ADuplicatedWidgetBlueprintHasItsOwnTree)
{
	Build();
	Tree->NamedSlotBindings.Add(FName(TEXT("Footer")), Make<UTextBlock>(Tree, TEXT("FooterText")));
	UWidgetBlueprint* Copy = Cast<UWidgetBlueprint>(IAssetTools::Get().DuplicateAsset(TEXT("WBP_Copy"), TEXT("/Game/Tests"), Blueprint));
	ASSERT_NE(Copy, nullptr);
	ASSERT_NE(Copy->WidgetTree, nullptr);
	EXPECT_NE(Copy->WidgetTree, Tree);
	EXPECT_EQ(VisitOrder(Copy->WidgetTree), "Root Title Stack Caption FooterText");
	UWidget* CopiedCaption = Copy->WidgetTree->FindWidget(FName(TEXT("Caption")));
	ASSERT_NE(CopiedCaption, nullptr);
	EXPECT_NE(CopiedCaption, Caption);
	EXPECT_EQ(CopiedCaption->GetOuter(), Copy->WidgetTree);
	// The copied Caption's parent is checked too, since a copied child could still hang under the
	// original Stack.
	EXPECT_EQ(CopiedCaption->GetParent()->GetOuter(), Copy->WidgetTree);
	// Ids are carried over unchanged, so both Blueprints know Title by the same one.
	EXPECT_EQ(Copy->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("Title"))), Blueprint->WidgetVariableNameToGuidMap.FindRef(FName(TEXT("Title"))));
	ASSERT_EQ(Copy->Animations.Num(), 1);
	EXPECT_NE(Copy->Animations[0], Blueprint->Animations[0]);
}
