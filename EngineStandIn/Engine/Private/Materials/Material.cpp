/*
 * Keeps a material's expressions and property inputs, answers parameter queries from the defaults
 * of matching expressions, and compiles by passing the material to a translator and storing the
 * counts and errors on a resource it owns. One process-wide state block lets callers inject
 * compile errors, make a resource look missing, count compiles and hook undo. Errors and missing
 * flags are keyed by the material's path name. Injected errors show up at the next compile, while
 * the missing flag is read at each resource lookup.
 */
#include "Materials/Material.h"

#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialExpressionStaticBoolParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter.h"
#include "Materials/MaterialExpressionVectorParameter.h"
#include "MaterialTranslator.h"
#include "StandIn/MaterialSeams.h"

EShaderPlatform GMaxRHIShaderPlatform = SP_PCD3D_SM5;

namespace
{
	struct FMaterialSeamState
	{
		TMap<FString, TArray<FString>> CompileErrors;
		TSet<FString> MissingResources;
		int32 CompileCount = 0;
		void (*PostUndoHook)(UObject*) = nullptr;
	};

	FMaterialSeamState& Seams()
	{
		// Constructed on the first call, so a setter called from another file's static initialiser
		// still finds it ready.
		static FMaterialSeamState State;
		return State;
	}

	template <typename ExpressionType>
	ExpressionType* FindParameter(const UMaterial* Material, const FMaterialParameterInfo& Info)
	{
		// A plain material answers for global parameters alone: an Info with a layer or blend
		// association misses even when its name matches.
		if (Info.Association != GlobalParameter) { return nullptr; }
		return Cast<ExpressionType>(Material->FindParameterExpression(Info.Name, ExpressionType::StaticClass()));
	}
}

namespace UE::StandIn
{
	void SetMaterialCompileErrors(const FString& MaterialPath, const TArray<FString>& Errors)
	{
		// An empty list lifts the injection for this path. A non-empty list replaces the earlier
		// one instead of adding to it, and neither case compiles anything.
		if (Errors.Num() == 0) { Seams().CompileErrors.Remove(MaterialPath); }
		else { Seams().CompileErrors.Add(MaterialPath, Errors); }
	}

	void SetMaterialResourceMissing(const FString& MaterialPath, bool bMissing)
	{
		if (bMissing) { Seams().MissingResources.Add(MaterialPath); }
		else { Seams().MissingResources.Remove(MaterialPath); }
	}

	void ClearMaterialSeams()
	{
		// CompileCount and PostUndoHook survive this call, so code that measures compiles must
		// compare the count before and after instead of expecting zero.
		Seams().CompileErrors.Reset();
		Seams().MissingResources.Reset();
	}

	int32 GetMaterialCompileCount() { return Seams().CompileCount; }

	void SetMaterialPostUndoHook(void (*Hook)(UObject* MaterialOrFunction)) { Seams().PostUndoHook = Hook; }

	// Shared by the undo handlers of UMaterial and UMaterialFunction, hence the UObject parameter.
	// Without a hook it does nothing.
	void RunMaterialPostUndoHook(UObject* MaterialOrFunction)
	{
		if (Seams().PostUndoHook) { Seams().PostUndoHook(MaterialOrFunction); }
	}
}

// ---------------------------------------------------------------------------------------------
// UMaterialInterface

EBlendMode UMaterialInterface::GetBlendMode() const { return BLEND_Opaque; }
FMaterialShadingModelField UMaterialInterface::GetShadingModels() const { return FMaterialShadingModelField(MSM_DefaultLit); }
bool UMaterialInterface::IsTwoSided() const { return false; }
EMaterialDomain UMaterialInterface::GetMaterialDomain() const { return MD_Surface; }

// ---------------------------------------------------------------------------------------------
// UMaterial

UMaterial::UMaterial() : Resource(new FMaterialResource(this)) {}

// The material owns Resource, so a pointer obtained from GetMaterialResource must not outlive the
// material.
UMaterial::~UMaterial() { delete Resource; }

void UMaterial::AddExpression(UMaterialExpression* Expression)
{
	// Adding the same expression twice would make loops over the list visit it twice, so a repeat
	// returns before anything changes.
	if (!Expression || Expressions.Contains(Expression)) { return; }
	Expression->Material = this;
	// An expression points to a material or a function, not both; UMaterialFunction::AddExpression
	// does the reverse. Only the pointers change here, a previous owner's list is not touched.
	Expression->Function = nullptr;
	Expressions.Add(Expression);
}

