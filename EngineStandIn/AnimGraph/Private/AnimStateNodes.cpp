// State machine nodes: states, conduits, aliases, transitions, the entry, and the state machine node that owns
// the state machine graph.
#include "AnimGraphNode_StateMachineBase.h"
#include "AnimStateAliasNode.h"
#include "StandIn/T3DDocument.h"
#include "AnimStateConduitNode.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNode.h"
#include "AnimStateTransitionNode.h"
#include "AnimationGraphSchema.h"
#include "AnimationStateGraph.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "AnimationTransitionGraph.h"
#include "Engine/Blueprint.h"
#include "Kismet2/BlueprintEditorUtils.h"

namespace
{
	// Implements the nodes of a state machine graph and the machine node that holds it. States,
	// conduits, transitions and machines get a sub-graph when placed, list it in the SubGraphs of
	// the graph they sit in, and take it off that list when destroyed; pasting lists it again
	// under the new parent. A state, conduit or machine is named after its sub-graph, so renaming
	// one means renaming the graph, while an alias stores its name itself. Transitions are nodes
	// too, linked between the Out pin of one state and the In pin of the next. A node must already
	// be in its graph when PostPlacedNewNode runs, or its sub-graph is listed nowhere.
	UEdGraph* MakeSubGraph(UEdGraphNode* Owner, FName Name, UClass* GraphClass, UClass* SchemaClass)
	{
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Owner, Name, GraphClass, SchemaClass);
		if (!Graph)
		{
			return nullptr;
		}
		Graph->GetSchema()->CreateDefaultNodesForGraph(*Graph);
		if (UEdGraph* Parent = Owner->GetGraph())
		{
			Parent->SubGraphs.AddUnique(Graph);
		}
		return Graph;
	}

	// Only the first link counts. The result is null for a missing or unlinked pin, and also if
	// the linked node is not a UAnimStateNodeBase.
	UAnimStateNodeBase* OwnerOfFirstLink(const UEdGraphPin* Pin)
	{
		return (Pin && Pin->LinkedTo.Num() > 0 && Pin->LinkedTo[0]) ? Cast<UAnimStateNodeBase>(Pin->LinkedTo[0]->GetOwningNodeUnchecked()) : nullptr;
	}
}

// ---------------------------------------------------------------------------------------------
// UAnimStateNodeBase

void UAnimStateNodeBase::AllocateDefaultPins()
{
	CreatePin(EGPD_Input, UAnimationStateMachineSchema::PC_Trans, FName(TEXT("In")));
	CreatePin(EGPD_Output, UAnimationStateMachineSchema::PC_Trans, FName(TEXT("Out")));
}

bool UAnimStateNodeBase::CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const
{
	return Schema && Schema->IsA(UAnimationStateMachineSchema::StaticClass());
}

