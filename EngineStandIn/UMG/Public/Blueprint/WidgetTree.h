// UWidgetTree: the widgets of a Widget Blueprint (each widget's outer is the tree).
//
// - ForEachWidget visits the root, then depth first: for each widget, first the contents of its named slots (a
//   user widget's, in slot-name order), then its panel children in index order; after the root's hierarchy, the
//   contents of the tree's own NamedSlotBindings (slots of a parent class this tree fills), in binding order.
//   Widgets whose outer is the tree but which nothing reaches are orphans: ForEachWidget and FindWidget skip
//   them, ForEachObjectWithOuter still finds them, and they keep their names.
// - FindWidget compares names without case (FName).
// - ConstructWidget makes an unattached widget with the tree as outer and RF_Transactional; a name already used
//   in the tree (orphans included) is a programming error and checks; an abstract or non-widget class gives null.
// - RemoveWidget detaches a widget from its parent panel, the root or a named slot; false when it was in none.
// - Modify records the tree and every widget it reaches (with their slots).
// - NamedSlotBindings is kept in the tree's custom properties (saved, duplicated and undone with it).
#pragma once

#include "CoreMinimal.h"
#include "Components/Widget.h"
#include "Templates/SubclassOf.h"

class UPanelWidget;

class UMG_API UWidgetTree : public UObject
{
	DECLARE_CLASS(UWidgetTree, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UWidgetTree() = default;

	TObjectPtr<UWidget> RootWidget;
	TMap<FName, TObjectPtr<UWidget>> NamedSlotBindings;

	UWidget* FindWidget(const FName& Name) const;
	UWidget* FindWidget(const FString& Name) const { return FindWidget(FName(*Name)); }
	template <typename WidgetT>
	WidgetT* FindWidget(const FName& Name) const { return Cast<WidgetT>(FindWidget(Name)); }

	bool RemoveWidget(UWidget* Widget);
	void GetAllWidgets(TArray<UWidget*>& Widgets) const;
	void ForEachWidget(TFunctionRef<void(UWidget*)> Predicate) const;
	/** Named-slot contents and panel children below Widget, depth first (Widget itself not included). */
	static void ForWidgetAndChildren(UWidget* Widget, TFunctionRef<void(UWidget*)> Predicate);
	static void GetChildWidgets(UWidget* Parent, TArray<UWidget*>& Widgets);
	/** The panel holding Widget and its index there; null (index -1) for the root, named-slot contents and orphans. */
	static UPanelWidget* FindWidgetParent(UWidget* Widget, int32& OutChildIndex);

	UWidget* ConstructWidgetOfClass(UClass* WidgetClass, FName WidgetName);
	template <typename WidgetT>
	WidgetT* ConstructWidget(TSubclassOf<UWidget> WidgetClass = WidgetT::StaticClass(), FName WidgetName = NAME_None)
	{
		return Cast<WidgetT>(ConstructWidgetOfClass(WidgetClass.Get(), WidgetName));
	}

	bool Modify(bool bAlwaysMarkDirty = true) override;
	void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) override;
	void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn) override;
};
