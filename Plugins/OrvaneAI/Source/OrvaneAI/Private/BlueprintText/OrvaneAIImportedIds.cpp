// Ids of imported nodes: the engine's text import keeps the node GUIDs and pin ids as written, so a text copied
// from the same graph, or written by hand, can bring a GUID the graph already has, or two pins of one node with
// one id. The editor's paste gives such nodes fresh GUIDs; the import tool and the review's re-apply do the same.
#include "Module/OrvaneAIModule.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"

TArray<FOrvaneAIModule::FRenewedImportId> FOrvaneAIModule::RenewDuplicateImportIds(UEdGraph* Graph, const TSet<UEdGraphNode*>& Nodes)
{
	TArray<FRenewedImportId> Renewed;
	if (!Graph) { return Renewed; }
	// The nodes that were there first keep their GUIDs; so does the first imported node of a GUID.
	TSet<FGuid> Taken;
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (Node && !Nodes.Contains(Node)) { Taken.Add(Node->NodeGuid); }
	}
	for (UEdGraphNode* Node : Graph->Nodes)
	{
		if (!Node || !Nodes.Contains(Node)) { continue; }
		if (Taken.Contains(Node->NodeGuid))
		{
			const FGuid Old = Node->NodeGuid;
			Node->CreateNewGuid();
			Renewed.Add({ Node->GetName(), FString(), Old, Node->NodeGuid });
		}
		Taken.Add(Node->NodeGuid);
		TSet<FGuid> PinIds;
		for (UEdGraphPin* Pin : Node->Pins)
		{
			if (!Pin) { continue; }
			if (PinIds.Contains(Pin->PinId))
			{
				const FGuid Old = Pin->PinId;
				Pin->PinId = FGuid::NewGuid();
				Renewed.Add({ Node->GetName(), Pin->PinName.ToString(), Old, Pin->PinId });
			}
			PinIds.Add(Pin->PinId);
		}
	}
	return Renewed;
}
