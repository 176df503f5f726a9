// The highlight of a review in the Blueprint graph editor: a node factory that gives the agent's added and
// changed Blueprint nodes a widget with a coloured glow behind the node.
#pragma once

#include "CoreMinimal.h"
#include "EdGraphUtilities.h"
#include "KismetNodes/SGraphNodeK2Default.h"

class UEdGraphNode;
class UK2Node;

/** Knows nothing of sessions: the module fills the two sets from the current review. */
class FOrvaneAIDiffNodeFactory : public FGraphPanelNodeFactory
{
public:
	virtual ~FOrvaneAIDiffNodeFactory() override = default;
	virtual TSharedPtr<SGraphNode> CreateNode(UEdGraphNode* Node) const override;

	TSet<FGuid> AddedGuids;
	TSet<FGuid> ModifiedGuids;

	static const FLinearColor AddedTint;
	static const FLinearColor ModifiedTint;
};

class SGraphNodeK2Diff : public SGraphNodeK2Default
{
public:
	SLATE_BEGIN_ARGS(SGraphNodeK2Diff) {}
	SLATE_END_ARGS()

	virtual ~SGraphNodeK2Diff() override = default;
	void Construct(const FArguments& InArgs, UK2Node* InNode, FLinearColor InHighlightColor);

	/** The glow's margin around a node of that size: grows with the short side, between 6 and 14 units. */
	static double GlowMargin(double Width, double Height);

protected:
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	FLinearColor HighlightColor;
};
