// UAnimationGraph: a graph of pose nodes (the AnimGraph of an Animation Blueprint, a state's graph, a
// transition's rule graph), under the animation graph schema.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraph.h"

class ANIMGRAPH_API UAnimationGraph : public UEdGraph
{
	DECLARE_CLASS(UAnimationGraph, UEdGraph, CLASS_None, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimationGraph() = default;
};
