/*
 * Sets the rules for wiring a state machine graph and places its nodes. Links run from a state to
 * a transition and from a transition to a state, while the entry node points straight at a state.
 * CanCreateConnection judges a pair without changing it, and the new-state action relies on that
 * judgement through TryCreateConnection after putting its node in the graph.
 */
#include "AnimationStateMachineSchema.h"

#include "AnimStateEntryNode.h"
#include "AnimStateNodeBase.h"
#include "AnimStateTransitionNode.h"
#include "AnimationStateMachineGraph.h"
#include "EdGraph/EdGraph.h"

const FName UAnimationStateMachineSchema::PC_Trans(TEXT("Transition"));

const FPinConnectionResponse UAnimationStateMachineSchema::CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const
{
	if (!A || !B || A == B || A->GetOwningNode() == B->GetOwningNode())
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Both are on the same node"));
	}
	if (A->Direction == B->Direction)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Directions are not compatible"));
	}
	const UEdGraphPin* Output = A->Direction == EGPD_Output ? A : B;
	const UEdGraphPin* Input = A->Direction == EGPD_Output ? B : A;
	const bool bOutputIsTransition = Output->GetOwningNode()->IsA<UAnimStateTransitionNode>();
	const bool bInputIsTransition = Input->GetOwningNode()->IsA<UAnimStateTransitionNode>();
	// Tested before the entry-as-output case, so the entry can only ever be the source of a link.
	if (Input->GetOwningNode()->IsA<UAnimStateEntryNode>())
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Nothing leads into the entry"));
	}
	if (Output->GetOwningNode()->IsA<UAnimStateEntryNode>())
	{
		if (bInputIsTransition) { return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("The entry leads to a state")); }
		// The entry leads to one state.
		return Output->LinkedTo.Num() > 0
			? FPinConnectionResponse(Output == A ? CONNECT_RESPONSE_BREAK_OTHERS_A : CONNECT_RESPONSE_BREAK_OTHERS_B, TEXT("Replace the entry state"))
			: FPinConnectionResponse(CONNECT_RESPONSE_MAKE, TEXT(""));
	}
	// Equal flags mean state to state or transition to transition; both are refused. Past this
	// point exactly one side is a transition, which lets TransitionPin be picked from one flag.
	if (bOutputIsTransition == bInputIsTransition)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("States connect through transitions"));
	}
	// The transition's side holds one link.
	const UEdGraphPin* TransitionPin = bOutputIsTransition ? Output : Input;
	// Only the transition's end is limited. The state's pin is not counted, so one state can have
	// many transitions in and out.
	if (TransitionPin->LinkedTo.Num() > 0)
	{
		return FPinConnectionResponse(TransitionPin == A ? CONNECT_RESPONSE_BREAK_OTHERS_A : CONNECT_RESPONSE_BREAK_OTHERS_B, TEXT("Replace the transition's end"));
	}
	return FPinConnectionResponse(CONNECT_RESPONSE_MAKE, TEXT(""));
}

void UAnimationStateMachineSchema::CreateDefaultNodesForGraph(UEdGraph& Graph) const
{
	FGraphNodeCreator<UAnimStateEntryNode> Creator(Graph);
	UAnimStateEntryNode* Entry = Creator.CreateNode(false);
	Creator.Finalize();
	// Any graph gets the entry node, but only a state machine graph has a place to remember it.
	if (UAnimationStateMachineGraph* StateMachine = Cast<UAnimationStateMachineGraph>(&Graph))
	{
		StateMachine->EntryNode = Entry;
	}
}

// Places NodeTemplate itself, not a copy, so the graph takes over that object. Returns null, with
// nothing changed, if the graph or template is missing or the schema does not accept the node.
UEdGraphNode* FEdGraphSchemaAction_NewStateNode::PerformAction(UEdGraph* ParentGraph, UEdGraphPin* FromPin, const FVector2D Location, bool bSelectNewNode)
{
	UEdGraphNode* Node = NodeTemplate;
	if (!ParentGraph || !Node || !Node->CanCreateUnderSpecifiedSchema(ParentGraph->GetSchema()))
	{
		return nullptr;
	}
	ParentGraph->Modify();
	if (Node->GetOuter() != ParentGraph)
	{
		Node->Rename(nullptr, ParentGraph);
	}
	Node->SetFlags(RF_Transactional);
	ParentGraph->AddNode(Node, true, bSelectNewNode);
	Node->CreateNewGuid();
	Node->PostPlacedNewNode();
	// Pins are made only if placement has not made them already, which avoids a second set. They
	// must exist before the link below is tried.
	if (Node->Pins.Num() == 0) { Node->AllocateDefaultPins(); }
	Node->NodePosX = (int32)Location.X;
	Node->NodePosY = (int32)Location.Y;
	if (FromPin)
	{
		if (UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node))
		{
			// Dragging from an output needs the new state's input, and the reverse. The result of
			// the connection is not checked, so the node stays even when the link is refused.
			UEdGraphPin* Other = FromPin->Direction == EGPD_Output ? State->GetInputPin() : State->GetOutputPin();
			if (Other) { ParentGraph->GetSchema()->TryCreateConnection(FromPin, Other); }
		}
	}
	return Node;
}
