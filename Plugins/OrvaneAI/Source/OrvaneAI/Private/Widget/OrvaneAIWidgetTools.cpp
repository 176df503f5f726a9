// The widget lookups, and what read_widget and edit_widget share: the widget tree as JSON and the request checks of
// their handlers. Game thread only.
#include "Widget/OrvaneAIWidgetTools.h"
#include "Widget/OrvaneAIWidgetToolsShared.h"

#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/BorderSlot.h"
#include "Components/CanvasPanelSlot.h"
#include "Components/GridSlot.h"
#include "Components/HorizontalBoxSlot.h"
#include "Components/NamedSlot.h"
#include "Components/OverlaySlot.h"
#include "Components/ScrollBoxSlot.h"
#include "Components/SizeBoxSlot.h"
#include "Components/PanelWidget.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBoxSlot.h"
#include "Components/Widget.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpServerRequest.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectIterator.h"
#include "WidgetBlueprint.h"

// ----------------------------------------------------------------------------------------------------------------
// Lookups

namespace
{
	/** Spaces and underscores removed, trimmed, lower-cased: "Text Block" and "text_block" read as "textblock". */
	FString NormalizeWidgetClassName(const FString& Name)
	{
		// Spaces are already gone when the trim runs, so it only takes other white space, such as
		// tabs, off the ends. Both sides of a comparison must pass through here, or "WBP_Card_C"
		// would never meet "wbpcardc".
		FString Normalized = Name.Replace(TEXT(" "), TEXT("")).Replace(TEXT("_"), TEXT(""));
		Normalized.TrimStartAndEndInline();
		return Normalized.ToLower();
	}

	/** Classes a user may place: widgets that are concrete, shown in pickers, not a compile's skeleton or replaced class
	 *  and not the bare user-widget base. */
	bool IsPlaceableWidgetClass(const UClass* Class)
	{
		constexpr EClassFlags HiddenFromPickers = static_cast<EClassFlags>(CLASS_Abstract | CLASS_Hidden | CLASS_Deprecated | CLASS_NewerVersionExists);
		// HideDropdown counts by its presence, whatever its value. Only the UUserWidget class
		// itself is excluded by the last test; classes derived from it pass when the other tests
		// hold.
		return Class->IsChildOf(UWidget::StaticClass())
			&& !Class->HasAnyClassFlags(HiddenFromPickers)
			&& !FKismetEditorUtilities::IsClassABlueprintSkeleton(Class)
			&& !Class->FindMetaData(TEXT("HideDropdown"))
			&& Class != UUserWidget::StaticClass();
	}

	// ObjectPath names the Blueprint asset, as in "/Game/UI/WBP_Card.WBP_Card", and the asset is
	// loaded if it is not in memory yet. The result is null when nothing loads, when the Blueprint
	// has no generated class, or when that class is not a widget.
	UClass* WidgetClassOfBlueprintAt(const FString& ObjectPath)
	{
		const UBlueprint* Blueprint = Cast<UBlueprint>(StaticLoadObject(UBlueprint::StaticClass(), nullptr, *ObjectPath));
		UClass* Generated = Blueprint ? Blueprint->GeneratedClass.Get() : nullptr;
		return Generated && Generated->IsChildOf(UWidget::StaticClass()) ? Generated : nullptr;
	}

	void AppendClassNames(const TArray<UClass*>& Classes, TArray<FString>* OutCandidates)
	{
		if (!OutCandidates) { return; }
		for (const UClass* Class : Classes) { OutCandidates->Add(Class->GetName()); }
	}
}

// The cast turns both a missing asset and a Blueprint of another kind into null.
// AnswerNotAWidgetBlueprint repeats the untyped lookup to tell the two apart.
UWidgetBlueprint* OrvaneAIUtils::FindWidgetBlueprint(const FString& PathOrName)
{
	return Cast<UWidgetBlueprint>(FindBlueprint(PathOrName));
}

