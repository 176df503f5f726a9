// FEdGraphUtilities: copy and paste of graph nodes as T3D text, and the visual node factories of graph panels.
//
// ExportNodesToText writes, for each node in set order, `Begin Object Class=<class path> Name="<name>"
// ExportPath="<class path>'<node path>'"`, then the node's sub-objects (declarations, then definitions), its
// reflected properties that differ from the class defaults (`Name=Value`, array elements as `Name(3)=Value`), one
// `CustomProperties Pin (...)` line per pin (and any other custom lines of the node), and `End Object`; nested
// levels are indented by four spaces, every line ends with a line feed (the real pastes are the reference).
//
// ImportNodesFromText reads the top-level blocks in any casing, indentation and line ending, and creates one node
// per block whose class (full path or short name, quoted or not) is a graph node class the graph's schema accepts;
// other blocks make nothing (a Verbose log line). A name already used in the graph is replaced by a fresh one;
// links naming the written name still find the node. Node GUIDs and PinIds are kept (missing ones are made),
// positions are kept, pins come from the pin lines (a block without any gets the class's default pins), unknown
// properties and malformed values are ignored. Links: to a pin of another imported node, made on both sides; to a
// pin of a node already in the graph, as the link mode says (default one-sided: only the new pin lists it); any
// other entry stays as a null entry for link repair. The nodes are added to the graph's Nodes and to the set in
// block order, and NotifyGraphChanged runs once. The import does not Modify the graph (callers do).
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class UEdGraph;
class UEdGraphNode;
class UObject;
class SGraphNode;

/** Makes the widget of graph nodes it knows (graph panels ask the registered factories in order). */
class UNREALED_API FGraphPanelNodeFactory
{
public:
	virtual ~FGraphPanelNodeFactory() = default;
	virtual TSharedPtr<SGraphNode> CreateNode(UEdGraphNode* Node) const { return nullptr; }
};

class UNREALED_API FEdGraphUtilities
{
public:
	static void ExportNodesToText(TSet<UObject*> NodesToExport, FString& ExportedText);
	static void ImportNodesFromText(UEdGraph* DestinationGraph, const FString& TextToImport, TSet<UEdGraphNode*>& ImportedNodeSet);
	/** True when at least one block of the text would make a node in the graph. */
	static bool CanImportNodesFromText(const UEdGraph* DestinationGraph, const FString& TextToImport);

	static void RegisterVisualNodeFactory(TSharedPtr<FGraphPanelNodeFactory> NewFactory);
	static void UnregisterVisualNodeFactory(TSharedPtr<FGraphPanelNodeFactory> OldFactory);
	/** Stand-in: the registered factories, in registration order. */
	static const TArray<TSharedPtr<FGraphPanelNodeFactory>>& StandInGetVisualNodeFactories();
};
