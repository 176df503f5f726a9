// edit_widget: a batch of tree and property operations on a Widget Blueprint (add, remove, reparent, rename and
// replace widgets; slot and widget properties) in one undo transaction, then compile and save.
#include "Widget/OrvaneAIWidgetTools.h"
#include "Widget/OrvaneAIWidgetToolsShared.h"

#include "Animation/WidgetAnimation.h"
#include "Blueprint/WidgetTree.h"
#include "Components/BorderSlot.h"
#include "Components/CanvasPanelSlot.h"
#include "Components/GridSlot.h"
#include "Components/HorizontalBoxSlot.h"
#include "Components/OverlaySlot.h"
#include "Components/PanelWidget.h"
#include "Components/ScrollBoxSlot.h"
#include "Components/SizeBoxSlot.h"
#include "Components/VerticalBoxSlot.h"
#include "Components/Widget.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "Editor.h"
#include "HttpServerRequest.h"
#include "K2Node_Variable.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/Kismet2NameValidators.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAINames.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"
#include "WidgetBlueprint.h"
#include "WidgetBlueprintEditorUtils.h"
#include "WidgetReference.h"

#include <cmath>

using namespace WidgetRequestHelpers;

// ----------------------------------------------------------------------------------------------------------------
// Value readers of the edit operations

namespace WidgetEditHelpers
{
	// Takes the first two elements and ignores further ones: [10, 20, 30] gives (10, 20), while
	// [10] is refused. OutVector is written only after both numbers passed, so a failure leaves
	// the caller's value as it was.
	bool AsVector2(const TSharedPtr<FJsonValue>& Value, FVector2D& OutVector)
	{
		const TArray<TSharedPtr<FJsonValue>>* Elements = nullptr;
		if (!Value.IsValid() || !Value->TryGetArray(Elements) || Elements->Num() < 2) { return false; }
		double Components[2] = { 0.0, 0.0 };
		for (int32 Index = 0; Index < 2; ++Index)
		{
			const TSharedPtr<FJsonValue>& Element = (*Elements)[Index];
			if (!Element.IsValid() || !Element->TryGetNumber(Components[Index]) || !OrvaneAIRequestValues::IsFloatValue(Components[Index])) { return false; }
		}
		OutVector = FVector2D(Components[0], Components[1]);
		return true;
	}

	// Reads into a local array first, so the four outputs are set together or not at all. [1, 2,
	// 3, "x"] returns false with the outputs untouched; elements after the fourth are ignored.
	bool AsVector4(const TSharedPtr<FJsonValue>& Value, double& OutA, double& OutB, double& OutC, double& OutD)
	{
		const TArray<TSharedPtr<FJsonValue>>* Elements = nullptr;
		if (!Value.IsValid() || !Value->TryGetArray(Elements) || Elements->Num() < 4) { return false; }
		double Components[4] = { 0.0, 0.0, 0.0, 0.0 };
		for (int32 Index = 0; Index < 4; ++Index)
		{
			const TSharedPtr<FJsonValue>& Element = (*Elements)[Index];
			if (!Element.IsValid() || !Element->TryGetNumber(Components[Index]) || !OrvaneAIRequestValues::IsFloatValue(Components[Index])) { return false; }
		}
		OutA = Components[0];
		OutB = Components[1];
		OutC = Components[2];
		OutD = Components[3];
		return true;
	}

	// The returned alignment means something only when bOutValid is true. Unknown text also
	// returns HAlign_Fill, the same value as a valid "fill", so callers have to test the flag
	// before they apply the result.
	EHorizontalAlignment ParseHAlign(const FString& Text, bool& bOutValid)
	{
		bOutValid = true;
		if (Text.Equals(TEXT("fill"), ESearchCase::IgnoreCase)) { return HAlign_Fill; }
		if (Text.Equals(TEXT("left"), ESearchCase::IgnoreCase)) { return HAlign_Left; }
		if (Text.Equals(TEXT("center"), ESearchCase::IgnoreCase)) { return HAlign_Center; }
		if (Text.Equals(TEXT("right"), ESearchCase::IgnoreCase)) { return HAlign_Right; }
		bOutValid = false;
		return HAlign_Fill;
	}

	// Follows the same contract as ParseHAlign: VAlign_Fill with bOutValid false marks text that
	// is none of the four names, an empty text included.
	EVerticalAlignment ParseVAlign(const FString& Text, bool& bOutValid)
	{
		bOutValid = true;
		if (Text.Equals(TEXT("fill"), ESearchCase::IgnoreCase)) { return VAlign_Fill; }
		if (Text.Equals(TEXT("top"), ESearchCase::IgnoreCase)) { return VAlign_Top; }
		if (Text.Equals(TEXT("center"), ESearchCase::IgnoreCase)) { return VAlign_Center; }
		if (Text.Equals(TEXT("bottom"), ESearchCase::IgnoreCase)) { return VAlign_Bottom; }
		bOutValid = false;
		return VAlign_Fill;
	}
}

// ----------------------------------------------------------------------------------------------------------------
// Operations of edit_widget

namespace
{
	/** How one operation ended; the frame writes it after the fields the action added. */
	struct FOperationOutcome
	{
		// True by default, so a default-constructed outcome is a success. Success() and the
		// ParentFailure variable in AddWidget both rely on this.
		bool bSuccess = true;
		FString ErrorCode;
		FString Message;

		static FOperationOutcome Success() { return FOperationOutcome(); }
		static FOperationOutcome Failure(const TCHAR* Code, const FString& Text) { return FOperationOutcome{ false, Code, Text }; }
	};

	/** What every action receives: the Widget Blueprint, its tree, the operation and the result it may add to. */
	struct FWidgetOperation
	{
		// The four pointers are borrowed: RunWidgetOperation fills them for a single action call,
		// and no action may keep them. Fields belongs to the request body, and Result is the JSON
		// object reported for this one operation.
		UWidgetBlueprint* Blueprint = nullptr;
		UWidgetTree* Tree = nullptr;
		const FJsonObject* Fields = nullptr;
		FJsonObject* Result = nullptr;

		/** A text field; missing (or not readable as text) reads as empty. */
		FString Text(const TCHAR* Field) const
		{
			FString Value;
			Fields->TryGetStringField(Field, Value);
			return Value;
		}

		/** The widget of the tree by name, without case; empty and overlong names name nothing. */
		UWidget* FindWidget(const FString& Name) const
		{
			// The length has to be checked before the FName is built, because the engine does not
			// accept a name of NAME_SIZE characters or more. An empty text ends here too, so an
			// omitted name field becomes an ordinary "not found" for the callers.
			if (Name.IsEmpty() || Name.Len() >= NAME_SIZE) { return nullptr; }
			return Tree->FindWidget(FName(*Name));
		}

		/** The "index" field, its fraction cut off; unset when absent or not a number. */
		TOptional<int32> Index() const
		{
			// Unset is different from 0: AttachToPanel appends when there is no index and inserts
			// at the front for 0.
			double Number = 0.0;
			if (!Fields->TryGetNumberField(TEXT("index"), Number)) { return {}; }
			return TruncateToInt32(Number);
		}

		static int32 TruncateToInt32(double Number)
		{
			// Converting a double outside the int32 range is undefined in C++, so the number is
			// clamped before the cast. 2.9 gives 2, -1.5 gives -1, 3e9 gives 2147483647, and NaN
			// or an infinity gives 0.
			if (!std::isfinite(Number)) { return 0; }
			return static_cast<int32>(FMath::Clamp(std::trunc(Number), static_cast<double>(MIN_int32), static_cast<double>(MAX_int32)));
		}
	};

