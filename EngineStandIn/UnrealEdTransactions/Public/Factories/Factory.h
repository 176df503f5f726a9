// UFactory: makes new assets of a class (the asset tools call FactoryCreateNew). The base makes a plain object
// of the asked class; asset kinds with more to set up derive from it.
#pragma once

#include "CoreUObject.h"

#ifndef UNREALED_API
#define UNREALED_API
#endif

class FFeedbackContext;

class UNREALED_API UFactory : public UObject
{
	DECLARE_CLASS(UFactory, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UFactory() = default;

	UClass* SupportedClass = nullptr;
	uint32 bCreateNew : 1 = false;
	uint32 bEditAfterNew : 1 = false;
	uint32 bEditorImport : 1 = false;
	uint32 bText : 1 = false;

	virtual UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn);
	virtual UObject* FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn, FName CallingContext)
	{
		return FactoryCreateNew(InClass, InParent, InName, Flags, Context, Warn);
	}
	virtual bool ConfigureProperties() { return true; }
	virtual bool ShouldShowInNewMenu() const { return bCreateNew; }
	virtual bool CanCreateNew() const { return bCreateNew; }
	virtual FText GetDisplayName() const;
	virtual bool DoesSupportClass(UClass* Class) const { return Class == SupportedClass; }
	UClass* GetSupportedClass() const { return SupportedClass; }
	virtual FString GetDefaultNewAssetName() const { return FString(TEXT("New")) + (SupportedClass ? SupportedClass->GetName() : FString()); }
};
