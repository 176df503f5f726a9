/*
 * Deletes and replaces widgets in a widget Blueprint and imports property values from text. Both
 * tree edits first record the tree and Blueprint for undo, then work through the given references,
 * and mark the Blueprint structurally modified once at the end if anything changed. Widgets are
 * referred to by name in bindings, animations and the guid map, so each removal or rename must
 * update all three. A widget leaves the tree by being renamed into the transient package, which
 * also frees its name.
 */
#include "WidgetBlueprintEditorUtils.h"

#include "Animation/WidgetAnimation.h"
#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/PanelWidget.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"
#include "WidgetBlueprint.h"

namespace
{
	// Membership is judged by outer, not by being reachable from the root, so a detached widget
	// still owned by the tree counts.
	bool InTree(const UWidgetBlueprint* Blueprint, const UWidget* Widget)
	{
		return Widget && Blueprint->WidgetTree && Widget->GetOuter() == Blueprint->WidgetTree;
	}

	/** Drops the property bindings and animation bindings that name the widget, and its variable id. */
	void ForgetWidgetReferences(UWidgetBlueprint* Blueprint, const FName WidgetName)
	{
		const FString NameText = WidgetName.ToString();
		// ObjectName is a string, so case is ignored explicitly to match how FName compares.
		Blueprint->Bindings.RemoveAll([&NameText](const FDelegateEditorBinding& Binding) { return Binding.ObjectName.Equals(NameText, ESearchCase::IgnoreCase); });
		for (UWidgetAnimation* Animation : Blueprint->Animations)
		{
			if (!Animation) { continue; }
			const bool bNamesWidget = Animation->AnimationBindings.ContainsByPredicate([WidgetName](const FWidgetAnimationBinding& Binding) { return Binding.WidgetName == WidgetName; });
			if (bNamesWidget)
			{
				// Recorded before the change and only for animations that name the widget, so
				// others stay out of the undo step.
				Animation->Modify();
				Animation->AnimationBindings.RemoveAll([WidgetName](const FWidgetAnimationBinding& Binding) { return Binding.WidgetName == WidgetName; });
			}
		}
		Blueprint->OnVariableRemoved(WidgetName);
	}

	/** Points bindings and animation bindings at the widget's new name and moves its variable id. */
	void RenameWidgetReferences(UWidgetBlueprint* Blueprint, const FName OldName, const FName NewName)
	{
		for (FDelegateEditorBinding& Binding : Blueprint->Bindings)
		{
			if (Binding.ObjectName.Equals(OldName.ToString(), ESearchCase::IgnoreCase)) { Binding.ObjectName = NewName.ToString(); }
		}
		for (UWidgetAnimation* Animation : Blueprint->Animations)
		{
			if (!Animation) { continue; }
			Animation->Modify();
			for (FWidgetAnimationBinding& Binding : Animation->AnimationBindings)
			{
				if (Binding.WidgetName == OldName) { Binding.WidgetName = NewName; }
			}
		}
		Blueprint->OnVariableRenamed(OldName, NewName);
	}

	/** Puts NewWidget where OldWidget is held: its parent's slot, the root, or a named slot. */
	bool TakePlace(UWidgetTree* Tree, UWidget* OldWidget, UWidget* NewWidget)
	{
		if (UPanelWidget* Parent = OldWidget->GetParent())
		{
			// Recorded before the swap so that undo restores the parent's slots.
			Parent->Modify();
			return Parent->ReplaceChild(OldWidget, NewWidget);
		}
		if (Tree->RootWidget == OldWidget)
		{
			Tree->RootWidget = NewWidget;
			return true;
		}
		for (TPair<FName, TObjectPtr<UWidget>>& Binding : Tree->NamedSlotBindings)
		{
			if (Binding.Value == OldWidget)
			{
				Binding.Value = NewWidget;
				return true;
			}
		}
		// Last resort: the widget may be content of a named slot on a user widget placed in this
		// tree. ForEachWidget goes on after a match, so bPlaced turns the remaining visits into
		// no-ops.
		bool bPlaced = false;
		Tree->ForEachWidget([&](UWidget* Candidate)
		{
			UUserWidget* Host = Cast<UUserWidget>(Candidate);
			if (bPlaced || !Host) { return; }
			for (const FNamedSlotBinding& Binding : Host->NamedSlotBindings)
			{
				if (Binding.Content == OldWidget)
				{
					Host->Modify();
					// The return below leaves the loop straight after this call, so the bindings
					// are not iterated once they have been changed.
					Host->SetContentForSlot(Binding.Name, NewWidget);
					bPlaced = true;
					return;
				}
			}
		});
		return bPlaced;
	}

