// Text of animation graphs: state-machine listings with their graph addresses, pose trees, and the Animation
// section of the Blueprint overview.
#include "../BlueprintTools/BlueprintToolsTestSupport.h"

#include "AnimGraphNode_Root.h"
#include "AnimGraphNode_SequencePlayer.h"
#include "AnimGraphNode_StateMachine.h"
#include "AnimGraphNode_TwoWayBlend.h"
#include "AnimStateAliasNode.h"
#include "AnimStateNode.h"
#include "AnimStateTransitionNode.h"
#include "AnimationGraphSchema.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "Animation/AnimSequence.h"
#include "Animation/Skeleton.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Animation/OrvaneAIAnimationTools.h"
#include "Common/OrvaneAIUtils.h"
#include "UObject/Package.h"

using namespace BlueprintToolsTest;

namespace
{
	// Checks the text that the animation helpers write for state machines, pose trees and the
	// Blueprint overview. The fixture makes a Blueprint through its factory and gives it one
	// machine, in which the entry leads to Idle and a single transition leads on to Walk. A test
	// changes that small graph, asks for the text, and compares it whole or looks for a part.
	// Addresses that appear in the text are also passed to the graph look-up, so the writer and
	// the look-up have to keep to one format.
	class FAnimGraphTextTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			Blueprint = MakeAnimBlueprint(TEXT("ABP_Hero"), true);
			// The anim graph must be found before AddMachine runs, because that helper creates its
			// node in this member.
			AnimGraph = OrvaneAIUtils::FindAnimGraph(Blueprint);
			ASSERT_NE(AnimGraph, nullptr);
			Machine = AddMachine(TEXT("Locomotion"));
			Idle = Spawn<UAnimStateNode>(Machine, TEXT("Idle"));
			Walk = Spawn<UAnimStateNode>(Machine, TEXT("Walk"));
			IdleToWalk = Connect(Machine, Idle, Walk);
			UEdGraphPin* EntryOut = OrvaneAIUtils::GetStateEntryOutputPin(Machine->EntryNode);
			ASSERT_NE(EntryOut, nullptr);
			// The pins are joined directly, without the schema's checks. The listings depend on
			// this link for their "Entry -> Idle" line.
			EntryOut->MakeLinkTo(Idle->GetInputPin());
		}

		UAnimBlueprint* MakeAnimBlueprint(const TCHAR* Name, bool bWithSkeleton)
		{
			USkeleton* Skeleton = nullptr;
			if (bWithSkeleton)
			{
				UPackage* SkeletonPackage = CreatePackage(TEXT("/Game/Anim/SK_Hero"));
				Skeleton = NewObject<USkeleton>(SkeletonPackage, USkeleton::StaticClass(), TEXT("SK_Hero"), RF_Public | RF_Standalone);
			}
			UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
			Factory->TargetSkeleton = Skeleton;
			// A Blueprint without a target skeleton has to be marked as a template, so the flag
			// follows from the missing skeleton.
			Factory->bTemplate = Skeleton == nullptr;
			// Package and asset share the name, so "ABP_Hero" gets the path
			// /Game/Anim/ABP_Hero.ABP_Hero.
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Anim/")) + Name));
			return Cast<UAnimBlueprint>(Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
		}

		UAnimationStateMachineGraph* AddMachine(const TCHAR* Name)
		{
			FGraphNodeCreator<UAnimGraphNode_StateMachine> Creator(*AnimGraph);
			UAnimGraphNode_StateMachine* Node = Creator.CreateNode(false);
			// Finalize completes the placement, and the inner graph is made in that step. Renaming
			// and reading EditorStateMachineGraph therefore have to come after it.
			Creator.Finalize();
			Node->OnRenameNode(Name);
			return Node->EditorStateMachineGraph;
		}

		template <typename NodeType>
		NodeType* Spawn(UAnimationStateMachineGraph* Graph, const TCHAR* Name = nullptr)
		{
			NodeType* Node = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<NodeType>(Graph, NewObject<NodeType>(Graph, NodeType::StaticClass()), FVector2D(0.0, 0.0), false);
			if (Node && Name) { Node->OnRenameNode(Name); }
			return Node;
		}

		UAnimStateTransitionNode* Connect(UAnimationStateMachineGraph* Graph, UAnimStateNodeBase* From, UAnimStateNodeBase* To)
		{
			UAnimStateTransitionNode* Transition = Spawn<UAnimStateTransitionNode>(Graph);
			Transition->CreateConnections(From, To);
			return Transition;
		}

		// Finds the first output that carries a pose and skips outputs of other types. The result
		// is null if the node has none, and callers use it unchecked, so pass only nodes that
		// produce a pose.
		static UEdGraphPin* PoseOutput(UEdGraphNode* Node)
		{
			for (UEdGraphPin* Candidate : Node->Pins)
			{
				if (Candidate->Direction == EGPD_Output && UAnimationGraphSchema::IsPosePin(Candidate->PinType)) { return Candidate; }
			}
			return nullptr;
		}

		// GoogleTest's fatal assertions need a function that returns void. A failure here ends
		// only this helper; the calling test goes on without the link.
		static void Feed(UEdGraphNode* From, UEdGraphNode* To, const TCHAR* InputPin)
		{
			UEdGraphPin* Input = To->FindPin(InputPin, EGPD_Input);
			ASSERT_NE(Input, nullptr) << Utf8(InputPin);
			PoseOutput(From)->MakeLinkTo(Input);
		}

		UEdGraphNode* OutputPose() const { return AnimReadHelpers::FindSinkNode(AnimGraph); }

		// Address is just the prefix written in front of graph addresses. The machine described is
		// the fixture's, whatever is passed.
		FString Listing(const FString& Address = TEXT("AnimGraph/Locomotion")) const
		{
			FString Out;
			AnimReadHelpers::DescribeStateMachine(Machine, Out, Address);
			return Out;
		}

		UAnimBlueprint* Blueprint = nullptr;
		UEdGraph* AnimGraph = nullptr;
		UAnimationStateMachineGraph* Machine = nullptr;
		UAnimStateNode* Idle = nullptr;
		UAnimStateNode* Walk = nullptr;
		UAnimStateTransitionNode* IdleToWalk = nullptr;
	};
}