	FOperationOutcome UnknownWidgetClass(const FString& ClassText, const TArray<FString>& Suggestions)
	{
		FString Message = FString::Printf(TEXT("unknown widget class '%s'"), *ClassText);
		// The hint appears only when the class lookup found similar names; otherwise the message
		// ends after the quoted text.
		if (Suggestions.Num() > 0) { Message += FString::Printf(TEXT(" (did you mean: %s)"), *FString::Join(Suggestions, TEXT(", "))); }
		return FOperationOutcome::Failure(TEXT("UNKNOWN_WIDGET_CLASS"), Message);
	}

	/** True when a widget of the class would hold the Blueprint: the class is the Blueprint's own (or derives from
	 *  it), or some Widget Blueprint along the class's chain has a tree that does. Such a tree never finishes loading. */
	bool WouldContainBlueprint(const UClass* WidgetClass, const UWidgetBlueprint* Blueprint, TSet<const UBlueprint*>& Visited)
	{
		// Collects the Blueprints behind the class and its parents. A purely native class has
		// none, so the loop does not run and the answer is false.
		TArray<UBlueprint*> Generators;
		UBlueprint::GetBlueprintHierarchyFromClass(WidgetClass, Generators);
		for (const UBlueprint* Generator : Generators)
		{
			if (Generator == Blueprint) { return true; }
			const UWidgetBlueprint* Nested = Cast<UWidgetBlueprint>(Generator);
			// Visited keeps a Blueprint that is reached by several routes from being searched
			// twice, and it ends the recursion when nested trees refer to each other.
			if (!Nested || !Nested->WidgetTree || Visited.Contains(Nested)) { continue; }
			Visited.Add(Nested);
			bool bContains = false;
			Nested->WidgetTree->ForEachWidget([&](UWidget* Widget)
			{
				// ForEachWidget cannot be stopped early, so the test on bContains skips further
				// recursion once a match is found. With Blueprint A being edited, adding B whose
				// tree holds C, whose tree holds A, descends from B to C and finds A.
				bContains = bContains || (Widget && WouldContainBlueprint(Widget->GetClass(), Blueprint, Visited));
			});
			if (bContains) { return true; }
		}
		return false;
	}

	FOperationOutcome RefuseSelfContainment(const UClass* WidgetClass, const UWidgetBlueprint* Blueprint)
	{
		return FOperationOutcome::Failure(TEXT("WIDGET_CONTAINS_ITSELF"),
			FString::Printf(TEXT("a widget cannot contain itself: %s is or holds %s"), *WidgetClass->GetName(), *Blueprint->GetName()));
	}

	// Starts each question with an empty Visited set. A set kept from an earlier question would
	// skip Blueprints that have to be looked at again, since operations change the tree within a
	// batch.
	bool WouldContainBlueprint(const UClass* WidgetClass, const UWidgetBlueprint* Blueprint)
	{
		TSet<const UBlueprint*> Visited;
		return WouldContainBlueprint(WidgetClass, Blueprint, Visited);
	}

	FOperationOutcome WidgetNotFound(const FString& NameText)
	{
		return FOperationOutcome::Failure(TEXT("WIDGET_NOT_FOUND"), FString::Printf(TEXT("widget '%s' not found"), *NameText));
	}

	FOperationOutcome InvalidName(const FString& NameText)
	{
		return FOperationOutcome::Failure(TEXT("INVALID_NAME"), FString::Printf(TEXT("name '%s' is not valid/unique"), *NameText));
	}

	// A panel limited to one child accepts another only while it is empty, so a Border that
	// already has content is refused.
	bool AcceptsAnotherChild(const UPanelWidget* Panel)
	{
		return Panel->CanHaveMultipleChildren() || Panel->GetChildrenCount() == 0;
	}

	/**
	 * Whether a widget may take the name: the Blueprint's name rules (members and every widget object of the tree,
	 * unattached ones included) and no other object inside the tree holding it, since a taken name would abort the
	 * object system.
	 */
	bool IsUsableWidgetName(const FWidgetOperation& Op, const FString& Name, const UWidget* Renamed)
	{
		// A rename hands the widget's present name to the validator as the existing one; a new
		// widget has none and passes NAME_None.
		FKismetNameValidator Validator(Op.Blueprint, Renamed ? Renamed->GetFName() : NAME_None);
		if (Validator.IsValid(Name) != EValidatorResult::Ok) { return false; }
		const FName AsName(*Name);
		if (AsName.IsNone()) { return false; }
		// The null class makes the search match objects of every type directly inside the tree,
		// not just widgets. Finding the renamed widget itself is no clash: FName ignores case, so
		// changing "Title" to "title" finds the same object and is allowed.
		const UObject* Holder = StaticFindObjectFast(nullptr, Op.Tree, AsName);
		return !Holder || Holder == Renamed;
	}

	/** The name rule, then whether the widget may take the name in this tree; success when it may. */
	FOperationOutcome CheckWidgetName(const FWidgetOperation& Op, const FString& Name, const TCHAR* Field, const UWidget* Renamed)
	{
		// The form of the name is judged first, with its own error code and the request's field
		// name in the message. Only a well-formed name goes on to the uniqueness test, which
		// answers INVALID_NAME.
		const OrvaneAINames::FCheck Check = OrvaneAINames::CheckName(Name, Field, OrvaneAINames::ENameKind::Widget);
		if (!Check.IsAccepted()) { return FOperationOutcome::Failure(*Check.ErrorCode, Check.Message); }
		return IsUsableWidgetName(Op, Name, Renamed) ? FOperationOutcome::Success() : InvalidName(Name);
	}

	/** Takes a widget that could not be placed out of the tree, so it neither lingers in the asset nor keeps its name. */
	void DiscardUnplacedWidget(UWidget* Widget)
	{
		// The null name lets the engine choose a free one in the transient package, so the move
		// cannot collide there. The flags keep this cleanup out of the undo record and leave the
		// packages' dirty state alone.
		Widget->Rename(nullptr, GetTransientPackage(), REN_NonTransactional | REN_DoNotDirty);
	}

	void WriteSlotClass(FJsonObject& Result, const UPanelSlot* Slot)
	{
		// Without a slot the field is left out of the result rather than written empty.
		if (Slot) { Result.SetStringField(TEXT("slot_class"), WidgetReadHelpers::ShortClassName(Slot)); }
	}

	UPanelSlot* AttachToPanel(UPanelWidget* Panel, UWidget* Widget, const TOptional<int32>& Index)
	{
		// Modify has to come before the insertion, so that undo records the panel's list of
		// children as it was.
		Panel->Modify();
		return Index.IsSet() ? Panel->InsertChildAt(Index.GetValue(), Widget) : Panel->AddChild(Widget);
	}

