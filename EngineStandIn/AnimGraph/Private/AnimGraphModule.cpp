// The AnimGraph module: reflection of its classes (what the engine's generated code would register) and the
// Animation Blueprint's part in Blueprint creation and compile.
//
// Compile checks (stand-in wording):
//   Error "@@ has exec pins, which an animation graph cannot run"     (node with exec pins in an animation graph)
//   Error "@@ of @@ accepts one link but has <N>"                     (pose output, transition or entry pin shared)
//   Error "Animation graph @@ has no Output Pose node"                (AnimGraph without its root)
//   Error "@@ of @@ is linked to a missing pin"                       (state machine link to nothing)
//   Error "@@ of @@ is linked to @@ of @@, which does not link back"  (one-sided state machine link)
//   Warning "@@ has no entry state: the state machine never enters a state"   (the entry leads nowhere)
//   Warning "@@ will never be taken: nothing is connected to @@ of its rule"  (rule result unlinked and false)
#include "AnimGraphNode_ComponentToLocalSpace.h"
#include "AnimGraphNode_LocalToComponentSpace.h"
#include "AnimGraphNode_Root.h"
#include "AnimGraphNode_SaveCachedPose.h"
#include "AnimGraphNode_SequencePlayer.h"
#include "AnimGraphNode_StateMachine.h"
#include "AnimGraphNode_StateResult.h"
#include "AnimGraphNode_TransitionResult.h"
#include "AnimGraphNode_TwoWayBlend.h"
#include "AnimGraphNode_UseCachedPose.h"
#include "AnimStateAliasNode.h"
#include "AnimStateConduitNode.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNode.h"
#include "AnimStateTransitionNode.h"
#include "AnimationGraphSchema.h"
#include "AnimationStateGraph.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "AnimationTransitionGraph.h"
#include "Animation/AnimBlueprintGeneratedClass.h"
#include "Engine/Blueprint.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Modules/ModuleManager.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "UObject/GeneratedCppIncludes.h"

// Registers the reflection data of the animation graph classes and plugs the Animation Blueprint
// into Blueprint creation, class building and compile. The describe functions list properties by
// name, member pointer and type text, and those that refer to another reflected type call its
// StaticClass or StaticStruct first. A static object at the end hands three callbacks to the
// Blueprint compiler seams: one adds the AnimGraph to a new Blueprint, one copies the skeleton to
// the generated class, and one checks the graphs. The check only reads the graphs and writes its
// findings to the compile log, choosing the checks for a graph by its schema or class.
IMPLEMENT_MODULE(FDefaultModuleImpl, AnimGraph)

using UE::CoreUObject::Private::FNativeClassDescription;
using UE::CoreUObject::Private::FNativeStructRegistration;

namespace
{
	// Only bShowPin carries CPF_Edit, so it is the one field open to editing; the rest are
	// registered without flags. The type text is passed separately from the member pointer, so a
	// change of a field's C++ type needs the same change here.
	void DescribeFOptionalPinFromProperty(FNativeClassDescription& D)
	{
		D.Property(TEXT("PropertyName"), &FOptionalPinFromProperty::PropertyName, TEXT("FName"))
		 .Property(TEXT("PropertyFriendlyName"), &FOptionalPinFromProperty::PropertyFriendlyName, TEXT("FString"))
		 .Property(TEXT("CategoryName"), &FOptionalPinFromProperty::CategoryName, TEXT("FName"))
		 .Property(TEXT("bShowPin"), &FOptionalPinFromProperty::bShowPin, TEXT("bool"), CPF_Edit)
		 .Property(TEXT("bCanToggleVisibility"), &FOptionalPinFromProperty::bCanToggleVisibility, TEXT("bool"))
		 .Property(TEXT("bPropertyIsCustomized"), &FOptionalPinFromProperty::bPropertyIsCustomized, TEXT("bool"))
		 .Property(TEXT("bHasOverridePin"), &FOptionalPinFromProperty::bHasOverridePin, TEXT("bool"))
		 .Property(TEXT("bIsOverrideEnabled"), &FOptionalPinFromProperty::bIsOverrideEnabled, TEXT("bool"));
	}
}