TEST_F(FAnimGraphTextTest, StateMachineListingMatchesTheDocumentedExample)
{
	IdleToWalk->CrossfadeDuration = 0.25f;
	IdleToWalk->PriorityOrder = 3;
	IdleToWalk->bAutomaticRuleBasedOnSequencePlayerInState = true;
	// The full text is compared, so blank lines and the order of the sections count too. The three
	// settings above appear in the brackets as crossfade, priority and auto-rule.
	EXPECT_EQ(Utf8(Listing()),
		"Entry -> Idle\n\n"
		"States (2):\n- Idle: (empty)\n- Walk: (empty)\n\n"
		"Transitions (1):\n"
		"- Idle -> Walk [crossfade=0.25s, priority=3, auto-rule] rule: automatic rule [rule: AnimGraph/Locomotion/Idle->Walk]\n");

	IdleToWalk->PriorityOrder = 0;
	IdleToWalk->bAutomaticRuleBasedOnSequencePlayerInState = false;
	// The bracket closes right after the crossfade, which shows that priority 0 and a switched-off
	// automatic rule are left out. Find gives INDEX_NONE when the text is absent, so EXPECT_NE
	// means "contains".
	EXPECT_NE(Listing().Find(TEXT("[crossfade=0.25s] rule: ")), INDEX_NONE);
}

