// A use of a macro graph: its pins are the macro tunnels' pins. Title: the macro's spaced name (`For Each Loop`).
// FGraphReference keeps the macro graph, its Blueprint and the graph's GUID; its text form names all three.
#pragma once

#include "CoreMinimal.h"
#include "K2Node_Tunnel.h"

struct BLUEPRINTGRAPH_API FGraphReference
{
	TObjectPtr<UEdGraph> MacroGraph;
	TObjectPtr<UBlueprint> GraphBlueprint;
	FGuid GraphGuid;

	static UScriptStruct* StaticStruct();
	void SetGraph(UEdGraph* InGraph);
	UEdGraph* GetGraph() const { return MacroGraph; }
	UBlueprint* GetBlueprint() const { return GraphBlueprint; }
	FGuid GetGraphGuid() const { return GraphGuid; }
};

class BLUEPRINTGRAPH_API UK2Node_MacroInstance : public UK2Node_Tunnel
{
	DECLARE_CLASS(UK2Node_MacroInstance, UK2Node_Tunnel, CLASS_None, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node_MacroInstance() = default;

	FGraphReference MacroGraphReference;
	FEdGraphPinType ResolvedWildcardType;

	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override;
	bool CanUserDeleteNode() const override { return true; }
	void SetMacroGraph(UEdGraph* Graph) { MacroGraphReference.SetGraph(Graph); }
	UEdGraph* GetMacroGraph() const { return MacroGraphReference.GetGraph(); }
	UBlueprint* GetSourceBlueprint() const { return MacroGraphReference.GetBlueprint(); }
};
