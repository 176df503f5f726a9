/*
 * Implements scripted editing of materials: it creates, deletes and links expressions in a
 * material or function, recompiles, reads statistics, and reads or sets parameters. Structural
 * edits follow one path: test the arguments, record the objects about to change with Modify,
 * change the expressions, then rebuild the owner's graph so that its nodes match them. Null
 * objects and unknown names give null, false or an empty value, while a call off the game thread
 * trips a check in the functions that edit expressions. The instance setters first look for a
 * matching parameter in the base material.
 */
#include "MaterialEditingLibrary.h"

#include "MaterialGraph/MaterialGraph.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialExpressionStaticBoolParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter.h"
#include "Materials/MaterialExpressionVectorParameter.h"
#include "Materials/MaterialFunction.h"

namespace
{
	// IsChildOf is also true for the class itself, so UMaterialExpression passes that test and can
	// be turned away only by its flags. The flags also keep out classes that can't be instantiated
	// or have been superseded.
	bool IsCreatableExpressionClass(UClass* Class)
	{
		return Class && Class->IsChildOf(UMaterialExpression::StaticClass()) && !Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Deprecated | CLASS_NewerVersionExists);
	}

	// Makes the expression inside Owner but doesn't add it to the owner's list; the caller does
	// that with AddExpression. Class must have passed IsCreatableExpressionClass.
	UMaterialExpression* MakeExpression(UObject* Owner, UClass* Class, int32 X, int32 Y)
	{
		// Recorded before the caller's AddExpression, so that undo returns to the list without the
		// new expression.
		Owner->Modify();
		UMaterialExpression* Expression = NewObject<UMaterialExpression>(Owner, Class, MakeUniqueObjectName(Owner, Class), RF_Transactional);
		Expression->MaterialExpressionEditorX = X;
		Expression->MaterialExpressionEditorY = Y;
		// Forces a new id without marking the package dirty; the callers mark it once the
		// expression is in the list.
		Expression->UpdateMaterialExpressionGuid(true, false);
		// Parameters carry a second id of their own, which gets a fresh value here as well.
		if (UMaterialExpressionParameter* Parameter = Cast<UMaterialExpressionParameter>(Expression)) { Parameter->ExpressionGUID = FGuid::NewGuid(); }
		return Expression;
	}

	// Does nothing for an owner that has no graph, so expressions can be edited without one. With
	// a graph, it has to run after the change, since the nodes are rebuilt from the expressions as
	// they are then.
	void RebuildGraphOf(UObject* Owner)
	{
		UMaterialGraph* Graph = nullptr;
		if (UMaterial* Material = Cast<UMaterial>(Owner)) { Graph = Cast<UMaterialGraph>(Material->MaterialGraph.Get()); }
		else if (UMaterialFunction* Function = Cast<UMaterialFunction>(Owner)) { Graph = Cast<UMaterialGraph>(Function->MaterialGraph.Get()); }
		if (Graph) { Graph->RebuildGraph(); }
	}

	/** An output by name (empty: the first); an unnamed output matches only the empty name. */
	int32 FindOutputIndex(UMaterialExpression* Expression, const FString& Name)
	{
		const TArray<FExpressionOutput>& Outputs = Expression->GetOutputs();
		if (Name.IsEmpty()) { return Outputs.Num() > 0 ? 0 : INDEX_NONE; }
		for (int32 Index = 0; Index < Outputs.Num(); ++Index)
		{
			// The IsNone test matters because an unnamed output prints as "None". With outputs
			// (unnamed), R and G, the name "g" gives 2, while "None" gives INDEX_NONE instead of
			// 0.
			if (!Outputs[Index].OutputName.IsNone() && Outputs[Index].OutputName.ToString().Equals(Name, ESearchCase::IgnoreCase)) { return Index; }
		}
		return INDEX_NONE;
	}

	// An empty name takes the first input that exists; otherwise case is ignored. The result
	// points at the expression's own input, so connecting it changes the expression.
	FExpressionInput* FindInput(UMaterialExpression* Expression, const FString& Name)
	{
		const int32 Count = Expression->CountInputs();
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FExpressionInput* Input = Expression->GetInput(Index);
			if (!Input) { continue; }
			if (Name.IsEmpty() || Expression->GetInputName(Index).ToString().Equals(Name, ESearchCase::IgnoreCase)) { return Input; }
		}
		return nullptr;
	}

	/** The object that owns the expression's links (for undo): its material or function. */
	UObject* OwnerOf(UMaterialExpression* Expression)
	{
		// The material wins over the function, and the outer is the last resort. MakeExpression
		// uses the owner as outer, so the fallback also fits expressions created here.
		if (Expression->Material) { return Expression->Material; }
		return Expression->Function ? (UObject*)Expression->Function.Get() : Expression->GetOuter();
	}

	// Lists the parameters of one expression type, subclasses included. An instance gives the
	// names of its base material, whether or not it overrides them.
	template <typename ExpressionType>
	void CollectParameterNames(UMaterialInterface* Material, TArray<FName>& OutNames)
	{
		// Emptied before the null test, so a caller never sees names left from an earlier call.
		OutNames.Reset();
		const UMaterial* Base = Material ? Material->GetMaterial() : nullptr;
		if (!Base) { return; }
		for (const UMaterialExpression* Expression : Base->GetExpressions())
		{
			const ExpressionType* Parameter = Cast<ExpressionType>(Expression);
			// Several expressions may share one parameter name: two scalar parameters called
			// Roughness give one entry.
			if (Parameter) { OutNames.AddUnique(Parameter->GetParameterName()); }
		}
	}

	// Name and type both have to match: a vector parameter called Tint doesn't let the scalar
	// setter through. A null instance gives false, so the setters need no null test of their own.
	template <typename ExpressionType>
	bool BaseHasParameter(UMaterialInstanceConstant* Instance, FName Name)
	{
		const UMaterial* Base = Instance ? Instance->GetMaterial() : nullptr;
		return Base && Base->FindParameterExpression(Name, ExpressionType::StaticClass()) != nullptr;
	}
}

