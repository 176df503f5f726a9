// Comment boxes of material graphs and their comment expressions.
#include "MaterialGraph/MaterialGraphNode_Comment.h"

#include "MaterialGraph/MaterialGraph.h"
#include "Materials/Material.h"
#include "Materials/MaterialFunction.h"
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
	// The comment expression came inside the node's text: it joins the comments of the material or function.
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
	UMaterialFunction* Function = Graph && !Material ? Graph->MaterialFunction.Get() : nullptr;
	UObject* Owner = Material ? static_cast<UObject*>(Material) : static_cast<UObject*>(Function);
	if (!Pasted || !Owner) { return; }
	const FName Name = StaticFindObjectFast(nullptr, Owner, Pasted->GetFName()) ? MakeUniqueObjectName(Owner, Pasted->GetClass()) : Pasted->GetFName();
	Pasted->Rename(*Name.ToString(), Owner, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	Owner->Modify();
	if (Material)
	{
		Material->EditorComments.Add(Pasted);
		Pasted->Material = Material;
	}
	else
	{
		Function->FunctionEditorComments.Add(Pasted);
		Pasted->Function = Function;
	}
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
	UObject* Owner = nullptr;
	if (MaterialExpressionComment)
	{
		Owner = MaterialExpressionComment->Material ? static_cast<UObject*>(MaterialExpressionComment->Material.Get())
			: static_cast<UObject*>(MaterialExpressionComment->Function.Get());
	}
	if (Owner && MaterialExpressionComment->GetOuter() == this)
	{
		MaterialExpressionComment->Rename(nullptr, Owner, REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty);
	}
}

IMPLEMENT_CLASS_DESCRIBED(UMaterialGraphNode_Comment)
void UMaterialGraphNode_Comment::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("MaterialExpressionComment"), &UMaterialGraphNode_Comment::MaterialExpressionComment, TEXT("TObjectPtr<UMaterialExpressionComment>"));
}
