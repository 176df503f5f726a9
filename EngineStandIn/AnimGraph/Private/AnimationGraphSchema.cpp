/*
 * Decides which pins of an animation graph may be joined and carries out the joins that need a
 * node in between. Pose pins come in two kinds, local space and component space, told apart by the
 * struct in their pin type. CanCreateConnection only gives an answer; when the two kinds differ it
 * asks for a conversion, and CreateAutomaticConversionNodeAndConnections then places the node and
 * links both sides. Pairs without a pose go to the parent schema. A new graph also gets its result
 * node here, chosen by the class of the graph.
 */
#include "AnimationGraphSchema.h"

#include "AnimGraphNode_ComponentToLocalSpace.h"
#include "AnimGraphNode_LocalToComponentSpace.h"
#include "AnimGraphNode_Root.h"
#include "AnimGraphNode_StateResult.h"
#include "AnimGraphNode_TransitionResult.h"
#include "AnimationStateGraph.h"
#include "AnimationTransitionGraph.h"
#include "Animation/AnimNodeBase.h"
#include "EdGraph/EdGraph.h"

const FName UAnimationGraphSchema::PN_Pose(TEXT("Pose"));

namespace
{
	// Compares the struct for identity, not inheritance, so a local-space link never passes for a
	// component-space one even if the two structs share a base.
	bool IsStructPinOf(const FEdGraphPinType& PinType, const UScriptStruct* Struct)
	{
		return PinType.PinCategory == UEdGraphSchema_K2::PC_Struct && PinType.PinSubCategoryObject.Get() == Struct;
	}

	FEdGraphPinType MakeStructPin(UScriptStruct* Struct)
	{
		FEdGraphPinType PinType;
		PinType.PinCategory = UEdGraphSchema_K2::PC_Struct;
		PinType.PinSubCategoryObject = Struct;
		return PinType;
	}

	/** Breaking answers for a pose pair: both sides hold one link. */
	FPinConnectionResponse PoseLinkResponse(const UEdGraphPin* A, const UEdGraphPin* B)
	{
		const bool bBreakA = A->LinkedTo.Num() > 0;
		const bool bBreakB = B->LinkedTo.Num() > 0;
		if (bBreakA && bBreakB) { return FPinConnectionResponse(CONNECT_RESPONSE_BREAK_OTHERS_AB, TEXT("Replace existing connections")); }
		if (bBreakA) { return FPinConnectionResponse(CONNECT_RESPONSE_BREAK_OTHERS_A, TEXT("Replace existing connections")); }
		if (bBreakB) { return FPinConnectionResponse(CONNECT_RESPONSE_BREAK_OTHERS_B, TEXT("Replace existing connections")); }
		return FPinConnectionResponse(CONNECT_RESPONSE_MAKE, TEXT(""));
	}

	template <typename NodeType>
	NodeType* PlaceResultNode(UEdGraph& Graph)
	{
		FGraphNodeCreator<NodeType> Creator(Graph);
		NodeType* Node = Creator.CreateNode(false);
		// Set between CreateNode and Finalize, which must both run: Finalize completes the
		// placement, and the creator expects it before it is destroyed.
		Node->NodePosX = 200;
		Creator.Finalize();
		return Node;
	}
}

bool UAnimationGraphSchema::IsPosePin(const FEdGraphPinType& PinType)
{
	return IsLocalSpacePosePin(PinType) || IsComponentSpacePosePin(PinType);
}

bool UAnimationGraphSchema::IsLocalSpacePosePin(const FEdGraphPinType& PinType)
{
	return IsStructPinOf(PinType, FPoseLink::StaticStruct());
}

bool UAnimationGraphSchema::IsComponentSpacePosePin(const FEdGraphPinType& PinType)
{
	return IsStructPinOf(PinType, FComponentSpacePoseLink::StaticStruct());
}

FEdGraphPinType UAnimationGraphSchema::MakeLocalSpacePosePin()
{
	return MakeStructPin(FPoseLink::StaticStruct());
}

FEdGraphPinType UAnimationGraphSchema::MakeComponentSpacePosePin()
{
	return MakeStructPin(FComponentSpacePoseLink::StaticStruct());
}

