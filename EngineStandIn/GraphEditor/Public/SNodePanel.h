// SNodePanel: the panel of graph nodes; SNodePanel::SNode is the base of every node widget. Headless: a node
// paints its body as one box (brush "Graph.Node.Body") on the layer it is given.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SPanel.h"

class GRAPHEDITOR_API SNodePanel : public SPanel
{
public:
	class GRAPHEDITOR_API SNode : public SPanel
	{
	public:
		SNode() = default;

	protected:
		int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
			int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;
	};
};