	// The class and the name are settled before anything is constructed, so those refusals leave
	// nothing behind. The parent is examined only after construction, which is why every parent
	// failure has to discard the new widget.
	FOperationOutcome AddWidget(const FWidgetOperation& Op)
	{
		const FString ClassText = Op.Text(TEXT("class"));
		TArray<FString> Suggestions;
		UClass* WidgetClass = OrvaneAIUtils::ResolveWidgetClass(ClassText, &Suggestions);
		if (!WidgetClass) { return UnknownWidgetClass(ClassText, Suggestions); }
		// Checked before construction, since the widget's class alone decides whether the tree
		// would contain itself.
		if (WouldContainBlueprint(WidgetClass, Op.Blueprint)) { return RefuseSelfContainment(WidgetClass, Op.Blueprint); }

		const FString NameText = Op.Text(TEXT("name"));
		if (!NameText.IsEmpty())
		{
			const FOperationOutcome Named = CheckWidgetName(Op, NameText, TEXT("name"), nullptr);
			if (!Named.bSuccess) { return Named; }
		}
		// NAME_None lets the engine generate a unique name. The caller learns it from the "name"
		// field, which later operations in the same batch can refer to.
		UWidget* Widget = Op.Tree->ConstructWidget<UWidget>(WidgetClass, NameText.IsEmpty() ? NAME_None : FName(*NameText));
		if (!Widget) { return FOperationOutcome::Failure(TEXT("CONSTRUCT_FAILED"), FString::Printf(TEXT("could not construct '%s'"), *ClassText)); }

		bool bIsVariable = false;
		// The flag changes only when the request gives a value readable as a boolean; otherwise
		// the widget keeps what its construction set.
		if (Op.Fields->HasField(TEXT("is_variable")) && Op.Fields->TryGetBoolField(TEXT("is_variable"), bIsVariable)) { Widget->bIsVariable = bIsVariable; }

		const FString ParentText = Op.Text(TEXT("parent"));
		// An empty parent means "make it the root", and only while the tree has no root. Once
		// there is one, the empty text falls through to the lookup, finds nothing and gives
		// PARENT_NOT_FOUND.
		if (!Op.Tree->RootWidget && ParentText.IsEmpty())
		{
			Op.Tree->RootWidget = Widget;
			// Registers the new name with the Blueprint's widget variables. RenameWidget later
			// looks for it in WidgetVariableNameToGuidMap.
			Op.Blueprint->OnVariableAdded(Widget->GetFName());
			Op.Result->SetStringField(TEXT("name"), Widget->GetName());
			Op.Result->SetStringField(TEXT("set_as_root"), TEXT("true"));
			return FOperationOutcome::Success();
		}

		UWidget* ParentWidget = Op.FindWidget(ParentText);
		UPanelWidget* Parent = Cast<UPanelWidget>(ParentWidget);
		FOperationOutcome ParentFailure;
		// The order matters: a missing widget and one that is no panel both leave Parent null, so
		// ParentWidget has to be tested first to tell them apart. Parent is dereferenced only in
		// the last branch, where it is known to be set.
		if (!ParentWidget) { ParentFailure = FOperationOutcome::Failure(TEXT("PARENT_NOT_FOUND"), FString::Printf(TEXT("parent '%s' not found"), *ParentText)); }
		else if (!Parent)
		{
			ParentFailure = FOperationOutcome::Failure(TEXT("PARENT_NOT_PANEL"),
				FString::Printf(TEXT("parent '%s' (%s) is not a panel and cannot hold children"), *ParentText, *WidgetReadHelpers::ShortClassName(ParentWidget)));
		}
		else if (!AcceptsAnotherChild(Parent))
		{
			ParentFailure = FOperationOutcome::Failure(TEXT("PARENT_FULL"),
				FString::Printf(TEXT("parent '%s' (%s) cannot accept more children"), *ParentText, *WidgetReadHelpers::ShortClassName(ParentWidget)));
		}
		if (!ParentFailure.bSuccess)
		{
			// The widget was constructed inside the tree, so without this step its name would stay
			// taken and a corrected retry with the same name would be refused.
			DiscardUnplacedWidget(Widget);
			return ParentFailure;
		}

		// Attaching creates the slot whose class is reported, so the caller can tell which layout
		// keys a following set_slot_property may use. For example, a parent that is a canvas panel
		// gives a canvas slot with position and size.
		UPanelSlot* Slot = AttachToPanel(Parent, Widget, Op.Index());
		Op.Blueprint->OnVariableAdded(Widget->GetFName());
		Op.Result->SetStringField(TEXT("name"), Widget->GetName());
		WriteSlotClass(*Op.Result, Slot);
		return FOperationOutcome::Success();
	}

	/** "<graph>:<node>" for every variable node of the Blueprint that names the widget (each text once). */
	TArray<FString> CollectGraphReferences(UBlueprint* Blueprint, const FString& WidgetName)
	{
		TArray<UEdGraph*> Graphs;
		Blueprint->GetAllGraphs(Graphs);
		TArray<FString> References;
		for (const UEdGraph* Graph : Graphs)
		{
			if (!Graph) { continue; }
			for (const UEdGraphNode* Node : Graph->Nodes)
			{
				const UK2Node_Variable* VariableNode = Cast<UK2Node_Variable>(Node);
				// Variable nodes point to a widget by its member name, so the comparison is by
				// text, without case. Nodes of other kinds are skipped by the cast.
				if (!VariableNode || !VariableNode->VariableReference.GetMemberName().ToString().Equals(WidgetName, ESearchCase::IgnoreCase)) { continue; }
				const FString Reference = Graph->GetName() + TEXT(":") + VariableNode->GetName();
				if (!References.ContainsByPredicate([&Reference](const FString& Known) { return Known.Equals(Reference, ESearchCase::IgnoreCase); }))
				{
					References.Add(Reference);
				}
			}
		}
		return References;
	}

	// References in graphs do not stop the removal; they are reported so the caller can repair the
	// graphs afterwards.
	FOperationOutcome RemoveWidget(const FWidgetOperation& Op)
	{
		const FString NameText = Op.Text(TEXT("name"));
		UWidget* Widget = Op.FindWidget(NameText);
		if (!Widget) { return WidgetNotFound(NameText); }

		// Gathered before the deletion, while the widget and the nodes that name it are still in
		// place. The list stays in the result even when the removal then fails.
		const TArray<FString> References = CollectGraphReferences(Op.Blueprint, Widget->GetName());
		if (References.Num() > 0)
		{
			TArray<TSharedPtr<FJsonValue>> Values;
			for (const FString& Reference : References) { Values.Add(MakeShared<FJsonValueString>(Reference)); }
			Op.Result->SetArrayField(TEXT("graph_references"), Values);
		}
		TSet<FWidgetReference> Doomed;
		// The null editor argument means the reference is made from the template widget alone, so
		// no open designer is needed.
		Doomed.Add(FWidgetReference::FromTemplate(nullptr, Widget));
		FWidgetBlueprintEditorUtils::DeleteWidgets(Op.Blueprint, Doomed, EDeleteWidgetWarningType::DeleteSilently);
		// The outcome is judged by looking the name up again: finding the same object means the
		// widget was not removed.
		if (Op.FindWidget(NameText) == Widget)
		{
			return FOperationOutcome::Failure(TEXT("REMOVE_FAILED"), FString::Printf(TEXT("widget '%s' is still in the tree after the editor removed it"), *NameText));
		}
		return FOperationOutcome::Success();
	}

	/** Whether Candidate lies below Widget (panel children or named-slot contents, at any depth). */
	bool IsBelow(UWidget* Widget, const UWidget* Candidate)
	{
		// The walk visits every descendant without an early exit, so the matches are gathered with
		// |=. Later widgets that do not match must not reset the flag.
		bool bFound = false;
		UWidgetTree::ForWidgetAndChildren(Widget, [&bFound, Candidate](UWidget* Descendant) { bFound |= Descendant == Candidate; });
		return bFound;
	}

