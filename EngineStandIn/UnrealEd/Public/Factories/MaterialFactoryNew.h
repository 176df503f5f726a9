// Makes a new base material (default surface, opaque, default lit) and compiles it once.
#pragma once

#include "Factories/Factory.h"

class UTexture;

class UNREALED_API UMaterialFactoryNew : public UFactory
{
	DECLARE_CLASS(UMaterialFactoryNew, UFactory, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialFactoryNew();

	/** A texture the new material samples into its base colour (optional). */
	TObjectPtr<UTexture> InitialTexture;

	UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
};
