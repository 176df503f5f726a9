// Makes a new, empty material function.
#pragma once

#include "Factories/Factory.h"

class UNREALED_API UMaterialFunctionFactoryNew : public UFactory
{
	DECLARE_CLASS(UMaterialFunctionFactoryNew, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialFunctionFactoryNew();

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