TEST_F(FAnimGraphTextTest, TransitionAddressesAreNumberedOnlyWhenSharedAndResolve)
{
	// The list against which shared ends are judged. With one entry there is no clash, so the
	// address has no number.
	TArray<UAnimStateTransitionNode*> All{IdleToWalk};
	EXPECT_EQ(Utf8(AnimReadHelpers::TransitionEndpointAddress(TEXT("AnimGraph/Locomotion"), IdleToWalk, All)), "AnimGraph/Locomotion/Idle->Walk");
	// An empty prefix must not leave a leading slash.
	EXPECT_EQ(Utf8(AnimReadHelpers::TransitionEndpointAddress(FString(), IdleToWalk, All)), "Idle->Walk");
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion/Idle->Walk")), IdleToWalk->BoundGraph);

	UAnimStateTransitionNode* Second = Connect(Machine, Idle, Walk);
	UAnimStateTransitionNode* Back = Connect(Machine, Walk, Idle);
	// Back stands between the other two on purpose. Second is third in the list but becomes #2,
	// because only transitions with the same two ends are counted.
	All = {IdleToWalk, Back, Second};
	const FString First = AnimReadHelpers::TransitionEndpointAddress(TEXT("AnimGraph/Locomotion"), IdleToWalk, All);
	const FString Later = AnimReadHelpers::TransitionEndpointAddress(TEXT("AnimGraph/Locomotion"), Second, All);
	EXPECT_EQ(Utf8(First), "AnimGraph/Locomotion/Idle->Walk#1");
	EXPECT_EQ(Utf8(Later), "AnimGraph/Locomotion/Idle->Walk#2");
	// Direction matters: Walk to Idle shares its address with no other transition and stays
	// without a number.
	EXPECT_EQ(Utf8(AnimReadHelpers::TransitionEndpointAddress(TEXT("AnimGraph/Locomotion"), Back, All)), "AnimGraph/Locomotion/Walk->Idle");
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, First), IdleToWalk->BoundGraph);
	// Here the look-up must count in the same order as the writer, or #1 and #2 would lead to each
	// other's rule graph.
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, Later), Second->BoundGraph);

	// The listing writes the same addresses that the look-up resolves.
	const FString Text = Listing();
	EXPECT_NE(Text.Find(TEXT("[rule: AnimGraph/Locomotion/Idle->Walk#2]")), INDEX_NONE) << Utf8(Text);
	EXPECT_EQ(Utf8(StateMachineHelpers::BoundGraphAddress(TEXT("AnimGraph/Locomotion"), Walk)), "AnimGraph/Locomotion/Walk");
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion/Walk")), Walk->GetBoundGraph());
}

TEST_F(FAnimGraphTextTest, ListingShowsAliasesCustomBlendAndMissingEnds)
{
	UAnimStateAliasNode* Anywhere = Spawn<UAnimStateAliasNode>(Machine, TEXT("Anywhere"));
	// A global alias prints as "<all states>" although its own set of states is empty.
	Anywhere->bGlobalAlias = true;
	UAnimStateAliasNode* Orphan = Spawn<UAnimStateAliasNode>(Machine, TEXT("Orphan"));
	Orphan->GetAliasedStates().Add(Walk);
	IdleToWalk->CustomTransitionGraph = NewObject<UEdGraph>(IdleToWalk, UEdGraph::StaticClass(), TEXT("CustomBlend"));
	UAnimStateTransitionNode* Dangling = Spawn<UAnimStateTransitionNode>(Machine);
	// A null source leaves that end open. It appears as "?" both in the line and in the rule
	// address.
	Dangling->CreateConnections(nullptr, Idle);

	const FString Text = Listing();
	EXPECT_NE(Text.Find(TEXT("Aliases (2):\n- Anywhere -> <all states>\n- Orphan -> Walk\n\n")), INDEX_NONE) << Utf8(Text);
	// A section with nothing to list is left out altogether, heading included.
	EXPECT_EQ(Text.Find(TEXT("Conduits")), INDEX_NONE);
	// The custom blend graph shares the transition's address and is told apart from the rule graph
	// by the "@blend" ending.
	EXPECT_NE(Text.Find(TEXT("[blend: AnimGraph/Locomotion/Idle->Walk@blend]")), INDEX_NONE) << Utf8(Text);
	EXPECT_NE(Text.Find(TEXT("- ? -> Idle")), INDEX_NONE) << Utf8(Text);
	EXPECT_NE(Text.Find(TEXT("[rule: AnimGraph/Locomotion/?->Idle]")), INDEX_NONE) << Utf8(Text);
}

