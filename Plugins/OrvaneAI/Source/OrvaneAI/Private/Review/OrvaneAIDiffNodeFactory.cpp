/*
 * Gives Blueprint nodes whose GUIDs are in the added or modified set a widget that paints a tinted
 * glow behind the usual node. CreateNode picks the tint, Construct stores it and OnPaint uses it
 * at each paint.
 */
#include "Review/OrvaneAIDiffNodeFactory.h"

#include "EdGraph/EdGraphNode.h"
#include "K2Node.h"
#include "K2Node_Composite.h"
#include "K2Node_Event.h"
#include "K2Node_Tunnel.h"
#include "Rendering/DrawElements.h"
#include "Styling/AppStyle.h"

const FLinearColor FOrvaneAIDiffNodeFactory::AddedTint(0.353f, 0.11f, 0.906f, 1.0f);
const FLinearColor FOrvaneAIDiffNodeFactory::ModifiedTint(0.725f, 0.443f, 0.988f, 1.0f);

TSharedPtr<SGraphNode> FOrvaneAIDiffNodeFactory::CreateNode(UEdGraphNode* Node) const
{
	// A null result leaves the node to the editor's other factories and its default widget.
	if (!Node || (AddedGuids.IsEmpty() && ModifiedGuids.IsEmpty())) { return nullptr; }
	UK2Node* K2Node = Cast<UK2Node>(Node);
	// Events, tunnels and composites keep their own widgets; the review marks them with a comment instead.
	if (!K2Node || Node->IsA<UK2Node_Event>() || Node->IsA<UK2Node_Tunnel>() || Node->IsA<UK2Node_Composite>()) { return nullptr; }
	// Tested first, so a GUID in both sets shows as added.
	if (AddedGuids.Contains(Node->NodeGuid)) { return SNew(SGraphNodeK2Diff, K2Node, AddedTint); }
	if (ModifiedGuids.Contains(Node->NodeGuid)) { return SNew(SGraphNodeK2Diff, K2Node, ModifiedTint); }
	return nullptr;
}

void SGraphNodeK2Diff::Construct(const FArguments&, UK2Node* InNode, FLinearColor InHighlightColor)
{
	HighlightColor = InHighlightColor;
	SGraphNodeK2Default::Construct(SGraphNodeK2Default::FArguments(), InNode);
}

double SGraphNodeK2Diff::GlowMargin(double Width, double Height)
{
	// A 200 by 100 node gets 100 * 0.03 + 4 = 7; a short side of 50 gives 5.5, raised to 6.
	return FMath::Clamp(FMath::Min(Width, Height) * 0.03 + 4.0, 6.0, 14.0);
}

int32 SGraphNodeK2Diff::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	if (Size.X > 1.0 && Size.Y > 1.0)
	{
		const double Margin = GlowMargin(Size.X, Size.Y);
		// Starts one margin outside the node and is two margins larger, so the glow shows evenly
		// on all sides.
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
			AllottedGeometry.ToPaintGeometry(FVector2D(-Margin, -Margin), FVector2D(Size.X + 2.0 * Margin, Size.Y + 2.0 * Margin)),
			FAppStyle::GetBrush("Graph.Node.DiffHighlight"), ESlateDrawEffect::None, HighlightColor);
	}
	// One layer higher, so the node covers the glow.
	return SNodePanel::SNode::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bParentEnabled);
}
