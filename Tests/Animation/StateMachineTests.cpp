// State machines: creation with the entry node, states and their bound graphs, transitions and their rule
// graphs, renaming, titles, and compiling a Blueprint that holds them.
#include "AnimationTestSupport.h"

#include "AnimGraphNode_StateMachine.h"
#include "AnimGraphNode_StateResult.h"
#include "AnimGraphNode_TransitionResult.h"
#include "AnimStateAliasNode.h"
#include "AnimStateConduitNode.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNode.h"
#include "AnimStateTransitionNode.h"
#include "AnimationStateGraph.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "AnimationTransitionGraph.h"
#include "Animation/Skeleton.h"
#include "EdGraphUtilities.h"
#include "Editor.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "ScopedTransaction.h"
#include "StandIn/EditorSeams.h"
#include "UObject/UnrealType.h"

using namespace UE::StandIn::Test;

namespace
{
	// Builds small animation state machines through the editor's own node and schema calls and
	// checks the graphs, names, links and compile messages that result. The fixture makes a
	// Blueprint with one machine and keeps the machine's inner graph in a member. The spawn and
	// connect helpers add states and transitions to whatever graph that member points at, so a
	// test can redirect them by changing it. Tests then look at the nodes directly, or compile the
	// Blueprint and read its messages. A derived fixture adds an editor engine, which undo and
	// redo need.
	class FStateMachineTest : public FAnimationTest
	{
	protected:
		// The base fixture goes first, then the Blueprint, then the machine placed in its anim
		// graph, since each step uses the result of the one before.
		void SetUp() override
		{
			FAnimationTest::SetUp();
			Blueprint = MakeAnimBlueprint(TEXT("ABP_Hero"), MakeSkeleton(TEXT("SK_Hero")));
			Machine = PlaceStateMachine(AnimGraphOf(Blueprint));
			// A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
			// StateMachine without a null check of their own.
			ASSERT_NE(Machine->EditorStateMachineGraph, nullptr);
			StateMachine = Machine->EditorStateMachineGraph;
		}

		// The template node is created inside the machine's graph and the schema action then
		// places it there, as the editor menu would. The last argument leaves the new node
		// unselected. With a null Name the node keeps the name it got when it was placed.
		template <typename NodeType>
		NodeType* Spawn(const TCHAR* Name = nullptr)
		{
			NodeType* Node = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<NodeType>(StateMachine, NewObject<NodeType>(StateMachine, NodeType::StaticClass()), FVector2D(0.0, 0.0), false);
			if (Node && Name) { Node->OnRenameNode(Name); }
			return Node;
		}

		// A transition is a node between two states, not a plain wire: From's output leads into it
		// and it leads to To's input. Each call spawns a new node, so calling twice with the same
		// ends gives two parallel transitions.
		UAnimStateTransitionNode* Connect(UAnimStateNodeBase* From, UAnimStateNodeBase* To)
		{
			UAnimStateTransitionNode* Transition = Spawn<UAnimStateTransitionNode>();
			Transition->CreateConnections(From, To);
			return Transition;
		}

		/** The transition's rule result: false (never taken) until something is wired or it is set. */
		static UEdGraphPin* RulePin(UAnimStateTransitionNode* Transition)
		{
			UAnimationTransitionGraph* Rule = Cast<UAnimationTransitionGraph>(Transition->BoundGraph.Get());
			// Null comes back when the bound graph is not a transition graph or has no result
			// node. ConnectAlways dereferences the answer directly, so it needs a transition whose
			// rule graph is complete.
			return Rule && Rule->GetResultNode() ? Rule->GetResultNode()->FindPin(TEXT("bCanEnterTransition"), EGPD_Input) : nullptr;
		}

		/** A transition that is taken whenever its source state runs. */
		UAnimStateTransitionNode* ConnectAlways(UAnimStateNodeBase* From, UAnimStateNodeBase* To)
		{
			UAnimStateTransitionNode* Transition = Connect(From, To);
			// An unwired pin takes its value from this literal text. Without it the rule stays
			// false and the compiler warns that the transition is never taken, which would spoil a
			// test that expects a status without warnings.
			RulePin(Transition)->DefaultValue = TEXT("true");
			return Transition;
		}

