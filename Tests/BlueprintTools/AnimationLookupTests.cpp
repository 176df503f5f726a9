// Graph addresses inside Animation Blueprints: the anim graph as default, state machines and states by path, and
// transition endpoints with numbers and the blend suffix.
#include "BlueprintToolsTestSupport.h"

#include "AnimGraphNode_StateMachine.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNode.h"
#include "AnimStateTransitionNode.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "Animation/Skeleton.h"
#include "EdGraphSchema_K2.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Common/OrvaneAIUtils.h"
#include "UObject/Package.h"

using namespace BlueprintToolsTest;

namespace
{
	// Gives each test an Animation Blueprint whose anim graph holds one state machine, Locomotion,
	// with the states Idle and Walk and a single transition from Idle to Walk. Tests add further
	// machines and transitions to make addresses ambiguous.
	class FAnimationLookupTest : public FBlueprintToolsTest
	{
	protected:
		// The order matters: the machine needs the anim graph, the states need the machine, and
		// the transition needs both states. A failed assertion here makes gtest skip the test
		// body, so tests can use the fields without checking them.
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			UPackage* SkeletonPackage = CreatePackage(TEXT("/Game/Anim/SK_Hero"));
			USkeleton* Skeleton = NewObject<USkeleton>(SkeletonPackage, USkeleton::StaticClass(), TEXT("SK_Hero"), RF_Public | RF_Standalone);
			UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
			// Has to be set before FactoryCreateNew, which makes the Blueprint for this skeleton.
			Factory->TargetSkeleton = Skeleton;
			UPackage* Package = CreatePackage(TEXT("/Game/Anim/ABP_Hero"));
			Blueprint = Cast<UAnimBlueprint>(Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), Package, TEXT("ABP_Hero"), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
			ASSERT_NE(Blueprint, nullptr);
			AnimGraph = OrvaneAIUtils::FindAnimGraph(Blueprint);
			ASSERT_NE(AnimGraph, nullptr);
			Machine = AddMachine(TEXT("Locomotion"));
			Idle = Spawn<UAnimStateNode>(Machine, TEXT("Idle"));
			Walk = Spawn<UAnimStateNode>(Machine, TEXT("Walk"));
			IdleToWalk = Connect(Machine, Idle, Walk);
		}

		UAnimationStateMachineGraph* AddMachine(const TCHAR* Name)
		{
			// The creator has to be finalized before it goes out of scope. Finalize places the
			// node, which is when the machine's own graph is made, so renaming the node and
			// returning that graph can only come after it.
			FGraphNodeCreator<UAnimGraphNode_StateMachine> Creator(*AnimGraph);
			UAnimGraphNode_StateMachine* Node = Creator.CreateNode(false);
			Creator.Finalize();
			Node->OnRenameNode(Name);
			return Node->EditorStateMachineGraph;
		}

		// Places a state or a transition in a machine's graph. Transitions are spawned without a
		// name, because they are addressed by the states they join.
		template <typename NodeType>
		NodeType* Spawn(UAnimationStateMachineGraph* Graph, const TCHAR* Name = nullptr)
		{
			NodeType* Node = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<NodeType>(Graph, NewObject<NodeType>(Graph, NodeType::StaticClass()), FVector2D(0.0, 0.0), false);
			// The name is set after the spawn, since renaming a state renames the graph bound to
			// it, and addresses are matched against that name.
			if (Node && Name) { Node->OnRenameNode(Name); }
			return Node;
		}

		UAnimStateTransitionNode* Connect(UAnimationStateMachineGraph* Graph, UAnimStateNodeBase* From, UAnimStateNodeBase* To)
		{
			UAnimStateTransitionNode* Transition = Spawn<UAnimStateTransitionNode>(Graph);
			// The argument order sets the direction: From comes before the arrow in an address and
			// To after it.
			Transition->CreateConnections(From, To);
			return Transition;
		}

		// Without a candidate array only the result is tested. Tests that reuse an array empty it
		// between calls, so each comparison sees the answer of one call.
		UEdGraph* Find(const TCHAR* Address, TArray<FString>* Candidates = nullptr)
		{
			return OrvaneAIUtils::FindGraph(Blueprint, Address, Candidates);
		}

