// UMaterialGraphNode: shows one expression. Input pins follow the expression's shown inputs (an unnamed input is
// the pin "Input" with a blank display name), output pins its outputs ("Output", "Output2", ... for unnamed ones);
// the index of an output pin among the output pins is the output index. The title is the expression's caption.
// Copy and paste carry the expression inside the node's text; a pasted node moves it into the graph's material.
#pragma once

#include "MaterialGraph/MaterialGraphNode_Base.h"

class UMaterialExpression;

class UNREALED_API UMaterialGraphNode : public UMaterialGraphNode_Base
{
	DECLARE_CLASS(UMaterialGraphNode, UMaterialGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialGraphNode() = default;

	TObjectPtr<UMaterialExpression> MaterialExpression;

	void AllocateDefaultPins() override;
	void PostPlacedNewNode() override;
	void PostPasteNode() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	UEdGraphPin* GetInputPin(int32 InputIndex) const override;
	UEdGraphPin* GetOutputPin(int32 OutputIndex) const;
	/** The output index of one of this node's output pins, or INDEX_NONE. */
	int32 GetOutputIndex(const UEdGraphPin* OutputPin) const;
	/** Before copying: the expression moves under the node, so the copy text nests it. */
	void PrepareForCopying();
	/** After copying: the expression goes back to its material or function. */
	void PostCopyNode();
	/** The pin name of an input index ("Input" for an unnamed input). */
	FName GetInputPinName(int32 InputIndex) const;
};