TEST_F(FAnimGraphTextTest, StateSummaryNamesTheFeedingPlayerAndItsAsset)
{
	UEdGraph* StateGraph = Idle->GetBoundGraph();
	UEdGraphNode* Result = AnimReadHelpers::FindSinkNode(StateGraph);
	ASSERT_NE(Result, nullptr);
	UAnimGraphNode_SequencePlayer* Player = AddNode<UAnimGraphNode_SequencePlayer>(StateGraph, [](UAnimGraphNode_SequencePlayer*) {});
	UAnimSequence* Sequence = NewObject<UAnimSequence>(CreatePackage(TEXT("/Game/Anim/A_Idle")), UAnimSequence::StaticClass(), TEXT("A_Idle"), RF_Public | RF_Standalone);
	Player->SetAnimationAsset(Sequence);
	TArray<UEdGraphPin*> Inputs;
	AnimReadHelpers::GetPoseInputPins(Result, Inputs);
	// The state's result takes a single pose, so Inputs[0] below is the pin that decides what the
	// state plays.
	ASSERT_EQ(Inputs.Num(), 1);
	PoseOutput(Player)->MakeLinkTo(Inputs[0]);

	// The summary follows the link back from the result to the player and adds the asset's short
	// name, not its path. An unfed state would read "(empty)", as in the first test.
	EXPECT_NE(Listing().Find(TEXT("- Idle: Sequence Player [A_Idle]\n")), INDEX_NONE) << Utf8(Listing());
}

TEST_F(FAnimGraphTextTest, PoseTreeLabelsBlendInputsAndShowsSharedNodesOnce)
{
	UAnimGraphNode_TwoWayBlend* Blend = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {});
	UAnimGraphNode_SequencePlayer* Player = AddNode<UAnimGraphNode_SequencePlayer>(AnimGraph, [](UAnimGraphNode_SequencePlayer*) {});
	Feed(Blend, OutputPose(), TEXT("Result"));
	// One player feeds both inputs, so the walk reaches it twice. The second visit must print only
	// the "already shown" mark.
	Feed(Player, Blend, TEXT("A"));
	Feed(Player, Blend, TEXT("B"));

	FString Text;
	ASSERT_TRUE(AnimReadHelpers::DescribeAnimGraph(Blueprint, AnimGraph, Text));
	// Indentation grows by two spaces a level: output pose 0, blend 2, input label 4, player 6.
	// The two titles come from the helper, so this test fixes the layout and not their wording.
	const FString Expected = FString::Printf(TEXT("## ABP_Hero / AnimGraph\n\nPose tree (sink first, inputs indented):\n\n"
		"%s\n  %s\n    [A]\n      Sequence Player\n    [B]\n      Sequence Player (already shown)\n"),
		*AnimReadHelpers::NodeTitle(OutputPose()), *AnimReadHelpers::NodeTitle(Blend));
	EXPECT_TRUE(Text.StartsWith(Expected)) << Utf8(Text);
	// The total is read from the graph and includes the fixture's machine node, which is not
	// linked into the tree.
	EXPECT_NE(Text.Find(FString::Printf(TEXT("\nNodes (%d total)\n"), AnimGraph->Nodes.Num())), INDEX_NONE);
	EXPECT_NE(Text.Find(Player->GetName() + TEXT(": Sequence Player\n")), INDEX_NONE);
}

TEST_F(FAnimGraphTextTest, PinParametersShowLinksAndChangedDefaultsOnly)
{
	UAnimGraphNode_TwoWayBlend* Blend = AddNode<UAnimGraphNode_TwoWayBlend>(AnimGraph, [](UAnimGraphNode_TwoWayBlend*) {});
	Feed(Blend, OutputPose(), TEXT("Result"));
	UEdGraphPin* Alpha = Blend->FindPin(TEXT("Alpha"), EGPD_Input);
	ASSERT_NE(Alpha, nullptr);

	const auto BlendLine = [&]
	{
		FString Text;
		// The set of visited nodes is new on each call. If it were kept, the second call would
		// treat the blend as already shown.
		TSet<UEdGraphNode*> Shown;
		AnimReadHelpers::WalkPoseTree(Blend, 0, Text, Shown);
		return Text;
	};
	// Upper case changes at most the letters of the default, and such a value still counts as
	// unchanged and is not printed.
	Alpha->DefaultValue = Alpha->AutogeneratedDefaultValue.ToUpper();
	EXPECT_EQ(BlendLine().Find(TEXT("Alpha")), INDEX_NONE) << Utf8(BlendLine());
	Alpha->DefaultValue = TEXT("0.75");
	EXPECT_NE(BlendLine().Find(TEXT(" (Alpha=0.75)\n")), INDEX_NONE) << Utf8(BlendLine());
}

