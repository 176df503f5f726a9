// What widget Blueprints add to the Blueprint compiler and name validator: widget variables and widget names.
#include "Blueprint/WidgetTree.h"
#include "Components/NamedSlot.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"
#include "WidgetBlueprint.h"

namespace
{
	/** The compiler has laid the class out already; the caller relinks it once every member is in. */
	void AppendToLaidOutClass(UClass* Class, FProperty* Property)
	{
		FField** Tail = &Class->ChildProperties;
		while (*Tail) { Tail = &(*Tail)->Next; }
		*Tail = Property;
		Property->Next = nullptr;
	}

	void AddWidgetVariables(UBlueprint* Blueprint, UBlueprintGeneratedClass* Class)
	{
		const UWidgetBlueprint* WidgetBlueprint = Cast<UWidgetBlueprint>(Blueprint);
		UWidgetTree* Tree = WidgetBlueprint ? WidgetBlueprint->WidgetTree.Get() : nullptr;
		if (!Tree || !Class) { return; }
		bool bAdded = false;
		TArray<FName> NamedSlots;
		Tree->ForEachWidget([&](UWidget* Widget)
		{
			if (Widget->IsA<UNamedSlot>()) { NamedSlots.AddUnique(Widget->GetFName()); }
			if (!Widget->bIsVariable || Class->FindPropertyByName(Widget->GetFName())) { return; }
			FObjectProperty* Property = new FObjectProperty(Class, Widget->GetFName(), RF_NoFlags);
			Property->PropertyClass = Widget->GetClass();
			Property->PropertyFlags = CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient | CPF_RepSkip;
			AppendToLaidOutClass(Class, Property);
			bAdded = true;
		});
		if (UWidgetBlueprintGeneratedClass* WidgetClass = Cast<UWidgetBlueprintGeneratedClass>(Class))
		{
			WidgetClass->NamedSlots = NamedSlots;
		}
		if (bAdded)
		{
			Class->StaticLink(true);
		}
	}

	/** Every widget object of the tree, reached or not: a new member or widget must not take any of their names. */
	void GatherWidgetNames(const UBlueprint* Blueprint, TArray<FName>& OutNames)
	{
		const UWidgetBlueprint* WidgetBlueprint = Cast<UWidgetBlueprint>(Blueprint);
		if (!WidgetBlueprint || !WidgetBlueprint->WidgetTree) { return; }
		ForEachObjectWithOuter(WidgetBlueprint->WidgetTree, [&OutNames](UObject* Object)
		{
			if (Object->IsA<UWidget>()) { OutNames.Add(Object->GetFName()); }
		}, false);
	}
}

namespace UE::UMGEditor::Private
{
	/** Registers the widget Blueprint family with the Blueprint compiler and name validator (once). */
	void EnsureWidgetBlueprintFamilyRegistered()
	{
		static bool bRegistered = false;
		if (bRegistered) { return; }
		bRegistered = true;
		UE::StandIn::FBlueprintFamilyExtension Extension;
		Extension.BlueprintClass = UWidgetBlueprint::StaticClass();
		Extension.AddClassMembers = &AddWidgetVariables;
		Extension.GatherTakenNames = &GatherWidgetNames;
		UE::StandIn::RegisterBlueprintFamilyExtension(MoveTemp(Extension));
	}
}