// ---------------------------------------------------------------------------------------------
// Expressions

UMaterialExpression* UMaterialEditingLibrary::CreateMaterialExpression(UMaterial* Material, TSubclassOf<UMaterialExpression> ExpressionClass, int32 NodePosX, int32 NodePosY)
{
	check(IsInGameThread());
	// The class is tested before MakeExpression because NewObject can't make an object of an
	// abstract class.
	if (!Material || !IsCreatableExpressionClass(ExpressionClass)) { return nullptr; }
	UMaterialExpression* Expression = MakeExpression(Material, ExpressionClass, NodePosX, NodePosY);
	// Has to come before the rebuild, or the graph would get no node for the new expression.
	Material->AddExpression(Expression);
	RebuildGraphOf(Material);
	Material->MarkPackageDirty();
	return Expression;
}

// The counterpart of CreateMaterialExpression for functions: the function becomes the outer and
// owner. The new expression has no links yet; ConnectMaterialExpressions makes them.
UMaterialExpression* UMaterialEditingLibrary::CreateMaterialExpressionInFunction(UMaterialFunction* MaterialFunction, TSubclassOf<UMaterialExpression> ExpressionClass, int32 NodePosX, int32 NodePosY)
{
	check(IsInGameThread());
	if (!MaterialFunction || !IsCreatableExpressionClass(ExpressionClass)) { return nullptr; }
	UMaterialExpression* Expression = MakeExpression(MaterialFunction, ExpressionClass, NodePosX, NodePosY);
	MaterialFunction->AddExpression(Expression);
	RebuildGraphOf(MaterialFunction);
	MaterialFunction->MarkPackageDirty();
	return Expression;
}

bool UMaterialEditingLibrary::DeleteMaterialExpression(UMaterial* Material, UMaterialExpression* Expression)
{
	check(IsInGameThread());
	// Membership is tested, so an expression of another material is refused, and so is a second
	// delete of the same one.
	if (!Material || !Expression || !Material->GetExpressions().Contains(Expression)) { return false; }
	Material->Modify();
	// The other expressions are recorded as well, because their inputs may link to the one being
	// removed and undo has to bring those links back. Passing false leaves marking the package to
	// the call further down.
	for (UMaterialExpression* Other : Material->GetExpressions())
	{
		if (Other && Other != Expression) { Other->Modify(false); }
	}
	Material->RemoveExpression(Expression);
	// Marked only after it has left the list. The caller's pointer is unusable from here on, as
	// garbage collection may free the object.
	Expression->MarkAsGarbage();
	RebuildGraphOf(Material);
	Material->MarkPackageDirty();
	return true;
}