// Sorts the loaded placeable classes into exact, prefix and substring matches and returns a class
// only when the strongest group leaves a single choice. For example "box" is contained in both
// HorizontalBox and VerticalBox, so without an exact or a single prefix match it gives null and
// candidates.
UClass* OrvaneAIUtils::ResolveWidgetClass(const FString& NameOrPath, TArray<FString>* OutCandidates)
{
	const FString Trimmed = NameOrPath.TrimStartAndEnd();
	if (Trimmed.IsEmpty()) { return nullptr; }
	// Paths branch off before normalization, which would strip their underscores and lower-case
	// them. A path that fails adds no candidates.
	if (Trimmed.StartsWith(TEXT("/"), ESearchCase::CaseSensitive)) { return WidgetClassOfBlueprintAt(Trimmed); }

	const FString Wanted = NormalizeWidgetClassName(Trimmed);
	// A name such as "_" passes the first empty check but normalizes to nothing, and there is then
	// nothing to match.
	if (Wanted.IsEmpty()) { return nullptr; }

	UClass* ExactMatch = nullptr;
	int32 ExactMatches = 0;
	TArray<UClass*> PrefixMatches;
	TArray<UClass*> SubstringMatches;
	// Only classes already in memory are seen, so a Widget Blueprint that is not loaded can be
	// reached by path but not by name. A loaded one carries the "_C" suffix of its generated
	// class: WBP_Card_C normalizes to "wbpcardc", which "WBP Card" matches as a prefix, not
	// exactly.
	for (TObjectIterator<UClass> It; It; ++It)
	{
		UClass* Class = *It;
		if (!IsPlaceableWidgetClass(Class)) { continue; }
		const FString Candidate = NormalizeWidgetClassName(Class->GetName());
		if (Candidate.Equals(Wanted, ESearchCase::IgnoreCase))
		{
			ExactMatch = Class;
			// Counted because different classes can normalize to the same name. ExactMatch keeps
			// just the last one found, so it is meaningful only when the count is 1.
			++ExactMatches;
		}
		else if (Candidate.StartsWith(Wanted, ESearchCase::IgnoreCase)) { PrefixMatches.Add(Class); }
		else if (Candidate.Contains(Wanted, ESearchCase::IgnoreCase)) { SubstringMatches.Add(Class); }
	}

	if (ExactMatches == 1) { return ExactMatch; }
	// With several exact matches the weaker groups must not decide, so they are consulted only
	// when there was none.
	if (ExactMatches == 0)
	{
		if (PrefixMatches.Num() == 1) { return PrefixMatches[0]; }
		// A single substring match wins only if no prefix matched. Two prefix matches and one
		// substring match stay ambiguous, although the substring group has just one entry.
		if (PrefixMatches.Num() == 0 && SubstringMatches.Num() == 1) { return SubstringMatches[0]; }
	}
	// Ambiguous or only partial: offer the closest group that matched.
	AppendClassNames(PrefixMatches.Num() > 0 ? PrefixMatches : SubstringMatches, OutCandidates);
	return nullptr;
}

// ----------------------------------------------------------------------------------------------------------------
// Widget tree JSON

namespace WidgetReadHelpers
{
	// Classes generated from Blueprints keep their "_C" suffix here, since the name is taken from
	// the class as it is.
	FString ShortClassName(const UObject* Object)
	{
		const UClass* Class = Object ? Object->GetClass() : nullptr;
		return Class ? Class->GetName() : FString();
	}

	TArray<TSharedPtr<FJsonValue>> Floats2(double A, double B)
	{
		return { MakeShared<FJsonValueNumber>(A), MakeShared<FJsonValueNumber>(B) };
	}

	TArray<TSharedPtr<FJsonValue>> Floats4(double A, double B, double C, double D)
	{
		return { MakeShared<FJsonValueNumber>(A), MakeShared<FJsonValueNumber>(B), MakeShared<FJsonValueNumber>(C), MakeShared<FJsonValueNumber>(D) };
	}

