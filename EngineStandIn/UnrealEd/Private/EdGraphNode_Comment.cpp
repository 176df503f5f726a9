#include "EdGraphNode_Comment.h"

void UEdGraphNode_Comment::PostPlacedNewNode()
{
	if (NodeComment.IsEmpty())
	{
		NodeComment = TEXT("Comment");
	}
	if (NodeWidth == 0 && NodeHeight == 0)
	{
		NodeWidth = 400;
		NodeHeight = 100;
	}
}

FText UEdGraphNode_Comment::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	return FText::FromString(NodeComment.IsEmpty() ? FString(TEXT("Comment")) : NodeComment);
}

void UEdGraphNode_Comment::OnRenameNode(const FString& NewName)
{
	NodeComment = NewName;
}

void UEdGraphNode_Comment::AddNodeUnderComment(UObject* Object)
{
	if (Object && !NodesUnderComment.Contains(Object))
	{
		NodesUnderComment.Add(Object);
	}
}

void UEdGraphNode_Comment::ClearNodesUnderComment()
{
	NodesUnderComment.Reset();
}

void UEdGraphNode_Comment::SetBounds(const FVector2D& Position, const FVector2D& Size)
{
	NodePosX = (int32)Position.X;
	NodePosY = (int32)Position.Y;
	NodeWidth = (int32)Size.X;
	NodeHeight = (int32)Size.Y;
}
