// SGraphNodeDefault: the widget of nodes no factory handles and that are not Blueprint nodes.
#pragma once

#include "SGraphNode.h"

class GRAPHEDITOR_API SGraphNodeDefault : public SGraphNode
{
public:
	SLATE_BEGIN_ARGS(SGraphNodeDefault) : _GraphNodeObj(nullptr) {}
		SLATE_ARGUMENT(UEdGraphNode*, GraphNodeObj)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
};