		UAnimBlueprint* Blueprint = nullptr;
		UEdGraph* AnimGraph = nullptr;
		UAnimationStateMachineGraph* Machine = nullptr;
		UAnimStateNode* Idle = nullptr;
		UAnimStateNode* Walk = nullptr;
		UAnimStateTransitionNode* IdleToWalk = nullptr;
	};
}

// Full paths start at the anim graph, while a single plain name is searched for at any depth. The
// two don't mix: "Locomotion" is found, but "Locomotion/Idle" is not.
TEST_F(FAnimationLookupTest, AnimGraphStateMachinesAndStatesByAddress)
{
	EXPECT_EQ(Find(TEXT("")), AnimGraph) << "the anim graph is an Animation Blueprint's default";
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion")), Machine);
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle")), Idle->GetBoundGraph());
	EXPECT_EQ(Find(TEXT("Locomotion")), Machine) << "nested search by plain name";
	EXPECT_EQ(Find(TEXT("AnimGraph/NoSuchMachine")), nullptr);
	EXPECT_EQ(Find(TEXT("Locomotion/Idle")), nullptr) << "a path starts at a top-level graph";

	TMap<UEdGraph*, FString> Table;
	// Walks down from the anim graph with an empty prefix and maps each graph to its path. States'
	// graphs must be in it as well as the machine's, so the walk has to go through nodes into the
	// graphs they own.
	OrvaneAIUtils::CollectGraphsRecursive(AnimGraph, FString(), Table);
	EXPECT_TRUE(Table.Contains(Machine) && Table.Contains(Idle->GetBoundGraph()) && Table.Contains(Walk->GetBoundGraph()));
	EXPECT_TRUE(Table[Machine].StartsWith(Table[AnimGraph] + TEXT("/"), ESearchCase::CaseSensitive)) << Utf8(Table[Machine]);

	ASSERT_NE(Machine->EntryNode, nullptr);
	// The entry node's first pin is the one that leads to the start state. A null node gives a
	// null pin.
	EXPECT_EQ(OrvaneAIUtils::GetStateEntryOutputPin(Machine->EntryNode), Machine->EntryNode->Pins[0]);
	EXPECT_EQ(OrvaneAIUtils::GetStateEntryOutputPin(nullptr), nullptr);
}

// Builds up one address step by step: the bare endpoint, the blend suffix, then numbers once two
// transitions join the same states.
TEST_F(FAnimationLookupTest, TransitionEndpointsInEveryForm)
{
	UEdGraph* Rule = IdleToWalk->BoundGraph;
	ASSERT_NE(Rule, nullptr);
	EXPECT_TRUE(Rule->GetName().StartsWith(TEXT("AnimationTransitionGraph_"))) << "an opaque name: only the states address it";
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk")), Rule);
	EXPECT_EQ(Find(TEXT("Idle->Walk")), Rule);
	// Blanks around the state names are ignored.
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/ Idle -> Walk ")), Rule);
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk@blend")), nullptr) << "no blend graph yet";

	UEdGraph* Blend = NewObject<UEdGraph>(IdleToWalk, TEXT("CustomBlend"));
	// This assignment is what makes the blend graph reachable; the address without the suffix must
	// go on naming the rule graph.
	IdleToWalk->CustomTransitionGraph = Blend;
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk@blend")), Blend);
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk")), Rule);
	EXPECT_EQ(Find(TEXT("AnimGraph/Idle->Walk")), nullptr) << "an endpoint on a graph that is no state machine";

	// A second transition with the same direction makes the plain address ambiguous. Numbers count
	// from 1 in the order the transitions were made, so #1 is still the first rule.
	UAnimStateTransitionNode* Second = Connect(Machine, Idle, Walk);
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk#1")), Rule);
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk#2")), Second->BoundGraph);
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk#2@blend")), nullptr) << "the second has no blend graph";
	// 0 and -1 lie below the first number and 3 past the last of two. The number has to come
	// before the blend suffix, and the state before the arrow can't be empty.
	for (const TCHAR* Bad : { TEXT("AnimGraph/Locomotion/Idle->Walk#0"), TEXT("AnimGraph/Locomotion/Idle->Walk#-1"), TEXT("AnimGraph/Locomotion/Idle->Walk#3"),
		TEXT("AnimGraph/Locomotion/Idle->Walk@blend#1"), TEXT("AnimGraph/Locomotion/->Walk") })
	{
		EXPECT_EQ(Find(Bad), nullptr) << Utf8(Bad);
	}
	TArray<FString> Candidates;
	// An ambiguous address gives no graph, rather than the first match, and lists the numbered
	// addresses instead.
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk"), &Candidates), nullptr);
	EXPECT_EQ(Candidates, (TArray<FString>{ TEXT("AnimGraph/Locomotion/Idle->Walk#1"), TEXT("AnimGraph/Locomotion/Idle->Walk#2") }));
	for (const FString& Candidate : Candidates) { EXPECT_NE(Find(*Candidate), nullptr) << Utf8(Candidate) << " is offered, so it names a graph"; }
	Candidates.Reset();
	// Only one transition has a blend graph, yet the address without a number is still refused:
	// the two transitions are told apart by their states, not by which of them has a blend graph.
	EXPECT_EQ(Find(TEXT("AnimGraph/Locomotion/Idle->Walk@blend"), &Candidates), nullptr);
	EXPECT_EQ(Candidates, (TArray<FString>{ TEXT("AnimGraph/Locomotion/Idle->Walk#1@blend") })) << "the second transition has no blend graph to offer";

	// Rule graphs of two transitions may have the same object name (each is named within its own transition): asked
	// by that name, each is offered once, by its own address, where their graph-name paths would read the same.
	ASSERT_TRUE(Second->BoundGraph->Rename(*Rule->GetName(), nullptr));
	Candidates.Reset();
	// Looks up the object name that both rule graphs now share. The answer uses transition
	// addresses, which stay distinct.
	EXPECT_EQ(Find(*Rule->GetName(), &Candidates), nullptr);
	ASSERT_EQ(Candidates, (TArray<FString>{ TEXT("AnimGraph/Locomotion/Idle->Walk#1"), TEXT("AnimGraph/Locomotion/Idle->Walk#2") }));
	// The second candidate has to lead back to the second transition's graph, so the list's order
	// and numbers agree. The assertion above guards this index.
	EXPECT_EQ(Find(*Candidates[1]), Second->BoundGraph);
}

