// A comment box of a material graph: shows one UMaterialExpressionComment of the material's EditorComments (or a
// material function's FunctionEditorComments). Copy and paste carry the comment expression inside the node's text;
// a pasted node moves it into the material or function.
#pragma once

#include "EdGraphNode_Comment.h"

class UMaterialExpressionComment;
class UMaterialGraph;

class UNREALED_API UMaterialGraphNode_Comment : public UEdGraphNode_Comment
{
	DECLARE_CLASS(UMaterialGraphNode_Comment, UEdGraphNode_Comment, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialGraphNode_Comment() = default;

	TObjectPtr<UMaterialExpressionComment> MaterialExpressionComment;

	/** Position, size and text from the comment expression. */
	void PostPlacedNewNode() override;
	void PostPasteNode() override;
	void OnRenameNode(const FString& NewName) override;
	/** Before copying: the comment expression moves under the node, so the copy text nests it. */
	void PrepareForCopying();
	/** After copying: the comment expression goes back to its material or function. */
	void PostCopyNode();
	UMaterialGraph* GetMaterialGraph() const;
};