	// HAlign_Fill and any value outside the enum both end in the default and read as "Fill".
	FString HorizontalAlignmentName(int32 Value)
	{
		switch (Value)
		{
		case HAlign_Left: return TEXT("Left");
		case HAlign_Center: return TEXT("Center");
		case HAlign_Right: return TEXT("Right");
		default: return TEXT("Fill");
		}
	}

	FString VerticalAlignmentName(int32 Value)
	{
		switch (Value)
		{
		case VAlign_Top: return TEXT("Top");
		case VAlign_Center: return TEXT("Center");
		case VAlign_Bottom: return TEXT("Bottom");
		default: return TEXT("Fill");
		}
	}

	// The array order is left, top, right, bottom; a reader of the JSON has only the position to
	// go by.
	TArray<TSharedPtr<FJsonValue>> MarginValues(const FMargin& Margin)
	{
		return Floats4(Margin.Left, Margin.Top, Margin.Right, Margin.Bottom);
	}

	// A template because it relies on member names rather than on a shared base: SlotType must
	// offer Padding, HorizontalAlignment and VerticalAlignment.
	template <typename SlotType>
	void WriteAlignedSlot(FJsonObject& Object, const SlotType& Slot)
	{
		Object.SetArrayField(TEXT("padding"), MarginValues(Slot.Padding));
		Object.SetStringField(TEXT("h_align"), HorizontalAlignmentName(Slot.HorizontalAlignment));
		Object.SetStringField(TEXT("v_align"), VerticalAlignmentName(Slot.VerticalAlignment));
	}

	// SlotType must also have a Size with a rule and a value. "fill" is written for both rules,
	// but the value is a weight that only matters when size_rule is "Fill".
	template <typename SlotType>
	void WriteBoxSlot(FJsonObject& Object, const SlotType& Slot)
	{
		Object.SetArrayField(TEXT("padding"), MarginValues(Slot.Padding));
		Object.SetStringField(TEXT("size_rule"), Slot.Size.SizeRule == ESlateSizeRule::Fill ? TEXT("Fill") : TEXT("Auto"));
		Object.SetNumberField(TEXT("fill"), Slot.Size.Value);
		Object.SetStringField(TEXT("h_align"), HorizontalAlignmentName(Slot.HorizontalAlignment));
		Object.SetStringField(TEXT("v_align"), VerticalAlignmentName(Slot.VerticalAlignment));
	}

	// The offsets are written raw, and their meaning depends on the anchors. Where an axis has
	// equal minimum and maximum anchors they are position and size; where it stretches they are
	// margins. With anchors 0,0,1,0, Left 10 and Right 20, "position" starts with 10 and "size"
	// with 20, meaning 20 units of right margin and not a width of 20.
	void WriteCanvasSlot(FJsonObject& Object, const UCanvasPanelSlot& Slot)
	{
		const FAnchorData& Layout = Slot.LayoutData;
		Object.SetArrayField(TEXT("position"), Floats2(Layout.Offsets.Left, Layout.Offsets.Top));
		Object.SetArrayField(TEXT("size"), Floats2(Layout.Offsets.Right, Layout.Offsets.Bottom));
		Object.SetArrayField(TEXT("anchors"), Floats4(Layout.Anchors.Minimum.X, Layout.Anchors.Minimum.Y, Layout.Anchors.Maximum.X, Layout.Anchors.Maximum.Y));
		Object.SetArrayField(TEXT("alignment"), Floats2(Layout.Alignment.X, Layout.Alignment.Y));
		Object.SetBoolField(TEXT("auto_size"), Slot.bAutoSize);
		Object.SetNumberField(TEXT("z_order"), Slot.ZOrder);
	}

