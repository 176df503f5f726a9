// Classes that exist only in these tests, for the wiring outcomes no engine node reaches: a node that takes the exec
// wire but gives none back, a node whose exec output refuses every wire, and an animation node whose pose input
// refuses every wire (each adds itself to the action menu as node classes do, GetMenuActions, so insert_node finds it
// by its title); and a graph schema that allows every connection but makes none.
#pragma once

#include "AnimGraphNode_Base.h"
#include "EdGraphSchema_K2.h"
#include "K2Node.h"

/** "Test Exec Sink": an exec input and nothing else. */
class UOrvaneTestExecSink : public UK2Node
{
	DECLARE_CLASS(UOrvaneTestExecSink, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/GraphEditToolsTests"), NO_API)
public:
	UOrvaneTestExecSink() = default;
	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type) const override { return FText::FromString(TEXT("Test Exec Sink")); }
	void GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const override;
};

/** "Test Stuck Exec": exec in and a "then" output that cannot be connected. */
class UOrvaneTestStuckExec : public UK2Node
{
	DECLARE_CLASS(UOrvaneTestStuckExec, UK2Node, CLASS_None, CASTCLASS_None, TEXT("/Script/GraphEditToolsTests"), NO_API)
public:
	UOrvaneTestStuckExec() = default;
	void AllocateDefaultPins() override;
	FText GetNodeTitle(ENodeTitleType::Type) const override { return FText::FromString(TEXT("Test Stuck Exec")); }
	void GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const override;
};

/** "Test Stuck Pose": a pose output and a pose input that cannot be connected. */
class UOrvaneTestStuckPose : public UAnimGraphNode_Base
{
	DECLARE_CLASS(UOrvaneTestStuckPose, UAnimGraphNode_Base, CLASS_None, CASTCLASS_None, TEXT("/Script/GraphEditToolsTests"), NO_API)
public:
	UOrvaneTestStuckPose() = default;
	void AllocateDefaultPins() override;
	void ReconstructNode() override { AllocateDefaultPins(); }
	FText GetNodeTitle(ENodeTitleType::Type) const override { return FText::FromString(TEXT("Test Stuck Pose")); }
	void GetMenuActions(FBlueprintActionDatabaseRegistrar& ActionRegistrar) const override;
};

/** Answers every connection as allowed, with no message, and then makes none. */
class UOrvaneTestAllowButFailSchema : public UEdGraphSchema_K2
{
	DECLARE_CLASS(UOrvaneTestAllowButFailSchema, UEdGraphSchema_K2, CLASS_None, CASTCLASS_None, TEXT("/Script/GraphEditToolsTests"), NO_API)
public:
	UOrvaneTestAllowButFailSchema() = default;
	const FPinConnectionResponse CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const override { return FPinConnectionResponse(CONNECT_RESPONSE_MAKE, TEXT("")); }
	bool TryCreateConnection(UEdGraphPin* A, UEdGraphPin* B) const override { return false; }
};