	// Asked before anything is changed. A box with 3 children cannot become a single-child panel,
	// but one with 1 child can; a widget without children can become any class.
	bool CanTakeChildrenOf(const UWidget* OldWidget, UClass* NewClass)
	{
		const UPanelWidget* OldPanel = Cast<UPanelWidget>(OldWidget);
		if (!OldPanel || OldPanel->GetChildrenCount() == 0) { return true; }
		if (!NewClass->IsChildOf(UPanelWidget::StaticClass())) { return false; }
		// The default object tells whether the class takes several children without constructing a
		// widget.
		const UPanelWidget* NewDefaults = Cast<UPanelWidget>(NewClass->GetDefaultObject());
		return NewDefaults && (NewDefaults->CanHaveMultipleChildren() || OldPanel->GetChildrenCount() <= 1);
	}

	/** Layout values move along when the new panel uses the same slot kind (the links to panel and child do not). */
	void CopyLayout(const UPanelSlot* From, UPanelSlot* To)
	{
		// Slots of different classes share no layout to copy, so the new slot keeps its defaults.
		if (!From || !To || From->GetClass() != To->GetClass()) { return; }
		for (TFieldIterator<FProperty> It(From->GetClass()); It; ++It)
		{
			if (It->GetOwnerClass() != UPanelSlot::StaticClass()) { It->CopyCompleteValue_InContainer(To, From); }
		}
	}

	// Takes the child at index 0 each round; AddChild detaches it from the old panel, so the count
	// falls and A, B, C arrive in the same order.
	void MoveChildren(UWidget* OldWidget, UWidget* NewWidget)
	{
		UPanelWidget* OldPanel = Cast<UPanelWidget>(OldWidget);
		UPanelWidget* NewPanel = Cast<UPanelWidget>(NewWidget);
		if (!OldPanel || !NewPanel) { return; }
		while (OldPanel->GetChildrenCount() > 0)
		{
			UWidget* Child = OldPanel->GetChildAt(0);
			if (!Child)
			{
				// An empty slot has no child to move; dropping it keeps the loop advancing.
				OldPanel->RemoveChildAt(0);
				continue;
			}
			Child->Modify();
			// Read before AddChild, which gives the child a new slot; the old slot object still
			// holds the layout to copy.
			UPanelSlot* OldSlot = Child->Slot;
			UPanelSlot* NewSlot = NewPanel->AddChild(Child);
			CopyLayout(OldSlot, NewSlot);
		}
	}

	// Constructs the replacement, puts it in the old widget's place, moves the children over, and
	// settles the name last.
	bool ReplaceOne(UWidgetBlueprint* Blueprint, UWidget* OldWidget, UClass* WidgetClass, EReplaceWidgetNamingMethod NamingMethod)
	{
		UWidgetTree* Tree = Blueprint->WidgetTree;
		if (!CanTakeChildrenOf(OldWidget, WidgetClass)) { return false; }
		OldWidget->Modify();
		UWidget* NewWidget = Tree->ConstructWidgetOfClass(WidgetClass, NAME_None);
		if (!NewWidget || !TakePlace(Tree, OldWidget, NewWidget))
		{
			// The unplaced widget leaves the tree so it does not hold a name there, without an
			// undo record.
			if (NewWidget) { NewWidget->Rename(nullptr, GetTransientPackage(), REN_NonTransactional | REN_DoNotDirty); }
			return false;
		}
		MoveChildren(OldWidget, NewWidget);
		// Saved first, because a rename without a given name may pick another one.
		const FName OldName = OldWidget->GetFName();
		OldWidget->Rename(nullptr, GetTransientPackage());
		if (NamingMethod == EReplaceWidgetNamingMethod::UseDefaultNaming)
		{
			// The widget now has a new name, so bindings, animations, the guid and graph
			// references must follow it.
			RenameWidgetReferences(Blueprint, OldName, NewWidget->GetFName());
			FBlueprintEditorUtils::ReplaceVariableReferences(Blueprint, OldName, NewWidget->GetFName());
		}
		else
		{
			// Possible only now that the old widget has left the tree. References by name stay
			// valid, so none need rewriting.
			NewWidget->Rename(*OldName.ToString(), Tree, REN_NonTransactional);
			NewWidget->bIsVariable = OldWidget->bIsVariable;
			NewWidget->SetDisplayLabel(OldWidget->GetDisplayLabel());
		}
		return true;
	}
}

