// Editor graph layout: turns Blueprint, animation and material graphs into input for the layered solver,
// lays out node sets, places freshly created nodes beside the nodes they are wired to, refits comment boxes,
// frames event chains in comment groups and breaks long wires into reroute knots.
//
// Node sizes are always estimates (widgets are never measured), so the same graph always gets the same layout:
// every stage orders nodes by their object names (case-insensitive), never by pointers or set order.
// Layout code writes node positions directly; callers open the undo transaction and mark the nodes.
// Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "EdGraph/EdGraphPin.h"
#include "LayeredLayout.h"
#include "Logging/LogMacros.h"

class UEdGraph;
class UEdGraphNode;
class UEdGraphPin;

DECLARE_LOG_CATEGORY_EXTERN(LogOrvaneAILayout, Log, All);

// The graph kind of a layout: it decides which wires form the spine the layout keeps straight.
enum class EGraphLayoutProfile : uint8
{
	K2Exec = 0,       // Blueprint graphs (and every graph of an unknown kind): exec wires
	AnimPose = 1,     // animation graphs: pose wires
	MaterialData = 2, // material graphs: no spine
};

// Estimated size of a node in graph units.
struct FNodeSize
{
	int32 Width = 0;
	int32 Height = 0;
};

class FOrvaneAILayout
{
public:
	FOrvaneAILayout() = delete;

	// Axis-aligned rectangle in graph units; Right = Left + width, Bottom = Top + height. In 64 bits: a node may sit
	// at the int32 limit, and its right edge must not wrap around.
	struct FRect
	{
		int64 Left = 0;
		int64 Top = 0;
		int64 Right = 0;
		int64 Bottom = 0;
	};

	// The working graph of one layout run.
	struct FLayoutGraph
	{
		TArray<UEdGraphNode*> Nodes; // ascending by name
		TMap<UEdGraphNode*, TArray<UEdGraphNode*>> Successors;
		TMap<UEdGraphNode*, TArray<UEdGraphNode*>> Predecessors;
		TMap<UEdGraphNode*, int32> Layers;
		TMap<UEdGraphNode*, int32> Orders;
		TMap<UEdGraphNode*, FNodeSize> Sizes;
		// The comment boxes each node sits in, one key per distinct set of comments (no entry: in none). The solve
		// leaves room for the frames between nodes of different sets.
		TMap<UEdGraphNode*, int32> Frames;
		// The cluster of comment boxes of each node in Frames (boxes that share a node): the solve keeps the nodes of one
		// together in a column.
		TMap<UEdGraphNode*, int32> OuterFrames;
	};

	// One solver with its bookkeeping; entry i of EdgePins is the wire that solver input edge i stands for.
	struct FSolverInputs
	{
		FSolverInputs();

		FLayeredLayout Layout;
		TMap<UEdGraphNode*, int32> NodeToVertex;
		TArray<TPair<UEdGraphPin*, UEdGraphPin*>> EdgePins;

		// Entry i: the vertices of the ends of EdgePins[i] and its pins' heights below their nodes' tops, as the
		// solver was given them (the steps after the solve read them again without going back to the pins).
		struct FEdgeEnds
		{
			int32 From = 0;
			int32 To = 0;
			float FromPinY = 0.0f;
			float ToPinY = 0.0f;
		};
		TArray<FEdgeEnds> EdgeEnds;
	};

	// Profiles and node metrics
	static EGraphLayoutProfile SelectProfile(const UEdGraph* Graph);
	static EGraphLayoutProfile SelectProfile(const FLayoutGraph& LayoutGraph);
	static bool ProfileHasSpine(EGraphLayoutProfile Profile);
	static bool IsSpinePin(const UEdGraphPin* Pin, EGraphLayoutProfile Profile);
	static bool IsSpineNode(const UEdGraphNode* Node, EGraphLayoutProfile Profile);
	static bool HasExecPins(const UEdGraphNode* Node);
	static bool IsCommentNode(const UEdGraphNode* Node);
	static int32 CountVisiblePins(const UEdGraphNode* Node, EEdGraphPinDirection Direction);
	static FNodeSize EstimateNodeSize(const UEdGraphNode* Node);
	static FRect NodeRect(const UEdGraphNode* Node);
	static float PinOffsetY(const UEdGraphNode* Node, const UEdGraphPin* Pin);

	// Formatting pipeline. FormatNodes lays out the connected parts of the given nodes (an empty set: the whole
	// graph) inside the caller's transaction.
	static void FormatNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes, bool bInsertReroutes, bool bGroupEvents);
	static TArray<UEdGraphNode*> SortNodesByName(const TSet<UEdGraphNode*>& Nodes);
	static TSet<UEdGraphNode*> ExpandToSubgraph(const TSet<UEdGraphNode*>& Seeds);
	static FLayoutGraph BuildLayoutGraph(const TSet<UEdGraphNode*>& Nodes);
	static void AssignLayers(FLayoutGraph& LayoutGraph);
	static void OrderWithinLayers(FLayoutGraph& LayoutGraph);
	// The whole graph as one undo step of its own (the Format Graph command's action): the graph and every node are
	// recorded first, the owning Blueprint is marked modified, nothing is compiled or saved. A null graph does nothing.
	static void FormatGraphAsUndoableStep(UEdGraph* Graph);

	// Solver coordinates and overlap resolution
	static void BuildSolverInputs(const FLayoutGraph& LayoutGraph, FSolverInputs& Out);
	static void AssignCoordinates(FLayoutGraph& LayoutGraph);
	static void ResolveOverlaps(FLayoutGraph& LayoutGraph, const TArray<UEdGraphNode*>& AllNodes);

	// Placement of new nodes beside the existing nodes they are wired to; existing nodes never move.
	// OutUnanchored (not cleared) receives every node of a cluster wired to no existing node.
	static void PlaceNewNodes(UEdGraph* Graph, const TSet<UEdGraphNode*>& NewNodes, TSet<UEdGraphNode*>* OutUnanchored = nullptr,
		bool bForceClusterLayout = false);

	// Comment groups
	static void GroupEventSubtrees(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes);
	static FLinearColor KeywordColorForTitle(const FString& Title);

	// Reroute knots: every wire among the nodes that crosses columns runs through one knot per column, in the lane the
	// layout left for it (nodes as a format left them). Knots among the nodes are dissolved first.
	static void InsertReroutes(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes);
};
