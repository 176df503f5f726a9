// UAnimStateNodeBase: a node of a state machine graph (state, conduit, alias, transition). State-like nodes have
// an input pin "In" and an output pin "Out" of the state machine pin category. State names compare without case.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphNode.h"

class ANIMGRAPH_API UAnimStateNodeBase : public UEdGraphNode
{
	DECLARE_CLASS(UAnimStateNodeBase, UEdGraphNode, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/AnimGraph"), ANIMGRAPH_API)
public:
	UAnimStateNodeBase() = default;

	virtual FString GetStateName() const { return TEXT("BaseState"); }
	/** The graph the node owns (a state's pose graph, a conduit's or transition's rule graph), or null. */
	virtual UEdGraph* GetBoundGraph() const { return nullptr; }
	virtual UEdGraphPin* GetInputPin() const { return FindPin(TEXT("In"), EGPD_Input); }
	virtual UEdGraphPin* GetOutputPin() const { return FindPin(TEXT("Out"), EGPD_Output); }

	void AllocateDefaultPins() override;
	bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const override;
	FText GetNodeTitle(ENodeTitleType::Type TitleType) const override { return FText::FromString(GetStateName()); }
	/** A pasted node's graphs join the state machine graph's sub-graphs again. */
	void PostPasteNode() override;

protected:
	/** A state name not used by another node of the graph ("Base", then "Base_1", "Base_2", ...). */
	FString MakeUniqueStateName(const FString& Base) const;
	/** Makes the bound graph (class and schema given) as a sub-graph of this node's graph, named uniquely. */
	UEdGraph* CreateBoundGraph(const FString& BaseName, UClass* GraphClass);
	/** Gives the bound graph the new name, made unique among the graph's states; empty names are ignored. */
	void RenameBoundGraph(UEdGraph* Graph, const FString& NewName);
	/** Takes the bound graph out of the parent graph's sub-graphs. */
	void RemoveBoundGraph(UEdGraph* Graph);
};