// Follows the same steps as DeleteMaterialExpression, with the function as the owner that is
// recorded and rebuilt.
bool UMaterialEditingLibrary::DeleteMaterialExpressionInFunction(UMaterialFunction* MaterialFunction, UMaterialExpression* Expression)
{
	check(IsInGameThread());
	if (!MaterialFunction || !Expression || !MaterialFunction->GetExpressions().Contains(Expression)) { return false; }
	MaterialFunction->Modify();
	for (UMaterialExpression* Other : MaterialFunction->GetExpressions())
	{
		if (Other && Other != Expression) { Other->Modify(false); }
	}
	MaterialFunction->RemoveExpression(Expression);
	Expression->MarkAsGarbage();
	RebuildGraphOf(MaterialFunction);
	MaterialFunction->MarkPackageDirty();
	return true;
}

// A null material counts as 0, the same as an empty one.
int32 UMaterialEditingLibrary::GetNumMaterialExpressions(const UMaterial* Material)
{
	return Material ? Material->GetExpressions().Num() : 0;
}

bool UMaterialEditingLibrary::ConnectMaterialExpressions(UMaterialExpression* FromExpression, FString FromOutputName, UMaterialExpression* ToExpression, FString ToInputName)
{
	check(IsInGameThread());
	// Links stay inside one material or function.
	if (!FromExpression || !ToExpression || FromExpression == ToExpression || OwnerOf(FromExpression) != OwnerOf(ToExpression)) { return false; }
	const int32 OutputIndex = FindOutputIndex(FromExpression, FromOutputName);
	FExpressionInput* Input = FindInput(ToExpression, ToInputName);
	// Every test comes before Modify, so a refused link leaves the input and the undo buffer as
	// they were.
	if (OutputIndex == INDEX_NONE || !Input || FromExpression->ContainsInputLoop(ToExpression)) { return false; }
	// The input stores the link, so the target is the object to record; the source doesn't change.
	// An input holds one link, so connecting replaces the earlier one, while one output may feed
	// many inputs.
	ToExpression->Modify();
	Input->Connect(OutputIndex, FromExpression);
	RebuildGraphOf(OwnerOf(ToExpression));
	return true;
}

bool UMaterialEditingLibrary::ConnectMaterialProperty(UMaterialExpression* FromExpression, FString FromOutputName, EMaterialProperty Property)
{
	check(IsInGameThread());
	// The material comes from the expression itself, so an expression that belongs to a function
	// has none and the call returns false.
	UMaterial* Material = FromExpression ? FromExpression->Material.Get() : nullptr;
	FExpressionInput* Input = Material ? Material->GetExpressionInputForProperty(Property) : nullptr;
	const int32 OutputIndex = FromExpression ? FindOutputIndex(FromExpression, FromOutputName) : INDEX_NONE;
	if (!Input || OutputIndex == INDEX_NONE) { return false; }
	// The result inputs are members of the material, so here the material is recorded and not an
	// expression.
	Material->Modify();
	Input->Connect(OutputIndex, FromExpression);
	RebuildGraphOf(Material);
	return true;
}

// Null means that nothing is linked, that the property has no input, or that Material is null.
UMaterialExpression* UMaterialEditingLibrary::GetMaterialPropertyInputNode(UMaterial* Material, EMaterialProperty Property)
{
	FExpressionInput* Input = Material ? Material->GetExpressionInputForProperty(Property) : nullptr;
	return Input ? Input->Expression.Get() : nullptr;
}

FString UMaterialEditingLibrary::GetMaterialPropertyInputNodeOutputName(UMaterial* Material, EMaterialProperty Property)
{
	FExpressionInput* Input = Material ? Material->GetExpressionInputForProperty(Property) : nullptr;
	if (!Input || !Input->Expression) { return FString(); }
	const TArray<FExpressionOutput>& Outputs = Input->Expression->GetOutputs();
	// The stored index may no longer fit the outputs, hence the range test. An unnamed output also
	// gives an empty string, so only GetMaterialPropertyInputNode tells whether there is a link at
	// all.
	return Outputs.IsValidIndex(Input->OutputIndex) && !Outputs[Input->OutputIndex].OutputName.IsNone() ? Outputs[Input->OutputIndex].OutputName.ToString() : FString();
}

