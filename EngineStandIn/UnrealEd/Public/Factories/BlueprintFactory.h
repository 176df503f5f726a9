// UBlueprintFactory: the asset tools' factory of Blueprint assets. FactoryCreateNew makes the Blueprint through
// FKismetEditorUtilities::CreateBlueprint with ParentClass and BlueprintType (an interface Blueprint's parent is
// the Interface class). Null, with a Warning, when the asked class is not a Blueprint class, or the parent is
// missing or cannot have Blueprints (FKismetEditorUtilities::CanCreateBlueprintOfClass).
#pragma once

#include "CoreMinimal.h"
#include "Engine/Blueprint.h"
#include "Factories/Factory.h"

class UNREALED_API UBlueprintFactory : public UFactory
{
	DECLARE_CLASS(UBlueprintFactory, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	/** Makes new Blueprints of Actor by default. */
	UBlueprintFactory();

	TSubclassOf<UObject> ParentClass;
	TEnumAsByte<EBlueprintType> BlueprintType = BPTYPE_Normal;
	bool bSkipClassPicker = false;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn, FName CallingContext) override;
};
