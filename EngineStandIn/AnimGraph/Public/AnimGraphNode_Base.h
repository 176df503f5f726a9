// UAnimGraphNode_Base: a pose node of an animation graph. Its runtime data is the struct property "Node"; the
// pins come from that struct:
// - members of type FPoseLink / FComponentSpacePoseLink are pose inputs (in member order), then the pose output
//   "Pose" (not on sink nodes), then members marked AlwaysAsPin;
// - members marked PinShownByDefault / PinHiddenByDefault are optional pins, listed in ShowPinForProperties; a
//   shown one is an input after the fixed pins, in member order. ReconstructNode first writes the values of shown
//   optional pins into Node, so hiding a pin keeps its value, and a pin shown again starts from that value.
//
// Anim graph nodes can be placed only under the animation graph schema (and schemas derived from it).
#pragma once

#include "CoreMinimal.h"
#include "K2Node.h"

class UAnimationAsset;
class FStructProperty;

struct ANIMGRAPH_API FOptionalPinFromProperty
{
	FName PropertyName;
	FString PropertyFriendlyName;
	FName CategoryName;
	bool bShowPin = false;
	bool bCanToggleVisibility = true;
	bool bPropertyIsCustomized = false;
	bool bHasOverridePin = false;
	bool bIsOverrideEnabled = true;

	FOptionalPinFromProperty() = default;
	FOptionalPinFromProperty(FName InPropertyName, bool bInShowPin, bool bInCanToggleVisibility)
		: PropertyName(InPropertyName), bShowPin(bInShowPin), bCanToggleVisibility(bInCanToggleVisibility) {}
	static UScriptStruct* StaticStruct();
};

class ANIMGRAPH_API UAnimGraphNode_Base : public UK2Node
{
	DECLARE_CLASS(UAnimGraphNode_Base, UK2Node, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimGraphNode_Base() = default;

	TArray<FOptionalPinFromProperty> ShowPinForProperties;

	void AllocateDefaultPins() override;
	void ReconstructNode() override;
	void PinDefaultValueChanged(UEdGraphPin* Pin) override { CopyPinValuesToNode(); }
	bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const override;
	bool IsNodePure() const override { return true; }
	FLinearColor GetNodeTitleColor() const override { return FLinearColor(0.75f, 0.6f, 0.4f); }
	FText GetMenuCategory() const override { return FText::FromString(TEXT("Animation")); }

	/** Whether the node ends its graph (Output Pose, a state's result, a transition's result). */
	virtual bool IsSinkNode() const { return false; }
	/** The asset the node plays, or null. */
	virtual UAnimationAsset* GetAnimationAsset() const { return nullptr; }
	/** Whether the pose output is in component space. */
	virtual bool IsComponentSpaceOutput() const { return false; }

	/** The "Node" struct property and its type. */
	FStructProperty* GetFNodeProperty() const;
	UScriptStruct* GetFNodeType() const;
	/** The Node struct's memory inside this node. */
	void* GetFNodeMemory() const;

protected:
	/** Fills ShowPinForProperties from the Node struct's metadata when it is empty. */
	void EnsureOptionalPinList();
	/** Writes the default values of shown optional pins into Node. */
	void CopyPinValuesToNode();
};
