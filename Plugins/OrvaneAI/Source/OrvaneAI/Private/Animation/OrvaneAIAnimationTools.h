// Animation tools: the text by which animation graphs and state machines are shown to the agent, and the addresses
// by which their sub-graphs are named. Every address written here resolves again through OrvaneAIUtils::FindGraph.
//
// Addresses: a state machine is named by the graph names on the way down from the anim graph
// ("AnimGraph/Locomotion"), a state by its machine's address and its bound graph's name ("AnimGraph/Locomotion/Walk"),
// a transition by "From->To" below its machine, numbered "#N" only when several join the same two states, and a
// transition's custom blend graph by its transition address followed by "@blend".
//
// Game thread only; nothing here keeps state between calls.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FJsonObject;
class UAnimStateNodeBase;
class UAnimStateTransitionNode;
class UAnimationStateMachineGraph;
class UBlueprint;
class UEdGraph;
class UEdGraphNode;
class UEdGraphPin;
class UObject;
class UBlendSpace;
class UClass;

namespace AnimReadHelpers
{
	/** The node's list-view title on one line; its object name when that is empty; "(null)" for no node. */
	FString NodeTitle(const UEdGraphNode* Node);

	/** The first animation node of the graph that ends it (output pose, state result, transition result), or null. */
	UEdGraphNode* FindSinkNode(UEdGraph* Graph);

	/** Appends the node's pose input pins, in pin order, to the array (which is not cleared). */
	void GetPoseInputPins(UEdGraphNode* Node, TArray<UEdGraphPin*>& InOutPins);

	/** The transition's address below the state machine address; AllTransitions is every transition of its graph in node order. */
	FString TransitionEndpointAddress(const FString& StateMachineAddress, UAnimStateTransitionNode* Transition, const TArray<UAnimStateTransitionNode*>& AllTransitions);

	/** Appends the listing of the state machine: entry, states, conduits, aliases and transitions with their addresses. */
	void DescribeStateMachine(UAnimationStateMachineGraph* Graph, FString& Out, const FString& StateMachineAddress);

	/** Appends the node's line and, indented below it, its pose inputs; nodes already shown are written once. */
	void WalkPoseTree(UEdGraphNode* Node, int32 Depth, FString& Out, TSet<UEdGraphNode*>& Shown);

	/** Describes an animation or state machine graph into Out; false (Out unchanged) for any other graph. */
	bool DescribeAnimGraph(UBlueprint* Blueprint, UEdGraph* Graph, FString& Out);

	/** Appends the Animation section of an Animation Blueprint's overview; nothing for other Blueprints. */
	void AppendAnimOverview(UBlueprint* Blueprint, FString& Out);
}

namespace StateMachineHelpers
{
	/** The address of the node's bound graph below the state machine address; empty when it has none (aliases). */
	FString BoundGraphAddress(const FString& StateMachineAddress, UAnimStateNodeBase* Node);

	/** The first state, conduit or alias (never a transition) whose name is Name as addresses compare names, or null. */
	UAnimStateNodeBase* FindStateByName(UAnimationStateMachineGraph* Graph, const FString& Name);

	/** Why the operation's transition settings cannot be written (a priority that is no 32-bit whole number, an unknown blend mode); empty when they can. */
	FString FindTransitionPropsError(const FJsonObject& Operation);

	/** Writes the transition settings that the operation carries; returns one "key=value" piece per setting written. */
	TArray<FString> ApplyTransitionProps(UAnimStateTransitionNode* Transition, const FJsonObject& Operation);

	/** Every transition from the state named From to the one named To (names ignoring case), in node order. */
	TArray<UAnimStateTransitionNode*> FindTransitions(UAnimationStateMachineGraph* Graph, const FString& From, const FString& To);
}

namespace AnimAssetHelpers
{
	/** The JSON record of an animation asset's structure (kind, length, skeleton, tracks, sections, axes, samples, notifies). */
	TSharedPtr<FJsonObject> DescribeAsset(UObject* Asset);

	/** A notify or notify-state class by short name or path; null for anything else. */
	UClass* ResolveNotifyClass(const FString& ClassName);

	/** Writes one axis of the blend space; grid, snap and wrap only when named in GivenFields. False when the axis does not exist. */
	bool SetBlendAxis(UBlendSpace* BlendSpace, int32 AxisIndex, const FString& Name, float Min, float Max, int32 GridDivisions, bool bSnap, bool bWrap, const TSet<FString>& GivenFields);
}
