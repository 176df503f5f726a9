// export_t3d (read_blueprint's t3d mode): a graph's nodes, or a chosen few with their neighbours, as T3D text,
// stripped and paged on request.
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "BlueprintText/OrvaneAIBlueprintToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Agent/OrvaneAITruncation.h"
#include "Module/OrvaneAIModule.h"

using namespace BlueprintTextHelpers;

namespace
{
	/** A paging field as an integer clamped into [-1, int32 max] (1e12 is a very large offset, not "no paging"); absent: -1. */
	int32 ReadPagingNumber(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field)
	{
		double Value = 0.0;
		// NaN is tested apart because it compares with nothing and has no integer value to cast
		// to. A field that yields no number counts as absent. Otherwise 2.9 gives 2, -0.5 floors
		// to -1 and 1e12 gives 2147483647.
		if (!Body->TryGetNumberField(Field, Value) || FMath::IsNaN(Value)) { return -1; }
		return (int32)FMath::Clamp(FMath::FloorToDouble(Value), -1.0, (double)MAX_int32);
	}
}

// ----------------------------------------------------------------------------------------------------------
// T3D export

bool FOrvaneAIModule::HandleExportT3D(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	FString BlueprintText;
	const TSharedPtr<FJsonObject> Body = OrvaneAIRequest::ReadBodyWithBlueprint(Request, OnComplete, BlueprintText);
	if (!Body.IsValid()) { return true; }
	const FString GraphText = OptionalString(Body, TEXT("graph"));
	// Stripping is on unless the body turns it off: a failed read leaves the default in place.
	bool bStrip = true;
	Body->TryGetBoolField(TEXT("strip"), bStrip);
	UBlueprint* Blueprint = OrvaneAIRequest::FindBlueprintOrAnswer(BlueprintText, OnComplete);
	if (!Blueprint) { return true; }
	UEdGraph* Graph = FindGraphOrAnswer(Blueprint, GraphText, OnComplete);
	if (!Graph) { return true; }

	// An empty set means the whole graph. Entries that are not strings are skipped, so an array
	// with no usable name also selects all nodes.
	TSet<FString> WantedNames; // lower-cased
	const TArray<TSharedPtr<FJsonValue>>* NodeValues = nullptr;
	if (Body->TryGetArrayField(TEXT("nodes"), NodeValues))
	{
		for (const TSharedPtr<FJsonValue>& Value : *NodeValues)
		{
			FString Name;
			if (Value.IsValid() && Value->TryGetString(Name)) { WantedNames.Add(Name.ToLower()); }
		}
	}
	bool bIncludeLinked = false;
	Body->TryGetBoolField(TEXT("include_linked"), bIncludeLinked);

	TArray<UEdGraphNode*> Selected;
	TSet<UEdGraphNode*> SelectedSet; // membership for large graphs; Selected keeps the order
	// A node can be reached both by its own name and as a neighbour of another. The set keeps it
	// from being exported twice.
	const auto Select = [&Selected, &SelectedSet](UEdGraphNode* Node) {
		bool bAlreadySelected = false;
		SelectedSet.Add(Node, &bAlreadySelected);
		if (!bAlreadySelected) { Selected.Add(Node); }
	};
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node) { continue; }
		if (WantedNames.Num() == 0) { Select(Node); continue; }
		if (!WantedNames.Contains(Node->GetName().ToLower())) { continue; }
		Select(Node);
		if (!bIncludeLinked) { continue; }
		// Neighbours are taken one link deep, since their own pins are not walked. With A-B-C
		// linked in a row and only A wanted, the result is A and B. A neighbour stands right after
		// the node that brought it in, so the order can differ from the graph's.
		for (const UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			for (const UEdGraphPin* Link : Pin->LinkedTo)
			{
				if (Link && Link->GetOwningNodeUnchecked()) { Select(Link->GetOwningNodeUnchecked()); }
			}
		}
	}

	FString Text = ExportNodes(Selected);
	if (bStrip) { Text = StripT3D(Text); }

	const int32 Offset = ReadPagingNumber(Body, TEXT("offset"));
	const int32 Limit = ReadPagingNumber(Body, TEXT("limit"));
	// Either field alone turns paging on. Offset 100 without a limit uses the limit 50, limit 20
	// without an offset starts at 0, and limit 0 also pages by 50. With both absent or negative
	// the text goes out whole.
	const bool bPaged = Offset >= 0 || Limit >= 0;
	const int32 UsedOffset = FMath::Max(Offset, 0);
	const int32 UsedLimit = Limit > 0 ? Limit : 50;
	FTruncationResult Page;
	if (bPaged)
	{
		// Pages are cut from the exported text, so offset and total_nodes refer to the selected
		// nodes, not to the graph.
		Page = FOrvaneAITruncation::PaginateT3DNodes(Text, UsedOffset, UsedLimit);
		Text = MoveTemp(Page.Text);
	}

	// A large graph's text is megabytes: the answer is written straight, not built as values first.
	SendSuccessWritten(OnComplete, [&](FOrvaneAIAnswerWriter& Writer) {
		Writer.WriteValue(TEXT("blueprint"), BlueprintText);
		Writer.WriteValue(TEXT("graph"), Graph->GetName());
		if (bPaged)
		{
			Writer.WriteValue(TEXT("total_nodes"), double(Page.TotalItems));
			Writer.WriteValue(TEXT("offset"), double(UsedOffset));
			Writer.WriteValue(TEXT("limit"), double(UsedLimit));
			Writer.WriteValue(TEXT("returned_nodes"), double(Page.IncludedItems));
		}
		Writer.WriteValue(TEXT("t3d"), Text);
		// This count and the list below cover the whole graph even when the text holds a selection
		// or one page. The count includes null entries, which the list leaves out.
		Writer.WriteValue(TEXT("node_count"), double(Graph->Nodes.Num()));
		Writer.WriteArrayStart(TEXT("nodes"));
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			Writer.WriteObjectStart();
			Writer.WriteValue(TEXT("name"), Node->GetName());
			Writer.WriteValue(TEXT("class"), Node->GetClass()->GetName());
			Writer.WriteValue(TEXT("title"), FullTitle(Node));
			Writer.WriteValue(TEXT("x"), double(Node->NodePosX));
			Writer.WriteValue(TEXT("y"), double(Node->NodePosY));
			Writer.WriteObjectEnd();
		}
		Writer.WriteArrayEnd();
	});
	return true;
}
