// Reflection of the material model: what the engine's generated code would register. The catalogue
// (Materials.json) names these classes and holds the data-only expression classes that derive from them.
#include "Engine/Texture.h"
#include "Engine/Texture2D.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionFunctionOutput.h"
#include "Materials/MaterialExpressionMaterialFunctionCall.h"
#include "Materials/MaterialExpressionComment.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialExpressionStaticSwitchParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter2D.h"
#include "Materials/MaterialExpressionVectorParameter.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInstanceConstant.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

// The first argument is the C++ type, the second its reflected path. For an enum wrapped in a
// namespace, such as ECollisionEnabled::Type, the path carries the namespace's name, because
// several of them share the inner name Type.
DEFINE_STANDIN_STATIC_ENUM(EBlendMode, "/Script/Engine.EBlendMode")
DEFINE_STANDIN_STATIC_ENUM(EMaterialShadingModel, "/Script/Engine.EMaterialShadingModel")
DEFINE_STANDIN_STATIC_ENUM(EMaterialDomain, "/Script/Engine.EMaterialDomain")
DEFINE_STANDIN_STATIC_ENUM(EMaterialProperty, "/Script/Engine.EMaterialProperty")
DEFINE_STANDIN_STATIC_ENUM(EFunctionInputType, "/Script/Engine.EFunctionInputType")
// The other enums of Engine/EngineTypes.h live here with it.
DEFINE_STANDIN_STATIC_ENUM(ECollisionChannel, "/Script/Engine.ECollisionChannel")
DEFINE_STANDIN_STATIC_ENUM(ECollisionEnabled::Type, "/Script/Engine.ECollisionEnabled")
DEFINE_STANDIN_STATIC_ENUM(ECollisionResponse, "/Script/Engine.ECollisionResponse")
DEFINE_STANDIN_STATIC_ENUM(EAnimationMode::Type, "/Script/Engine.EAnimationMode")