// ---------------------------------------------------------------------------------------------
// Compile

TArray<FString> UMaterialEditingLibrary::RecompileMaterial(UMaterialInterface* Material)
{
	check(IsInGameThread());
	UMaterial* Base = Cast<UMaterial>(Material);
	// An instance isn't compiled: it just gets its update counted. It returns an empty list, as
	// null does, so an empty list is no proof that a compile ran.
	if (!Base)
	{
		if (UMaterialInstanceConstant* Instance = Cast<UMaterialInstanceConstant>(Material)) { UpdateMaterialInstance(Instance); }
		return TArray<FString>();
	}
	return Base->StandInCompile();
}

// An instance reports the numbers of its base material. They are read from the resource as stored
// and nothing is compiled here; without a resource the default statistics come back.
FMaterialStatistics UMaterialEditingLibrary::GetStatistics(UMaterialInterface* Material)
{
	FMaterialStatistics Statistics;
	UMaterial* Base = Material ? Material->GetMaterial() : nullptr;
	const FMaterialResource* Resource = Base ? Base->GetMaterialResource(GMaxRHIShaderPlatform) : nullptr;
	if (!Resource) { return Statistics; }
	Statistics.NumVertexShaderInstructions = Resource->StandInNumVertexShaderInstructions;
	Statistics.NumPixelShaderInstructions = Resource->StandInNumPixelShaderInstructions;
	Statistics.NumSamplers = Resource->StandInNumSamplers;
	Statistics.NumVertexTextureSamples = Resource->StandInNumVertexTextureSamples;
	Statistics.NumPixelTextureSamples = Resource->StandInNumPixelTextureSamples;
	Statistics.NumVirtualTextureSamples = Resource->StandInNumVirtualTextureSamples;
	return Statistics;
}

// ---------------------------------------------------------------------------------------------
// Parameters

void UMaterialEditingLibrary::GetScalarParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames) { CollectParameterNames<UMaterialExpressionScalarParameter>(Material, ParameterNames); }
void UMaterialEditingLibrary::GetVectorParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames) { CollectParameterNames<UMaterialExpressionVectorParameter>(Material, ParameterNames); }
void UMaterialEditingLibrary::GetTextureParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames) { CollectParameterNames<UMaterialExpressionTextureSampleParameter>(Material, ParameterNames); }
// Static switch parameters derive from the static bool parameter class, so the cast finds both
// kinds.
void UMaterialEditingLibrary::GetStaticSwitchParameterNames(UMaterialInterface* Material, TArray<FName>& ParameterNames) { CollectParameterNames<UMaterialExpressionStaticBoolParameter>(Material, ParameterNames); }

// A result of 0 is no proof that the parameter exists, since a null material gives it too;
// GetScalarParameterNames lists the names that do.
float UMaterialEditingLibrary::GetMaterialDefaultScalarParameterValue(UMaterial* Material, FName ParameterName)
{
	float Value = 0.0f;
	if (Material) { Material->GetScalarParameterValue(FMaterialParameterInfo(ParameterName), Value); }
	return Value;
}

// The fallback has alpha 0 as well, unlike FLinearColor::Black, whose alpha is 1.
FLinearColor UMaterialEditingLibrary::GetMaterialDefaultVectorParameterValue(UMaterial* Material, FName ParameterName)
{
	FLinearColor Value(0.0f, 0.0f, 0.0f, 0.0f);
	if (Material) { Material->GetVectorParameterValue(FMaterialParameterInfo(ParameterName), Value); }
	return Value;
}

UTexture* UMaterialEditingLibrary::GetMaterialDefaultTextureParameterValue(UMaterial* Material, FName ParameterName)
{
	UTexture* Value = nullptr;
	if (Material) { Material->GetTextureParameterValue(FMaterialParameterInfo(ParameterName), Value); }
	return Value;
}