	// Every refusal comes before the first change, so a failed move leaves the widget where it
	// was, with its old slot. The lookups run first, and a missing widget is reported ahead of a
	// missing parent.
	FOperationOutcome ReparentWidget(const FWidgetOperation& Op)
	{
		const FString NameText = Op.Text(TEXT("name"));
		const FString ParentText = Op.Text(TEXT("new_parent"));
		UWidget* Widget = Op.FindWidget(NameText);
		UWidget* ParentWidget = Op.FindWidget(ParentText);
		UPanelWidget* NewParent = Cast<UPanelWidget>(ParentWidget);
		if (!Widget) { return WidgetNotFound(NameText); }
		if (!ParentWidget) { return FOperationOutcome::Failure(TEXT("PARENT_NOT_FOUND"), FString::Printf(TEXT("new_parent '%s' not found"), *ParentText)); }
		if (!NewParent)
		{
			return FOperationOutcome::Failure(TEXT("PARENT_NOT_PANEL"),
				FString::Printf(TEXT("new_parent '%s' (%s) is not a panel"), *ParentText, *WidgetReadHelpers::ShortClassName(ParentWidget)));
		}
		if (Widget == NewParent) { return FOperationOutcome::Failure(TEXT("INVALID_REPARENT"), TEXT("a widget cannot be parented to itself")); }
		// The hierarchy has to stay a tree: a widget cannot move below itself, and the root has no place to go.
		if (IsBelow(Widget, NewParent))
		{
			return FOperationOutcome::Failure(TEXT("INVALID_REPARENT"), FString::Printf(TEXT("new_parent '%s' lies inside '%s' and cannot hold it"), *ParentText, *NameText));
		}
		if (Widget == Op.Tree->RootWidget) { return FOperationOutcome::Failure(TEXT("INVALID_REPARENT"), TEXT("the root widget cannot be parented to another widget")); }
		// Counted while the widget is still in its old place, so its own presence in the new
		// parent counts as a child.
		if (!AcceptsAnotherChild(NewParent))
		{
			return FOperationOutcome::Failure(TEXT("PARENT_FULL"), FString::Printf(TEXT("new_parent '%s' cannot accept more children"), *ParentText));
		}

		// The widget, its old parent and, in AttachToPanel, the new parent are each recorded
		// before they change. Undo needs all of them to restore the move.
		Widget->Modify();
		if (UPanelWidget* OldParent = Widget->GetParent())
		{
			OldParent->Modify();
			// The widget leaves before it is inserted again, so within one panel the index counts
			// the remaining children. Moving A to index 1 in [A, B, C] first gives [B, C] and then
			// [B, A, C].
			OldParent->RemoveChild(Widget);
		}
		else
		{
			// Content of a named slot: leave the slot, or the widget would sit in two places.
			Op.Tree->RemoveWidget(Widget);
		}
		// The panel creates a new slot, so layout values set on the old one do not come along. A
		// batch that wants particular values has to set them after the move.
		WriteSlotClass(*Op.Result, AttachToPanel(NewParent, Widget, Op.Index()));
		return FOperationOutcome::Success();
	}

	// Property bindings and animations store the widget's name and not a pointer, so renaming the
	// object alone would leave them aimed at the old name. Both comparisons ignore case, one
	// through the string compare and the other through FName.
	void RenameBindingsAndAnimations(UWidgetBlueprint* Blueprint, const FName OldName, const FName NewName)
	{
		for (FDelegateEditorBinding& Binding : Blueprint->Bindings)
		{
			if (Binding.ObjectName.Equals(OldName.ToString(), ESearchCase::IgnoreCase)) { Binding.ObjectName = NewName.ToString(); }
		}
		for (UWidgetAnimation* Animation : Blueprint->Animations)
		{
			if (!Animation) { continue; }
			// Animations are separate objects that the Blueprint's own Modify does not record, so
			// each is recorded here before its bindings change.
			Animation->Modify();
			for (FWidgetAnimationBinding& Binding : Animation->AnimationBindings)
			{
				if (Binding.WidgetName == OldName) { Binding.WidgetName = NewName; }
			}
		}
	}

	FOperationOutcome RenameWidget(const FWidgetOperation& Op)
	{
		const FString NameText = Op.Text(TEXT("name"));
		const FString NewNameText = Op.Text(TEXT("new_name"));
		UWidget* Widget = Op.FindWidget(NameText);
		if (!Widget) { return WidgetNotFound(NameText); }
		if (NewNameText.IsEmpty()) { return FOperationOutcome::Failure(TEXT("INVALID_NAME"), TEXT("'new_name' must be non-empty")); }
		// Passing the widget as Renamed lets it keep its own name or change only the case. All
		// checks end here, before the first change.
		if (const FOperationOutcome Named = CheckWidgetName(Op, NewNameText, TEXT("new_name"), Widget); !Named.bSuccess) { return Named; }

		// Saved before the rename, because afterwards GetFName returns the new name and the steps
		// below still have to search for the old one.
		const FName OldName = Widget->GetFName();
		const FName NewName(*NewNameText);
		Widget->Modify();
		// There is an entry to move only when the old name is registered, so the map is asked
		// first.
		if (Op.Blueprint->WidgetVariableNameToGuidMap.Contains(OldName)) { Op.Blueprint->OnVariableRenamed(OldName, NewName); }
		Widget->SetDisplayLabel(NewNameText);
		Widget->Rename(*NewNameText);
		RenameBindingsAndAnimations(Op.Blueprint, OldName, NewName);
		// The third place that refers to the widget by name: variable nodes in the graphs. Without
		// it they would go on looking for a variable that no longer exists.
		FBlueprintEditorUtils::ReplaceVariableReferences(Op.Blueprint, OldName, NewName);
		Op.Result->SetStringField(TEXT("new_name"), Widget->GetName());
		return FOperationOutcome::Success();
	}

	// The widget and the class are both looked up before either is reported, and a missing widget
	// is named first. The containment test is the one AddWidget uses, since a replacement can
	// close the same kind of loop.
	FOperationOutcome ReplaceWidget(const FWidgetOperation& Op)
	{
		const FString NameText = Op.Text(TEXT("name"));
		const FString ClassText = Op.Text(TEXT("class"));
		UWidget* Widget = Op.FindWidget(NameText);
		TArray<FString> Suggestions;
		UClass* WidgetClass = OrvaneAIUtils::ResolveWidgetClass(ClassText, &Suggestions);
		if (!Widget) { return WidgetNotFound(NameText); }
		if (!WidgetClass) { return UnknownWidgetClass(ClassText, Suggestions); }
		if (WouldContainBlueprint(WidgetClass, Op.Blueprint)) { return RefuseSelfContainment(WidgetClass, Op.Blueprint); }

		TSet<FWidgetReference> Replaced;
		Replaced.Add(FWidgetReference::FromTemplate(nullptr, Widget));
		// The naming method keeps the widget's name and what refers to it, so later operations in
		// the batch can still find it under the same name.
		if (!FWidgetBlueprintEditorUtils::ReplaceWidgets(Op.Blueprint, Replaced, WidgetClass, EReplaceWidgetNamingMethod::MaintainNameAndReferences))
		{
			// The editor leaves the widget as it was when the new class cannot take over its children.
			return FOperationOutcome::Failure(TEXT("REPLACE_FAILED"),
				FString::Printf(TEXT("could not replace '%s' (%s) with %s: its children need a panel that can hold them all"),
					*NameText, *WidgetReadHelpers::ShortClassName(Widget), *WidgetClass->GetName()));
		}
		return FOperationOutcome::Success();
	}

	// ------------------------------------------------------------------------------------------------------------
	// Slot and widget properties

	enum class ESlotKind : uint8 { Canvas, HorizontalBox, VerticalBox, ScrollBox, Grid, Overlay, Border, SizeBox, Other };