		UAnimBlueprint* Blueprint = nullptr;
		UAnimGraphNode_StateMachine* Machine = nullptr;
		// Spawn and Connect work on this graph. The undo test points it at a second machine to
		// build there with the same helpers.
		UAnimationStateMachineGraph* StateMachine = nullptr;
	};

	TEST_F(FStateMachineTest, PlacingAMachineMakesItsGraphWithAnEntry)
	{
		UEdGraph* AnimGraph = AnimGraphOf(Blueprint);
		EXPECT_TRUE(AnimGraph->SubGraphs.Contains(StateMachine));
		// Owner and listing differ: the node is the graph's outer, while the anim graph only lists
		// it among its SubGraphs.
		EXPECT_EQ(StateMachine->GetOuter(), Machine);
		EXPECT_EQ(StateMachine->GetOwnerMachineNode(), Machine);
		EXPECT_TRUE(StateMachine->GetSchema()->IsA<UAnimationStateMachineSchema>());
		ASSERT_NE(StateMachine->EntryNode, nullptr);
		EXPECT_TRUE(StateMachine->Nodes.Contains(StateMachine->EntryNode));
		// Guards the Pins[0] reads that follow. The entry's output is its first pin, and the later
		// tests rely on that position when they link the entry to a state.
		ASSERT_GT(StateMachine->EntryNode->Pins.Num(), 0);
		EXPECT_EQ(StateMachine->EntryNode->Pins[0]->Direction, EGPD_Output);
		// A new entry is linked to nothing, so there is no output node yet.
		EXPECT_EQ(StateMachine->EntryNode->GetOutputNode(), nullptr);
		EXPECT_NE(Machine->FindPin(TEXT("Pose"), EGPD_Output), nullptr);

		// A second machine gets a name of its own; renaming the node renames its graph.
		UAnimGraphNode_StateMachine* Second = PlaceStateMachine(AnimGraph);
		// Names must differ because the machine's name is also its graph's name, as the rename
		// below shows.
		EXPECT_NE(Second->GetStateMachineName(), Machine->GetStateMachineName());
		Machine->OnRenameNode(TEXT("Locomotion"));
		EXPECT_EQ(Utf8(StateMachine->GetName()), "Locomotion");
	}