// Adds a second machine with the same state names, then more transitions, to show how a short
// address is settled between machines.
TEST_F(FAnimationLookupTest, AmbiguityAcrossStateMachines)
{
	UAnimationStateMachineGraph* Other = AddMachine(TEXT("Combat"));
	UAnimStateNode* OtherIdle = Spawn<UAnimStateNode>(Other, TEXT("Idle"));
	UAnimStateNode* OtherWalk = Spawn<UAnimStateNode>(Other, TEXT("Walk"));
	UAnimStateTransitionNode* OtherRule = Connect(Other, OtherIdle, OtherWalk);

	TArray<FString> Candidates;
	EXPECT_EQ(Find(TEXT("Idle"), &Candidates), nullptr);
	// Combat is listed first although Locomotion was made first, so the list does not follow the
	// order of creation.
	EXPECT_EQ(Candidates, (TArray<FString>{ TEXT("AnimGraph/Combat/Idle"), TEXT("AnimGraph/Locomotion/Idle") }));

	Candidates.Reset();
	// Each machine has exactly one match, so neither has numbered addresses to offer and the
	// candidate list stays empty. The full path below still works.
	EXPECT_EQ(Find(TEXT("Idle->Walk"), &Candidates), nullptr) << "a bare endpoint that two machines hold";
	EXPECT_TRUE(Candidates.IsEmpty());
	EXPECT_EQ(Find(TEXT("AnimGraph/Combat/Idle->Walk")), OtherRule->BoundGraph);

	// Combat now holds two matches and Locomotion one. The single match wins, and Combat's
	// numbered candidates must not remain in the list beside a successful result.
	Connect(Other, OtherIdle, OtherWalk);
	Candidates.Reset();
	EXPECT_EQ(Find(TEXT("Idle->Walk"), &Candidates), IdleToWalk->BoundGraph.Get()) << "one machine still has a single match";
	EXPECT_TRUE(Candidates.IsEmpty()) << "candidates of the other machines are dropped when one hits";

	// With two transitions in each machine no single match is left, so the candidates of both are
	// offered, each with its machine in the path.
	Connect(Machine, Idle, Walk);
	Candidates.Reset();
	EXPECT_EQ(Find(TEXT("Idle->Walk"), &Candidates), nullptr);
	EXPECT_EQ(Candidates, (TArray<FString>{ TEXT("AnimGraph/Combat/Idle->Walk#1"), TEXT("AnimGraph/Combat/Idle->Walk#2"),
		TEXT("AnimGraph/Locomotion/Idle->Walk#1"), TEXT("AnimGraph/Locomotion/Idle->Walk#2") })) << "distinct addresses, each naming one transition";
	for (const FString& Candidate : Candidates) { EXPECT_NE(Find(*Candidate), nullptr) << Utf8(Candidate); }
}