	// The kind chosen here selects both the setter in SetSlotKey and the key list in
	// ValidSlotPropertyList. A new slot type needs an entry in all three, or it falls to Other and
	// its keys are refused.
	ESlotKind SlotKindOf(const UPanelSlot* Slot)
	{
		if (Slot->IsA<UCanvasPanelSlot>()) { return ESlotKind::Canvas; }
		if (Slot->IsA<UHorizontalBoxSlot>()) { return ESlotKind::HorizontalBox; }
		if (Slot->IsA<UVerticalBoxSlot>()) { return ESlotKind::VerticalBox; }
		if (Slot->IsA<UScrollBoxSlot>()) { return ESlotKind::ScrollBox; }
		if (Slot->IsA<UGridSlot>()) { return ESlotKind::Grid; }
		if (Slot->IsA<UOverlaySlot>()) { return ESlotKind::Overlay; }
		if (Slot->IsA<UBorderSlot>()) { return ESlotKind::Border; }
		if (Slot->IsA<USizeBoxSlot>()) { return ESlotKind::SizeBox; }
		return ESlotKind::Other;
	}

	// Used only in the error message of SetSlotProperty. The texts repeat by hand the keys that
	// the setters accept, so a key added to a setter has to be added here too.
	const TCHAR* ValidSlotPropertyList(ESlotKind Kind)
	{
		switch (Kind)
		{
		case ESlotKind::Canvas: return TEXT("position, size, anchors, alignment, auto_size, z_order");
		case ESlotKind::HorizontalBox:
		case ESlotKind::VerticalBox:
		case ESlotKind::ScrollBox: return TEXT("padding, size_rule, fill, h_align, v_align");
		case ESlotKind::Grid: return TEXT("row, column, row_span, column_span");
		case ESlotKind::Overlay:
		case ESlotKind::Border:
		case ESlotKind::SizeBox: return TEXT("padding, h_align, v_align");
		default: return TEXT("(this slot type exposes no editable layout properties)");
		}
	}

	/** The outcome of setting one slot key: unset when it was applied, else the reason it was not. */
	using FSlotKeyError = TOptional<FString>;

	FSlotKeyError UnknownSlotProperty(const FString& Key)
	{
		return FString::Printf(TEXT("unknown slot property '%s'"), *Key);
	}

	/** The value as a number; false for text that is no number (it never stands for 0). */
	bool NumberOf(const TSharedPtr<FJsonValue>& Value, double& Out)
	{
		return Value.IsValid() && Value->TryGetNumber(Out);
	}

	/** A slot's whole-number key: the value with its fraction cut off, refused outside the 32-bit range or when it is no number. */
	FSlotKeyError ReadSlotWhole(const FString& Key, const TSharedPtr<FJsonValue>& Value, int32& Out)
	{
		double Number = 0.0;
		return NumberOf(Value, Number) && OrvaneAIRequestValues::ToInt32(Number, MIN_int32, MAX_int32, Out) ? FSlotKeyError()
			: FSlotKeyError(FString::Printf(TEXT("'%s' must be a whole number from %d to %d"), *Key, MIN_int32, MAX_int32));
	}

	bool BoolOf(const TSharedPtr<FJsonValue>& Value)
	{
		// A missing value, or one that cannot be read as a boolean, counts as false and raises no
		// error.
		bool bResult = false;
		if (Value.IsValid()) { Value->TryGetBool(bResult); }
		return bResult;
	}

	FString TextOf(const TSharedPtr<FJsonValue>& Value)
	{
		FString Text;
		if (Value.IsValid()) { Value->TryGetString(Text); }
		return Text;
	}

	// Each key checks its value before it calls the slot's setter, so a refused value leaves that
	// property as it was. Keys are compared without case, and an unset return means the key was
	// applied.
	FSlotKeyError SetCanvasSlotKey(UCanvasPanelSlot& Slot, const FString& Key, const TSharedPtr<FJsonValue>& Value)
	{
		FVector2D Vector;
		if (Key.Equals(TEXT("position"), ESearchCase::IgnoreCase))
		{
			if (!WidgetEditHelpers::AsVector2(Value, Vector)) { return FString(TEXT("'position' must be [x,y]")); }
			Slot.SetPosition(Vector);
		}
		else if (Key.Equals(TEXT("size"), ESearchCase::IgnoreCase))
		{
			if (!WidgetEditHelpers::AsVector2(Value, Vector)) { return FString(TEXT("'size' must be [w,h]")); }
			Slot.SetSize(Vector);
		}
		else if (Key.Equals(TEXT("anchors"), ESearchCase::IgnoreCase))
		{
			double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
			if (!WidgetEditHelpers::AsVector4(Value, MinX, MinY, MaxX, MaxY)) { return FString(TEXT("'anchors' must be [minX,minY,maxX,maxY]")); }
			// The order of the four numbers is that of FAnchors: [0, 0, 1, 1] stretches over the
			// whole canvas, and [0.5, 0.5, 0.5, 0.5] pins to its centre.
			Slot.SetAnchors(FAnchors(static_cast<float>(MinX), static_cast<float>(MinY), static_cast<float>(MaxX), static_cast<float>(MaxY)));
		}
		else if (Key.Equals(TEXT("alignment"), ESearchCase::IgnoreCase))
		{
			if (!WidgetEditHelpers::AsVector2(Value, Vector)) { return FString(TEXT("'alignment' must be [x,y]")); }
			Slot.SetAlignment(Vector);
		}
		else if (Key.Equals(TEXT("auto_size"), ESearchCase::IgnoreCase)) { Slot.SetAutoSize(BoolOf(Value)); }
		else if (Key.Equals(TEXT("z_order"), ESearchCase::IgnoreCase))
		{
			int32 ZOrder = 0;
			if (const FSlotKeyError Error = ReadSlotWhole(Key, Value, ZOrder); Error.IsSet()) { return Error; }
			Slot.SetZOrder(ZOrder);
		}
		else { return UnknownSlotProperty(Key); }
		return {};
	}

	/** padding, h_align and v_align: the keys that box, overlay and border slots share; unset when Key is none of them. */
	template <typename SlotType>
	TOptional<FSlotKeyError> SetAlignedSlotKey(SlotType& Slot, const FString& Key, const TSharedPtr<FJsonValue>& Value)
	{
		// The result has three states. An unset outer optional means the key is not one of these
		// three; a set outer with an unset inner means it was applied; a set inner holds the
		// reason for a refusal. Hence the explicit FSlotKeyError() on success, where a plain {}
		// would say "not my key".
		if (Key.Equals(TEXT("padding"), ESearchCase::IgnoreCase))
		{
			double Left = 0.0, Top = 0.0, Right = 0.0, Bottom = 0.0;
			if (!WidgetEditHelpers::AsVector4(Value, Left, Top, Right, Bottom)) { return FSlotKeyError(FString(TEXT("'padding' must be [l,t,r,b]"))); }
			Slot.SetPadding(FMargin(static_cast<float>(Left), static_cast<float>(Top), static_cast<float>(Right), static_cast<float>(Bottom)));
			return FSlotKeyError();
		}
		bool bValid = false;
		if (Key.Equals(TEXT("h_align"), ESearchCase::IgnoreCase))
		{
			const EHorizontalAlignment Alignment = WidgetEditHelpers::ParseHAlign(TextOf(Value), bValid);
			if (!bValid) { return FSlotKeyError(FString(TEXT("'h_align' must be Left|Center|Right|Fill"))); }
			Slot.SetHorizontalAlignment(Alignment);
			return FSlotKeyError();
		}
		if (Key.Equals(TEXT("v_align"), ESearchCase::IgnoreCase))
		{
			const EVerticalAlignment Alignment = WidgetEditHelpers::ParseVAlign(TextOf(Value), bValid);
			if (!bValid) { return FSlotKeyError(FString(TEXT("'v_align' must be Top|Center|Bottom|Fill"))); }
			Slot.SetVerticalAlignment(Alignment);
			return FSlotKeyError();
		}
		return {};
	}

