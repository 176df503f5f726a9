// SGraphNode: the widget of one graph node.
#pragma once

#include "CoreMinimal.h"
#include "SNodePanel.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

class UEdGraphNode;

class GRAPHEDITOR_API SGraphNode : public SNodePanel::SNode
{
public:
	UEdGraphNode* GetNodeObj() const { return GraphNode; }
	/** Rebuilds the node's child widgets (title) from the node. */
	virtual void UpdateGraphNode();

protected:
	UEdGraphNode* GraphNode = nullptr;
};
