/*
 * Makes two engine assets in memory on demand: a default material with a base colour and a
 * roughness parameter, and a material function that turns a power into a roughness. Both functions
 * find or make the object, return at once if it was already there, and otherwise add and link
 * expressions through UMaterialEditingLibrary. A repeated call therefore adds nothing to an asset
 * that still exists.
 */
#include "StandIn/EngineMaterials.h"

#include "MaterialEditingLibrary.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionFunctionOutput.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialFunction.h"
#include "UObject/Package.h"

namespace
{
	// bOutMade tells the caller whether the object is new and still has to be filled; an existing
	// one is returned as it is.
	template <typename T>
	T* FindOrMake(const TCHAR* PackageName, const TCHAR* ObjectName, bool& bOutMade)
	{
		UPackage* Package = CreatePackage(PackageName);
		if (T* Existing = FindObject<T>(Package, ObjectName))
		{
			bOutMade = false;
			return Existing;
		}
		bOutMade = true;
		// RF_Standalone keeps the asset alive in the editor while nothing refers to it; RF_Public
		// lets objects in other packages refer to it.
		return NewObject<T>(Package, FName(ObjectName), RF_Public | RF_Standalone | RF_Transactional);
	}

	// Finds the class by its path, so its header isn't needed: "Multiply" looks up
	// /Script/Engine.MaterialExpressionMultiply. An unknown name gives null, which the create
	// functions answer with null.
	UClass* ExpressionClass(const TCHAR* ShortName)
	{
		return FindObject<UClass>(nullptr, *(FString(TEXT("/Script/Engine.MaterialExpression")) + ShortName));
	}
}

namespace UE::StandIn
{
	UMaterial* EnsureDefaultMaterial()
	{
		bool bMade = false;
		UMaterial* Material = FindOrMake<UMaterial>(TEXT("/Engine/EngineMaterials/DefaultMaterial"), TEXT("DefaultMaterial"), bMade);
		if (!bMade) { return Material; }
		UMaterialExpression* Color = UMaterialEditingLibrary::CreateMaterialExpression(Material, ExpressionClass(TEXT("Constant3Vector")), -400, 0);
		auto* Roughness = Cast<UMaterialExpressionScalarParameter>(UMaterialEditingLibrary::CreateMaterialExpression(Material, UMaterialExpressionScalarParameter::StaticClass(), -400, 200));
		Roughness->ParameterName = TEXT("Roughness");
		Roughness->DefaultValue = 0.5f;
		UMaterialEditingLibrary::ConnectMaterialProperty(Color, FString(), MP_BaseColor);
		UMaterialEditingLibrary::ConnectMaterialProperty(Roughness, FString(), MP_Roughness);
		Material->StandInCompile();
		// Creating the expressions marked the package dirty; clearing the flag keeps the generated
		// asset from looking like an unsaved change.
		Material->GetOutermost()->SetDirtyFlag(false);
		return Material;
	}

	UMaterialFunction* EnsurePowerToRoughness()
	{
		bool bMade = false;
		UMaterialFunction* Function = FindOrMake<UMaterialFunction>(TEXT("/Engine/Functions/Engine_MaterialFunctions01/Shading/PowerToRoughness"), TEXT("PowerToRoughness"), bMade);
		if (!bMade) { return Function; }
		Function->Description = TEXT("Converts a specular power to a roughness value.");
		auto* Power = Cast<UMaterialExpressionFunctionInput>(UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, UMaterialExpressionFunctionInput::StaticClass(), -600, 0));
		Power->InputName = TEXT("Power");
		Power->InputType = FunctionInput_Scalar;
		// The chain computes 1 - log2(Power) * factor, where the factor is whatever the Multiply
		// expression uses for its unlinked second input.
		UMaterialExpression* Log = UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("Logarithm2")), -400, 0);
		UMaterialExpression* Scale = UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("Multiply")), -250, 0);
		UMaterialExpression* Invert = UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, ExpressionClass(TEXT("OneMinus")), -100, 0);
		auto* Result = Cast<UMaterialExpressionFunctionOutput>(UMaterialEditingLibrary::CreateMaterialExpressionInFunction(Function, UMaterialExpressionFunctionOutput::StaticClass(), 100, 0));
		Result->OutputName = TEXT("Roughness");
		UMaterialEditingLibrary::ConnectMaterialExpressions(Power, FString(), Log, FString());
		UMaterialEditingLibrary::ConnectMaterialExpressions(Log, FString(), Scale, TEXT("A"));
		UMaterialEditingLibrary::ConnectMaterialExpressions(Scale, FString(), Invert, FString());
		UMaterialEditingLibrary::ConnectMaterialExpressions(Invert, FString(), Result, FString());
		Function->GetOutermost()->SetDirtyFlag(false);
		return Function;
	}
}
