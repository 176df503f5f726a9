// A comment box: no pins; its title is its text (`Comment` by default). It may be placed in any graph.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphNode.h"

class UNREALED_API UEdGraphNode_Comment : public UEdGraphNode
{
	DECLARE_CLASS(UEdGraphNode_Comment, UEdGraphNode, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UEdGraphNode_Comment() = default;

	FLinearColor CommentColor = FLinearColor(1.0f, 1.0f, 1.0f);
	int32 FontSize = 18;
	bool bCommentBubbleVisible_InDetailsPanel = false;
	bool bColorCommentBubble = false;
	int32 CommentDepth = -1;

	void PostPlacedNewNode() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const override { return true; }
	void OnRenameNode(const FString& NewName) override;
	void AddNodeUnderComment(UObject* Object);
	void ClearNodesUnderComment();
	const TArray<UObject*>& GetNodesUnderComment() const { return NodesUnderComment; }
	void SetBounds(const FVector2D& Position, const FVector2D& Size);

private:
	TArray<UObject*> NodesUnderComment;
};
