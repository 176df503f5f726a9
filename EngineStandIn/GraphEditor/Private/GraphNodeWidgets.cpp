#include "SGraphNode.h"
#include "SGraphNodeDefault.h"
#include "KismetNodes/SGraphNodeK2Default.h"
#include "StandIn/GraphNodeWidgetSeams.h"
#include "StandIn/SlateJournal.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/AppStyle.h"
#include "Rendering/DrawElements.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraphUtilities.h"
#include "K2Node.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, GraphEditor)

int32 SNodePanel::SNode::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), FAppStyle::GetBrush("Graph.Node.Body"), ESlateDrawEffect::None,
		InWidgetStyle.GetColorAndOpacityTint());
	return FMath::Max(LayerId, SPanel::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
}

void SGraphNode::UpdateGraphNode()
{
	Slots.Reset();
	if (GraphNode)
	{
		FStandInSlot TitleSlot;
		TitleSlot.Widget = SNew(STextBlock).Text(GraphNode->GetNodeTitle(ENodeTitleType::FullTitle));
		Slots.Add(TitleSlot);
	}
}

void SGraphNodeDefault::Construct(const FArguments& InArgs)
{
	GraphNode = InArgs._GraphNodeObj;
	UpdateGraphNode();
}

void SGraphNodeK2Default::Construct(const FArguments&, UK2Node* InNode)
{
	GraphNode = InNode;
	UpdateGraphNode();
}

namespace UE::StandIn
{
	TSharedPtr<SGraphNode> CreateNodeWidget(UEdGraphNode* Node)
	{
		check(IsInGameThread());
		if (!Node)
		{
			return nullptr;
		}
		for (const TSharedPtr<FGraphPanelNodeFactory>& Factory : FEdGraphUtilities::StandInGetVisualNodeFactories())
		{
			if (TSharedPtr<SGraphNode> Widget = Factory->CreateNode(Node))
			{
				return Widget;
			}
		}
		if (UK2Node* K2Node = Cast<UK2Node>(Node))
		{
			return SNew(SGraphNodeK2Default, K2Node);
		}
		return SNew(SGraphNodeDefault).GraphNodeObj(Node);
	}

	int32 PaintNodeWidget(const SGraphNode& Widget, const FGeometry& Geometry, FSlateWindowElementList& Elements, int32 LayerId)
	{
		return Widget.Paint(FPaintArgs(), Geometry, Geometry.GetLayoutBoundingRect(), Elements, LayerId, FWidgetStyle(), true);
	}
}
