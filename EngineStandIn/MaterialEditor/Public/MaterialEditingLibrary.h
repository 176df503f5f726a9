// UMaterialEditingLibrary: editing materials, functions and instances from code.
//
// - CreateMaterialExpression(Material, Class, X, Y) makes an expression of a concrete expression class inside the
//   material (a unique name, `MaterialExpressionMultiply_2`), places it, adds it to the expression list and
//   rebuilds the material's graph when it has one. Null for a null material, an abstract, deprecated or
//   non-expression class. It records the material (callers open the transaction).
// - DeleteMaterialExpression unlinks every input the expression feeds and removes it; false when it is not in the
//   material.
// - ConnectMaterialExpressions(From, OutName, To, InName) and ConnectMaterialProperty(From, OutName, Property):
//   an empty name means the first output or input (inputs the node hides do not count); a name matching none is
//   refused (false, nothing changes). Names compare without case. The input takes one link: an existing one is
//   replaced. A link that would make a loop (From is fed by To) is refused.
// - Parameter names come from the base material's parameter expressions in expression order, without repeats;
//   instance values follow the instance chain (own value, parents', base default). Set...ParameterValue returns
//   false, changing nothing, for a name the base material lacks.
// - RecompileMaterial runs the stand-in compile (MaterialShared.h) and returns its errors; GetStatistics reads the
//   last compile's figures.
#pragma once

#include "CoreMinimal.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Templates/SubclassOf.h"

class UMaterialFunction;
class UTexture;

struct FMaterialStatistics
{
	int32 NumVertexShaderInstructions = 0;
	int32 NumPixelShaderInstructions = 0;
	int32 NumSamplers = 0;
	int32 NumVertexTextureSamples = 0;
	int32 NumPixelTextureSamples = 0;
	int32 NumVirtualTextureSamples = 0;
	int32 NumUVScalars = 0;
	int32 NumInterpolatorScalars = 0;
};

class MATERIALEDITOR_API UMaterialEditingLibrary
{
public:
	// Expressions
	static UMaterialExpression* CreateMaterialExpression(UMaterial* Material, TSubclassOf<UMaterialExpression> ExpressionClass, int32 NodePosX = 0, int32 NodePosY = 0);
	static UMaterialExpression* CreateMaterialExpressionInFunction(UMaterialFunction* MaterialFunction, TSubclassOf<UMaterialExpression> ExpressionClass, int32 NodePosX = 0, int32 NodePosY = 0);
	static bool DeleteMaterialExpression(UMaterial* Material, UMaterialExpression* Expression);
	static bool DeleteMaterialExpressionInFunction(UMaterialFunction* MaterialFunction, UMaterialExpression* Expression);
	static int32 GetNumMaterialExpressions(const UMaterial* Material);
	static bool ConnectMaterialExpressions(UMaterialExpression* FromExpression, FString FromOutputName, UMaterialExpression* ToExpression, FString ToInputName);
	static bool ConnectMaterialProperty(UMaterialExpression* FromExpression, FString FromOutputName, EMaterialProperty Property);
	static UMaterialExpression* GetMaterialPropertyInputNode(UMaterial* Material, EMaterialProperty Property);
	static FString GetMaterialPropertyInputNodeOutputName(UMaterial* Material, EMaterialProperty Property);

	// Compile
	static TArray<FString> RecompileMaterial(UMaterialInterface* Material);
	static FMaterialStatistics GetStatistics(UMaterialInterface* Material);

	// Parameter names
	static void GetScalarParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames);
	static void GetVectorParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames);
	static void GetTextureParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames);
	static void GetStaticSwitchParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames);

	// Base material defaults
	static float GetMaterialDefaultScalarParameterValue(UMaterial* Material, FName ParameterName);
	static FLinearColor GetMaterialDefaultVectorParameterValue(UMaterial* Material, FName ParameterName);
	static UTexture* GetMaterialDefaultTextureParameterValue(UMaterial* Material, FName ParameterName);
	static bool GetMaterialDefaultStaticSwitchParameterValue(UMaterial* Material, FName ParameterName);

	// Instances
	static float GetMaterialInstanceScalarParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association = GlobalParameter);
	static FLinearColor GetMaterialInstanceVectorParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association = GlobalParameter);
	static UTexture* GetMaterialInstanceTextureParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association = GlobalParameter);
	static bool GetMaterialInstanceStaticSwitchParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association = GlobalParameter);
	static bool SetMaterialInstanceScalarParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, float Value, EMaterialParameterAssociation Association = GlobalParameter);
	static bool SetMaterialInstanceVectorParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, FLinearColor Value, EMaterialParameterAssociation Association = GlobalParameter);
	static bool SetMaterialInstanceTextureParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, UTexture* Value, EMaterialParameterAssociation Association = GlobalParameter);
	static bool SetMaterialInstanceStaticSwitchParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, bool Value, EMaterialParameterAssociation Association = GlobalParameter, bool bUpdateStaticPermutations = true);
	static void SetMaterialInstanceParent(UMaterialInstanceConstant* Instance, UMaterialInterface* NewParent);
	static void UpdateMaterialInstance(UMaterialInstanceConstant* Instance);
};
