// UAnimationGraphSchema: the Blueprint schema with pose rules, for animation graphs (and the graphs of states and
// transition rules).
//
// Pose pins are struct pins of PoseLink (local space) or ComponentSpacePoseLink (component space). A pose pin
// never links to a non-pose pin (DISALLOW). Poses of different spaces connect through a conversion node
// (MAKE_WITH_CONVERSION_NODE; TryCreateConnection inserts AnimGraphNode_LocalToComponentSpace or
// AnimGraphNode_ComponentToLocalSpace midway). Pose inputs and pose outputs hold one link each: a pose that several
// nodes read goes through a cached pose. Other pins follow the Blueprint rules.
//
// CreateDefaultNodesForGraph adds the graph's result node: Output Pose for an animation graph, the state result for
// a state's graph, the transition result for a rule graph.
#pragma once

#include "CoreMinimal.h"
#include "EdGraphSchema_K2.h"

class ANIMGRAPH_API UAnimationGraphSchema : public UEdGraphSchema_K2
{
	DECLARE_CLASS(UAnimationGraphSchema, UEdGraphSchema_K2, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimationGraphSchema() = default;

	static const FName PN_Pose;

	static bool IsPosePin(const FEdGraphPinType& PinType);
	static bool IsLocalSpacePosePin(const FEdGraphPinType& PinType);
	static bool IsComponentSpacePosePin(const FEdGraphPinType& PinType);
	static FEdGraphPinType MakeLocalSpacePosePin();
	static FEdGraphPinType MakeComponentSpacePosePin();

	const FPinConnectionResponse CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const override;
	bool CreateAutomaticConversionNodeAndConnections(UEdGraphPin* A, UEdGraphPin* B) const override;
	void CreateDefaultNodesForGraph(UEdGraph& Graph) const override;
	EGraphType GetGraphType(const UEdGraph* TestEdGraph) const override { return EGraphType::GT_Animation; }
};