// ---------------------------------------------------------------------------------------------------------
// The import's kind-of-graph filter

TEST_F(FAnimationLookupTest, ImpureNodesAreRefusedInAnAnimGraphAndPureOnesKept)
{
	// Kept to prove that a refused import leaves no node behind in the graph.
	const int32 NodesBefore = AnimGraph->Nodes.Num();
	// A branch node with exec pins going in and out, which makes it impure and so not allowed in
	// an animation graph.
	const FString Branch = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_IfThenElse Name=\"K2Node_IfThenElse_0\"\n")
		TEXT("   CustomProperties Pin (PinId=LINK_B_EXEC,PinName=\"execute\",PinType.PinCategory=\"exec\")\n")
		TEXT("   CustomProperties Pin (PinId=LINK_B_COND,PinName=\"Condition\",PinType.PinCategory=\"bool\")\n")
		TEXT("   CustomProperties Pin (PinId=LINK_B_THEN,PinName=\"then\",Direction=\"EGPD_Output\",PinType.PinCategory=\"exec\")\n")
		TEXT("End Object\n");
	// The text holds nothing but the refused node, so the whole call fails with an error that
	// names the node and its class.
	FToolAnswer Answer = Call(&FOrvaneAIModule::HandleInjectT3D, Body({ { TEXT("blueprint"), TEXT("/Game/Anim/ABP_Hero") }, { TEXT("graph"), TEXT("AnimGraph") }, { TEXT("t3d"), Branch } }));
	EXPECT_EQ(Answer.ErrorCode, TEXT("SCHEMA_MISMATCH")) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Message, TEXT("Node(s) rejected by the target graph's schema and not added: K2Node_IfThenElse_0 (K2Node_IfThenElse)."));
	// Fatal, because the next line reads the first suggestion.
	ASSERT_EQ(Answer.Suggestions.Num(), 1);
	EXPECT_TRUE(Answer.Suggestions[0].StartsWith(TEXT("This is an animation graph: impure (exec) nodes are not legal here \u2014"), ESearchCase::CaseSensitive));
	EXPECT_EQ(AnimGraph->Nodes.Num(), NodesBefore);

	// A reroute node with wildcard pins and no exec pin, so the filter has no reason to refuse it.
	const FString Knot = TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"Knot\"\n")
		TEXT("   CustomProperties Pin (PinId=LINK_KI,PinName=\"InputPin\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("   CustomProperties Pin (PinId=LINK_KO,PinName=\"OutputPin\",Direction=\"EGPD_Output\",PinType.PinCategory=\"wildcard\")\n")
		TEXT("End Object\n");
	// With one legal node beside the refused one the call succeeds: the knot is imported, and the
	// branch is counted as rejected and reported in a warning. This call names no graph, so it
	// also goes through the choice of a default graph.
	Answer = Call(&FOrvaneAIModule::HandleInjectT3D, Body({ { TEXT("blueprint"), TEXT("/Game/Anim/ABP_Hero") }, { TEXT("t3d"), Branch + Knot } }));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_imported")), 1) << "the knot stays";
	EXPECT_EQ(Answer.Data->GetIntegerField(TEXT("nodes_rejected")), 1);
	const TArray<TSharedPtr<FJsonValue>> Warnings = Answer.Data->GetArrayField(TEXT("import_warnings"));
	// More warnings may follow, but the one about rejected nodes has to come first.
	ASSERT_GE(Warnings.Num(), 1);
	EXPECT_TRUE(Warnings[0]->AsString().StartsWith(TEXT("WARNING: 1 node(s) were rejected by the target graph's schema and NOT added: "), ESearchCase::CaseSensitive)) << Utf8(Warnings[0]->AsString());
}
