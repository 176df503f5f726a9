// UK2Node: the base of Blueprint graph nodes. K2 nodes may be placed under any K2-derived schema (animation
// graphs included) and nowhere else.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraphSchema_K2.h"

class UBlueprint;
class FCompilerResultsLog;
class FBlueprintActionDatabaseRegistrar;

class BLUEPRINTGRAPH_API UK2Node : public UEdGraphNode
{
	DECLARE_CLASS(UK2Node, UEdGraphNode, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/BlueprintGraph"), BLUEPRINTGRAPH_API)
public:
	UK2Node() = default;

	bool CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const override;
	FLinearColor GetNodeTitleColor() const override { return IsNodePure() ? FLinearColor(0.4f, 0.85f, 0.35f) : FLinearColor(0.4f, 0.62f, 1.0f); }

	/** Pure nodes have no exec pins and run when their outputs are read. */
	virtual bool IsNodePure() const { return false; }
	virtual bool DrawNodeAsVariable() const { return false; }
	virtual bool ShouldDrawCompact() const { return false; }
	virtual FText GetMenuCategory() const { return FText(); }
	virtual FText GetKeywords() const { return FText(); }
	/**
	 * Adds the node class's own menu actions (spawners) to the action database; nothing by default. Called on the
	 * class default object of every node class that is not abstract, once per class.
	 */
	virtual void GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const {}
	/** Checks the compiler makes of this node beyond the generic ones (links, pins). */
	virtual void ValidateNodeDuringCompilation(FCompilerResultsLog& MessageLog) const {}
	/** Whether the compiler leaves the node out (knots, comments). */
	virtual bool IsNodeSafeToIgnore() const { return false; }
	/** Whether the pin with that name is a control pin the node made (exec pins and the self pin). */
	virtual bool IsConnectionDisallowed(const UEdGraphPin* MyPin, const UEdGraphPin* OtherPin, FString& OutReason) const { return false; }
	virtual void ReallocatePinsDuringReconstruction(TArray<UEdGraphPin*>& OldPins) { AllocateDefaultPins(); }

	/** The Blueprint that owns the graph the node is in (null outside a Blueprint). */
	UBlueprint* GetBlueprint() const;
	/** The class that self pins and self members of this node resolve in: the Blueprint's newest class, else its parent. */
	UClass* GetBlueprintClassFromNode() const;

	UEdGraphPin* GetExecPin() const { return FindPin(UEdGraphSchema_K2::PN_Execute, EGPD_Input); }
	UEdGraphPin* GetThenPin() const { return FindPin(UEdGraphSchema_K2::PN_Then, EGPD_Output); }

protected:
	/** Adds the exec input and then output (impure nodes). */
	void CreateExecPins();
};
