// Makes a new material instance constant whose parent is InitialParent (a material or another instance; may be
// null). A parent that would make a loop is not set.
#pragma once

#include "Factories/Factory.h"

class UMaterialInterface;

class UNREALED_API UMaterialInstanceConstantFactoryNew : public UFactory
{
	DECLARE_CLASS(UMaterialInstanceConstantFactoryNew, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialInstanceConstantFactoryNew();

	TObjectPtr<UMaterialInterface> InitialParent;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
