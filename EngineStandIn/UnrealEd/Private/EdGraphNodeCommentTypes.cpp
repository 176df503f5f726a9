// Reflection of the graph node classes: what the engine's generated code would register (written by hand from
// the classes' declarations; behaviour is in the K2Node*.cpp files).
#include "EdGraphNode_Comment.h"
#include "UObject/GeneratedCppIncludes.h"

using UE::CoreUObject::Private::FNativeClassDescription;

IMPLEMENT_CLASS_DESCRIBED(UEdGraphNode_Comment)
void UEdGraphNode_Comment::StandInDescribeNative(FNativeClassDescription& D)
{
	D.Property(TEXT("CommentColor"), &UEdGraphNode_Comment::CommentColor, TEXT("FLinearColor"));
	D.Property(TEXT("FontSize"), &UEdGraphNode_Comment::FontSize, TEXT("int32"));
	D.Property(TEXT("bCommentBubbleVisible_InDetailsPanel"), &UEdGraphNode_Comment::bCommentBubbleVisible_InDetailsPanel, TEXT("bool"));
	D.Property(TEXT("bColorCommentBubble"), &UEdGraphNode_Comment::bColorCommentBubble, TEXT("bool"));
	D.Property(TEXT("CommentDepth"), &UEdGraphNode_Comment::CommentDepth, TEXT("int32"));
}