bool UMaterialEditingLibrary::GetMaterialDefaultStaticSwitchParameterValue(UMaterial* Material, FName ParameterName)
{
	bool Value = false;
	if (Material) { Material->GetStaticSwitchParameterValue(FMaterialParameterInfo(ParameterName), Value); }
	return Value;
}

// Association goes into the lookup key beside the name. No layer index is passed, so the key keeps
// the default one.
float UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association)
{
	float Value = 0.0f;
	if (Instance) { Instance->GetScalarParameterValue(FMaterialParameterInfo(ParameterName, Association), Value); }
	return Value;
}

FLinearColor UMaterialEditingLibrary::GetMaterialInstanceVectorParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association)
{
	FLinearColor Value(0.0f, 0.0f, 0.0f, 0.0f);
	if (Instance) { Instance->GetVectorParameterValue(FMaterialParameterInfo(ParameterName, Association), Value); }
	return Value;
}

UTexture* UMaterialEditingLibrary::GetMaterialInstanceTextureParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association)
{
	UTexture* Value = nullptr;
	if (Instance) { Instance->GetTextureParameterValue(FMaterialParameterInfo(ParameterName, Association), Value); }
	return Value;
}

bool UMaterialEditingLibrary::GetMaterialInstanceStaticSwitchParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, EMaterialParameterAssociation Association)
{
	bool Value = false;
	if (Instance) { Instance->GetStaticSwitchParameterValue(FMaterialParameterInfo(ParameterName, Association), Value); }
	return Value;
}

// The check looks at the name and type but not at Association. The setter doesn't call
// UpdateMaterialInstance; that is left to the caller.
bool UMaterialEditingLibrary::SetMaterialInstanceScalarParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, float Value, EMaterialParameterAssociation Association)
{
	if (!BaseHasParameter<UMaterialExpressionScalarParameter>(Instance, ParameterName)) { return false; }
	Instance->SetScalarParameterValueEditorOnly(FMaterialParameterInfo(ParameterName, Association), Value);
	return true;
}

bool UMaterialEditingLibrary::SetMaterialInstanceVectorParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, FLinearColor Value, EMaterialParameterAssociation Association)
{
	if (!BaseHasParameter<UMaterialExpressionVectorParameter>(Instance, ParameterName)) { return false; }
	Instance->SetVectorParameterValueEditorOnly(FMaterialParameterInfo(ParameterName, Association), Value);
	return true;
}

// Value isn't tested, so a null texture is handed on to the instance and the call still returns
// true.
bool UMaterialEditingLibrary::SetMaterialInstanceTextureParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, UTexture* Value, EMaterialParameterAssociation Association)
{
	if (!BaseHasParameter<UMaterialExpressionTextureSampleParameter>(Instance, ParameterName)) { return false; }
	Instance->SetTextureParameterValueEditorOnly(FMaterialParameterInfo(ParameterName, Association), Value);
	return true;
}

bool UMaterialEditingLibrary::SetMaterialInstanceStaticSwitchParameterValue(UMaterialInstanceConstant* Instance, FName ParameterName, bool Value, EMaterialParameterAssociation Association, bool bUpdateStaticPermutations)
{
	if (!BaseHasParameter<UMaterialExpressionStaticBoolParameter>(Instance, ParameterName)) { return false; }
	Instance->SetStaticSwitchParameterValueEditorOnly(FMaterialParameterInfo(ParameterName, Association), Value, true);
	// Passing false lets a caller set several switches and update once: three switches set with
	// true raise the update count by 3, but set with false and followed by one
	// UpdateMaterialInstance they raise it by 1.
	if (bUpdateStaticPermutations) { UpdateMaterialInstance(Instance); }
	return true;
}

// NewParent is passed on untested, null included. The update count stays as it is.
void UMaterialEditingLibrary::SetMaterialInstanceParent(UMaterialInstanceConstant* Instance, UMaterialInterface* NewParent)
{
	if (Instance) { Instance->SetParentEditorOnly(NewParent); }
}

// Counts the request and does nothing else: no shader is compiled and no parameter changes.
void UMaterialEditingLibrary::UpdateMaterialInstance(UMaterialInstanceConstant* Instance)
{
	if (Instance) { ++Instance->StandInUpdateCount; }
}