void FWidgetBlueprintEditorUtils::DeleteWidgets(UWidgetBlueprint* Blueprint, TSet<FWidgetReference> Widgets, EDeleteWidgetWarningType WarningType)
{
	check(IsInGameThread());
	if (!Blueprint || !Blueprint->WidgetTree) { return; }
	UWidgetTree* Tree = Blueprint->WidgetTree;
	// Modify records only objects with this flag.
	Tree->SetFlags(RF_Transactional);
	Tree->Modify();
	Blueprint->Modify();
	bool bRemovedAny = false;
	for (const FWidgetReference& Reference : Widgets)
	{
		UWidget* Widget = Reference.GetTemplate();
		// A child selected along with its parent may already have left the tree with it; it is
		// skipped here.
		if (!InTree(Blueprint, Widget)) { continue; }
		TArray<UWidget*> Removed;
		Removed.Add(Widget);
		// Descendants are collected while the widget is still linked, as each of them needs its
		// references dropped too.
		UWidgetTree::GetChildWidgets(Widget, Removed);
		Widget->Modify();
		if (UPanelWidget* Parent = Widget->GetParent()) { Parent->Modify(); }
		Tree->RemoveWidget(Widget);
		for (UWidget* Gone : Removed)
		{
			if (!InTree(Blueprint, Gone)) { continue; }
			ForgetWidgetReferences(Blueprint, Gone->GetFName());
			// Out of the tree's outer, the name is free for a new widget.
			Gone->Rename(nullptr, GetTransientPackage());
		}
		bRemovedAny = true;
	}
	if (bRemovedAny)
	{
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	}
}

bool FWidgetBlueprintEditorUtils::ReplaceWidgets(UWidgetBlueprint* Blueprint, TSet<FWidgetReference> Widgets, UClass* WidgetClass, EReplaceWidgetNamingMethod NewWidgetNamingMethod)
{
	check(IsInGameThread());
	if (!Blueprint || !Blueprint->WidgetTree || !WidgetClass || !WidgetClass->IsChildOf(UWidget::StaticClass()) || WidgetClass->HasAnyClassFlags(CLASS_Abstract))
	{
		return false;
	}
	Blueprint->WidgetTree->Modify();
	Blueprint->Modify();
	bool bAllReplaced = true;
	bool bAnyReplaced = false;
	for (const FWidgetReference& Reference : Widgets)
	{
		UWidget* Widget = Reference.GetTemplate();
		// A reference outside the tree counts as a failure but does not stop the rest: with one
		// failure among three, two are replaced and the result is false.
		const bool bReplaced = InTree(Blueprint, Widget) && ReplaceOne(Blueprint, Widget, WidgetClass, NewWidgetNamingMethod);
		bAllReplaced &= bReplaced;
		bAnyReplaced |= bReplaced;
	}
	if (bAnyReplaced)
	{
		FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	}
	return bAllReplaced;
}

// Applies each entry as a separate edit, with change notices before and after it, so the object
// can react as it would to an edit in the editor. Names that match no property are skipped.
void FWidgetBlueprintEditorUtils::ImportPropertiesFromText(UObject* Object, const TMap<FName, FString>& ExportedProperties)
{
	if (!Object) { return; }
	for (const TPair<FName, FString>& Entry : ExportedProperties)
	{
		FProperty* Property = Object->GetClass()->FindPropertyByName(Entry.Key);
		if (!Property) { continue; }
		Object->PreEditChange(Property);
		Property->ImportText_InContainer(*Entry.Value, Object, Object, PPF_None);
		FPropertyChangedEvent ChangedEvent(Property);
		Object->PostEditChangeProperty(ChangedEvent);
	}
}
