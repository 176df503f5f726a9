// Test seams of the graph editor's node widgets (not engine API).
#pragma once

#include "CoreMinimal.h"
#include "SGraphNode.h"

class UEdGraphNode;

namespace UE::StandIn
{
	/** The widget a graph panel makes for the node: the first registered visual node factory that answers (in
	 *  registration order), else SGraphNodeK2Default for Blueprint nodes and SGraphNodeDefault for others;
	 *  null for a null node. */
	GRAPHEDITOR_API TSharedPtr<SGraphNode> CreateNodeWidget(UEdGraphNode* Node);

	/** Paints the widget into Elements with the given geometry (as the panel would); the highest layer used. */
	GRAPHEDITOR_API int32 PaintNodeWidget(const SGraphNode& Widget, const FGeometry& Geometry, FSlateWindowElementList& Elements, int32 LayerId = 0);
}