// One static registration ties together the struct path, the factory for its C++ operations and
// the describe function. StaticStruct below reads from this same object, so both use one
// UScriptStruct. The lambda returns a newly allocated ops object as a raw pointer, which the
// receiver takes over.
static FNativeStructRegistration GOptionalPinFromPropertyRegistration(TEXT("/Script/AnimGraph.OptionalPinFromProperty"),
	[]() -> ICppStructOps* { return new TCppStructOps<FOptionalPinFromProperty>(); }, &DescribeFOptionalPinFromProperty);
UScriptStruct* FOptionalPinFromProperty::StaticStruct() { return GOptionalPinFromPropertyRegistration.GetStruct(); }

IMPLEMENT_CLASS(UAnimationGraph)
IMPLEMENT_CLASS(UAnimationGraphSchema)
IMPLEMENT_CLASS(UAnimationStateMachineSchema)

IMPLEMENT_CLASS_DESCRIBED(UAnimationStateGraph)
void UAnimationStateGraph::StandInDescribeNative(FNativeClassDescription& D)
{
	// The return value is dropped on purpose: the call is there to have the result node class in
	// place before the property refers to it, by text only, on the next line. The other describe
	// functions follow the same order.
	UAnimGraphNode_StateResult::StaticClass();
	D.Property(TEXT("MyResultNode"), &UAnimationStateGraph::MyResultNode, TEXT("TObjectPtr<UAnimGraphNode_StateResult>"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimationTransitionGraph)
void UAnimationTransitionGraph::StandInDescribeNative(FNativeClassDescription& D)
{
	UAnimGraphNode_TransitionResult::StaticClass();
	D.Property(TEXT("MyResultNode"), &UAnimationTransitionGraph::MyResultNode, TEXT("TObjectPtr<UAnimGraphNode_TransitionResult>"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimationStateMachineGraph)
void UAnimationStateMachineGraph::StandInDescribeNative(FNativeClassDescription& D)
{
	UAnimStateEntryNode::StaticClass();
	D.Property(TEXT("EntryNode"), &UAnimationStateMachineGraph::EntryNode, TEXT("TObjectPtr<UAnimStateEntryNode>"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimGraphNode_Base)
void UAnimGraphNode_Base::StandInDescribeNative(FNativeClassDescription& D)
{
	FOptionalPinFromProperty::StaticStruct();
	// CPF_EditFixedSize lets the entries be edited but not added or removed, so the list keeps one
	// entry per optional pin as the node set it up.
	D.Property(TEXT("ShowPinForProperties"), &UAnimGraphNode_Base::ShowPinForProperties, TEXT("TArray<FOptionalPinFromProperty>"), CPF_Edit | CPF_EditFixedSize);
}

// Writes the describe function for a node class whose one property to register is Node. TClass
// needs a member Node of type TStruct. The #TStruct operator turns the struct argument into the
// type text, so text and argument cannot differ: for UAnimGraphNode_Root it registers "Node" with
// the text "FAnimNode_Root". Classes with further properties, such as
// UAnimGraphNode_SaveCachedPose, spell their function out instead.
#define DESCRIBE_ANIM_NODE(TClass, TStruct) \
	IMPLEMENT_CLASS_DESCRIBED(TClass) \
	void TClass::StandInDescribeNative(FNativeClassDescription& D) \
	{ \
		TStruct::StaticStruct(); \
		D.Property(TEXT("Node"), &TClass::Node, TEXT(#TStruct), CPF_Edit); \
	}

// UAnimGraphNode_StateResult in this group uses plain IMPLEMENT_CLASS, so it registers no property
// of its own, while its neighbours each describe a Node struct.
DESCRIBE_ANIM_NODE(UAnimGraphNode_Root, FAnimNode_Root)
IMPLEMENT_CLASS(UAnimGraphNode_StateResult)
DESCRIBE_ANIM_NODE(UAnimGraphNode_TransitionResult, FAnimNode_TransitionResult)
DESCRIBE_ANIM_NODE(UAnimGraphNode_StateMachine, FAnimNode_StateMachine)
DESCRIBE_ANIM_NODE(UAnimGraphNode_TwoWayBlend, FAnimNode_TwoWayBlend)
DESCRIBE_ANIM_NODE(UAnimGraphNode_SequencePlayer, FAnimNode_SequencePlayer)
DESCRIBE_ANIM_NODE(UAnimGraphNode_LocalToComponentSpace, FAnimNode_ConvertLocalToComponentSpace)
DESCRIBE_ANIM_NODE(UAnimGraphNode_ComponentToLocalSpace, FAnimNode_ConvertComponentToLocalSpace)

IMPLEMENT_CLASS_DESCRIBED(UAnimGraphNode_StateMachineBase)
void UAnimGraphNode_StateMachineBase::StandInDescribeNative(FNativeClassDescription& D)
{
	UAnimationStateMachineGraph::StaticClass();
	// No edit flag: the graph is assigned by the node itself when it is placed, and its name
	// serves as the name of the state machine.
	D.Property(TEXT("EditorStateMachineGraph"), &UAnimGraphNode_StateMachineBase::EditorStateMachineGraph, TEXT("TObjectPtr<UAnimationStateMachineGraph>"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimGraphNode_SaveCachedPose)
void UAnimGraphNode_SaveCachedPose::StandInDescribeNative(FNativeClassDescription& D)
{
	FAnimNode_SaveCachedPose::StaticStruct();
	D.Property(TEXT("Node"), &UAnimGraphNode_SaveCachedPose::Node, TEXT("FAnimNode_SaveCachedPose"), CPF_Edit)
	 .Property(TEXT("CacheName"), &UAnimGraphNode_SaveCachedPose::CacheName, TEXT("FString"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UAnimGraphNode_UseCachedPose)
void UAnimGraphNode_UseCachedPose::StandInDescribeNative(FNativeClassDescription& D)
{
	FAnimNode_UseCachedPose::StaticStruct();
	UAnimGraphNode_SaveCachedPose::StaticClass();
	// SaveCachedPoseNode is a weak pointer, so this node does not keep the save node alive and has
	// to expect it to be gone. It has no edit flag, unlike Node.
	D.Property(TEXT("Node"), &UAnimGraphNode_UseCachedPose::Node, TEXT("FAnimNode_UseCachedPose"), CPF_Edit)
	 .Property(TEXT("SaveCachedPoseNode"), &UAnimGraphNode_UseCachedPose::SaveCachedPoseNode, TEXT("TWeakObjectPtr<UAnimGraphNode_SaveCachedPose>"));
}

IMPLEMENT_CLASS(UAnimStateNodeBase)

IMPLEMENT_CLASS_DESCRIBED(UAnimStateNode)
void UAnimStateNode::StandInDescribeNative(FNativeClassDescription& D)
{
	UEdGraph::StaticClass();
	// BoundGraph gives the state its name, so it is registered without CPF_Edit and changes
	// through placing and renaming the node; the reset option is a plain editable setting.
	D.Property(TEXT("BoundGraph"), &UAnimStateNode::BoundGraph, TEXT("TObjectPtr<UEdGraph>"))
	 .Property(TEXT("bAlwaysResetOnEntry"), &UAnimStateNode::bAlwaysResetOnEntry, TEXT("bool"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UAnimStateConduitNode)
void UAnimStateConduitNode::StandInDescribeNative(FNativeClassDescription& D)
{
	UEdGraph::StaticClass();
	D.Property(TEXT("BoundGraph"), &UAnimStateConduitNode::BoundGraph, TEXT("TObjectPtr<UEdGraph>"));
}

IMPLEMENT_CLASS_DESCRIBED(UAnimStateAliasNode)
void UAnimStateAliasNode::StandInDescribeNative(FNativeClassDescription& D)
{
	// AliasedStateNodes is not described here. The alias node writes those references as custom
	// lines in StandInExportCustomBlock and resolves them again on import.
	D.Property(TEXT("bGlobalAlias"), &UAnimStateAliasNode::bGlobalAlias, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("StateAliasName"), &UAnimStateAliasNode::StateAliasName, TEXT("FString"), CPF_Edit);
}

IMPLEMENT_CLASS_DESCRIBED(UAnimStateTransitionNode)
void UAnimStateTransitionNode::StandInDescribeNative(FNativeClassDescription& D)
{
	UEdGraph::StaticClass();
	// The two graph pointers are registered without an edit flag, the settings after them with
	// CPF_Edit. Of these settings, bDisabled and bAutomaticRuleBasedOnSequencePlayerInState also
	// steer the compile check, since IsNeverTaken passes over transitions that have either one
	// set.
	D.Property(TEXT("BoundGraph"), &UAnimStateTransitionNode::BoundGraph, TEXT("TObjectPtr<UEdGraph>"))
	 .Property(TEXT("CustomTransitionGraph"), &UAnimStateTransitionNode::CustomTransitionGraph, TEXT("TObjectPtr<UEdGraph>"))
	 .Property(TEXT("PriorityOrder"), &UAnimStateTransitionNode::PriorityOrder, TEXT("int32"), CPF_Edit)
	 .Property(TEXT("CrossfadeDuration"), &UAnimStateTransitionNode::CrossfadeDuration, TEXT("float"), CPF_Edit)
	 .Property(TEXT("BlendMode"), &UAnimStateTransitionNode::BlendMode, TEXT("EAlphaBlendOption"), CPF_Edit)
	 .Property(TEXT("Bidirectional"), &UAnimStateTransitionNode::Bidirectional, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("bDisabled"), &UAnimStateTransitionNode::bDisabled, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("bAutomaticRuleBasedOnSequencePlayerInState"), &UAnimStateTransitionNode::bAutomaticRuleBasedOnSequencePlayerInState, TEXT("bool"), CPF_Edit)
	 .Property(TEXT("AutomaticRuleTriggerTime"), &UAnimStateTransitionNode::AutomaticRuleTriggerTime, TEXT("float"), CPF_Edit)
	 .Property(TEXT("MinTimeBeforeReentry"), &UAnimStateTransitionNode::MinTimeBeforeReentry, TEXT("float"), CPF_Edit);
}

IMPLEMENT_CLASS(UAnimStateEntryNode)

// ---------------------------------------------------------------------------------------------
// The Animation Blueprint family

namespace
{
	// Runs as the OnCreated callback of the family. If the graph cannot be created, the Blueprint
	// is left as it was.
	void AddAnimGraph(UBlueprint* Blueprint)
	{
		UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, UEdGraphSchema_K2::GN_AnimGraph, UAnimationGraph::StaticClass(), UAnimationGraphSchema::StaticClass());
		if (!Graph)
		{
			return;
		}
		// The root check in CheckAnimBlueprint looks at FunctionGraphs alone, so the graph has to
		// be listed here to be covered by it.
		Blueprint->FunctionGraphs.Add(Graph);
		// The schema fills the graph with its default nodes. Without an Output Pose node among
		// them, the next compile would report the graph as an error.
		Graph->GetSchema()->CreateDefaultNodesForGraph(*Graph);
	}

	// Copies the target skeleton from the asset to the class being built. A class of another type
	// is skipped, but the Blueprint must be a UAnimBlueprint: CastChecked treats anything else as
	// a programming error. Registering the family for UAnimBlueprint is what upholds this.
	void AddAnimClassMembers(UBlueprint* Blueprint, UBlueprintGeneratedClass* Class)
	{
		UAnimBlueprintGeneratedClass* AnimClass = Cast<UAnimBlueprintGeneratedClass>(Class);
		if (AnimClass) { AnimClass->TargetSkeleton = CastChecked<UAnimBlueprint>(Blueprint)->TargetSkeleton; }
	}

	// Decides by schema, not by graph class. State graphs, conduit graphs and transition rules are
	// created with UAnimationGraphSchema as well, so they get the same node checks as the
	// AnimGraph itself. A null graph or a graph without a schema counts as no animation graph.
	bool IsAnimationGraph(const UEdGraph* Graph)
	{
		return Graph && Graph->GetSchema() && Graph->GetSchema()->IsA(UAnimationGraphSchema::StaticClass());
	}

	// The message is filled in two steps. Printf replaces only %d, and the log then replaces the
	// @@ marks in order with the pin and the node. A pin with three links gives "@@ of @@ accepts
	// one link but has 3" before the second step.
	void ReportSharedPin(FCompilerResultsLog& Log, const UEdGraphPin* Pin, const UEdGraphNode* Node)
	{
		Log.Error(*FString::Printf(TEXT("@@ of @@ accepts one link but has %d"), Pin->LinkedTo.Num()), Pin, Node);
	}

	void CheckAnimationGraphNodes(FCompilerResultsLog& Log, const UEdGraph* Graph)
	{
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node)
			{
				continue;
			}
			// ContainsByPredicate stops at the first exec pin, so a node yields one error however
			// many exec pins it has.
			if (Node->Pins.ContainsByPredicate([](const UEdGraphPin* Pin) { return Pin && UEdGraphSchema_K2::IsExecPin(*Pin); }))
			{
				Log.Error(TEXT("@@ has exec pins, which an animation graph cannot run"), Node);
			}
			// Pose inputs are checked as data inputs by the Blueprint checks; pose outputs hold one link too.
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				// Only pose outputs are limited; other outputs may feed several inputs. A pose
				// output linked to two inputs is reported with the count 2, while one with no link
				// or one link passes.
				if (Pin && Pin->Direction == EGPD_Output && UAnimationGraphSchema::IsPosePin(Pin->PinType) && Pin->LinkedTo.Num() > 1)
				{
					ReportSharedPin(Log, Pin, Node);
				}
			}
		}
	}

	// Verifies the links of a state machine graph from both ends, because a link is stored twice:
	// each pin lists the other in its LinkedTo.
	void CheckStateMachineLinks(FCompilerResultsLog& Log, const UEdGraph* Graph)
	{
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node)
			{
				continue;
			}
			// A transition joins exactly two states and the entry leads to one, so their pins hold
			// one link each. States are exempt, since many transitions may start or end at the
			// same state.
			const bool bSingleLink = Node->IsA<UAnimStateTransitionNode>() || Node->IsA<UAnimStateEntryNode>();
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				if (!Pin)
				{
					continue;
				}
				if (bSingleLink && Pin->LinkedTo.Num() > 1)
				{
					ReportSharedPin(Log, Pin, Node);
				}
				for (const UEdGraphPin* Other : Pin->LinkedTo)
				{
					// This test has to come first: the branch below dereferences Other and names
					// its owning node. A null pin, a pin without an owner and a trashed pin all
					// count as missing.
					if (!Other || !Other->GetOwningNodeUnchecked() || Other->WasTrashed())
					{
						Log.Error(TEXT("@@ of @@ is linked to a missing pin"), Pin, Node);
					}
					else if (!Other->LinkedTo.Contains(Pin))
					{
						// A one-sided link is reported once, from the pin that holds it. If A
						// lists B but B does not list A, the visit to A reports it and the visit
						// to B finds no link to check.
						Log.Error(TEXT("@@ of @@ is linked to @@ of @@, which does not link back"), { Pin, Node, Other, Other->GetOwningNodeUnchecked() });
					}
				}
			}
		}
	}

	/** A transition is taken when its rule says so: a rule whose result is neither linked nor set to true (and
	 *  that is not the automatic rule) never lets it through. */
	bool IsNeverTaken(const UAnimStateTransitionNode* Transition, const UEdGraphPin*& OutResultPin)
	{
		// OutResultPin is set even when the answer is false. It is null if the transition has no
		// rule graph, the rule has no result node or the node has no such input; without that pin
		// there is nothing to judge and the answer is false.
		const UAnimationTransitionGraph* Rule = Cast<UAnimationTransitionGraph>(Transition->BoundGraph.Get());
		const UAnimGraphNode_TransitionResult* Result = Rule ? Rule->GetResultNode() : nullptr;
		OutResultPin = Result ? Result->FindPin(FName(TEXT("bCanEnterTransition")), EGPD_Input) : nullptr;
		if (!OutResultPin || Transition->bDisabled || Transition->bAutomaticRuleBasedOnSequencePlayerInState)
		{
			return false;
		}
		// The default text is compared without case, so "True" and "true" both let the transition
		// through, while "false" or an empty default does not. A linked pin passes whatever its
		// source computes, since that is known only at run time.
		return OutResultPin->LinkedTo.Num() == 0 && !OutResultPin->DefaultValue.Equals(TEXT("true"), ESearchCase::IgnoreCase);
	}

	/** What a state machine does at run time: where it starts and which transitions can be taken. */
	void CheckStateMachineFlow(FCompilerResultsLog& Log, const UAnimationStateMachineGraph* Graph)
	{
		const UAnimStateEntryNode* Entry = Graph->EntryNode.Get();
		// Warns only if the graph has an entry node whose first pin leads nowhere. The message
		// names the graph, as that is what the user sees as the state machine.
		if (Entry && !Entry->GetOutputNode())
		{
			Log.Warning(TEXT("@@ has no entry state: the state machine never enters a state"), Graph);
		}
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			// Cast returns null for a null node and for any node that is not a transition, so this
			// loop needs no null check of its own.
			const UAnimStateTransitionNode* Transition = Cast<UAnimStateTransitionNode>(Node);
			const UEdGraphPin* ResultPin = nullptr;
			if (Transition && IsNeverTaken(Transition, ResultPin))
			{
				// IsNeverTaken returns true only after it has found the result pin, so ResultPin
				// is not null here.
				Log.Warning(TEXT("@@ will never be taken: nothing is connected to @@ of its rule"), Transition, ResultPin);
			}
		}
	}

	// Runs as the CheckBlueprint callback and makes two passes: one over all graphs, nested ones
	// included, for nodes and links, and one over the function graphs for the root node.
	void CheckAnimBlueprint(UBlueprint* Blueprint, FCompilerResultsLog& Log)
	{
		TArray<UEdGraph*> Graphs;
		Blueprint->GetAllGraphs(Graphs);
		for (const UEdGraph* Graph : Graphs)
		{
			if (IsAnimationGraph(Graph)) { CheckAnimationGraphNodes(Log, Graph); }
			if (const UAnimationStateMachineGraph* StateMachine = Cast<UAnimationStateMachineGraph>(Graph))
			{
				CheckStateMachineLinks(Log, StateMachine);
				CheckStateMachineFlow(Log, StateMachine);
			}
		}
		for (const UEdGraph* Graph : Blueprint->FunctionGraphs)
		{
			// State and rule graphs have result nodes of their own; only the pose graphs of the Blueprint need the root.
			const bool bPoseGraph = Graph && Graph->GetClass() == UAnimationGraph::StaticClass();
			// Both comparisons are for the exact class. An object of a derived class counts
			// neither as a pose graph nor as the Output Pose node, which IsA would let through.
			if (bPoseGraph && !Graph->Nodes.ContainsByPredicate([](const UEdGraphNode* Node) { return Node && Node->GetClass() == UAnimGraphNode_Root::StaticClass(); }))
			{
				Log.Error(TEXT("Animation graph @@ has no Output Pose node"), Graph);
			}
		}
	}

	// The constructor does the work: the static instance below registers the family during static
	// initialisation, before any code asks for an Animation Blueprint. The extension is moved into
	// the registry, so every field must be set before the last call.
	struct FRegisterAnimBlueprintFamily
	{
		FRegisterAnimBlueprintFamily()
		{
			UE::StandIn::FBlueprintFamilyExtension Extension;
			Extension.BlueprintClass = UAnimBlueprint::StaticClass();
			Extension.OnCreated = &AddAnimGraph;
			Extension.AddClassMembers = &AddAnimClassMembers;
			Extension.CheckBlueprint = &CheckAnimBlueprint;
			UE::StandIn::RegisterBlueprintFamilyExtension(MoveTemp(Extension));
		}
	} GRegisterAnimBlueprintFamily;
}
