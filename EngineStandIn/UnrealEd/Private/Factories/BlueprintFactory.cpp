#include "Factories/BlueprintFactory.h"

#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/Interface.h"

DEFINE_LOG_CATEGORY_STATIC(LogBlueprintFactory, Log, All);

IMPLEMENT_CLASS_DESCRIBED(UBlueprintFactory)
void UBlueprintFactory::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	D.Property(TEXT("ParentClass"), &UBlueprintFactory::ParentClass, TEXT("TSubclassOf<UObject>"))
	 .Property(TEXT("BlueprintType"), &UBlueprintFactory::BlueprintType, TEXT("TEnumAsByte<EBlueprintType>"))
	 .Property(TEXT("bSkipClassPicker"), &UBlueprintFactory::bSkipClassPicker, TEXT("bool"));
}

UBlueprintFactory::UBlueprintFactory()
{
	SupportedClass = UBlueprint::StaticClass();
	bCreateNew = true;
	bEditAfterNew = true;
	ParentClass = FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor"));
}

UObject* UBlueprintFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	return FactoryCreateNew(InClass, InParent, InName, Flags, Context, Warn, NAME_None);
}

UObject* UBlueprintFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn, FName CallingContext)
{
	check(IsInGameThread());
	UClass* BlueprintClass = InClass ? InClass : UBlueprint::StaticClass();
	if (!BlueprintClass->IsChildOf(UBlueprint::StaticClass()))
	{
		UE_LOG(LogBlueprintFactory, Warning, TEXT("Cannot make a %s with the Blueprint factory"), *BlueprintClass->GetName());
		return nullptr;
	}
	UClass* Parent = BlueprintType == BPTYPE_Interface ? UInterface::StaticClass() : ParentClass.Get();
	const bool bInterfaceParent = BlueprintType == BPTYPE_Interface && Parent == UInterface::StaticClass();
	if (!Parent || (!bInterfaceParent && !FKismetEditorUtilities::CanCreateBlueprintOfClass(Parent)))
	{
		UE_LOG(LogBlueprintFactory, Warning, TEXT("Cannot create a Blueprint based on the class '%s'"), Parent ? *Parent->GetName() : TEXT("None"));
		return nullptr;
	}
	UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(Parent, InParent, InName, BlueprintType, BlueprintClass, UBlueprintGeneratedClass::StaticClass(), CallingContext);
	if (Blueprint)
	{
		Blueprint->SetFlags(Flags);
	}
	return Blueprint;
}
