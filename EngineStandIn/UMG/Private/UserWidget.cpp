/*
 * Looks up, lists and changes the widgets bound to a user widget's named slots. Bindings are a
 * plain array searched by name, and an empty slot has no entry rather than a null one once
 * SetContentForSlot has cleared it.
 */
#include "Blueprint/UserWidget.h"

#include "Blueprint/WidgetBlueprintGeneratedClass.h"

void UUserWidget::GetSlotNames(TArray<FName>& SlotNames) const
{
	TArray<const UWidgetBlueprintGeneratedClass*> Chain;
	for (const UClass* Class = GetClass(); Class; Class = Class->GetSuperClass())
	{
		// Inserting at the front reverses the walk: for C derived from B derived from A, the loop
		// meets C, B, A and Chain ends as A, B, C.
		if (const UWidgetBlueprintGeneratedClass* WidgetClass = Cast<UWidgetBlueprintGeneratedClass>(Class)) { Chain.Insert(WidgetClass, 0); }
	}
	for (const UWidgetBlueprintGeneratedClass* WidgetClass : Chain)
	{
		for (const FName& Name : WidgetClass->NamedSlots) { SlotNames.AddUnique(Name); }
	}
	for (const FNamedSlotBinding& Binding : NamedSlotBindings)
	{
		SlotNames.AddUnique(Binding.Name);
	}
}

UWidget* UUserWidget::GetContentForSlot(FName SlotName) const
{
	for (const FNamedSlotBinding& Binding : NamedSlotBindings)
	{
		if (Binding.Name == SlotName) { return Binding.Content.Get(); }
	}
	return nullptr;
}

void UUserWidget::SetContentForSlot(FName SlotName, UWidget* Content)
{
	for (int32 Index = 0; Index < NamedSlotBindings.Num(); ++Index)
	{
		if (NamedSlotBindings[Index].Name == SlotName)
		{
			if (Content) { NamedSlotBindings[Index].Content = Content; }
			else { NamedSlotBindings.RemoveAt(Index); }
			// Returning at once matters after RemoveAt, which shifts the later entries under
			// Index.
			return;
		}
	}
	if (Content)
	{
		FNamedSlotBinding Binding;
		Binding.Name = SlotName;
		Binding.Content = Content;
		NamedSlotBindings.Add(Binding);
	}
}