// The order of tests matters. Null pins and pairs with no pose leave for the parent schema first,
// so from there on at least one pin is a pose, and after the pose-to-pose test both are.
const FPinConnectionResponse UAnimationGraphSchema::CanCreateConnection(const UEdGraphPin* A, const UEdGraphPin* B) const
{
	if (!A || !B || (!IsPosePin(A->PinType) && !IsPosePin(B->PinType)))
	{
		return Super::CanCreateConnection(A, B);
	}
	if (A == B || A->GetOwningNode() == B->GetOwningNode())
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Both are on the same node"));
	}
	if (A->Direction == B->Direction)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("Directions are not compatible"));
	}
	if (A->bNotConnectable || B->bNotConnectable)
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("The pin cannot be connected"));
	}
	if (!IsPosePin(A->PinType) || !IsPosePin(B->PinType))
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_DISALLOW, TEXT("A pose connects only to a pose"));
	}
	const UEdGraphPin* Output = A->Direction == EGPD_Output ? A : B;
	const UEdGraphPin* Input = A->Direction == EGPD_Output ? B : A;
	// Existing links do not change this answer; the conversion step breaks them itself.
	if (IsComponentSpacePosePin(Output->PinType) != IsComponentSpacePosePin(Input->PinType))
	{
		return FPinConnectionResponse(CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE, IsComponentSpacePosePin(Output->PinType)
			? TEXT("Convert the component-space pose to local space") : TEXT("Convert the local-space pose to component space"));
	}
	return PoseLinkResponse(A, B);
}

// Expects two non-null pins of opposite direction whose spaces differ, as CanCreateConnection has
// established. Only the output's space is looked at when picking the node, so the input's space is
// not checked again.
bool UAnimationGraphSchema::CreateAutomaticConversionNodeAndConnections(UEdGraphPin* A, UEdGraphPin* B) const
{
	UEdGraphPin* Output = A->Direction == EGPD_Output ? A : B;
	UEdGraphPin* Input = A->Direction == EGPD_Output ? B : A;
	if (!IsPosePin(Output->PinType) || !IsPosePin(Input->PinType))
	{
		return Super::CreateAutomaticConversionNodeAndConnections(A, B);
	}
	UEdGraphNode* OutputNode = Output->GetOwningNode();
	UEdGraphNode* InputNode = Input->GetOwningNode();
	UEdGraph* Graph = InputNode->GetGraph();
	if (!Graph)
	{
		return false;
	}
	// Modify comes before any change so that undo can restore the graph and both end nodes.
	Graph->Modify();
	OutputNode->Modify();
	InputNode->Modify();
	UAnimGraphNode_Base* Conversion = nullptr;
	if (IsLocalSpacePosePin(Output->PinType))
	{
		FGraphNodeCreator<UAnimGraphNode_LocalToComponentSpace> Creator(*Graph);
		Conversion = Creator.CreateNode(false);
		Creator.Finalize();
	}
	else
	{
		FGraphNodeCreator<UAnimGraphNode_ComponentToLocalSpace> Creator(*Graph);
		Conversion = Creator.CreateNode(false);
		Creator.Finalize();
	}
	// Halfway between the two nodes: X positions 0 and 400 give 200.
	Conversion->NodePosX = (OutputNode->NodePosX + InputNode->NodePosX) / 2;
	Conversion->NodePosY = (OutputNode->NodePosY + InputNode->NodePosY) / 2;
	UEdGraphPin* ConversionInput = nullptr;
	UEdGraphPin* ConversionOutput = nullptr;
	// Runs after Finalize, since the pins must exist by then. The first pin in each direction is
	// taken because pose inputs and the pose output precede any optional pins.
	for (UEdGraphPin* Pin : Conversion->Pins)
	{
		if (Pin && Pin->Direction == EGPD_Input && !ConversionInput) { ConversionInput = Pin; }
		if (Pin && Pin->Direction == EGPD_Output && !ConversionOutput) { ConversionOutput = Pin; }
	}
	for (UEdGraphPin* Pin : { Output, Input })
	{
		// The far nodes lose a link too, so they are recorded for undo while LinkedTo still lists
		// them; the break below empties it.
		for (UEdGraphPin* Other : Pin->LinkedTo)
		{
			if (Other && Other->GetOwningNodeUnchecked()) { Other->GetOwningNodeUnchecked()->Modify(); }
		}
		Pin->BreakAllPinLinks(true); // pose pins hold one link each
	}
	Output->MakeLinkTo(ConversionInput);
	ConversionOutput->MakeLinkTo(Input);
	OutputNode->PinConnectionListChanged(Output);
	InputNode->PinConnectionListChanged(Input);
	Graph->NotifyGraphChanged();
	return true;
}

// State and transition graphs keep a pointer to their result node in MyResultNode; any other graph
// gets a root node that is not stored.
void UAnimationGraphSchema::CreateDefaultNodesForGraph(UEdGraph& Graph) const
{
	if (UAnimationStateGraph* StateGraph = Cast<UAnimationStateGraph>(&Graph))
	{
		StateGraph->MyResultNode = PlaceResultNode<UAnimGraphNode_StateResult>(Graph);
	}
	else if (UAnimationTransitionGraph* RuleGraph = Cast<UAnimationTransitionGraph>(&Graph))
	{
		RuleGraph->MyResultNode = PlaceResultNode<UAnimGraphNode_TransitionResult>(Graph);
	}
	else
	{
		PlaceResultNode<UAnimGraphNode_Root>(Graph);
	}
}