// Takes the expression out of the list, then cuts the links that still lead to it, first in the
// remaining expressions and then in the material's own property inputs. Otherwise a walk along the
// inputs would still reach the removed node. The removed expression keeps its own inputs and its
// Material pointer.
void UMaterial::RemoveExpression(UMaterialExpression* Expression)
{
	if (!Expression) { return; }
	Expressions.Remove(Expression);
	for (UMaterialExpression* Other : Expressions)
	{
		if (!Other) { continue; }
		for (FExpressionInput* Input : Other->GetInputs())
		{
			if (Input->Expression == Expression) { Input->Connect(0, nullptr); }
		}
	}
	for (int32 Property = 0; Property < MP_MAX; ++Property)
	{
		FExpressionInput* Input = GetExpressionInputForProperty((EMaterialProperty)Property);
		// Not every enum value has an input, so the null check is needed for the gaps in the
		// switch below.
		if (Input && Input->Expression == Expression) { Input->Connect(0, nullptr); }
	}
}

UMaterialExpression* UMaterial::FindParameterExpression(FName ParameterName, UClass* ExpressionClass) const
{
	for (UMaterialExpression* Expression : Expressions)
	{
		// The first match in list order wins when several expressions share a name. A null
		// ExpressionClass accepts any parameter type, and IsA also accepts subclasses.
		if (Expression && Expression->HasAParameterName() && Expression->GetParameterName() == ParameterName && (!ExpressionClass || Expression->IsA(ExpressionClass)))
		{
			return Expression;
		}
	}
	return nullptr;
}

bool UMaterial::GetScalarParameterValue(const FMaterialParameterInfo& ParameterInfo, float& OutValue) const
{
	const UMaterialExpressionScalarParameter* Parameter = FindParameter<UMaterialExpressionScalarParameter>(this, ParameterInfo);
	// On a miss OutValue keeps what the caller put there, so the return value has to be checked
	// before using it. The other parameter getters follow the same rule.
	if (Parameter) { OutValue = Parameter->DefaultValue; }
	return Parameter != nullptr;
}

bool UMaterial::GetVectorParameterValue(const FMaterialParameterInfo& ParameterInfo, FLinearColor& OutValue) const
{
	const UMaterialExpressionVectorParameter* Parameter = FindParameter<UMaterialExpressionVectorParameter>(this, ParameterInfo);
	if (Parameter) { OutValue = Parameter->DefaultValue; }
	return Parameter != nullptr;
}

bool UMaterial::GetTextureParameterValue(const FMaterialParameterInfo& ParameterInfo, UTexture*& OutValue) const
{
	const UMaterialExpressionTextureSampleParameter* Parameter = FindParameter<UMaterialExpressionTextureSampleParameter>(this, ParameterInfo);
	if (Parameter) { OutValue = Parameter->Texture; }
	return Parameter != nullptr;
}

bool UMaterial::GetStaticSwitchParameterValue(const FMaterialParameterInfo& ParameterInfo, bool& OutValue) const
{
	const UMaterialExpressionStaticBoolParameter* Parameter = FindParameter<UMaterialExpressionStaticBoolParameter>(this, ParameterInfo);
	if (Parameter) { OutValue = Parameter->DefaultValue; }
	return Parameter != nullptr;
}

// Returns the address of the member itself, so a caller can connect or disconnect it in place.
// Properties without an input give null.
FExpressionInput* UMaterial::GetExpressionInputForProperty(EMaterialProperty InProperty)
{
	switch (InProperty)
	{
	case MP_EmissiveColor: return &EmissiveColor;
	case MP_Opacity: return &Opacity;
	case MP_OpacityMask: return &OpacityMask;
	case MP_BaseColor: return &BaseColor;
	case MP_Metallic: return &Metallic;
	case MP_Specular: return &Specular;
	case MP_Roughness: return &Roughness;
	case MP_Anisotropy: return &Anisotropy;
	case MP_Normal: return &Normal;
	case MP_Tangent: return &Tangent;
	case MP_WorldPositionOffset: return &WorldPositionOffset;
	case MP_SubsurfaceColor: return &SubsurfaceColor;
	case MP_CustomData0: return &CustomData0;
	case MP_CustomData1: return &CustomData1;
	case MP_AmbientOcclusion: return &AmbientOcclusion;
	case MP_Refraction: return &Refraction;
	case MP_PixelDepthOffset: return &PixelDepthOffset;
	// This is the input pin that picks a shading model by expression, not the ShadingModel
	// setting.
	case MP_ShadingModel: return &ShadingModelFromMaterialExpression;
	case MP_FrontMaterial: return &FrontMaterial;
	case MP_SurfaceThickness: return &SurfaceThickness;
	case MP_Displacement: return &Displacement;
	case MP_MaterialAttributes: return &MaterialAttributes;
	default: return nullptr;
	}
}

