// Comment boxes of material graphs and their comment expressions.
#include "MaterialGraph/MaterialGraphNode_Comment.h"

#include "MaterialGraph/MaterialGraph.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpressionComment.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

using UE::CoreUObject::Private::FNativeClassDescription;

UMaterialGraph* UMaterialGraphNode_Comment::GetMaterialGraph() const { return Cast<UMaterialGraph>(GetGraph()); }

void UMaterialGraphNode_Comment::PostPlacedNewNode()
{
	if (!MaterialExpressionComment)
	{
		Super::PostPlacedNewNode();
		return;
	}
	NodePosX = MaterialExpressionComment->MaterialExpressionEditorX;
	NodePosY = MaterialExpressionComment->MaterialExpressionEditorY;
	NodeWidth = MaterialExpressionComment->SizeX;
	NodeHeight = MaterialExpressionComment->SizeY;
	NodeComment = MaterialExpressionComment->Text;
	CommentColor = MaterialExpressionComment->CommentColor;
	FontSize = MaterialExpressionComment->FontSize;
}

void UMaterialGraphNode_Comment::PostPasteNode()
{
	// The comment expression came inside the node's text: it joins the material's comments.
	TArray<UObject*> Children;
	GetObjectsWithOuter(this, Children, false);
	UMaterialExpressionComment* Pasted = nullptr;
	for (UObject* Child : Children)
	{
		if (UMaterialExpressionComment* Comment = Cast<UMaterialExpressionComment>(Child)) { Pasted = Comment; break; }
	}
	MaterialExpressionComment = Pasted;
	UMaterialGraph* Graph = GetMaterialGraph();
	UMaterial* Material = Graph ? Graph->Material.Get() : nullptr;
	if (!Pasted || !Material) { return; }
	const FName Name = StaticFindObjectFast(nullptr, Material, Pasted->GetFName()) ? MakeUniqueObjectName(Material, Pasted->GetClass()) : Pasted->GetFName();
	Pasted->Rename(*Name.ToString(), Material, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	Material->Modify();
	Material->EditorComments.Add(Pasted);
	Pasted->Material = Material;
	Pasted->GraphNode = this;
	Pasted->MaterialExpressionEditorX = NodePosX;
	Pasted->MaterialExpressionEditorY = NodePosY;
	Pasted->SizeX = NodeWidth;
	Pasted->SizeY = NodeHeight;
	Pasted->Text = NodeComment;
	if (!Pasted->MaterialExpressionGuid.IsValid()) { Pasted->UpdateMaterialExpressionGuid(true, false); }
}

void UMaterialGraphNode_Comment::OnRenameNode(const FString& NewName)
{
	Super::OnRenameNode(NewName);
	if (MaterialExpressionComment)
	{
		MaterialExpressionComment->Modify();
		MaterialExpressionComment->Text = NewName;
	}
}

void UMaterialGraphNode_Comment::PrepareForCopying()
{
	if (MaterialExpressionComment && MaterialExpressionComment->GetOuter() != this)
	{
		MaterialExpressionComment->Rename(nullptr, this, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	}
}

void UMaterialGraphNode_Comment::PostCopyNode()
{
	UMaterial* Material = MaterialExpressionComment ? MaterialExpressionComment->Material.Get() : nullptr;
	if (Material && MaterialExpressionComment->GetOuter() == this)
	{
		MaterialExpressionComment->Rename(nullptr, Material, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	}
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialGraphNode_Comment)
void UMaterialGraphNode_Comment::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("MaterialExpressionComment"), &UMaterialGraphNode_Comment::MaterialExpressionComment, TEXT("TObjectPtr<UMaterialExpressionComment>"));
}