#define IMPLEMENT_MATERIAL_STRUCT(TStruct, PathText) \
	static FNativeStructRegistration GStructRegistration_##TStruct(TEXT(PathText), &MakeDefaultOps<TStruct>, &Describe##TStruct); \
	UScriptStruct* TStruct::StaticStruct() { return GStructRegistration_##TStruct.GetStruct(); }

namespace
{
	// Gives the structs below one factory signature, so that IMPLEMENT_MATERIAL_STRUCT can pass
	// its address for any of them. Each call allocates a new object and hands it to the caller.
	template <typename T>
	ICppStructOps* MakeDefaultOps() { return new TCppStructOps<T>(); }

	// The describers in this namespace share a naming rule: Describe followed by the exact struct
	// name, because the macro builds the function's name by pasting the two together.
	void DescribeFMaterialShadingModelField(FNativeClassDescription& D)
	{
		// A property is given as its reflected name, a member pointer and the member's type as
		// text. The text restates the C++ declaration, so changing the member's type means
		// changing the text with it.
		D.Property(TEXT("ShadingModelField"), &FMaterialShadingModelField::ShadingModelField, TEXT("uint16"));
	}

	void DescribeFExpressionInput(FNativeClassDescription& D)
	{
		// The returned class is dropped. The call makes sure the class exists before the text
		// below names it, and the other describers do the same for the classes and structs they
		// need.
		UMaterialExpression::StaticClass();
		// These are the fields the translator follows along a connection: Expression is the node
		// read, OutputIndex picks one of its outputs, and the channel flags count only when Mask
		// is non-zero.
		D.Property(TEXT("Expression"), &FExpressionInput::Expression, TEXT("TObjectPtr<UMaterialExpression>"))
		 .Property(TEXT("OutputIndex"), &FExpressionInput::OutputIndex, TEXT("int32"))
		 .Property(TEXT("InputName"), &FExpressionInput::InputName, TEXT("FName"))
		 .Property(TEXT("Mask"), &FExpressionInput::Mask, TEXT("int32"))
		 .Property(TEXT("MaskR"), &FExpressionInput::MaskR, TEXT("int32"))
		 .Property(TEXT("MaskG"), &FExpressionInput::MaskG, TEXT("int32"))
		 .Property(TEXT("MaskB"), &FExpressionInput::MaskB, TEXT("int32"))
		 .Property(TEXT("MaskA"), &FExpressionInput::MaskA, TEXT("int32"));
	}

	void DescribeFMaterialParameterInfo(FNativeClassDescription& D)
	{
		// Together these fields identify a parameter. The scalar, vector, texture and static
		// switch structs below hold this struct by value, which is why their describers request it
		// first.
		D.Property(TEXT("Name"), &FMaterialParameterInfo::Name, TEXT("FName"))
		 .Property(TEXT("Association"), &FMaterialParameterInfo::Association, TEXT("TEnumAsByte<EMaterialParameterAssociation>"))
		 .Property(TEXT("Index"), &FMaterialParameterInfo::Index, TEXT("int32"));
	}

	void DescribeFScalarParameterValue(FNativeClassDescription& D)
	{
		// ParameterInfo is a member by value rather than a pointer, so its struct must be there
		// before this one can be laid out.
		FMaterialParameterInfo::StaticStruct();
		D.Property(TEXT("ParameterInfo"), &FScalarParameterValue::ParameterInfo, TEXT("FMaterialParameterInfo"))
		 .Property(TEXT("ParameterValue"), &FScalarParameterValue::ParameterValue, TEXT("float"))
		 .Property(TEXT("ExpressionGUID"), &FScalarParameterValue::ExpressionGUID, TEXT("FGuid"));
	}

	void DescribeFVectorParameterValue(FNativeClassDescription& D)
	{
		FMaterialParameterInfo::StaticStruct();
		// Differs from the scalar version in ParameterValue alone, which is a color of four floats
		// here.
		D.Property(TEXT("ParameterInfo"), &FVectorParameterValue::ParameterInfo, TEXT("FMaterialParameterInfo"))
		 .Property(TEXT("ParameterValue"), &FVectorParameterValue::ParameterValue, TEXT("FLinearColor"))
		 .Property(TEXT("ExpressionGUID"), &FVectorParameterValue::ExpressionGUID, TEXT("FGuid"));
	}

	void DescribeFTextureParameterValue(FNativeClassDescription& D)
	{
		// Two requests, because the value names two reflected types: the parameter info struct and
		// the texture class behind the object pointer.
		FMaterialParameterInfo::StaticStruct();
		UTexture::StaticClass();
		D.Property(TEXT("ParameterInfo"), &FTextureParameterValue::ParameterInfo, TEXT("FMaterialParameterInfo"))
		 .Property(TEXT("ParameterValue"), &FTextureParameterValue::ParameterValue, TEXT("TObjectPtr<UTexture>"))
		 .Property(TEXT("ExpressionGUID"), &FTextureParameterValue::ExpressionGUID, TEXT("FGuid"));
	}

	void DescribeFStaticSwitchParameter(FNativeClassDescription& D)
	{
		FMaterialParameterInfo::StaticStruct();
		// The value is named Value here, not ParameterValue as in the three structs above, so code
		// that looks properties up by name has to tell them apart.
		D.Property(TEXT("ParameterInfo"), &FStaticSwitchParameter::ParameterInfo, TEXT("FMaterialParameterInfo"))
		 .Property(TEXT("Value"), &FStaticSwitchParameter::Value, TEXT("bool"))
		 .Property(TEXT("bOverride"), &FStaticSwitchParameter::bOverride, TEXT("bool"))
		 .Property(TEXT("ExpressionGUID"), &FStaticSwitchParameter::ExpressionGUID, TEXT("FGuid"));
	}

	void DescribeFStaticParameterSet(FNativeClassDescription& D)
	{
		// The struct is named only as an array element, yet the array property still needs it to
		// know the size and handling of its elements.
		FStaticSwitchParameter::StaticStruct();
		D.Property(TEXT("StaticSwitchParameters"), &FStaticParameterSet::StaticSwitchParameters, TEXT("TArray<FStaticSwitchParameter>"));
	}

	void DescribeFFunctionExpressionInput(FNativeClassDescription& D)
	{
		// FExpressionInput is embedded by value, while the function input node is reached through
		// a pointer, hence one struct request and one class request.
		FExpressionInput::StaticStruct();
		UMaterialExpressionFunctionInput::StaticClass();
		// Ties a connection of the calling node to an input node inside the function. The Guid
		// stands beside the pointer as a second way to identify that input node.
		D.Property(TEXT("ExpressionInput"), &FFunctionExpressionInput::ExpressionInput, TEXT("TObjectPtr<UMaterialExpressionFunctionInput>"))
		 .Property(TEXT("ExpressionInputId"), &FFunctionExpressionInput::ExpressionInputId, TEXT("FGuid"))
		 .Property(TEXT("Input"), &FFunctionExpressionInput::Input, TEXT("FExpressionInput"));
	}

	void DescribeFFunctionExpressionOutput(FNativeClassDescription& D)
	{
		// No FExpressionInput is requested, unlike for the input side, because an output entry
		// holds no connection of its own.
		UMaterialExpressionFunctionOutput::StaticClass();
		D.Property(TEXT("ExpressionOutput"), &FFunctionExpressionOutput::ExpressionOutput, TEXT("TObjectPtr<UMaterialExpressionFunctionOutput>"))
		 .Property(TEXT("ExpressionOutputId"), &FFunctionExpressionOutput::ExpressionOutputId, TEXT("FGuid"));
	}
}

// These lines have to follow the describers, whose addresses they take. Each one defines a static
// registration object and the struct's StaticStruct, which returns the struct held by that object.
// The path drops the F of the C++ name, as reflected names do in the engine.
IMPLEMENT_MATERIAL_STRUCT(FMaterialShadingModelField, "/Script/Engine.MaterialShadingModelField")
IMPLEMENT_MATERIAL_STRUCT(FExpressionInput, "/Script/Engine.ExpressionInput")
IMPLEMENT_MATERIAL_STRUCT(FMaterialParameterInfo, "/Script/Engine.MaterialParameterInfo")
IMPLEMENT_MATERIAL_STRUCT(FScalarParameterValue, "/Script/Engine.ScalarParameterValue")
IMPLEMENT_MATERIAL_STRUCT(FVectorParameterValue, "/Script/Engine.VectorParameterValue")
IMPLEMENT_MATERIAL_STRUCT(FTextureParameterValue, "/Script/Engine.TextureParameterValue")
IMPLEMENT_MATERIAL_STRUCT(FStaticSwitchParameter, "/Script/Engine.StaticSwitchParameter")
IMPLEMENT_MATERIAL_STRUCT(FStaticParameterSet, "/Script/Engine.StaticParameterSet")
IMPLEMENT_MATERIAL_STRUCT(FFunctionExpressionInput, "/Script/Engine.FunctionExpressionInput")
IMPLEMENT_MATERIAL_STRUCT(FFunctionExpressionOutput, "/Script/Engine.FunctionExpressionOutput")

IMPLEMENT_CLASS(UStreamableRenderAsset)
IMPLEMENT_CLASS(UTexture)
IMPLEMENT_CLASS(UTexture2D)
IMPLEMENT_CLASS(UMaterialInterface)

IMPLEMENT_CLASS_DESCRIBED(UMaterial)
void UMaterial::StandInDescribeNative(FNativeClassDescription& D)
{
	// Needed for the long run of inputs registered at the end of this function, which name
	// FExpressionInput as their type.
	FExpressionInput::StaticStruct();
	FMaterialShadingModelField::StaticStruct();
	// CPF_Edit marks what a user may change in the details panel. The node arrays and
	// ShadingModels go without it. MaterialGraph is transient and duplicate-transient, so it is
	// neither saved nor carried over to a duplicate.
	D.Property(TEXT("MaterialDomain"), &UMaterial::MaterialDomain, TEXT("TEnumAsByte<EMaterialDomain>"), CPF_Edit, { { TEXT("Category"), TEXT("Material") } })
	 .Property(TEXT("BlendMode"), &UMaterial::BlendMode, TEXT("TEnumAsByte<EBlendMode>"), CPF_Edit, { { TEXT("Category"), TEXT("Material") } })
	 .Property(TEXT("ShadingModel"), &UMaterial::ShadingModel, TEXT("TEnumAsByte<EMaterialShadingModel>"), CPF_Edit, { { TEXT("Category"), TEXT("Material") } })
	 .Property(TEXT("ShadingModels"), &UMaterial::ShadingModels, TEXT("FMaterialShadingModelField"))
	 .Property(TEXT("TwoSided"), &UMaterial::TwoSided, TEXT("bool"), CPF_Edit, { { TEXT("Category"), TEXT("Material") } })
	 .Property(TEXT("OpacityMaskClipValue"), &UMaterial::OpacityMaskClipValue, TEXT("float"), CPF_Edit, { { TEXT("Category"), TEXT("Material") } })
	 .Property(TEXT("Expressions"), &UMaterial::Expressions, TEXT("TArray<TObjectPtr<UMaterialExpression>>"))
	 .Property(TEXT("EditorComments"), &UMaterial::EditorComments, TEXT("TArray<TObjectPtr<UMaterialExpressionComment>>"))
	 .Property(TEXT("MaterialGraph"), &UMaterial::MaterialGraph, TEXT("TObjectPtr<UObject>"), CPF_Transient | CPF_DuplicateTransient);
// Takes both the reflected name and the member pointer from one argument, so the two cannot drift
// apart. Every input is registered with the type text FExpressionInput, and the macro is undefined
// again after the list.
#define MATERIAL_INPUT(Name) D.Property(TEXT(#Name), &UMaterial::Name, TEXT("FExpressionInput"));
	// The names follow the material properties that the translator walks.
	// ShadingModelFromMaterialExpression, FrontMaterial and MaterialAttributes have no width in
	// its PropertyComponents, so what is connected there is not checked against a size.
	MATERIAL_INPUT(EmissiveColor) MATERIAL_INPUT(Opacity) MATERIAL_INPUT(OpacityMask) MATERIAL_INPUT(BaseColor) MATERIAL_INPUT(Metallic)
	MATERIAL_INPUT(Specular) MATERIAL_INPUT(Roughness) MATERIAL_INPUT(Anisotropy) MATERIAL_INPUT(Normal) MATERIAL_INPUT(Tangent)
	MATERIAL_INPUT(WorldPositionOffset) MATERIAL_INPUT(SubsurfaceColor) MATERIAL_INPUT(CustomData0) MATERIAL_INPUT(CustomData1)
	MATERIAL_INPUT(AmbientOcclusion) MATERIAL_INPUT(Refraction) MATERIAL_INPUT(PixelDepthOffset) MATERIAL_INPUT(ShadingModelFromMaterialExpression)
	MATERIAL_INPUT(FrontMaterial) MATERIAL_INPUT(SurfaceThickness) MATERIAL_INPUT(Displacement) MATERIAL_INPUT(MaterialAttributes)
#undef MATERIAL_INPUT
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialInstance)
void UMaterialInstance::StandInDescribeNative(FNativeClassDescription& D)
{
	// One request for each kind of override stored below. FStaticSwitchParameter is not named here
	// because the describer of FStaticParameterSet requests it.
	FScalarParameterValue::StaticStruct();
	FVectorParameterValue::StaticStruct();
	FTextureParameterValue::StaticStruct();
	FStaticParameterSet::StaticStruct();
	// Parent is typed as the interface class, so an instance can hang from a material or from
	// another instance. It is the one property here with CPF_Edit; the override arrays and the
	// static set carry no edit flag.
	D.Property(TEXT("Parent"), &UMaterialInstance::Parent, TEXT("TObjectPtr<UMaterialInterface>"), CPF_Edit, { { TEXT("Category"), TEXT("MaterialInstance") } })
	 .Property(TEXT("ScalarParameterValues"), &UMaterialInstance::ScalarParameterValues, TEXT("TArray<FScalarParameterValue>"))
	 .Property(TEXT("VectorParameterValues"), &UMaterialInstance::VectorParameterValues, TEXT("TArray<FVectorParameterValue>"))
	 .Property(TEXT("TextureParameterValues"), &UMaterialInstance::TextureParameterValues, TEXT("TArray<FTextureParameterValue>"))
	 .Property(TEXT("StaticParameters"), &UMaterialInstance::StaticParameters, TEXT("FStaticParameterSet"));
}

// Plain IMPLEMENT_CLASS goes with classes that have no StandInDescribeNative here, as they add no
// property of their own to those of their base.
IMPLEMENT_CLASS(UMaterialInstanceConstant)

IMPLEMENT_CLASS(UMaterialFunctionInterface)

IMPLEMENT_CLASS_DESCRIBED(UMaterialFunction)
void UMaterialFunction::StandInDescribeNative(FNativeClassDescription& D)
{
	// Both node classes are requested because the two arrays below name them as element types.
	UMaterialExpression::StaticClass();
	UMaterialExpressionComment::StaticClass();
	// A function keeps its nodes under other names than a material does: FunctionExpressions and
	// FunctionEditorComments, against Expressions and EditorComments. Code that reaches them by
	// name must choose by owner.
	D.Property(TEXT("Description"), &UMaterialFunction::Description, TEXT("FString"), CPF_Edit, { { TEXT("Category"), TEXT("MaterialFunction") } })
	 .Property(TEXT("UserExposedCaption"), &UMaterialFunction::UserExposedCaption, TEXT("FString"), CPF_Edit)
	 .Property(TEXT("bExposeToLibrary"), &UMaterialFunction::bExposeToLibrary, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("FunctionExpressions"), &UMaterialFunction::FunctionExpressions, TEXT("TArray<TObjectPtr<UMaterialExpression>>"))
	 .Property(TEXT("FunctionEditorComments"), &UMaterialFunction::FunctionEditorComments, TEXT("TArray<TObjectPtr<UMaterialExpressionComment>>"))
	 .Property(TEXT("MaterialGraph"), &UMaterialFunction::MaterialGraph, TEXT("TObjectPtr<UObject>"), CPF_Transient | CPF_DuplicateTransient);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpression)
void UMaterialExpression::StandInDescribeNative(FNativeClassDescription& D)
{
	// The types need each other in a ring: an expression points to its material, a material embeds
	// FExpressionInput, and that struct points to an expression. No order of requests puts each of
	// them wholly before its users.
	UMaterial::StaticClass();
	UMaterialFunction::StaticClass();
	// Declaration order is the order of the editor's copy text (editor position first, then identity).
	D.Property(TEXT("MaterialExpressionEditorX"), &UMaterialExpression::MaterialExpressionEditorX, TEXT("int32"))
	 .Property(TEXT("MaterialExpressionEditorY"), &UMaterialExpression::MaterialExpressionEditorY, TEXT("int32"))
	 .Property(TEXT("GraphNode"), &UMaterialExpression::GraphNode, TEXT("TObjectPtr<UObject>"), CPF_Transient)
	 .Property(TEXT("MaterialExpressionGuid"), &UMaterialExpression::MaterialExpressionGuid, TEXT("FGuid"))
	 .Property(TEXT("Material"), &UMaterialExpression::Material, TEXT("TObjectPtr<UMaterial>"))
	 .Property(TEXT("Function"), &UMaterialExpression::Function, TEXT("TObjectPtr<UMaterialFunction>"))
	 .Property(TEXT("Desc"), &UMaterialExpression::Desc, TEXT("FString"), CPF_Edit, { { TEXT("Category"), TEXT("MaterialExpression") } })
	 .Property(TEXT("bRealtimePreview"), &UMaterialExpression::bRealtimePreview, TEXT("bool"))
	 .Property(TEXT("bNeedToUpdatePreview"), &UMaterialExpression::bNeedToUpdatePreview, TEXT("bool"), CPF_Transient)
	 .Property(TEXT("bIsParameterExpression"), &UMaterialExpression::bIsParameterExpression, TEXT("bool"))
	 .Property(TEXT("bShowOutputNameOnPin"), &UMaterialExpression::bShowOutputNameOnPin, TEXT("bool"))
	 .Property(TEXT("bShowMaskColorsOnPin"), &UMaterialExpression::bShowMaskColorsOnPin, TEXT("bool"))
	 .Property(TEXT("bHidePreviewWindow"), &UMaterialExpression::bHidePreviewWindow, TEXT("bool"))
	 .Property(TEXT("bCollapsed"), &UMaterialExpression::bCollapsed, TEXT("bool"))
	 .Property(TEXT("bShaderInputData"), &UMaterialExpression::bShaderInputData, TEXT("bool"))
	 .Property(TEXT("bShowInputs"), &UMaterialExpression::bShowInputs, TEXT("bool"))
	 .Property(TEXT("bShowOutputs"), &UMaterialExpression::bShowOutputs, TEXT("bool"));
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionParameter)
void UMaterialExpressionParameter::StandInDescribeNative(FNativeClassDescription& D)
{
	// ExpressionGUID has no CPF_Edit, since it identifies the parameter and is not a setting. The
	// parameter value structs hold a Guid under the same name.
	D.Property(TEXT("ParameterName"), &UMaterialExpressionParameter::ParameterName, TEXT("FName"), CPF_Edit, { { TEXT("Category"), TEXT("MaterialExpressionParameter") } })
	 .Property(TEXT("ExpressionGUID"), &UMaterialExpressionParameter::ExpressionGUID, TEXT("FGuid"))
	 .Property(TEXT("Group"), &UMaterialExpressionParameter::Group, TEXT("FName"), CPF_Edit)
	 .Property(TEXT("SortPriority"), &UMaterialExpressionParameter::SortPriority, TEXT("int32"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionComment)
void UMaterialExpressionComment::StandInDescribeNative(FNativeClassDescription& D)
{
	// The size is registered without CPF_Edit, while the text, color, font size and display
	// options can be edited.
	D.Property(TEXT("SizeX"), &UMaterialExpressionComment::SizeX, TEXT("int32"))
	 .Property(TEXT("SizeY"), &UMaterialExpressionComment::SizeY, TEXT("int32"))
	 .Property(TEXT("Text"), &UMaterialExpressionComment::Text, TEXT("FString"), CPF_Edit)
	 .Property(TEXT("CommentColor"), &UMaterialExpressionComment::CommentColor, TEXT("FLinearColor"), CPF_Edit)
	 .Property(TEXT("FontSize"), &UMaterialExpressionComment::FontSize, TEXT("int32"), CPF_Edit)
	 .Property(TEXT("bCommentBubbleVisible_InDetailsPanel"), &UMaterialExpressionComment::bCommentBubbleVisible_InDetailsPanel, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("bColorCommentBubble"), &UMaterialExpressionComment::bColorCommentBubble, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("bGroupMode"), &UMaterialExpressionComment::bGroupMode, TEXT("bool"), CPF_Edit);
}
IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionScalarParameter)
void UMaterialExpressionScalarParameter::StandInDescribeNative(FNativeClassDescription& D)
{
	// Adds the value and its slider range; the name, group and sort order are registered by
	// UMaterialExpressionParameter.
	D.Property(TEXT("DefaultValue"), &UMaterialExpressionScalarParameter::DefaultValue, TEXT("float"), CPF_Edit)
	 .Property(TEXT("SliderMin"), &UMaterialExpressionScalarParameter::SliderMin, TEXT("float"), CPF_Edit)
	 .Property(TEXT("SliderMax"), &UMaterialExpressionScalarParameter::SliderMax, TEXT("float"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionVectorParameter)
void UMaterialExpressionVectorParameter::StandInDescribeNative(FNativeClassDescription& D)
{
	// The default is a color of four floats, which agrees with the translator giving
	// VectorParameter the type float4.
	D.Property(TEXT("DefaultValue"), &UMaterialExpressionVectorParameter::DefaultValue, TEXT("FLinearColor"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionStaticBoolParameter)
void UMaterialExpressionStaticBoolParameter::StandInDescribeNative(FNativeClassDescription& D)
{
	// The default is a plain bool, and the translator types this node as a static bool and not as
	// a number, so using it as an operand is an error there.
	D.Property(TEXT("DefaultValue"), &UMaterialExpressionStaticBoolParameter::DefaultValue, TEXT("bool"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionStaticSwitchParameter)
void UMaterialExpressionStaticSwitchParameter::StandInDescribeNative(FNativeClassDescription& D)
{
	FExpressionInput::StaticStruct();
	// The reflected names stay A and B, and the translator looks the inputs up by these; True and
	// False are display names. Renaming a property would make its input look unconnected to the
	// translator.
	D.Property(TEXT("A"), &UMaterialExpressionStaticSwitchParameter::A, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("True") } })
	 .Property(TEXT("B"), &UMaterialExpressionStaticSwitchParameter::B, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("False") } });
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionTextureBase)
void UMaterialExpressionTextureBase::StandInDescribeNative(FNativeClassDescription& D)
{
	UTexture::StaticClass();
	// Registered on the base class, so sample nodes inherit it. The translator accepts it in place
	// of a connected texture object.
	D.Property(TEXT("Texture"), &UMaterialExpressionTextureBase::Texture, TEXT("TObjectPtr<UTexture>"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionTextureSample)
void UMaterialExpressionTextureSample::StandInDescribeNative(FNativeClassDescription& D)
{
	FExpressionInput::StaticStruct();
	// RequiredInput set to false declares that an input may stay empty. That fits the translator,
	// which accepts a sample without UVs, and one without a texture object as long as Texture is
	// set. MipValue and the two derivative inputs carry StandInHidden instead. The display names
	// UVs and Tex are the words used in the translator's messages.
	D.Property(TEXT("Coordinates"), &UMaterialExpressionTextureSample::Coordinates, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("UVs") }, { TEXT("RequiredInput"), TEXT("false") } })
	 .Property(TEXT("TextureObject"), &UMaterialExpressionTextureSample::TextureObject, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("Tex") }, { TEXT("RequiredInput"), TEXT("false") } })
	 .Property(TEXT("MipValue"), &UMaterialExpressionTextureSample::MipValue, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("Level") }, { TEXT("StandInHidden"), TEXT("true") } })
	 .Property(TEXT("CoordinatesDX"), &UMaterialExpressionTextureSample::CoordinatesDX, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("DDX(UVs)") }, { TEXT("StandInHidden"), TEXT("true") } })
	 .Property(TEXT("CoordinatesDY"), &UMaterialExpressionTextureSample::CoordinatesDY, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("DDY(UVs)") }, { TEXT("StandInHidden"), TEXT("true") } })
	 .Property(TEXT("AutomaticViewMipBiasValue"), &UMaterialExpressionTextureSample::AutomaticViewMipBiasValue, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("Apply View MipBias") }, { TEXT("RequiredInput"), TEXT("false") } })
	 .Property(TEXT("ConstCoordinate"), &UMaterialExpressionTextureSample::ConstCoordinate, TEXT("int32"), CPF_Edit)
	 .Property(TEXT("ConstMipValue"), &UMaterialExpressionTextureSample::ConstMipValue, TEXT("int32"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionTextureSampleParameter)
void UMaterialExpressionTextureSampleParameter::StandInDescribeNative(FNativeClassDescription& D)
{
	// Repeats the four properties of UMaterialExpressionParameter, because this class gets its
	// base from the texture sample branch and so inherits none of them. A change to one set
	// probably belongs in the other too.
	D.Property(TEXT("ParameterName"), &UMaterialExpressionTextureSampleParameter::ParameterName, TEXT("FName"), CPF_Edit)
	 .Property(TEXT("ExpressionGUID"), &UMaterialExpressionTextureSampleParameter::ExpressionGUID, TEXT("FGuid"))
	 .Property(TEXT("Group"), &UMaterialExpressionTextureSampleParameter::Group, TEXT("FName"), CPF_Edit)
	 .Property(TEXT("SortPriority"), &UMaterialExpressionTextureSampleParameter::SortPriority, TEXT("int32"), CPF_Edit);
}

// Adds no property. The translator has no rule for this name and climbs to TextureSample, so the
// class is typed and counted like a plain sample.
IMPLEMENT_CLASS(UMaterialExpressionTextureSampleParameter2D)

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionMaterialFunctionCall)
void UMaterialExpressionMaterialFunctionCall::StandInDescribeNative(FNativeClassDescription& D)
{
	// The pointer below names the interface class, so that is the one requested, not
	// UMaterialFunction.
	UMaterialFunctionInterface::StaticClass();
	FFunctionExpressionInput::StaticStruct();
	FFunctionExpressionOutput::StaticStruct();
	// The function is the one part a user edits. The two arrays hold the node's connections and
	// the matching nodes inside the function, and carry no edit flag.
	D.Property(TEXT("MaterialFunction"), &UMaterialExpressionMaterialFunctionCall::MaterialFunction, TEXT("TObjectPtr<UMaterialFunctionInterface>"), CPF_Edit)
	 .Property(TEXT("FunctionInputs"), &UMaterialExpressionMaterialFunctionCall::FunctionInputs, TEXT("TArray<FFunctionExpressionInput>"))
	 .Property(TEXT("FunctionOutputs"), &UMaterialExpressionMaterialFunctionCall::FunctionOutputs, TEXT("TArray<FFunctionExpressionOutput>"));
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionFunctionInput)
void UMaterialExpressionFunctionInput::StandInDescribeNative(FNativeClassDescription& D)
{
	// Preview is embedded by value, so its struct has to exist first. The translator does not
	// follow Preview: it takes the node's type from InputType, where FunctionInput_Vector3 gives a
	// float3.
	FExpressionInput::StaticStruct();
	// Declaration order is the order of the editor's copy text.
	D.Property(TEXT("Preview"), &UMaterialExpressionFunctionInput::Preview, TEXT("FExpressionInput"), CPF_None, { { TEXT("RequiredInput"), TEXT("false") } })
	 .Property(TEXT("InputName"), &UMaterialExpressionFunctionInput::InputName, TEXT("FName"), CPF_Edit)
	 .Property(TEXT("Description"), &UMaterialExpressionFunctionInput::Description, TEXT("FString"), CPF_Edit)
	 .Property(TEXT("Id"), &UMaterialExpressionFunctionInput::Id, TEXT("FGuid"))
	 .Property(TEXT("InputType"), &UMaterialExpressionFunctionInput::InputType, TEXT("TEnumAsByte<EFunctionInputType>"), CPF_Edit)
	 .Property(TEXT("bUsePreviewValueAsDefault"), &UMaterialExpressionFunctionInput::bUsePreviewValueAsDefault, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("SortPriority"), &UMaterialExpressionFunctionInput::SortPriority, TEXT("int32"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialExpressionFunctionOutput)
void UMaterialExpressionFunctionOutput::StandInDescribeNative(FNativeClassDescription& D)
{
	// Requested for the one connection among the properties below; the others are plain values
	// that need no reflected type of their own.
	FExpressionInput::StaticStruct();
	// Name, description and sort order can be edited, as on the input node. Id has no edit flag,
	// since a calling node's output entry also stores a Guid for its output node.
	D.Property(TEXT("OutputName"), &UMaterialExpressionFunctionOutput::OutputName, TEXT("FName"), CPF_Edit)
	 .Property(TEXT("Description"), &UMaterialExpressionFunctionOutput::Description, TEXT("FString"), CPF_Edit)
	 .Property(TEXT("SortPriority"), &UMaterialExpressionFunctionOutput::SortPriority, TEXT("int32"), CPF_Edit)
	 .Property(TEXT("A"), &UMaterialExpressionFunctionOutput::A, TEXT("FExpressionInput"), CPF_None, { { TEXT("DisplayName"), TEXT("") } })
	 .Property(TEXT("Id"), &UMaterialExpressionFunctionOutput::Id, TEXT("FGuid"));
}
