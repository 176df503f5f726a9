// Blueprint-like event graphs of the shapes the layout is measured on, generated from a seed: events with exec chains
// of Print String calls, branches and sequences, and pure integer additions that feed the calls. Shared by the layout
// property tests and the peer table (Bench/LayoutPeers), so both look at the same kinds of graph.
#pragma once

#include "CoreMinimal.h"

class UEdGraph;
class UEdGraphNode;

namespace OrvaneLayoutShapes
{
	enum class EShape : uint8
	{
		ManySmallParts, // a new event every 25 nodes or so; data stays inside its event's chain
		OnePart,        // one event; data nodes are reused from anywhere earlier, so data wires span many columns
		DeepBranching,  // few events, mostly branches and sequences growing from any open exec output
	};

	const TCHAR* ShapeName(EShape Shape);

	/** An event graph of a new Actor Blueprint, emptied of its starter nodes. */
	UEdGraph* NewEventGraph(const FString& BlueprintName);

	/** A node of a kind the shapes use: "Event", "Branch", "Sequence", or a library function's name (a call). */
	UEdGraphNode* AddNodeOfKind(UEdGraph* Graph, const FString& Kind, const FString& Name);

	/** The node's kind as AddNodeOfKind takes it. */
	FString KindOf(const UEdGraphNode* Node);

	/** Adds about NodeCount nodes of the shape to the graph, every one at (0, 0) as a model writes them. */
	void Generate(UEdGraph* Graph, EShape Shape, int32 NodeCount, uint32 Seed);
}
