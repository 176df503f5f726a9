// Reflection of the material graph classes: what the engine's generated code would register.
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphNode.h"
#include "MaterialGraph/MaterialGraphNode_Root.h"
#include "MaterialGraph/MaterialGraphSchema.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;

IMPLEMENT_CLASS_DESCRIBED(UMaterialGraph)
void UMaterialGraph::StandInDescribeNative(FNativeClassDescription& D)
{
	UMaterial::StaticClass();
	UMaterialFunction::StaticClass();
	UMaterialGraphNode_Root::StaticClass();
	D.Property(TEXT("Material"), &UMaterialGraph::Material, TEXT("TObjectPtr<UMaterial>"))
	 .Property(TEXT("MaterialFunction"), &UMaterialGraph::MaterialFunction, TEXT("TObjectPtr<UMaterialFunction>"))
	 .Property(TEXT("RootNode"), &UMaterialGraph::RootNode, TEXT("TObjectPtr<UMaterialGraphNode_Root>"));
}

IMPLEMENT_CLASS(UMaterialGraphSchema)
IMPLEMENT_CLASS(UMaterialGraphNode_Base)

IMPLEMENT_CLASS_DESCRIBED(UMaterialGraphNode)
void UMaterialGraphNode::StandInDescribeNative(FNativeClassDescription& D)
{
	UMaterialExpression::StaticClass();
	D.Property(TEXT("MaterialExpression"), &UMaterialGraphNode::MaterialExpression, TEXT("TObjectPtr<UMaterialExpression>"));
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialGraphNode_Root)
void UMaterialGraphNode_Root::StandInDescribeNative(FNativeClassDescription& D)
{
	UMaterial::StaticClass();
	D.Property(TEXT("Material"), &UMaterialGraphNode_Root::Material, TEXT("TObjectPtr<UMaterial>"));
}
