// A comment box of a material graph. Comments are kept beside the expressions (UMaterial::EditorComments), never in
// the expression list: they take part in no compile and no link.
#pragma once

#include "Materials/MaterialExpression.h"

class ENGINE_API UMaterialExpressionComment : public UMaterialExpression
{
	DECLARE_CLASS(UMaterialExpressionComment, UMaterialExpression, CLASS_None, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpressionComment() = default;

	int32 SizeX = 128;
	int32 SizeY = 128;
	FString Text;
	FLinearColor CommentColor = FLinearColor(1.0f, 1.0f, 1.0f);
	int32 FontSize = 18;
	bool bCommentBubbleVisible_InDetailsPanel = false;
	bool bColorCommentBubble = false;
	bool bGroupMode = true;
};