	template <typename SlotType>
	FSlotKeyError SetBoxSlotKey(SlotType& Slot, const FString& Key, const TSharedPtr<FJsonValue>& Value)
	{
		if (Key.Equals(TEXT("size_rule"), ESearchCase::IgnoreCase))
		{
			// The present size is read first and written back with only the rule changed, so a
			// fill weight set earlier survives. Any text other than "fill" selects the automatic
			// rule.
			FSlateChildSize Size = Slot.GetSize();
			Size.SizeRule = TextOf(Value).Equals(TEXT("fill"), ESearchCase::IgnoreCase) ? ESlateSizeRule::Fill : ESlateSizeRule::Automatic;
			Slot.SetSize(Size);
			return {};
		}
		if (Key.Equals(TEXT("fill"), ESearchCase::IgnoreCase))
		{
			double Fill = 0.0;
			if (!NumberOf(Value, Fill) || !OrvaneAIRequestValues::IsFloatValue(Fill)) { return FSlotKeyError(FString(TEXT("'fill' must be a finite number within float range"))); }
			FSlateChildSize Size = Slot.GetSize();
			// Changes the weight and leaves the rule alone: "fill": 2 on a slot with the automatic
			// rule stays automatic until "size_rule" is set as well. The two keys can therefore
			// come in either order.
			Size.Value = static_cast<float>(Fill);
			Slot.SetSize(Size);
			return {};
		}
		const TOptional<FSlotKeyError> Shared = SetAlignedSlotKey(Slot, Key, Value);
		// An unset Shared means the key is neither a size key nor an aligned one, and only then is
		// it unknown. GetValue may itself be unset, which reports success.
		return Shared.IsSet() ? Shared.GetValue() : UnknownSlotProperty(Key);
	}

	template <typename SlotType>
	FSlotKeyError SetPaddedSlotKey(SlotType& Slot, const FString& Key, const TSharedPtr<FJsonValue>& Value)
	{
		const TOptional<FSlotKeyError> Shared = SetAlignedSlotKey(Slot, Key, Value);
		return Shared.IsSet() ? Shared.GetValue() : UnknownSlotProperty(Key);
	}

	FSlotKeyError SetGridSlotKey(UGridSlot& Slot, const FString& Key, const TSharedPtr<FJsonValue>& Value)
	{
		int32 Number = 0;
		const bool bGridKey = Key.Equals(TEXT("row"), ESearchCase::IgnoreCase) || Key.Equals(TEXT("column"), ESearchCase::IgnoreCase)
			|| Key.Equals(TEXT("row_span"), ESearchCase::IgnoreCase) || Key.Equals(TEXT("column_span"), ESearchCase::IgnoreCase);
		// The number is read once for all four keys. An unknown key skips the reading, so it is
		// reported as unknown and not as a bad number.
		if (const FSlotKeyError Error = bGridKey ? ReadSlotWhole(Key, Value, Number) : FSlotKeyError(); Error.IsSet()) { return Error; }
		if (Key.Equals(TEXT("row"), ESearchCase::IgnoreCase)) { Slot.SetRow(Number); }
		else if (Key.Equals(TEXT("column"), ESearchCase::IgnoreCase)) { Slot.SetColumn(Number); }
		else if (Key.Equals(TEXT("row_span"), ESearchCase::IgnoreCase)) { Slot.SetRowSpan(Number); }
		else if (Key.Equals(TEXT("column_span"), ESearchCase::IgnoreCase)) { Slot.SetColumnSpan(Number); }
		else { return UnknownSlotProperty(Key); }
		return {};
	}

	FSlotKeyError SetSlotKey(UPanelSlot* Slot, ESlotKind Kind, const FString& Key, const TSharedPtr<FJsonValue>& Value)
	{
		// Kind has to come from SlotKindOf for this same slot. CastChecked stops the editor on a
		// mismatch, so a kind kept from another slot must not be passed in.
		switch (Kind)
		{
		case ESlotKind::Canvas: return SetCanvasSlotKey(*CastChecked<UCanvasPanelSlot>(Slot), Key, Value);
		case ESlotKind::HorizontalBox: return SetBoxSlotKey(*CastChecked<UHorizontalBoxSlot>(Slot), Key, Value);
		case ESlotKind::VerticalBox: return SetBoxSlotKey(*CastChecked<UVerticalBoxSlot>(Slot), Key, Value);
		case ESlotKind::ScrollBox: return SetBoxSlotKey(*CastChecked<UScrollBoxSlot>(Slot), Key, Value);
		case ESlotKind::Grid: return SetGridSlotKey(*CastChecked<UGridSlot>(Slot), Key, Value);
		case ESlotKind::Overlay: return SetPaddedSlotKey(*CastChecked<UOverlaySlot>(Slot), Key, Value);
		case ESlotKind::Border: return SetPaddedSlotKey(*CastChecked<UBorderSlot>(Slot), Key, Value);
		case ESlotKind::SizeBox: return SetPaddedSlotKey(*CastChecked<USizeBoxSlot>(Slot), Key, Value);
		default: return FString::Printf(TEXT("slot type '%s' has no settable layout properties"), *WidgetReadHelpers::ShortClassName(Slot));
		}
	}

	const FJsonObject* PropertiesObject(const FWidgetOperation& Op)
	{
		const TSharedPtr<FJsonObject>* Properties = nullptr;
		// The pointer stays owned by the request body. Null means the key is missing or holds no
		// object; an empty object is returned as it is and leads to a success that sets nothing.
		return Op.Fields->TryGetObjectField(TEXT("properties"), Properties) && Properties->IsValid() ? Properties->Get() : nullptr;
	}

	FOperationOutcome MissingProperties()
	{
		return FOperationOutcome::Failure(TEXT("MISSING_FIELD"), TEXT("'properties' object is required"));
	}

