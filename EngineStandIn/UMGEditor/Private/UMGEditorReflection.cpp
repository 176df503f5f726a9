// Reflection of the widget Blueprint types: what the engine's generated code would register.
#include "Animation/WidgetAnimation.h"
#include "Blueprint/UserWidget.h"
#include "Blueprint/WidgetTree.h"
#include "Components/PanelWidget.h"
#include "Modules/ModuleManager.h"
#include "UObject/GeneratedCppIncludes.h"
#include "WidgetBlueprint.h"
#include "WidgetBlueprintFactory.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, UMGEditor)

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

namespace
{
	// Each entry pairs a reflected name with the member pointer it reads and writes; a field left
	// out here is unknown to reflection.
	void DescribeFDelegateEditorBinding(FNativeClassDescription& D)
	{
		D.Member(TEXT("ObjectName"), &FDelegateEditorBinding::ObjectName)
		 .Member(TEXT("PropertyName"), &FDelegateEditorBinding::PropertyName)
		 .Member(TEXT("FunctionName"), &FDelegateEditorBinding::FunctionName)
		 .Member(TEXT("SourceProperty"), &FDelegateEditorBinding::SourceProperty)
		 .Member(TEXT("MemberGuid"), &FDelegateEditorBinding::MemberGuid)
		 .Member(TEXT("Kind"), &FDelegateEditorBinding::Kind);
	}

	// Built when the library loads. The lambda supplies the operations with which reflection
	// constructs, copies and destroys the C++ struct.
	FNativeStructRegistration GDelegateEditorBindingRegistration(TEXT("/Script/UMGEditor.DelegateEditorBinding"),
		[]() -> ICppStructOps* { return new TCppStructOps<FDelegateEditorBinding>(); }, &DescribeFDelegateEditorBinding);
}

UScriptStruct* FDelegateEditorBinding::StaticStruct() { return GDelegateEditorBindingRegistration.GetStruct(); }

IMPLEMENT_CLASS_DESCRIBED(UWidgetBlueprint)
void UWidgetBlueprint::StandInDescribeNative(FNativeClassDescription& D)
{
	// Types named by a description must exist before it is read.
	UWidgetTree::StaticClass();
	UWidgetAnimation::StaticClass();
	FDelegateEditorBinding::StaticStruct();
	// The type texts must match the C++ members. WidgetVariableNameToGuidMap is not described
	// here; it travels as text through ExportCustomProperties and ImportCustomProperties instead.
	D.Property(TEXT("WidgetTree"), &UWidgetBlueprint::WidgetTree, TEXT("TObjectPtr<UWidgetTree>"))
	 .Property(TEXT("Bindings"), &UWidgetBlueprint::Bindings, TEXT("TArray<FDelegateEditorBinding>"))
	 .Property(TEXT("Animations"), &UWidgetBlueprint::Animations, TEXT("TArray<TObjectPtr<UWidgetAnimation>>"));
}

// Registered when the library loads, after the class registration above (same file, so in that order).
namespace UE::UMGEditor::Private { void EnsureWidgetBlueprintFamilyRegistered(); }
namespace
{
	// Exists only for its constructor, which runs during static initialization. The call asks for
	// UWidgetBlueprint::StaticClass(), hence the need for the order above; a static flag inside it
	// makes repeated calls harmless.
	struct FRegisterWidgetBlueprintFamily
	{
		FRegisterWidgetBlueprintFamily() { UE::UMGEditor::Private::EnsureWidgetBlueprintFamilyRegistered(); }
	} GRegisterWidgetBlueprintFamily;
}

IMPLEMENT_CLASS_DESCRIBED(UWidgetBlueprintFactory)
void UWidgetBlueprintFactory::StandInDescribeNative(FNativeClassDescription& D)
{
	// ParentClass and RootWidgetClass are described below in terms of these two classes, so both
	// are created first.
	UUserWidget::StaticClass();
	UPanelWidget::StaticClass();
	// CPF_Edit makes these three settings editable in property panels; FactoryCreateNew reads them
	// when it builds the asset.
	D.Property(TEXT("BlueprintType"), &UWidgetBlueprintFactory::BlueprintType, TEXT("TEnumAsByte<EBlueprintType>"), CPF_Edit)
	 .Property(TEXT("ParentClass"), &UWidgetBlueprintFactory::ParentClass, TEXT("TSubclassOf<UUserWidget>"), CPF_Edit)
	 .Property(TEXT("RootWidgetClass"), &UWidgetBlueprintFactory::RootWidgetClass, TEXT("TSubclassOf<UPanelWidget>"), CPF_Edit);
}
