// The result node of a material graph: one input pin per result input of the material, named by the property
// without its MP_ prefix ("BaseColor", "Roughness", ...), in property order.
#pragma once

#include "MaterialGraph/MaterialGraphNode_Base.h"
#include "SceneTypes.h"

class UMaterial;

class UNREALED_API UMaterialGraphNode_Root : public UMaterialGraphNode_Base
{
	DECLARE_CLASS(UMaterialGraphNode_Root, UMaterialGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UMaterialGraphNode_Root() = default;

	TObjectPtr<UMaterial> Material;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool CanUserDeleteNode() const override { return false; }
	bool CanDuplicateNode() const override { return false; }
	/** The pin of a material property, or null when the material has no input for it. */
	UEdGraphPin* GetPropertyPin(EMaterialProperty Property) const;
	/** The property of one of this node's pins, or MP_MAX. */
	EMaterialProperty GetPropertyOfPin(const UEdGraphPin* Pin) const;
};
