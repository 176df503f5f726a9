/*
 * Walks, searches, edits and serialises a tree of widgets. Most operations go through
 * ForEachWidget, which starts at the root and then at the tree's own named-slot contents, while
 * VisitChildren descends through user widget slots and panel children. One visited set is shared
 * by a whole walk. Named-slot bindings are written as text lines holding object names and resolved
 * again on import, so the content widgets must already exist in the tree by then.
 */
#include "Blueprint/WidgetTree.h"

#include "Blueprint/UserWidget.h"
#include "Components/PanelWidget.h"
#include "Misc/OutputDevice.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	const TCHAR* const NamedSlotLinePrefix = TEXT("CustomProperties NamedSlotBinding ");

	/** The quoted value after Key=" in Line, or empty. */
	FString QuotedValue(const FString& Line, const TCHAR* Key)
	{
		const FString Marker = FString(Key) + TEXT("=\"");
		const int32 Start = Line.Find(Marker, ESearchCase::CaseSensitive);
		if (Start == INDEX_NONE) { return FString(); }
		const int32 ValueStart = Start + Marker.Len();
		// The search starts after the opening quote, which it would otherwise find again. For
		// Name="Body" the marker is 6 characters long, the closing quote is at 10, and Mid(6, 4)
		// gives Body.
		const int32 End = Line.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, ValueStart);
		return End == INDEX_NONE ? FString() : Line.Mid(ValueStart, End - ValueStart);
	}

	/** Depth-first walk that reaches each widget once, so a tree bent into a cycle cannot hang it. */
	void VisitChildren(UWidget* Widget, TFunctionRef<void(UWidget*)> Predicate, TSet<UWidget*>& Visited)
	{
		auto Visit = [&](UWidget* Child)
		{
			if (!Child || Visited.Contains(Child)) { return; }
			// Marking comes before the recursion, so a path leading back to Child stops at the
			// check above.
			Visited.Add(Child);
			Predicate(Child);
			VisitChildren(Child, Predicate, Visited);
		};
		if (UUserWidget* UserWidget = Cast<UUserWidget>(Widget))
		{
			TArray<FName> SlotNames;
			UserWidget->GetSlotNames(SlotNames);
			for (const FName& SlotName : SlotNames) { Visit(UserWidget->GetContentForSlot(SlotName)); }
		}
		if (UPanelWidget* Panel = Cast<UPanelWidget>(Widget))
		{
			for (int32 Index = 0; Index < Panel->GetChildrenCount(); ++Index) { Visit(Panel->GetChildAt(Index)); }
		}
	}

	/** Empties the named slot that holds Widget in Host (a user widget); true when there was one. */
	bool RemoveFromUserWidgetSlots(UUserWidget* Host, UWidget* Widget)
	{
		for (const FNamedSlotBinding& Binding : Host->NamedSlotBindings)
		{
			if (Binding.Content == Widget)
			{
				Host->SetContentForSlot(Binding.Name, nullptr);
				// SetContentForSlot has just removed an entry from the array this loop runs over,
				// so the loop must not continue.
				return true;
			}
		}
		return false;
	}
}

UWidget* UWidgetTree::FindWidget(const FName& Name) const
{
	UWidget* Found = nullptr;
	ForEachWidget([&Found, &Name](UWidget* Widget)
	{
		// The walk cannot be stopped early; the Found test keeps the first match in visiting
		// order.
		if (!Found && Widget->GetFName() == Name) { Found = Widget; }
	});
	return Found;
}

bool UWidgetTree::RemoveWidget(UWidget* Widget)
{
	if (!Widget) { return false; }
	// A panel parent is tried first, then the root, then the tree's own bindings. Only when all of
	// these fail are the slots of user widgets searched, which takes a full walk.
	if (UPanelWidget* Parent = Widget->GetParent())
	{
		return Parent->RemoveChild(Widget);
	}
	if (Widget == RootWidget)
	{
		RootWidget = nullptr;
		return true;
	}
	for (auto It = NamedSlotBindings.CreateIterator(); It; ++It)
	{
		if (It->Value == Widget)
		{
			It.RemoveCurrent();
			return true;
		}
	}
	bool bRemoved = false;
	ForEachWidget([&bRemoved, Widget](UWidget* Candidate)
	{
		if (!bRemoved)
		{
			if (UUserWidget* Host = Cast<UUserWidget>(Candidate)) { bRemoved = RemoveFromUserWidgetSlots(Host, Widget); }
		}
	});
	return bRemoved;
}

