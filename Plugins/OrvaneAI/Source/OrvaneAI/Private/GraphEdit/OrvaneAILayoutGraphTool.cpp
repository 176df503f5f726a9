// layout_graph: lays out the whole graph, or the named nodes, in one undo transaction.
#include "GraphEdit/OrvaneAIGraphEditToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Layout/OrvaneAILayout.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"

// Rearranges a graph's nodes and reports how many of them moved. The handler resolves the graph
// and every requested node name first, then opens a transaction, records the old positions, runs
// the layout and compares. An unknown name therefore ends the request before anything has moved.
// Marking the Blueprint modified and saving come after the layout, so the new positions are what
// gets saved.
#define LOCTEXT_NAMESPACE "OrvaneAI"

using GraphEditHelpers::NodesByLowerName;
using GraphEditHelpers::ReadBool;
using GraphEditHelpers::ResolveTargetGraph;

namespace
{
	const TCHAR* const NodeNamesHint = TEXT("Use read_blueprint(mode=\"describe\") to see available node names");
}

bool FOrvaneAIModule::HandleLayoutGraph(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"));
		return true;
	}
	UBlueprint* Blueprint = nullptr;
	UEdGraph* Graph = ResolveTargetGraph(Body, OnComplete, Blueprint);
	if (!Graph) { return true; }

	// Stays empty when "nodes" is absent or an empty array, which selects the whole graph. Names
	// given twice collapse into one entry.
	TSet<UEdGraphNode*> Selection;
	const TArray<TSharedPtr<FJsonValue>>* Names = nullptr;
	if (Body->TryGetArrayField(TEXT("nodes"), Names))
	{
		const TMap<FString, UEdGraphNode*> Table = NodesByLowerName(Graph);
		for (const TSharedPtr<FJsonValue>& Value : *Names)
		{
			// An invalid entry becomes an empty name, finds no node and is answered as not found.
			const FString Name = Value.IsValid() ? Value->AsString() : FString();
			UEdGraphNode* const* Found = Table.Find(Name.ToLower());
			if (!Found)
			{
				SendError(OnComplete, TEXT("NODE_NOT_FOUND"), FString::Printf(TEXT("Node not found: %s"), *Name), { NodeNamesHint });
				return true;
			}
			Selection.Add(*Found);
		}
	}
	const bool bReroute = ReadBool(Body, TEXT("reroute"));
	const bool bGroup = ReadBool(Body, TEXT("group"));

	const FScopedTransaction Transaction(LOCTEXT("LayoutGraph", "Orvane: Layout Graph"));
	Graph->Modify();
	TArray<TPair<UEdGraphNode*, FIntPoint>> Before;
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		// Every node is recorded for undo, not just the selection, and before the layout changes
		// its position.
		Node->Modify();
		Before.Emplace(Node, FIntPoint(Node->NodePosX, Node->NodePosY));
	}

	FOrvaneAILayout::FormatNodes(Graph, Selection, bReroute, bGroup);

	int32 Moved = 0;
	for (const TPair<UEdGraphNode*, FIntPoint>& Record : Before)
	{
		// Counts a node once whether one or both coordinates changed: (0, 0) to (16, 0) adds one.
		if (Record.Key->NodePosX != Record.Value.X || Record.Key->NodePosY != Record.Value.Y) { ++Moved; }
	}
	FBlueprintEditorUtils::MarkBlueprintAsModified(Blueprint);
	AutoSaveBlueprint(Blueprint);

	const TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("graph"), Graph->GetName());
	Data->SetNumberField(TEXT("nodes_moved"), Moved);
	// Taken from the list made before the layout, so moved and total refer to the same nodes.
	Data->SetNumberField(TEXT("nodes_total"), Before.Num());
	SendSuccess(OnComplete, Data);
	return true;
}

#undef LOCTEXT_NAMESPACE
