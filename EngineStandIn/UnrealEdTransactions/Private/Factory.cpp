#include "Factories/Factory.h"
#include "UObject/GeneratedCppIncludes.h"

// ---------------------------------------------------------------------------------------------
// UFactory

IMPLEMENT_CLASS(UFactory)

UObject* UFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	UClass* Class = InClass ? InClass : SupportedClass;
	if (!Class || Class->HasAnyClassFlags(CLASS_Abstract)) { return nullptr; }
	return NewObject<UObject>(InParent, Class, InName, Flags);
}

FText UFactory::GetDisplayName() const
{
	return SupportedClass ? SupportedClass->GetDisplayNameText() : FText::FromString(GetClass()->GetName());
}