void UWidgetTree::GetAllWidgets(TArray<UWidget*>& Widgets) const
{
	ForEachWidget([&Widgets](UWidget* Widget) { Widgets.Add(Widget); });
}

void UWidgetTree::ForEachWidget(TFunctionRef<void(UWidget*)> Predicate) const
{
	TSet<UWidget*> Visited;
	auto VisitFrom = [&](UWidget* Start)
	{
		if (!Start || Visited.Contains(Start)) { return; }
		// A widget reachable from both the root and a binding is reported once, at its first
		// place.
		Visited.Add(Start);
		Predicate(Start);
		VisitChildren(Start, Predicate, Visited);
	};
	VisitFrom(RootWidget.Get());
	for (const TPair<FName, TObjectPtr<UWidget>>& Binding : NamedSlotBindings)
	{
		VisitFrom(Binding.Value.Get());
	}
}

void UWidgetTree::ForWidgetAndChildren(UWidget* Widget, TFunctionRef<void(UWidget*)> Predicate)
{
	TSet<UWidget*> Visited;
	// Marking the start keeps a cycle from reporting Widget as its own descendant.
	Visited.Add(Widget);
	VisitChildren(Widget, Predicate, Visited);
}

void UWidgetTree::GetChildWidgets(UWidget* Parent, TArray<UWidget*>& Widgets)
{
	ForWidgetAndChildren(Parent, [&Widgets](UWidget* Widget) { Widgets.Add(Widget); });
}

UPanelWidget* UWidgetTree::FindWidgetParent(UWidget* Widget, int32& OutChildIndex)
{
	UPanelWidget* Parent = Widget ? Widget->GetParent() : nullptr;
	OutChildIndex = Parent ? Parent->GetChildIndex(Widget) : INDEX_NONE;
	return Parent;
}

UWidget* UWidgetTree::ConstructWidgetOfClass(UClass* WidgetClass, FName WidgetName)
{
	if (!WidgetClass || !WidgetClass->IsChildOf(UWidget::StaticClass()) || WidgetClass->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	// Widgets built in a transient tree become transient as well.
	const EObjectFlags Flags = RF_Transactional | (HasAnyFlags(RF_Transient) ? RF_Transient : RF_NoFlags);
	return NewObject<UWidget>(this, WidgetClass, WidgetName, Flags);
}

bool UWidgetTree::Modify(bool bAlwaysMarkDirty)
{
	const bool bRecorded = Super::Modify(bAlwaysMarkDirty);
	ForEachWidget([bAlwaysMarkDirty](UWidget* Widget) { Widget->Modify(bAlwaysMarkDirty); });
	return bRecorded;
}

void UWidgetTree::ExportCustomProperties(FOutputDevice& Out, uint32 Indent)
{
	// Contents live in this tree, so their names are enough (and stay right when the tree is copied).
	for (const TPair<FName, TObjectPtr<UWidget>>& Binding : NamedSlotBindings)
	{
		// A binding without content is left out, so it does not come back on import.
		if (Binding.Value)
		{
			Out.Logf(TEXT("%s%sName=\"%s\" Content=\"%s\"\n"), *FString::ChrN(Indent, TEXT(' ')), NamedSlotLinePrefix,
				*Binding.Key.ToString(), *Binding.Value->GetName());
		}
	}
}

void UWidgetTree::ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn)
{
	// Import replaces the bindings rather than merging, so text without binding lines leaves the
	// map empty.
	NamedSlotBindings.Reset();
	TArray<FString> Lines;
	FString(SourceText).ParseIntoArrayLines(Lines);
	for (const FString& RawLine : Lines)
	{
		// Leading spaces are dropped because the exporter indents its lines.
		const FString Line = RawLine.TrimStart();
		if (!Line.StartsWith(NamedSlotLinePrefix, ESearchCase::CaseSensitive)) { continue; }
		const FString SlotName = QuotedValue(Line, TEXT("Name"));
		const FString ContentName = QuotedValue(Line, TEXT("Content"));
		// FName cannot hold a text of NAME_SIZE or more characters, so an overlong content name is
		// skipped before one is built.
		if (SlotName.IsEmpty() || ContentName.IsEmpty() || ContentName.Len() >= NAME_SIZE) { continue; }
		// The lookup is limited to widgets inside this tree; a name that matches none drops its
		// line without a warning.
		if (UWidget* Content = Cast<UWidget>(StaticFindObjectFast(UWidget::StaticClass(), this, FName(*ContentName))))
		{
			NamedSlotBindings.Add(FName(*SlotName), Content);
		}
	}
}
