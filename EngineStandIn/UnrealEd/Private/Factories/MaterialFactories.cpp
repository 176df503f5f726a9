/*
 * Creates new materials, material functions and material instance constants for the editor. Each
 * factory's constructor names the class it makes and marks it as one that is created from nothing
 * and opened for editing afterwards; FactoryCreateNew then builds the object in the given outer.
 * Before that call, a caller can set InitialTexture or InitialParent, which end up in the new
 * asset as a wired texture sample or as the instance's parent.
 */
#include "Factories/MaterialFactoryNew.h"
#include "Factories/MaterialFunctionFactoryNew.h"
#include "Factories/MaterialInstanceConstantFactoryNew.h"

#include "Engine/Texture.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpressionTextureSample.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInstanceConstant.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;

IMPLEMENT_CLASS_DESCRIBED(UMaterialFactoryNew)
void UMaterialFactoryNew::StandInDescribeNative(FNativeClassDescription& D)
{
	// The result is dropped: the call makes sure the class object exists before a property that
	// names it by text is described.
	UTexture::StaticClass();
	D.Property(TEXT("InitialTexture"), &UMaterialFactoryNew::InitialTexture, TEXT("TObjectPtr<UTexture>"));
}

IMPLEMENT_CLASS(UMaterialFunctionFactoryNew)

IMPLEMENT_CLASS_DESCRIBED(UMaterialInstanceConstantFactoryNew)
void UMaterialInstanceConstantFactoryNew::StandInDescribeNative(FNativeClassDescription& D)
{
	UMaterialInterface::StaticClass();
	D.Property(TEXT("InitialParent"), &UMaterialInstanceConstantFactoryNew::InitialParent, TEXT("TObjectPtr<UMaterialInterface>"));
}

UMaterialFactoryNew::UMaterialFactoryNew()
{
	SupportedClass = UMaterial::StaticClass();
	bCreateNew = true;
	bEditAfterNew = true;
}

UObject* UMaterialFactoryNew::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	// A null or unrelated InClass falls back to UMaterial, while a subclass of UMaterial is kept.
	UClass* Class = InClass && InClass->IsChildOf(UMaterial::StaticClass()) ? InClass : UMaterial::StaticClass();
	UMaterial* Material = NewObject<UMaterial>(InParent, Class, InName, Flags);
	if (InitialTexture)
	{
		// The material is the outer, so the expression belongs to it and its name need only be
		// unique there.
		UMaterialExpressionTextureSample* Sample = NewObject<UMaterialExpressionTextureSample>(Material, MakeUniqueObjectName(Material, UMaterialExpressionTextureSample::StaticClass()), RF_Transactional);
		Sample->Texture = InitialTexture;
		Sample->MaterialExpressionEditorX = -300;
		Sample->UpdateMaterialExpressionGuid(true, false);
		Material->AddExpression(Sample);
		Material->BaseColor.Connect(0, Sample);
	}
	// Comes after the wiring, so the material's update sees the finished graph; it also runs
	// without a texture.
	Material->PostEditChange();
	return Material;
}

UMaterialFunctionFactoryNew::UMaterialFunctionFactoryNew()
{
	SupportedClass = UMaterialFunction::StaticClass();
	bCreateNew = true;
	bEditAfterNew = true;
}

UObject* UMaterialFunctionFactoryNew::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	UClass* Class = InClass && InClass->IsChildOf(UMaterialFunction::StaticClass()) ? InClass : UMaterialFunction::StaticClass();
	return NewObject<UMaterialFunction>(InParent, Class, InName, Flags);
}

UMaterialInstanceConstantFactoryNew::UMaterialInstanceConstantFactoryNew()
{
	SupportedClass = UMaterialInstanceConstant::StaticClass();
	bCreateNew = true;
	bEditAfterNew = true;
}

UObject* UMaterialInstanceConstantFactoryNew::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn)
{
	UClass* Class = InClass && InClass->IsChildOf(UMaterialInstanceConstant::StaticClass()) ? InClass : UMaterialInstanceConstant::StaticClass();
	UMaterialInstanceConstant* Instance = NewObject<UMaterialInstanceConstant>(InParent, Class, InName, Flags);
	// InitialParent is handed over unchecked, so it may be null.
	Instance->SetParentEditorOnly(InitialParent);
	return Instance;
}