	// Keys are applied one by one, and a bad one does not undo the others. On an overlay slot {
	// "padding": [4, 4, 4, 4], "row": 1 } sets the padding, then fails with INVALID_SLOT_PROPERTY
	// naming only "row" and listing the valid keys.
	FOperationOutcome SetSlotProperty(const FWidgetOperation& Op)
	{
		const FString NameText = Op.Text(TEXT("name"));
		UWidget* Widget = Op.FindWidget(NameText);
		if (!Widget) { return WidgetNotFound(NameText); }
		UPanelSlot* Slot = Widget->Slot;
		// A widget without a panel parent, such as the root, has no slot and so no layout to set.
		if (!Slot) { return FOperationOutcome::Failure(TEXT("NO_SLOT"), FString::Printf(TEXT("widget '%s' has no slot (not parented)"), *NameText)); }
		const FJsonObject* Properties = PropertiesObject(Op);
		if (!Properties) { return MissingProperties(); }

		Slot->Modify();
		const ESlotKind Kind = SlotKindOf(Slot);
		TArray<FString> Failures;
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Properties->Values)
		{
			const FSlotKeyError Error = SetSlotKey(Slot, Kind, Entry.Key, Entry.Value);
			if (Error.IsSet()) { Failures.Add(FString::Printf(TEXT("%s (%s)"), *Entry.Key, *Error.GetValue())); }
		}
		if (Failures.Num() == 0) { return FOperationOutcome::Success(); }
		return FOperationOutcome::Failure(TEXT("INVALID_SLOT_PROPERTY"), FString::Printf(TEXT("failed: %s. Valid properties for %s: %s"),
			*FString::Join(Failures, TEXT("; ")), *WidgetReadHelpers::ShortClassName(Slot), ValidSlotPropertyList(Kind)));
	}

	/** A property value as the engine's text form expects it: strings as they are, numbers and booleans as text. */
	FString PropertyValueText(const TSharedPtr<FJsonValue>& Value)
	{
		// Arrays, objects and null have no text form here and come back empty; whether an empty
		// text is acceptable is then up to the check against the property's type. Structured
		// values have to be sent as one string in the engine's own notation.
		if (!Value.IsValid() || Value->Type == EJson::Array || Value->Type == EJson::Object || Value->IsNull()) { return FString(); }
		return TextOf(Value);
	}

	/** Whether objects of the class may be widgets or slots: it is one of them, or a class they derive from (UObject). */
	bool CanBeWidgetOrSlot(const UClass* Class)
	{
		for (const UClass* TreeClass : { UWidget::StaticClass(), UPanelSlot::StaticClass() })
		{
			// Both directions count: a UButton property holds widgets because UButton derives from
			// UWidget, and a UObject property can hold one because UWidget derives from UObject. A
			// texture class is related to neither and gives false. An unknown class is treated as
			// able to hold one.
			if (!Class || Class->IsChildOf(TreeClass) || TreeClass->IsChildOf(Class)) { return true; }
		}
		return false;
	}

	/**
	 * Whether a value of the property's type can hold a widget or a slot: an object reference (not a soft one) of a
	 * class a widget or slot may be, an instanced or interface reference, alone or inside an array, set, map or
	 * structure. Such values are the widget tree's own (a panel's Slots, a widget's Slot) and only its actions change them.
	 */
	bool CanHoldWidgetOrSlot(const FProperty* Property, int32 Depth = 0)
	{
		// The depth ends the recursion for types that contain themselves, such as a structure with
		// an array of its own type.
		if (!Property || Depth > 32) { return false; }
		if (Property->HasAnyPropertyFlags(CPF_InstancedReference | CPF_ContainsInstancedReference) || CastField<FInterfaceProperty>(Property)) { return true; }
		// Has to stand before the next test, because soft references also derive from
		// FObjectPropertyBase and would otherwise be judged by their class.
		if (CastField<FSoftObjectProperty>(Property)) { return false; }
		if (const FObjectPropertyBase* Object = CastField<FObjectPropertyBase>(Property)) { return CanBeWidgetOrSlot(Object->PropertyClass); }
		if (const FArrayProperty* Array = CastField<FArrayProperty>(Property)) { return CanHoldWidgetOrSlot(Array->Inner, Depth + 1); }
		if (const FSetProperty* Set = CastField<FSetProperty>(Property)) { return CanHoldWidgetOrSlot(Set->ElementProp, Depth + 1); }
		if (const FMapProperty* Map = CastField<FMapProperty>(Property)) { return CanHoldWidgetOrSlot(Map->KeyProp, Depth + 1) || CanHoldWidgetOrSlot(Map->ValueProp, Depth + 1); }
		if (const FStructProperty* Struct = CastField<FStructProperty>(Property); Struct && Struct->Struct)
		{
			for (TFieldIterator<FProperty> It(Struct->Struct); It; ++It)
			{
				// One member that can hold a widget or slot is enough to refuse the whole
				// structure, since a structure's text can set any of its members.
				if (CanHoldWidgetOrSlot(*It, Depth + 1)) { return true; }
			}
		}
		return false;
	}

	/**
	 * Why a widget property cannot take the text: a value that can hold widgets or slots belongs to the tree's own
	 * actions, and the text must be a whole value of the property's type.
	 */
	FString FindWidgetValueProblem(UWidget* Widget, const FProperty* Property, const FString& Text)
	{
		// Tested before the text is looked at, so such a property is refused whatever the value
		// is.
		if (CanHoldWidgetOrSlot(Property))
		{
			return TEXT("its type can hold widgets or slots, which only the widget tree's own actions change");
		}
		FString Problem;
		if (OrvaneAIRequestValues::IsWholeText(Property, Text, Widget, Problem)) { return FString(); }
		// An empty return means "accepted", so a refusal without a reason needs this fallback
		// text; returning the empty Problem would let the value through.
		return Problem.IsEmpty() ? FString::Printf(TEXT("'%s' is not a value of its type"), *Text) : FString::Printf(TEXT("'%s': %s"), *Text, *Problem);
	}

	// Works in two passes over the same keys, first checking and then collecting and importing. A
	// bad value refuses the whole operation, whereas an unknown property name does not hold back
	// the valid ones.
	FOperationOutcome SetWidgetProperty(const FWidgetOperation& Op)
	{
		const FString NameText = Op.Text(TEXT("name"));
		UWidget* Widget = Op.FindWidget(NameText);
		if (!Widget) { return WidgetNotFound(NameText); }
		const FJsonObject* Properties = PropertiesObject(Op);
		if (!Properties) { return MissingProperties(); }
		// Every value is checked before any is applied: a refused one changes nothing.
		TArray<FString> Refused;
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Properties->Values)
		{
			// Empty and overlong keys are settled before an FName is made of them, as in
			// FindWidget. They count as unknown properties.
			const FProperty* Property = Entry.Key.IsEmpty() || Entry.Key.Len() >= NAME_SIZE ? nullptr : Widget->GetClass()->FindPropertyByName(FName(*Entry.Key));
			// An unknown property gives no problem in this pass; the second pass collects it and
			// reports it after the valid values were applied.
			const FString Problem = Property ? FindWidgetValueProblem(Widget, Property, PropertyValueText(Entry.Value)) : FString();
			if (!Problem.IsEmpty()) { Refused.Add(FString::Printf(TEXT("'%s' (%s)"), *Entry.Key, *Problem)); }
		}
		if (Refused.Num() > 0)
		{
			return FOperationOutcome::Failure(TEXT("INVALID_VALUE"), FString::Printf(TEXT("refused properties on %s: %s; nothing was changed"),
				*WidgetReadHelpers::ShortClassName(Widget), *FString::Join(Refused, TEXT("; "))));
		}

		Widget->Modify();
		TMap<FName, FString> Imported;
		TArray<FString> UnknownKeys;
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Properties->Values)
		{
			const FProperty* Property = Entry.Key.IsEmpty() || Entry.Key.Len() >= NAME_SIZE ? nullptr : Widget->GetClass()->FindPropertyByName(FName(*Entry.Key));
			if (Property) { Imported.Add(Property->GetFName(), PropertyValueText(Entry.Value)); }
			else { UnknownKeys.Add(Entry.Key); }
		}
		if (Imported.Num() > 0)
		{
			FWidgetBlueprintEditorUtils::ImportPropertiesFromText(Widget, Imported);
			// The import changes only the properties of the object; this call carries them over to
			// the live Slate widget, if there is one.
			Widget->SynchronizeProperties();
		}
		if (UnknownKeys.Num() == 0) { return FOperationOutcome::Success(); }
		// Reported as a failure although part of it took effect. With one valid key and one
		// unknown key, the message names the unknown one and ends with "(applied 1 valid)", so
		// repeating the whole operation is not needed.
		return FOperationOutcome::Failure(TEXT("UNKNOWN_PROPERTY"), FString::Printf(TEXT("unknown propert%s on %s: %s (applied %d valid)"),
			UnknownKeys.Num() == 1 ? TEXT("y") : TEXT("ies"), *WidgetReadHelpers::ShortClassName(Widget), *FString::Join(UnknownKeys, TEXT(", ")), Imported.Num()));
	}

	// ------------------------------------------------------------------------------------------------------------
	// Dispatch

	struct FWidgetAction
	{
		const TCHAR* Name;
		FOperationOutcome (*Run)(const FWidgetOperation&);
		/** Whether a success changes the hierarchy, a name or a class (the Blueprint is then structurally modified). */
		bool bStructural;
	};

	// The names are the same as in the table of ValidateWidgetEditOperation, and both have to be
	// kept in step when an action is added. The last value tells whether a success calls for a
	// structural recompile.
	const FWidgetAction WidgetActions[] = {
		{ TEXT("add_widget"), &AddWidget, true },
		{ TEXT("remove_widget"), &RemoveWidget, true },
		{ TEXT("reparent_widget"), &ReparentWidget, true },
		{ TEXT("set_slot_property"), &SetSlotProperty, false },
		{ TEXT("set_widget_property"), &SetWidgetProperty, false },
		{ TEXT("rename_widget"), &RenameWidget, true },
		{ TEXT("replace_widget"), &ReplaceWidget, true },
	};

	/** Runs one element of "operations" and writes its result; true when it made a structural change. */
	bool RunWidgetOperation(UWidgetBlueprint* Blueprint, const TSharedPtr<FJsonValue>& Element, FJsonObject& Result, FOperationOutcome& OutOutcome)
	{
		const TSharedPtr<FJsonObject>* Fields = nullptr;
		// Runs for every element, so one that is not an object costs only its own result and the
		// batch goes on.
		if (!Element.IsValid() || !Element->TryGetObject(Fields) || !Fields->IsValid())
		{
			OutOutcome = FOperationOutcome::Failure(TEXT("BAD_OPERATION"), TEXT("operation is not an object"));
			return false;
		}
		FString ActionText;
		(*Fields)->TryGetStringField(TEXT("action"), ActionText);
		// Written before the lookup, so the result repeats the action as the request spelled it
		// even when it is unknown.
		Result.SetStringField(TEXT("action"), ActionText);
		for (const FWidgetAction& Action : WidgetActions)
		{
			if (!ActionText.Equals(Action.Name, ESearchCase::IgnoreCase)) { continue; }
			const FWidgetOperation Operation{ Blueprint, Blueprint->WidgetTree, Fields->Get(), &Result };
			OutOutcome = Action.Run(Operation);
			// A failed action does not count as structural, nor does a successful property change.
			return OutOutcome.bSuccess && Action.bStructural;
		}
		OutOutcome = FOperationOutcome::Failure(TEXT("UNKNOWN_ACTION"), FString::Printf(TEXT("unknown action '%s'"), *ActionText));
		return false;
	}

	void WriteOutcome(FJsonObject& Result, const FOperationOutcome& Outcome)
	{
		Result.SetBoolField(TEXT("success"), Outcome.bSuccess);
		// The error fields appear only on failure, so a reader has to look at "success" before
		// expecting them.
		if (Outcome.bSuccess) { return; }
		Result.SetStringField(TEXT("error_code"), Outcome.ErrorCode);
		Result.SetStringField(TEXT("message"), Outcome.Message);
	}

	bool IsAssetEditorOpen(UObject* Asset)
	{
		UAssetEditorSubsystem* Editors = GEditor ? GEditor->GetEditorSubsystem<UAssetEditorSubsystem>() : nullptr;
		// The focus argument is false so that the question does not bring the editor window to the
		// front. Without GEditor or the subsystem the answer is simply false.
		return Editors && Editors->FindEditorForAsset(Asset, /*bFocusIfOpen=*/false) != nullptr;
	}

	TArray<TSharedPtr<FJsonValue>> CompileMessages(const FCompilerResultsLog& Log)
	{
		TArray<TSharedPtr<FJsonValue>> Messages;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
			const EMessageSeverity::Type Severity = Message->GetSeverity();
			// Notes and other informational messages are dropped; only errors and warnings reach
			// the reply.
			if (Severity != EMessageSeverity::Error && Severity != EMessageSeverity::Warning) { continue; }
			const TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("severity"), Severity == EMessageSeverity::Error ? TEXT("error") : TEXT("warning"));
			Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
			Messages.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Messages;
	}
}