TEST_F(FAnimGraphTextTest, DescribeAnswersOnlyForAnimationGraphs)
{
	FString Text;
	ASSERT_TRUE(AnimReadHelpers::DescribeAnimGraph(Blueprint, Machine, Text));
	// No address is passed in here, so the helper has to work out "AnimGraph/Locomotion" for
	// itself, as the rule address below confirms.
	EXPECT_TRUE(Text.StartsWith(TEXT("## ABP_Hero / Locomotion (state machine)\n\nEntry -> Idle\n"))) << Utf8(Text);
	EXPECT_NE(Text.Find(TEXT("[rule: AnimGraph/Locomotion/Idle->Walk]")), INDEX_NONE);

	FString StateText;
	EXPECT_TRUE(AnimReadHelpers::DescribeAnimGraph(Blueprint, Walk->GetBoundGraph(), StateText));
	EXPECT_TRUE(StateText.StartsWith(TEXT("## ABP_Hero / Walk\n\nPose tree"))) << Utf8(StateText);

	UBlueprint* Actor = MakeActorBlueprint(TEXT("BP_Plain"));
	FString Untouched = TEXT("kept");
	// A refusal must return false and leave the caller's text alone. The prefilled string would
	// show any write.
	EXPECT_FALSE(AnimReadHelpers::DescribeAnimGraph(Actor, Actor->UbergraphPages[0], Untouched));
	EXPECT_FALSE(AnimReadHelpers::DescribeAnimGraph(Blueprint, nullptr, Untouched));
	EXPECT_EQ(Utf8(Untouched), "kept");
}

TEST_F(FAnimGraphTextTest, OverviewListsSkeletonGraphAndStateMachines)
{
	FString Text;
	AnimReadHelpers::AppendAnimOverview(Blueprint, Text);
	EXPECT_TRUE(Text.StartsWith(TEXT("### Animation\n- Target Skeleton: /Game/Anim/SK_Hero.SK_Hero\n"))) << Utf8(Text);
	// The node count is read at run time, so nodes added by the fixture later do not break this
	// line.
	EXPECT_NE(Text.Find(FString::Printf(TEXT("- Anim Graph: AnimGraph (%d nodes, 1 state machine(s))\n"), AnimGraph->Nodes.Num())), INDEX_NONE) << Utf8(Text);
	EXPECT_NE(Text.Find(TEXT("\n#### State Machine: Locomotion (path \"AnimGraph/Locomotion\")\nEntry -> Idle\n")), INDEX_NONE) << Utf8(Text);
	EXPECT_TRUE(Text.EndsWith(TEXT("\n\n")));

	UAnimBlueprint* Template = MakeAnimBlueprint(TEXT("ABP_Template"), false);
	FString TemplateText;
	AnimReadHelpers::AppendAnimOverview(Template, TemplateText);
	EXPECT_TRUE(TemplateText.StartsWith(TEXT("### Animation\n- Target Skeleton: None (template)\n- Anim Graph: "))) << Utf8(TemplateText);

	// The anim graph is one of the function graphs, so emptying the list removes it. The overview
	// then stops after the skeleton line and its closing blank line.
	Template->FunctionGraphs.Empty();
	FString NoGraphText;
	AnimReadHelpers::AppendAnimOverview(Template, NoGraphText);
	EXPECT_EQ(Utf8(NoGraphText), "### Animation\n- Target Skeleton: None (template)\n\n");

	FString ActorText;
	AnimReadHelpers::AppendAnimOverview(MakeActorBlueprint(TEXT("BP_Plain")), ActorText);
	// For a Blueprint of another kind nothing is appended, not even the heading.
	EXPECT_TRUE(ActorText.IsEmpty());
}