	// The first cast that succeeds decides which fields are written. A slot type without a branch
	// still yields its "class", so a reader can see which kind it is even without layout values.
	TSharedPtr<FJsonObject> SerializeSlot(const UPanelSlot* Slot)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("class"), ShortClassName(Slot));
		if (const UCanvasPanelSlot* Canvas = Cast<UCanvasPanelSlot>(Slot)) { WriteCanvasSlot(*Object, *Canvas); }
		else if (const UHorizontalBoxSlot* HorizontalBox = Cast<UHorizontalBoxSlot>(Slot)) { WriteBoxSlot(*Object, *HorizontalBox); }
		else if (const UVerticalBoxSlot* VerticalBox = Cast<UVerticalBoxSlot>(Slot)) { WriteBoxSlot(*Object, *VerticalBox); }
		else if (const UGridSlot* Grid = Cast<UGridSlot>(Slot))
		{
			Object->SetNumberField(TEXT("row"), Grid->Row);
			Object->SetNumberField(TEXT("column"), Grid->Column);
			Object->SetNumberField(TEXT("row_span"), Grid->RowSpan);
			Object->SetNumberField(TEXT("column_span"), Grid->ColumnSpan);
		}
		else if (const UOverlaySlot* Overlay = Cast<UOverlaySlot>(Slot)) { WriteAlignedSlot(*Object, *Overlay); }
		else if (const UBorderSlot* Border = Cast<UBorderSlot>(Slot)) { WriteAlignedSlot(*Object, *Border); }
		else if (const UScrollBoxSlot* ScrollBox = Cast<UScrollBoxSlot>(Slot)) { WriteBoxSlot(*Object, *ScrollBox); }
		else if (const USizeBoxSlot* SizeBox = Cast<USizeBoxSlot>(Slot)) { WriteAlignedSlot(*Object, *SizeBox); }
		return Object;
	}

	// The answer describes at most this much of a tree, so that reading a huge or very deep tree stays cheap and
	// small; what lies beyond is counted where it was cut.
	constexpr int32 MaxTreeDepth = 64;
	// One allowance for the whole answer: the root's tree draws on it first, and widgets outside
	// the root get what remains.
	constexpr int32 MaxTreeWidgets = 2000;

	// Passed by reference through the whole recursion, so siblings and subtrees spend from the
	// same count. bCut is only ever set, never cleared, and ends up as "truncated" in the answer.
	struct FTreeBudget
	{
		int32 WidgetsLeft = MaxTreeWidgets;
		bool bCut = false;
	};

	/** Children of a panel the budget left out: an empty "children" would read as a panel without any. */
	void NoteOmittedChildren(FJsonObject& Object, int32 Omitted, FTreeBudget& Budget)
	{
		// Without the field a panel's "children" array is complete as far as its direct children
		// go.
		if (Omitted <= 0) { return; }
		Object.SetNumberField(TEXT("children_omitted"), Omitted);
		Budget.bCut = true;
	}

	/** The widget JSON of Widget (at Depth, the root being 1) and as much of its subtree as the budget allows. */
	TSharedPtr<FJsonObject> SerializeWidget(UWidget* Widget, int32 Depth, FTreeBudget& Budget)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		if (!Widget) { return Object; }
		// Charged before the children are visited, which makes the budget run out depth first.
		// With 2000 to spend, the root leaves 1999 and its first child 1998; if that child has
		// 1998 descendants within the depth limit, nothing is left and the root's second child is
		// counted as omitted.
		--Budget.WidgetsLeft;
		Object->SetStringField(TEXT("name"), Widget->GetName());
		Object->SetStringField(TEXT("class"), ShortClassName(Widget));
		Object->SetBoolField(TEXT("is_variable"), Widget->bIsVariable);
		if (Widget->Slot) { Object->SetObjectField(TEXT("slot"), SerializeSlot(Widget->Slot)); }
		if (const UTextBlock* TextBlock = Cast<UTextBlock>(Widget)) { Object->SetStringField(TEXT("text"), TextBlock->GetText().ToString()); }
		if (const UPanelWidget* Panel = Cast<UPanelWidget>(Widget))
		{
			TArray<TSharedPtr<FJsonValue>> Children;
			int32 Omitted = 0;
			for (int32 Index = 0; Index < Panel->GetChildrenCount(); ++Index)
			{
				UWidget* Child = Panel->GetChildAt(Index);
				// Null children are neither listed nor counted as omitted, so children_omitted
				// refers to real widgets.
				if (!Child) { continue; }
				// A widget at depth 64 is still written, but its children are only counted. The
				// count covers direct children; whatever hangs below an omitted child is not
				// included. Checking before the call also keeps WidgetsLeft from going below zero.
				if (Depth >= MaxTreeDepth || Budget.WidgetsLeft <= 0) { ++Omitted; }
				else { Children.Add(MakeShared<FJsonValueObject>(SerializeWidget(Child, Depth + 1, Budget))); }
			}
			Object->SetArrayField(TEXT("children"), Children);
			NoteOmittedChildren(*Object, Omitted, Budget);
		}
		return Object;
	}

	// Gathers Widget and all it holds through panels, with no regard to the budget. The set
	// doubles as the visited mark, so a widget met twice is expanded once.
	void CollectReachable(UWidget* Widget, TSet<UWidget*>& Reachable)
	{
		// A work list, not recursion: a chain of thousands of nested panels must not exhaust the stack.
		TArray<UWidget*> Pending = { Widget };
		while (Pending.Num() > 0)
		{
			UWidget* Current = Pending.Pop(EAllowShrinking::No);
			if (!Current || Reachable.Contains(Current)) { continue; }
			Reachable.Add(Current);
			if (const UPanelWidget* Panel = Cast<UPanelWidget>(Current))
			{
				// Pushed last to first because the list is popped from its end: children A, B, C
				// go in as C, B, A and come out as A, B, C. Null children are dropped when popped.
				for (int32 Index = Panel->GetChildrenCount() - 1; Index >= 0; --Index) { Pending.Add(Panel->GetChildAt(Index)); }
			}
		}
	}

	// Blueprint must not be null. The root is serialized before the widgets outside it, so a large
	// main tree can use up the budget and leave those merely counted.
	TSharedPtr<FJsonObject> BuildWidgetTreeData(UWidgetBlueprint* Blueprint)
	{
		const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("widget"), Blueprint->GetPathName());
		Data->SetStringField(TEXT("parent_class"), Blueprint->ParentClass ? Blueprint->ParentClass->GetName() : FString());

		const UWidgetTree* Tree = Blueprint->WidgetTree;
		UWidget* Root = Tree ? Tree->RootWidget.Get() : nullptr;
		TSet<UWidget*> Reachable;
		FTreeBudget Budget;
		if (Root)
		{
			Data->SetObjectField(TEXT("root"), SerializeWidget(Root, 1, Budget));
			// Walks the full hierarchy even where SerializeWidget stopped. Otherwise widgets cut
			// by the budget would be missing from Reachable and be reported as orphaned.
			CollectReachable(Root, Reachable);
		}
		else
		{
			// An explicit null keeps "root" present in every answer, so a tree without a root
			// differs visibly from a missing field.
			Data->SetField(TEXT("root"), MakeShared<FJsonValueNull>());
		}

		const TSharedPtr<FJsonObject> NamedSlots = MakeShared<FJsonObject>();
		int32 WidgetCount = 0;
		TArray<TSharedPtr<FJsonValue>> Orphaned;
		int32 OrphansOmitted = 0;
		if (Tree)
		{
			Tree->ForEachWidget([&](UWidget* Widget)
			{
				if (!Widget) { return; }
				++WidgetCount;
				if (const UNamedSlot* NamedSlot = Cast<UNamedSlot>(Widget))
				{
					const UWidget* Content = NamedSlot->GetChildAt(0);
					// An empty slot is listed with an empty string, so its name is known even when
					// nothing fills it.
					NamedSlots->SetStringField(NamedSlot->GetName(), Content ? Content->GetName() : FString());
				}
			});
			// Widgets the enumeration reaches outside the root's panel hierarchy (named-slot contents, mostly).
			Tree->ForEachWidget([&](UWidget* Widget)
			{
				if (!Widget || Widget == Root || Reachable.Contains(Widget)) { return; }
				// Depth starts again at 1 for each of these widgets, but the widget budget carries
				// on from the root's tree.
				if (Budget.WidgetsLeft <= 0) { ++OrphansOmitted; }
				else { Orphaned.Add(MakeShared<FJsonValueObject>(SerializeWidget(Widget, 1, Budget))); }
			});
		}
		Data->SetObjectField(TEXT("named_slots"), NamedSlots);
		Data->SetNumberField(TEXT("widget_count"), WidgetCount);
		if (Orphaned.Num() > 0) { Data->SetArrayField(TEXT("orphaned"), Orphaned); }
		if (OrphansOmitted > 0)
		{
			Data->SetNumberField(TEXT("orphaned_omitted"), OrphansOmitted);
			// Has to come before the bCut test below: if the root's tree fitted exactly and only
			// orphans were left out, this is what makes the answer say it was truncated.
			Budget.bCut = true;
		}
		if (Budget.bCut)
		{
			Data->SetBoolField(TEXT("truncated"), true);
			// The arguments follow the text's order: depth limit, widget limit, then the real
			// total. WidgetCount comes from the uncut enumeration, so it can exceed the limit.
			Data->SetStringField(TEXT("note"), FString::Printf(TEXT("The tree is shown to a depth of %d and at most %d widgets (widget_count counts all %d); "
				"\"children_omitted\" marks each panel whose further children were left out. read_widget mode \"overview\" gives a summary of the whole tree."),
				MaxTreeDepth, MaxTreeWidgets, WidgetCount));
		}
		return Data;
	}
}

