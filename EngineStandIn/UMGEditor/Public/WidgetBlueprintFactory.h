// UWidgetBlueprintFactory: makes Widget Blueprints (the asset tools' "new Widget Blueprint").
//
// The parent class must derive from UUserWidget (default UUserWidget; anything else makes nothing). The tree
// starts empty unless RootWidgetClass names a concrete panel class: then a widget of that class is made the
// root and registered as a variable (the editor's root-widget choice, which headless creation does not ask).
#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"
#include "Engine/Blueprint.h"
#include "Templates/SubclassOf.h"

class UUserWidget;
class UPanelWidget;

class UMGEDITOR_API UWidgetBlueprintFactory : public UFactory
{
	DECLARE_CLASS(UWidgetBlueprintFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UMGEditor"), UMGEDITOR_API)
public:
	UWidgetBlueprintFactory();

	TEnumAsByte<EBlueprintType> BlueprintType = BPTYPE_Normal;
	TSubclassOf<UUserWidget> ParentClass;
	TSubclassOf<UPanelWidget> RootWidgetClass;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn, FName CallingContext) override;
};