// Tries Base, then Base_1, Base_2 and so on until no other state in the graph has the name,
// ignoring case. With "State" and "state_1" present, Base "State" gives "State_2". A node outside
// any graph gets Base unchanged.
FString UAnimStateNodeBase::MakeUniqueStateName(const FString& Base) const
{
	auto IsTaken = [this](const FString& Candidate)
	{
		const UEdGraph* Graph = GetGraph();
		if (!Graph)
		{
			return false;
		}
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			const UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node);
			// The node itself is skipped so that it can keep its own name or change only its case.
			// Transitions are skipped because their name is a title built from their two states,
			// not a name of their own.
			if (State && State != this && !State->IsA<UAnimStateTransitionNode>() && State->GetStateName().Equals(Candidate, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
	};
	FString Candidate = Base;
	for (int32 Suffix = 1; IsTaken(Candidate); ++Suffix)
	{
		Candidate = FString::Printf(TEXT("%s_%d"), *Base, Suffix);
	}
	return Candidate;
}

// The graph's name becomes the state's name, so it is made unique among the states first.
UEdGraph* UAnimStateNodeBase::CreateBoundGraph(const FString& BaseName, UClass* GraphClass)
{
	return MakeSubGraph(this, FName(*MakeUniqueStateName(BaseName)), GraphClass, UAnimationGraphSchema::StaticClass());
}

void UAnimStateNodeBase::RenameBoundGraph(UEdGraph* Graph, const FString& NewName)
{
	const FString Trimmed = NewName.TrimStartAndEnd();
	// The comparison respects case so that "idle" can become "Idle"; blank input and an unchanged
	// name do nothing.
	if (!Graph || Trimmed.IsEmpty() || Graph->GetName().Equals(Trimmed, ESearchCase::CaseSensitive))
	{
		return;
	}
	// Modify records the graph for undo and has to run before the name changes.
	Graph->Modify();
	Graph->Rename(*MakeUniqueStateName(Trimmed), Graph->GetOuter());
}

// Lists the graphs that came with a pasted node under its new parent. AddUnique makes a second
// call harmless, which matters because a pasted state machine calls this for its inner nodes
// itself.
void UAnimStateNodeBase::PostPasteNode()
{
	UEdGraph* Parent = GetGraph();
	if (!Parent)
	{
		return;
	}
	for (UEdGraph* Graph : { GetBoundGraph(), Cast<UAnimStateTransitionNode>(this) ? Cast<UAnimStateTransitionNode>(this)->CustomTransitionGraph.Get() : nullptr })
	{
		if (Graph) { Parent->SubGraphs.AddUnique(Graph); }
	}
}

// Takes the graph off the parent's list only; the graph object and the node's pointer to it stay
// as they are.
void UAnimStateNodeBase::RemoveBoundGraph(UEdGraph* Graph)
{
	UEdGraph* Parent = GetGraph();
	if (Graph && Parent)
	{
		Parent->Modify();
		Parent->SubGraphs.Remove(Graph);
	}
}

// ---------------------------------------------------------------------------------------------
// States, conduits, aliases

FString UAnimStateNode::GetStateName() const
{
	return BoundGraph ? BoundGraph->GetName() : FString(TEXT("(null)"));
}

void UAnimStateNode::PostPlacedNewNode()
{
	BoundGraph = CreateBoundGraph(TEXT("State"), UAnimationStateGraph::StaticClass());
}

void UAnimStateNode::OnRenameNode(const FString& NewName)
{
	RenameBoundGraph(BoundGraph, NewName);
}

void UAnimStateNode::DestroyNode()
{
	// Comes before the base call because RemoveBoundGraph finds the parent through GetGraph and so
	// needs the node still in place.
	RemoveBoundGraph(BoundGraph);
	Super::DestroyNode();
}

FString UAnimStateConduitNode::GetStateName() const
{
	return BoundGraph ? BoundGraph->GetName() : FString(TEXT("(null)"));
}

void UAnimStateConduitNode::PostPlacedNewNode()
{
	// A conduit holds a rule, not a pose, so its graph has the class used for transition rules.
	BoundGraph = CreateBoundGraph(TEXT("Conduit"), UAnimationTransitionGraph::StaticClass());
}

void UAnimStateConduitNode::OnRenameNode(const FString& NewName)
{
	RenameBoundGraph(BoundGraph, NewName);
}

void UAnimStateConduitNode::DestroyNode()
{
	RemoveBoundGraph(BoundGraph);
	Super::DestroyNode();
}

void UAnimStateAliasNode::PostPlacedNewNode()
{
	// An alias gets no graph here, so its name is a plain string, kept unique against the same
	// states.
	StateAliasName = MakeUniqueStateName(TEXT("Alias"));
}

void UAnimStateAliasNode::OnRenameNode(const FString& NewName)
{
	const FString Trimmed = NewName.TrimStartAndEnd();
	if (!Trimmed.IsEmpty() && !Trimmed.Equals(StateAliasName, ESearchCase::CaseSensitive))
	{
		StateAliasName = MakeUniqueStateName(Trimmed);
	}
}

namespace
{
	const TCHAR* const AliasedStateLine = TEXT("AliasedState");
}

// Writes one line per aliased state that still exists. The names are sorted so that the text does
// not depend on the order of the container.
void UAnimStateAliasNode::StandInExportCustomBlock(UE::StandIn::FT3DBlock& Block) const
{
	Super::StandInExportCustomBlock(Block);
	TArray<FString> Names;
	for (const TWeakObjectPtr<UAnimStateNodeBase>& State : AliasedStateNodes)
	{
		if (State.IsValid()) { Names.Add(State->GetName()); }
	}
	Names.Sort();
	for (const FString& Name : Names) { Block.AddCustomLine(AliasedStateLine, Name); }
}

void UAnimStateAliasNode::StandInImportCustomBlock(const UE::StandIn::FT3DBlock& Block)
{
	Super::StandInImportCustomBlock(Block);
	// The imported lines replace the current set instead of adding to it.
	AliasedStateNodes.Reset();
	for (const UE::StandIn::FT3DCustomLine& Line : Block.CustomLines)
	{
		const FString Name = Line.Body.TrimStartAndEnd();
		// Skips lines of other kinds and blank names. The length test must precede the FName
		// below, which cannot hold NAME_SIZE characters or more.
		if (!Line.Kind.Equals(AliasedStateLine, ESearchCase::IgnoreCase) || Name.IsEmpty() || Name.Len() >= NAME_SIZE) { continue; }
		// States are nodes of the same state machine graph, all made before any custom line is read.
		if (UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(StaticFindObjectFast(UAnimStateNodeBase::StaticClass(), GetOuter(), FName(*Name))))
		{
			AliasedStateNodes.Add(State);
		}
	}
}

// ---------------------------------------------------------------------------------------------
// Transitions

UAnimStateNodeBase* UAnimStateTransitionNode::GetPreviousState() const
{
	return OwnerOfFirstLink(GetInputPin());
}

UAnimStateNodeBase* UAnimStateTransitionNode::GetNextState() const
{
	return OwnerOfFirstLink(GetOutputPin());
}

// Puts the transition between two states, replacing its former links. A null state leaves that
// side open. If either pin of the transition is missing, nothing is changed.
void UAnimStateTransitionNode::CreateConnections(UAnimStateNodeBase* PreviousState, UAnimStateNodeBase* NextState)
{
	UEdGraphPin* In = GetInputPin();
	UEdGraphPin* Out = GetOutputPin();
	if (!In || !Out)
	{
		return;
	}
	Modify();
	// Old links go first, as each pin of a transition may hold only one; the compile check reports
	// a second as an error.
	In->BreakAllPinLinks();
	Out->BreakAllPinLinks();
	if (UEdGraphPin* From = PreviousState ? PreviousState->GetOutputPin() : nullptr)
	{
		PreviousState->Modify();
		From->MakeLinkTo(In);
	}
	if (UEdGraphPin* To = NextState ? NextState->GetInputPin() : nullptr)
	{
		NextState->Modify();
		Out->MakeLinkTo(To);
	}
}

FString UAnimStateTransitionNode::GetStateName() const
{
	return GetNodeTitle(ENodeTitleType::FullTitle).ToString();
}

FText UAnimStateTransitionNode::GetNodeTitle(ENodeTitleType::Type) const
{
	const UAnimStateNodeBase* From = GetPreviousState();
	const UAnimStateNodeBase* To = GetNextState();
	// An open end shows as "?", so a transition leaving Idle with no target reads "Idle to ?". The
	// temporary strings live until the full expression ends, so the character pointers stay valid
	// during Printf.
	return FText::FromString(FString::Printf(TEXT("%s to %s"), From ? *From->GetStateName() : TEXT("?"), To ? *To->GetStateName() : TEXT("?")));
}

void UAnimStateTransitionNode::PostPlacedNewNode()
{
	// States are not named after this graph, so its name needs to be unique only within this node
	// and skips MakeUniqueStateName.
	BoundGraph = MakeSubGraph(this, MakeUniqueObjectName(this, UAnimationTransitionGraph::StaticClass()), UAnimationTransitionGraph::StaticClass(), UAnimationGraphSchema::StaticClass());
}

void UAnimStateTransitionNode::DestroyNode()
{
	RemoveBoundGraph(BoundGraph);
	RemoveBoundGraph(CustomTransitionGraph);
	Super::DestroyNode();
}

// ---------------------------------------------------------------------------------------------
// Entry

void UAnimStateEntryNode::AllocateDefaultPins()
{
	CreatePin(EGPD_Output, UAnimationStateMachineSchema::PC_Trans, FName(TEXT("Entry")));
}

bool UAnimStateEntryNode::CanCreateUnderSpecifiedSchema(const UEdGraphSchema* Schema) const
{
	return Schema && Schema->IsA(UAnimationStateMachineSchema::StaticClass());
}

UEdGraphNode* UAnimStateEntryNode::GetOutputNode() const
{
	// Relies on the entry having a single pin, created in AllocateDefaultPins.
	const UEdGraphPin* Pin = Pins.Num() > 0 ? Pins[0] : nullptr;
	return (Pin && Pin->LinkedTo.Num() > 0 && Pin->LinkedTo[0]) ? Pin->LinkedTo[0]->GetOwningNodeUnchecked() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// State machine node and graph

UAnimGraphNode_StateMachineBase* UAnimationStateMachineGraph::GetOwnerMachineNode() const
{
	// Works because the machine node passes itself as owner when it creates the graph; under any
	// other outer the result is null.
	return Cast<UAnimGraphNode_StateMachineBase>(GetOuter());
}

FString UAnimGraphNode_StateMachineBase::GetStateMachineName() const
{
	return EditorStateMachineGraph ? EditorStateMachineGraph->GetName() : FString(TEXT("(null)"));
}

FText UAnimGraphNode_StateMachineBase::GetNodeTitle(ENodeTitleType::Type TitleType) const
{
	// The editable title is the text a rename starts from, so it must be the bare name without the
	// second line.
	if (TitleType == ENodeTitleType::EditableTitle)
	{
		return FText::FromString(GetStateMachineName());
	}
	return FText::FromString(GetStateMachineName() + TEXT("\nState Machine"));
}

void UAnimGraphNode_StateMachineBase::PostPlacedNewNode()
{
	const UBlueprint* Blueprint = FBlueprintEditorUtils::FindBlueprintForGraph(GetGraph());
	const FString Base = TEXT("New State Machine");
	FString Name = Base;
	// Machine names are checked against the whole Blueprint, not just one graph. If "New State
	// Machine" is taken, the next try is "New State Machine_1". Without a Blueprint the base name
	// is used unchecked.
	for (int32 Suffix = 1; Blueprint && FBlueprintEditorUtils::IsNameTaken(Blueprint, FName(*Name)); ++Suffix)
	{
		Name = FString::Printf(TEXT("%s_%d"), *Base, Suffix);
	}
	EditorStateMachineGraph = Cast<UAnimationStateMachineGraph>(MakeSubGraph(this, FName(*Name), UAnimationStateMachineGraph::StaticClass(), UAnimationStateMachineSchema::StaticClass()));
}

void UAnimGraphNode_StateMachineBase::PostPasteNode()
{
	UEdGraph* Host = GetGraph();
	if (!Host || !EditorStateMachineGraph)
	{
		return;
	}
	const UBlueprint* Blueprint = FBlueprintEditorUtils::FindBlueprintForGraph(Host);
	const FString Base = EditorStateMachineGraph->GetName();
	FString Name = Base;
	for (int32 Suffix = 1; Blueprint && FBlueprintEditorUtils::IsNameTaken(Blueprint, FName(*Name)); ++Suffix)
	{
		// The suffix is added to the full pasted name: "Locomotion_1", if taken, becomes
		// "Locomotion_1_1".
		Name = FString::Printf(TEXT("%s_%d"), *Base, Suffix);
	}
	if (Name != Base)
	{
		EditorStateMachineGraph->Rename(*Name, EditorStateMachineGraph->GetOuter());
	}
	Host->SubGraphs.AddUnique(EditorStateMachineGraph);
	// The nodes inside came with the machine; their graphs join the machine's sub-graphs.
	for (UEdGraphNode* Node : EditorStateMachineGraph->Nodes)
	{
		// For these nodes GetGraph is the machine's graph, so their sub-graphs are listed there
		// and not in the host.
		if (UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node)) { State->PostPasteNode(); }
	}
}

void UAnimGraphNode_StateMachineBase::OnRenameNode(const FString& NewName)
{
	FBlueprintEditorUtils::RenameGraph(EditorStateMachineGraph, NewName);
}

void UAnimGraphNode_StateMachineBase::DestroyNode()
{
	if (UEdGraph* Parent = GetGraph(); Parent && EditorStateMachineGraph)
	{
		Parent->Modify();
		Parent->SubGraphs.Remove(EditorStateMachineGraph);
	}
	Super::DestroyNode();
}