	TEST_F(FStateMachineTest, StatesGetBoundGraphsAndUniqueNames)
	{
		UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
		ASSERT_NE(Idle, nullptr);
		EXPECT_EQ(Utf8(Idle->GetStateName()), "Idle");
		EXPECT_EQ(Utf8(Idle->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Idle");
		// The cast tells a state's pose graph from the transition graph type that a conduit uses
		// further down.
		UAnimationStateGraph* Bound = Cast<UAnimationStateGraph>(Idle->GetBoundGraph());
		ASSERT_NE(Bound, nullptr);
		EXPECT_TRUE(StateMachine->SubGraphs.Contains(Bound));
		ASSERT_NE(Bound->GetResultNode(), nullptr);
		EXPECT_TRUE(Bound->GetResultNode()->IsSinkNode());
		EXPECT_NE(Bound->GetResultNode()->FindPin(TEXT("Result"), EGPD_Input), nullptr);
		ASSERT_NE(Idle->GetInputPin(), nullptr);
		ASSERT_NE(Idle->GetOutputPin(), nullptr);

		// Names compare without case; a taken name gets a suffix, a change of case is a rename.
		UAnimStateNode* Other = Spawn<UAnimStateNode>(TEXT("IDLE"));
		// "IDLE" clashes with "Idle" although the case differs. The new state keeps its own
		// spelling and gets the suffix, giving "IDLE_1".
		EXPECT_EQ(Utf8(Other->GetStateName()), "IDLE_1");
		Idle->OnRenameNode(TEXT("idle"));
		EXPECT_EQ(Utf8(Idle->GetStateName()), "idle");
		// The state and its bound graph change name together. Graph addresses are built from such
		// names, so the two must not drift apart.
		EXPECT_EQ(Utf8(Idle->GetBoundGraph()->GetName()), "idle");

		UAnimStateConduitNode* Conduit = Spawn<UAnimStateConduitNode>(TEXT("Choose"));
		EXPECT_TRUE(Conduit->GetBoundGraph()->IsA<UAnimationTransitionGraph>());
		UAnimStateAliasNode* Alias = Spawn<UAnimStateAliasNode>();
		EXPECT_EQ(Utf8(Alias->GetStateName()), "Alias");
		// An alias only stands for other states, so it has no graph, and code that walks the
		// states must expect null here.
		EXPECT_EQ(Alias->GetBoundGraph(), nullptr);
		Alias->GetAliasedStates().Add(Idle);
		// The count of one shows that the getter hands out the node's own set and not a copy,
		// since the state was added through an earlier call.
		EXPECT_EQ(Alias->GetAliasedStates().Num(), 1);
	}

	TEST_F(FStateMachineTest, TransitionsConnectStatesAndOwnRuleGraphs)
	{
		UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
		UAnimStateNode* Walk = Spawn<UAnimStateNode>(TEXT("Walk"));
		UAnimStateTransitionNode* First = Connect(Idle, Walk);
		// Same ends as First on purpose: parallel transitions are allowed, and each must keep a
		// rule graph with its own name.
		UAnimStateTransitionNode* Second = Connect(Idle, Walk);
		UAnimStateTransitionNode* Back = Connect(Walk, Idle);

		EXPECT_EQ(First->GetPreviousState(), Idle);
		EXPECT_EQ(First->GetNextState(), Walk);
		EXPECT_EQ(Utf8(First->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Idle to Walk");
		EXPECT_EQ(Back->GetPreviousState(), Walk);
		// First and Second leave Idle, which makes two links on its output. Only Back arrives,
		// which makes one on its input.
		EXPECT_EQ(Idle->GetOutputPin()->LinkedTo.Num(), 2);
		EXPECT_EQ(Idle->GetInputPin()->LinkedTo.Num(), 1);

		UAnimationTransitionGraph* Rule = Cast<UAnimationTransitionGraph>(First->BoundGraph);
		ASSERT_NE(Rule, nullptr);
		// rfind with position 0 can match only at the start, so this is a prefix test. The rest of
		// the name is left open because only its uniqueness matters.
		EXPECT_TRUE(Utf8(Rule->GetName()).rfind("AnimationTransitionGraph_", 0) == 0) << Utf8(Rule->GetName());
		EXPECT_NE(Rule->GetName(), Second->BoundGraph->GetName());
		EXPECT_TRUE(StateMachine->SubGraphs.Contains(Rule));
		ASSERT_NE(Rule->GetResultNode(), nullptr);
		const UEdGraphPin* CanEnter = Rule->GetResultNode()->FindPin(TEXT("bCanEnterTransition"), EGPD_Input);
		ASSERT_NE(CanEnter, nullptr);
		EXPECT_EQ(CanEnter->PinType.PinCategory, UEdGraphSchema_K2::PC_Boolean);
		EXPECT_EQ(First->CustomTransitionGraph, nullptr);

		// Reconnecting replaces the old ends; the entry leads to one state.
		First->CreateConnections(Walk, Walk);
		// First now runs from Walk to Walk. Idle's output falls from two links to one, which is
		// the link to Second.
		EXPECT_EQ(First->GetPreviousState(), Walk);
		EXPECT_EQ(Idle->GetOutputPin()->LinkedTo.Num(), 1);
		const UEdGraphSchema* MachineSchema = StateMachine->GetSchema();
		UEdGraphPin* EntryPin = StateMachine->EntryNode->Pins[0];
		// Both calls must succeed, and the second one replaces the first link instead of adding to
		// it, so the entry ends at Walk.
		ASSERT_TRUE(MachineSchema->TryCreateConnection(EntryPin, Idle->GetInputPin()));
		ASSERT_TRUE(MachineSchema->TryCreateConnection(EntryPin, Walk->GetInputPin()));
		EXPECT_EQ(StateMachine->EntryNode->GetOutputNode(), Walk);
		// The schema refuses a direct wire between two states. They are joined only through a
		// transition node, as Connect does.
		EXPECT_EQ(MachineSchema->CanCreateConnection(Idle->GetOutputPin(), Walk->GetInputPin()).Response, CONNECT_RESPONSE_DISALLOW);
	}

	TEST_F(FStateMachineTest, TransitionSettingsAreReflected)
	{
		// C++ leaves the order of the two Spawn calls open, so A or B may be made first. Nothing
		// below depends on it.
		UAnimStateTransitionNode* Transition = Connect(Spawn<UAnimStateNode>(TEXT("A")), Spawn<UAnimStateNode>(TEXT("B")));
		FProperty* MinTime = Transition->GetClass()->FindPropertyByName(FName(TEXT("MinTimeBeforeReentry")));
		ASSERT_NE(MinTime, nullptr);
		// CastField gives null for a property of another type, so this confirms that the float
		// pointer taken below fits the property.
		EXPECT_NE(CastField<FFloatProperty>(MinTime), nullptr);
		*MinTime->ContainerPtrToValuePtr<float>(Transition) = 0.5f;
		// The value was written through the property and is read through the member. They agree
		// only if the property's offset matches the real field.
		EXPECT_FLOAT_EQ(Transition->MinTimeBeforeReentry, 0.5f);
		FProperty* BlendMode = Transition->GetClass()->FindPropertyByName(FName(TEXT("BlendMode")));
		ASSERT_NE(BlendMode, nullptr);
		// The enum is stored in one byte, so it is read as uint8 and the expected value is cast to
		// match.
		EXPECT_EQ(*BlendMode->ContainerPtrToValuePtr<uint8>(Transition), (uint8)EAlphaBlendOption::HermiteCubic);
	}

	TEST_F(FStateMachineTest, BlueprintWithStateMachineCompilesClean)
	{
		UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
		UAnimStateNode* Walk = Spawn<UAnimStateNode>(TEXT("Walk"));
		UAnimStateNode* Run = Spawn<UAnimStateNode>(TEXT("Run"));
		// The rules are set to true so that the status below can be plain up to date, with no
		// warning about a transition never taken. Nothing leads into Run, and that alone must not
		// raise a message either.
		ConnectAlways(Idle, Walk);
		ConnectAlways(Run, Walk); // Walk's input holds several transitions
		ConnectAlways(Walk, Idle);
		StateMachine->GetSchema()->TryCreateConnection(StateMachine->EntryNode->Pins[0], Idle->GetInputPin());
		EXPECT_TRUE(CompileErrors(Blueprint).IsEmpty());
		EXPECT_EQ(Blueprint->Status, BS_UpToDate);

		// A state machine link that does not link back is reported.
		Idle->GetOutputPin()->LinkedTo.Add(Run->GetInputPin());
		const TArray<std::string> Errors = CompileErrors(Blueprint);
		// LinkedTo.Add writes one side only, whereas MakeLinkTo would write both. The one-sided
		// link must give a single error, not one for each pin.
		ASSERT_EQ(Errors.Num(), 1);
		EXPECT_NE(Errors[0].find("does not link back"), std::string::npos) << Errors[0];
	}

	// What the machine does at run time: it starts at the entry state and leaves a state when a rule says so. A
	// machine whose entry leads nowhere, and a rule nothing feeds, compile with a warning each.
	TEST_F(FStateMachineTest, AMachineWithoutEntryStateOrWithARuleThatIsNeverTrueWarns)
	{
		UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
		UAnimStateNode* Walk = Spawn<UAnimStateNode>(TEXT("Walk"));
		UAnimStateTransitionNode* Transition = Connect(Idle, Walk);
		StateMachine->GetSchema()->TryCreateConnection(StateMachine->EntryNode->Pins[0], Idle->GetInputPin());
		// Connect, unlike ConnectAlways, leaves the rule false and unwired, which is the one cause
		// of the warning expected here.
		TArray<std::string> Warnings = CompileMessages(Blueprint, EMessageSeverity::Warning);
		ASSERT_EQ(Warnings.Num(), 1);
		EXPECT_NE(Warnings[0].find("Idle to Walk will never be taken: nothing is connected to"), std::string::npos) << Warnings[0];
		EXPECT_EQ(Blueprint->Status, BS_UpToDateWithWarnings);

		// A rule set to true, or the automatic rule, is taken.
		RulePin(Transition)->DefaultValue = TEXT("True");
		// The spelling "True" counts as well as the "true" that ConnectAlways writes.
		EXPECT_TRUE(CompileMessages(Blueprint, EMessageSeverity::Warning).IsEmpty());
		// Back to false first, so that only the automatic rule can account for the missing
		// warning.
		RulePin(Transition)->DefaultValue = TEXT("false");
		Transition->bAutomaticRuleBasedOnSequencePlayerInState = true;
		EXPECT_TRUE(CompileMessages(Blueprint, EMessageSeverity::Warning).IsEmpty());

		// The entry state deleted: the machine never starts.
		FBlueprintEditorUtils::RemoveNode(Blueprint, Idle, true);
		Warnings = CompileMessages(Blueprint, EMessageSeverity::Warning);
		ASSERT_EQ(Warnings.Num(), 1);
		EXPECT_NE(Warnings[0].find("has no entry state"), std::string::npos) << Warnings[0];
		// A missing entry state is a warning only, so the Blueprint still compiles without errors.
		EXPECT_TRUE(CompileErrors(Blueprint).IsEmpty());
	}

	TEST_F(FStateMachineTest, RemovingAStateTakesItsGraphAway)
	{
		UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
		UAnimStateNode* Walk = Spawn<UAnimStateNode>(TEXT("Walk"));
		UAnimStateTransitionNode* Transition = Connect(Idle, Walk);
		// Both graphs are noted before the removal, because afterwards the nodes may no longer
		// lead to them. They serve below only as values to look for.
		UEdGraph* Bound = Idle->GetBoundGraph();
		UEdGraph* Rule = Transition->BoundGraph;
		FBlueprintEditorUtils::RemoveNode(Blueprint, Transition, true);
		FBlueprintEditorUtils::RemoveNode(Blueprint, Idle, true);
		EXPECT_FALSE(StateMachine->Nodes.Contains(Idle));
		EXPECT_FALSE(StateMachine->SubGraphs.Contains(Bound));
		EXPECT_FALSE(StateMachine->SubGraphs.Contains(Rule));
		EXPECT_EQ(Walk->GetInputPin()->LinkedTo.Num(), 0);

		// The name is free again.
		EXPECT_EQ(Utf8(Spawn<UAnimStateNode>(TEXT("Idle"))->GetStateName()), "Idle");
	}

	TEST_F(FStateMachineTest, AStateMachineTravelsAsTextWithItsStatesAndGraphs)
	{
		Machine->OnRenameNode(TEXT("Locomotion"));
		UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
		UAnimStateNode* Walk = Spawn<UAnimStateNode>(TEXT("Walk"));
		Connect(Idle, Walk)->CrossfadeDuration = 0.25f;
		StateMachine->GetSchema()->TryCreateConnection(StateMachine->EntryNode->Pins[0], Idle->GetInputPin());
		FString Text;
		// Only the outer node is in the set. Its inner graph, states, rule graphs and links have
		// to come along through it.
		FEdGraphUtilities::ExportNodesToText(TSet<UObject*>{ Machine }, Text);

		UAnimBlueprint* Other = MakeAnimBlueprint(TEXT("ABP_Copy"), nullptr);
		UEdGraph* Host = AnimGraphOf(Other);
		TSet<UEdGraphNode*> Imported;
		FEdGraphUtilities::ImportNodesFromText(Host, Text, Imported);
		// The import reports just the node that was pasted at the top level, not the nodes inside
		// its machine.
		ASSERT_EQ(Imported.Num(), 1);
		UAnimGraphNode_StateMachine* Copy = Cast<UAnimGraphNode_StateMachine>(*Imported.CreateIterator());
		ASSERT_NE(Copy, nullptr);
		UAnimationStateMachineGraph* CopyGraph = Copy->EditorStateMachineGraph;
		ASSERT_NE(CopyGraph, nullptr);
		EXPECT_EQ(Utf8(CopyGraph->GetName()), "Locomotion");
		EXPECT_TRUE(Host->SubGraphs.Contains(CopyGraph));
		ASSERT_NE(CopyGraph->EntryNode, nullptr);
		// The entry must lead to the copied Idle. The SubGraphs check below confirms this, since
		// the state's graph has to belong to the copy and not to the source.
		UAnimStateNodeBase* Entry = Cast<UAnimStateNodeBase>(CopyGraph->EntryNode->GetOutputNode());
		ASSERT_NE(Entry, nullptr);
		EXPECT_EQ(Utf8(Entry->GetStateName()), "Idle");
		EXPECT_TRUE(CopyGraph->SubGraphs.Contains(Entry->GetBoundGraph()));
		TArray<UAnimStateTransitionNode*> Transitions;
		CopyGraph->GetNodesOfClass(Transitions);
		ASSERT_EQ(Transitions.Num(), 1);
		EXPECT_EQ(Utf8(Transitions[0]->GetNodeTitle(ENodeTitleType::FullTitle).ToString()), "Idle to Walk");
		EXPECT_FLOAT_EQ(Transitions[0]->CrossfadeDuration, 0.25f);
		EXPECT_TRUE(CopyGraph->SubGraphs.Contains(Transitions[0]->BoundGraph));
		EXPECT_TRUE(CompileErrors(Other).IsEmpty());

		// Pasted again, the machine's graph takes a name of its own.
		TSet<UEdGraphNode*> Again;
		FEdGraphUtilities::ImportNodesFromText(Host, Text, Again);
		ASSERT_EQ(Again.Num(), 1);
		// "Locomotion" is already taken in this host by the first paste, so the second becomes
		// "Locomotion_1".
		EXPECT_EQ(Utf8(Cast<UAnimGraphNode_StateMachine>(*Again.CreateIterator())->GetStateMachineName()), "Locomotion_1");
	}

	class FStateMachineUndoTest : public FStateMachineTest
	{
	protected:
		void SetUp() override { FStateMachineTest::SetUp(); UE::StandIn::CreateEditorEngine(); }
		// The reverse of SetUp: the engine goes first, while the objects of the base fixture still
		// exist.
		void TearDown() override { UE::StandIn::DestroyEditorEngine(); FStateMachineTest::TearDown(); }
	};

	TEST_F(FStateMachineUndoTest, OneTransactionUndoesABatchOfStateMachineEdits)
	{
		UEdGraph* AnimGraph = AnimGraphOf(Blueprint);
		// Counts are taken up front because the fixture's own machine is already in this graph,
		// and undo must leave that one alone.
		const int32 NodesBefore = AnimGraph->Nodes.Num();
		const int32 SubGraphsBefore = AnimGraph->SubGraphs.Num();
		UAnimStateTransitionNode* Transition = nullptr;
		{
			FScopedTransaction Transaction(FText::FromString(TEXT("Build Locomotion")));
			// Modify records the graph as it is now, so it must come before the machine is placed,
			// or undo would have no earlier state to return to.
			AnimGraph->Modify();
			UAnimGraphNode_StateMachine* Locomotion = PlaceStateMachine(AnimGraph);
			StateMachine = Locomotion->EditorStateMachineGraph;
			UAnimStateNode* Idle = Spawn<UAnimStateNode>(TEXT("Idle"));
			UAnimStateNode* Walk = Spawn<UAnimStateNode>(TEXT("Walk"));
			Transition = Connect(Idle, Walk);
			// The transition is recorded before its duration changes, for the same reason. The
			// transaction closes at the end of this block, before undo is called.
			Transition->Modify();
			Transition->CrossfadeDuration = 0.3f;
		}
		EXPECT_EQ(AnimGraph->Nodes.Num(), NodesBefore + 1);
		ASSERT_TRUE(GEditor->UndoTransaction());
		EXPECT_EQ(AnimGraph->Nodes.Num(), NodesBefore);
		EXPECT_EQ(AnimGraph->SubGraphs.Num(), SubGraphsBefore);
		ASSERT_TRUE(GEditor->RedoTransaction());
		EXPECT_EQ(AnimGraph->Nodes.Num(), NodesBefore + 1);
		// StateMachine and Transition are still the pointers from before the undo, so redo has to
		// bring back the same objects with their contents.
		EXPECT_EQ(StateMachine->Nodes.Num(), 4); // entry, two states, the transition
		EXPECT_FLOAT_EQ(Transition->CrossfadeDuration, 0.3f);
	}
}