// Returns true on every path, which tells the HTTP server that the request was taken, whatever the
// outcome. Bad input is answered before the transaction opens, so it leaves neither an undo entry
// nor a changed asset.
bool FOrvaneAIModule::HandleEditWidget(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString WidgetText;
	const TSharedPtr<FJsonObject> Body = ReadBodyWithWidget(Request, OnComplete, WidgetText);
	if (!Body) { return true; }
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	if (!Body->TryGetArrayField(TEXT("operations"), Operations) || Operations->Num() == 0)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' must be a non-empty array"));
		return true;
	}
	UWidgetBlueprint* Blueprint = OrvaneAIUtils::FindWidgetBlueprint(WidgetText);
	// The tree is checked once here, and the actions use it without testing it again.
	if (!Blueprint || !Blueprint->WidgetTree)
	{
		AnswerNotAWidgetBlueprint(OnComplete, WidgetText, TEXT("edit_widget only works on Widget Blueprints; use edit_blueprint/edit_graph for ordinary Blueprints"));
		return true;
	}

	// Read before the batch, so the reply tells whether the asset was open when the edits began.
	const bool bEditorOpen = IsAssetEditorOpen(Blueprint);
	// One transaction for the whole batch, its compile and its save: one undo takes all of it back.
	const FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "EditWidget", "Edit Widget"));
	// The Blueprint and its tree are recorded before the first operation, so that undo has their
	// starting state. Panels, slots and widgets are recorded by the actions that change them.
	Blueprint->Modify();
	Blueprint->WidgetTree->Modify();

	TArray<TSharedPtr<FJsonValue>> Results;
	int32 Succeeded = 0;
	int32 Failed = 0;
	bool bStructuralChange = false;
	// Operations run in order, and each sees what the earlier ones did: adding a panel named "Box"
	// first lets the next operation use "Box" as its parent. A failure does not stop the batch,
	// and earlier successes are kept.
	for (int32 Index = 0; Index < Operations->Num(); ++Index)
	{
		const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
		Result->SetNumberField(TEXT("index"), Index);
		FOperationOutcome Outcome;
		// The |= on a bool still evaluates its right side each time, so every operation runs even
		// after the flag is set. A logical || with the flag on the left would skip the rest.
		bStructuralChange |= RunWidgetOperation(Blueprint, (*Operations)[Index], *Result, Outcome);
		WriteOutcome(*Result, Outcome);
		++(Outcome.bSuccess ? Succeeded : Failed);
		Results.Add(MakeShared<FJsonValueObject>(Result));
	}

	// Done once, after the batch, so many structural edits cost a single rebuild. One successful
	// structural operation is enough to choose the stronger mark.
	if (bStructuralChange) { FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint); }
	else { FBlueprintEditorUtils::MarkBlueprintAsModified(Blueprint); }
	FCompilerResultsLog CompileLog;
	// Compiled before the save, so the stored asset matches the edited tree. This happens even
	// when every operation failed.
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &CompileLog);
	AutoSaveBlueprint(Blueprint);

	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("widget"), Blueprint->GetPathName());
	Data->SetNumberField(TEXT("operations_succeeded"), Succeeded);
	Data->SetNumberField(TEXT("operations_failed"), Failed);
	Data->SetArrayField(TEXT("results"), Results);
	// Warnings do not count against this; only a Blueprint left in the error state reads as not
	// compiled.
	Data->SetBoolField(TEXT("compiled"), Blueprint->Status != BS_Error);
	Data->SetArrayField(TEXT("compile_messages"), CompileMessages(CompileLog));
	Data->SetBoolField(TEXT("editor_open"), bEditorOpen);
	// Built last, so the caller sees the tree after all operations and the compile.
	Data->SetObjectField(TEXT("tree"), WidgetReadHelpers::BuildWidgetTreeData(Blueprint));
	// The request counts as a success even when some or all operations failed; callers have to
	// read "operations_failed" and the entries in "results".
	SendSuccess(OnComplete, Data);
	return true;
}
