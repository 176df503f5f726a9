/*
 * Creates widget Blueprint assets from the factory's settings. The parent class is checked first,
 * the Blueprint is created through the Kismet utilities, and a root widget is added if a usable
 * class was chosen; null means no asset was made.
 */
#include "WidgetBlueprintFactory.h"

#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/PanelWidget.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "WidgetBlueprint.h"

DEFINE_LOG_CATEGORY_STATIC(LogWidgetBlueprintFactory, Log, All);

UWidgetBlueprintFactory::UWidgetBlueprintFactory()
{
	SupportedClass = UWidgetBlueprint::StaticClass();
	ParentClass = UUserWidget::StaticClass();
	bCreateNew = true;
	bEditAfterNew = true;
}

UObject* UWidgetBlueprintFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	// Forwards to the overload below with no calling context, so both entry points share one path.
	return FactoryCreateNew(InClass, InParent, InName, Flags, Context, Warn, NAME_None);
}

UObject* UWidgetBlueprintFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn, FName CallingContext)
{
	UClass* Parent = ParentClass.Get();
	if (!Parent || !Parent->IsChildOf(UUserWidget::StaticClass()))
	{
		UE_LOG(LogWidgetBlueprintFactory, Error, TEXT("Cannot create a Widget Blueprint of %s: the parent must be a user widget class"),
			Parent ? *Parent->GetName() : TEXT("(no class)"));
		return nullptr;
	}
	UWidgetBlueprint* Blueprint = Cast<UWidgetBlueprint>(FKismetEditorUtilities::CreateBlueprint(Parent, InParent, InName, BlueprintType,
		UWidgetBlueprint::StaticClass(), UWidgetBlueprintGeneratedClass::StaticClass(), CallingContext));
	if (!Blueprint)
	{
		return nullptr;
	}
	UClass* RootClass = RootWidgetClass.Get();
	// An abstract root class cannot be instantiated, so it is ignored and the Blueprint is still
	// returned; an existing root is never replaced.
	if (RootClass && !RootClass->HasAnyClassFlags(CLASS_Abstract) && Blueprint->WidgetTree && !Blueprint->WidgetTree->RootWidget)
	{
		UWidget* Root = Blueprint->WidgetTree->ConstructWidgetOfClass(RootClass, NAME_None);
		Blueprint->WidgetTree->RootWidget = Root;
		// The root is assigned directly, so its variable guid must be registered here.
		Blueprint->OnVariableAdded(Root->GetFName());
		FCompilerResultsLog Log;
		// Compiled again because the root was added after creation and the generated class must
		// learn of it.
		FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	}
	return Blueprint;
}