// ----------------------------------------------------------------------------------------------------------------
// Request checks shared by the three handlers

namespace
{
	const TCHAR* const InvalidJsonMessage = TEXT("Request body must be valid JSON");
	const TCHAR* const MissingWidgetMessage = TEXT("'widget' field is required and must be a non-empty string");
	const TCHAR* const NotFoundSuggestion = TEXT("Use search_assets with class_filter='WidgetBlueprint' to find the correct path");
}

namespace WidgetRequestHelpers
{
	/** The body and its "widget" text; answers INVALID_JSON or MISSING_FIELD itself and returns null then. */
	TSharedPtr<FJsonObject> ReadBodyWithWidget(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete, FString& OutWidgetText)
	{
		TSharedPtr<FJsonObject> Body = FOrvaneAIModule::ParseRequestBody(Request);
		if (!Body.IsValid())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_JSON"), InvalidJsonMessage);
			return nullptr;
		}
		// A missing field and an empty string get the same error. OutWidgetText is meant for use
		// only when the returned body is valid.
		if (!Body->TryGetStringField(TEXT("widget"), OutWidgetText) || OutWidgetText.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), MissingWidgetMessage);
			return nullptr;
		}
		return Body;
	}

	/** Answers WIDGET_BLUEPRINT_NOT_FOUND, telling an ordinary Blueprint apart from a missing asset. */
	void AnswerNotAWidgetBlueprint(const FHttpResultCallback& OnComplete, const FString& WidgetText, const TCHAR* OrdinaryBlueprintSuggestion)
	{
		// Looks the text up again without the widget cast. This runs only after a widget lookup
		// has failed, so a hit means the asset exists but is of another kind, and the caller's
		// suggestion can name the tool that fits.
		if (OrvaneAIUtils::FindBlueprint(WidgetText))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("WIDGET_BLUEPRINT_NOT_FOUND"),
				FString::Printf(TEXT("'%s' is a Blueprint but not a Widget Blueprint (UMG)"), *WidgetText), { OrdinaryBlueprintSuggestion });
			return;
		}
		// Same error code as above, so a client tells the two cases apart by the message and the
		// suggestion.
		FOrvaneAIModule::SendError(OnComplete, TEXT("WIDGET_BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Widget Blueprint not found: %s"), *WidgetText), { NotFoundSuggestion });
	}
}