FName UMaterial::GetPropertyInputName(EMaterialProperty InProperty)
{
	const UEnum* Enum = StaticEnum<EMaterialProperty>();
	if (!Enum) { return NAME_None; }
	FString Name = Enum->GetNameStringByValue((int64)InProperty);
	// MP_BaseColor becomes BaseColor. The result is not always the member's name: MP_ShadingModel
	// gives ShadingModel, while its input is ShadingModelFromMaterialExpression.
	Name.RemoveFromStart(TEXT("MP_"));
	return FName(*Name);
}

void UMaterial::SetShadingModel(EMaterialShadingModel NewModel)
{
	ShadingModel = NewModel;
	// ShadingModels holds concrete models, so choosing MSM_FromMaterialExpression changes
	// ShadingModel but leaves the field as it was.
	if (NewModel != MSM_FromMaterialExpression && NewModel < MSM_NUM)
	{
		ShadingModels = FMaterialShadingModelField(NewModel);
	}
}

FMaterialResource* UMaterial::GetMaterialResource(EShaderPlatform ShaderPlatform, EMaterialQualityLevel::Type QualityLevel)
{
	// One resource serves every platform and quality level; only the path decides whether it is
	// handed out.
	return Seams().MissingResources.Contains(GetPathName()) ? nullptr : Resource;
}

const FMaterialResource* UMaterial::GetMaterialResource(EShaderPlatform ShaderPlatform, EMaterialQualityLevel::Type QualityLevel) const
{
	return const_cast<UMaterial*>(this)->GetMaterialResource(ShaderPlatform, QualityLevel);
}

// Writes to Resource directly instead of through GetMaterialResource, so compiling works even
// while the resource is marked missing.
TArray<FString> UMaterial::StandInCompile()
{
	UE::StandIn::FMaterialTranslation Translation = UE::StandIn::TranslateMaterial(*this);
	Resource->StandInNumSamplers = Translation.Samplers;
	Resource->StandInNumPixelTextureSamples = Translation.PixelTextureSamples;
	Resource->StandInNumVertexTextureSamples = Translation.VertexTextureSamples;
	Resource->StandInNumVirtualTextureSamples = 0;
	Resource->StandInNumPixelShaderInstructions = Translation.PixelInstructions;
	Resource->StandInNumVertexShaderInstructions = Translation.VertexInstructions;
	// Injected errors go after the translator's own, and must be appended before SetCompileErrors
	// stores the list.
	if (const TArray<FString>* Injected = Seams().CompileErrors.Find(GetPathName())) { Translation.Errors.Append(*Injected); }
	Resource->SetCompileErrors(Translation.Errors);
	++Resource->StandInCompileCount;
	++Seams().CompileCount;
	return Resource->GetCompileErrors();
}

void UMaterial::PostEditChange()
{
	Super::PostEditChange();
	// Each call compiles at once, so a batch of edits is cheaper with one PostEditChange at its
	// end.
	StandInCompile();
}

void UMaterial::PostEditUndo()
{
	Super::PostEditUndo();
	for (UMaterialExpression* Expression : Expressions)
	{
		// Undo can change which expressions are in the list, so the back pointers are set again
		// before the hook runs and may follow them. No compile happens here; Resource keeps its
		// last results unless the hook compiles.
		if (Expression) { Expression->Material = this; }
	}
	UE::StandIn::RunMaterialPostUndoHook(this);
}

void UMaterial::PostDuplicate(bool bDuplicateForPIE)
{
	Super::PostDuplicate(bDuplicateForPIE);
	// The copy must not go on using the source material's graph, and its expressions must name the
	// copy as their owner.
	MaterialGraph = nullptr;
	for (UMaterialExpression* Expression : Expressions)
	{
		if (Expression) { Expression->Material = this; }
	}
}

const TArray<FName>& UMaterial::StandInSettingNames()
{
	static const TArray<FName> Names = { FName(TEXT("MaterialDomain")), FName(TEXT("BlendMode")), FName(TEXT("ShadingModel")), FName(TEXT("ShadingModels")),
		FName(TEXT("TwoSided")), FName(TEXT("OpacityMaskClipValue")) };
	return Names;
}
