// manage_state_machine: the request frame, the target look-up, state and entry actions and transitions, run
// through the module's handler on real Animation Blueprints.
#include "../BlueprintTools/BlueprintToolsTestSupport.h"

#include "AnimStateAliasNode.h"
#include "AnimStateConduitNode.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNode.h"
#include "AnimStateTransitionNode.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "Animation/Skeleton.h"
#include "Factories/AnimBlueprintFactory.h"
#include "Animation/OrvaneAIAnimationTools.h"
#include "Common/OrvaneAIUtils.h"
#include "UObject/Package.h"

using namespace BlueprintToolsTest;

namespace
{
	// Fixture with a new Animation Blueprint per test. Requests address it by path, and the checks
	// then read the same object through the Blueprint pointer, comparing what the answer reports
	// with the graphs that were really built.
	class FManageStateMachineTest : public FBlueprintToolsTest
	{
	protected:
		void SetUp() override
		{
			FBlueprintToolsTest::SetUp();
			UPackage* SkeletonPackage = CreatePackage(TEXT("/Game/Anim/SK_Hero"));
			USkeleton* Skeleton = NewObject<USkeleton>(SkeletonPackage, USkeleton::StaticClass(), TEXT("SK_Hero"), RF_Public | RF_Standalone);
			UAnimBlueprintFactory* Factory = NewObject<UAnimBlueprintFactory>(GetTransientPackage(), UAnimBlueprintFactory::StaticClass());
			// Set before FactoryCreateNew, which builds the Animation Blueprint for this skeleton.
			Factory->TargetSkeleton = Skeleton;
			Blueprint = Cast<UAnimBlueprint>(Factory->FactoryCreateNew(UAnimBlueprint::StaticClass(), CreatePackage(TEXT("/Game/Anim/ABP_Hero")), TEXT("ABP_Hero"), RF_Public | RF_Standalone | RF_Transactional, nullptr, nullptr));
			// A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use
			// Blueprint without checking it again.
			ASSERT_NE(Blueprint, nullptr);
		}

		/** Runs one request; the operations and extra request fields are JSON text. */
		FToolAnswer Run(const FString& Operations, const FString& Extra = FString())
		{
			// Extra lands directly after the blueprint's value, so it must start with its own
			// comma, as in ', "state_machine": "Locomotion"'. When it is empty the request names
			// no state machine.
			return CallWithText(&FOrvaneAIModule::HandleManageStateMachine,
				FString::Printf(TEXT("{\"blueprint\": \"/Game/Anim/ABP_Hero\"%s, \"operations\": %s}"), *Extra, *Operations));
		}

		/** A batch that makes Locomotion with Idle and Walk, entry on Idle, and one transition Idle->Walk. */
		FToolAnswer MakeLocomotion()
		{
			// Only the first operation names the machine; the later ones act on the machine it has
			// just made. The states must come before the entry and the transition that refer to
			// them.
			return Run(TEXT("[{\"action\":\"add_state_machine\",\"name\":\"Locomotion\"},{\"action\":\"add_state\",\"name\":\"Idle\"},")
				TEXT("{\"action\":\"add_state\",\"name\":\"Walk\"},{\"action\":\"set_entry_state\",\"state\":\"Idle\"},")
				TEXT("{\"action\":\"add_transition\",\"from\":\"Idle\",\"to\":\"Walk\"}]"));
		}

		// Index counts results, which skip request entries that are not objects. It must be in
		// range, or the array's bounds check stops the run.
		static TSharedPtr<FJsonObject> ResultAt(const FToolAnswer& Answer, int32 Index)
		{
			return Answer.Data->GetArrayField(TEXT("results"))[Index]->AsObject();
		}

		static std::string Field(const FToolAnswer& Answer, int32 Index, const TCHAR* Key)
		{
			return Utf8(ResultAt(Answer, Index)->GetStringField(Key));
		}

		// Looks the graph up by address on each call, so it also depends on address resolving. The
		// result is null when nothing is found or when the graph is not a state machine graph.
		UAnimationStateMachineGraph* Locomotion() const
		{
			return Cast<UAnimationStateMachineGraph>(OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion")));
		}

		UAnimBlueprint* Blueprint = nullptr;
	};
}

TEST_F(FManageStateMachineTest, BatchBuildsAMachineWhoseAddressesResolve)
{
	const FToolAnswer Answer = MakeLocomotion();
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 5) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 0);
	// The compile outcome belongs to the whole batch and stands beside the results, not inside one
	// of them.
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compile_success"))) << Utf8(Answer.Raw);
	EXPECT_TRUE(Answer.Data->HasTypedField<EJson::Array>(TEXT("compile_messages")));
	// The request named no state machine; the answer gives the full address of the one the batch
	// created, ready for use in a following request.
	EXPECT_EQ(Utf8(Answer.Data->GetStringField(TEXT("state_machine"))), "AnimGraph/Locomotion");

	const TSharedPtr<FJsonObject> First = ResultAt(Answer, 0);
	TArray<FString> Keys;
	First->Values.GetKeys(Keys);
	EXPECT_EQ(Utf8(FString::Join(Keys, TEXT(","))), "action,success,state_machine,graph_address");
	EXPECT_EQ(Field(Answer, 0, TEXT("graph_address")), "AnimGraph/Locomotion");
	EXPECT_EQ(Field(Answer, 2, TEXT("graph_address")), "AnimGraph/Locomotion/Walk");
	UAnimationStateMachineGraph* Machine = Locomotion();
	ASSERT_NE(Machine, nullptr);
	// The lower-case name shows that states are found without regard to case.
	UAnimStateNodeBase* Walk = StateMachineHelpers::FindStateByName(Machine, TEXT("walk"));
	ASSERT_NE(Walk, nullptr);
	// Compares with the graph the state itself owns, since a non-null result alone could be some
	// other graph.
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion/Walk")), Walk->GetBoundGraph());
	// An entry node without a link gives empty text here, so the test fails on the comparison and
	// not on a null pointer.
	EXPECT_EQ(Utf8(Machine->EntryNode->GetOutputNode() ? Cast<UAnimStateNodeBase>(Machine->EntryNode->GetOutputNode())->GetStateName() : FString()), "Idle");
	EXPECT_EQ(Field(Answer, 4, TEXT("rule_graph_address")), "AnimGraph/Locomotion/Idle->Walk");
	// A transition's graph_address and rule_graph_address must lead to the same rule graph; the
	// first is resolved as returned, the second in its written form.
	UEdGraph* Rule = OrvaneAIUtils::FindGraph(Blueprint, ResultAt(Answer, 4)->GetStringField(TEXT("graph_address")));
	ASSERT_NE(Rule, nullptr);
	EXPECT_EQ(Rule, OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion/Idle->Walk")));
	// No settings were sent with the transition, so the result omits the field altogether.
	EXPECT_FALSE(ResultAt(Answer, 4)->HasField(TEXT("properties_applied")));
}

TEST_F(FManageStateMachineTest, MissingTargetFailsEveryOperationTheSameWay)
{
	// With no state_machine in the request and none created by the batch, the target falls back to
	// AnimGraph, which is not a state machine. Four entries give three results, because 42 is not
	// an object and is skipped.
	const FToolAnswer Answer = Run(TEXT("[{\"action\":\"Get\"},{\"action\":\"add_state\",\"name\":\"Idle\"},42,{\"name\":\"x\"}]"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetArrayField(TEXT("results")).Num(), 3);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 3);
	// Both a reading and a changing action must report the same target error.
	for (int32 Index = 0; Index < 2; ++Index)
	{
		EXPECT_EQ(Field(Answer, Index, TEXT("error_code")), "NOT_A_STATE_MACHINE");
		EXPECT_EQ(Field(Answer, Index, TEXT("error")), "Graph 'AnimGraph' is a AnimationGraph, not a state machine graph");
	}
	// The last object has no action, so there is none to echo, and the missing field is reported
	// in place of the target error.
	EXPECT_FALSE(ResultAt(Answer, 2)->HasField(TEXT("action")));
	EXPECT_EQ(Field(Answer, 2, TEXT("error_code")), "MISSING_FIELD");
	// No machine was resolved, so the answer must not name one.
	EXPECT_FALSE(Answer.Data->HasField(TEXT("state_machine")));

	// A name that matches nothing gives a different code from a graph of the wrong kind, and the
	// error quotes the name as it was sent.
	const FToolAnswer Unknown = Run(TEXT("[{\"action\":\"get\"}]"), TEXT(", \"state_machine\": \"Nowhere\""));
	EXPECT_EQ(Field(Unknown, 0, TEXT("error_code")), "GRAPH_NOT_FOUND");
	EXPECT_EQ(Field(Unknown, 0, TEXT("error")), "State machine graph not found: 'Nowhere'");
	EXPECT_EQ(ResultAt(Unknown, 0)->GetArrayField(TEXT("suggestions")).Num(), 1);
}

// Each request here is refused as a whole, so the code and message are read from the answer and
// not from a result.
TEST_F(FManageStateMachineTest, RequestFrameErrors)
{
	EXPECT_EQ(Utf8(CallWithText(&FOrvaneAIModule::HandleManageStateMachine, TEXT("not json")).ErrorCode), "INVALID_JSON");
	EXPECT_EQ(Utf8(CallWithText(&FOrvaneAIModule::HandleManageStateMachine, TEXT("{\"operations\":[{}]}")).ErrorCode), "MISSING_FIELD");
	EXPECT_EQ(Utf8(Run(TEXT("[]")).Message), "'operations' must be a non-empty array");
	// An ordinary Actor Blueprint exists and can be found, so the refusal rests on its class
	// alone.
	const FString ActorPath = MakeActorBlueprint(TEXT("BP_Plain"))->GetPathName();
	const FToolAnswer Actor = CallWithText(&FOrvaneAIModule::HandleManageStateMachine, FString::Printf(TEXT("{\"blueprint\":\"%s\",\"operations\":[{\"action\":\"get\"}]}"), *ActorPath));
	EXPECT_EQ(Utf8(Actor.ErrorCode), "ANIM_BP_REQUIRED");
	EXPECT_EQ(Utf8(Actor.Message), Utf8(FString::Printf(TEXT("manage_state_machine only applies to Animation Blueprints; '%s' is a Blueprint"), *ActorPath)));
	EXPECT_EQ(Actor.Suggestions.Num(), 1);
}

TEST_F(FManageStateMachineTest, StateActionsCheckNamesAndKeepAddressesCurrent)
{
	ASSERT_TRUE(MakeLocomotion().bSuccess);
	// Results 0 and 1 fail because "IDLE" and "Idle" are the same name to the check, for adding
	// and renaming alike. Walk keeps its name after the refused rename, which lets the next
	// operation turn it into Jog.
	const FToolAnswer Answer = Run(TEXT("[{\"action\":\"add_state\",\"name\":\"IDLE\"},{\"action\":\"rename_state\",\"state\":\"Walk\",\"new_name\":\"Idle\"},")
		TEXT("{\"action\":\"rename_state\",\"state\":\"Walk\",\"new_name\":\"Jog\"},{\"action\":\"add_conduit\",\"name\":\"Gate\"},")
		TEXT("{\"action\":\"set_entry_state\",\"state\":\"Gate\"},{\"action\":\"add_state_alias\",\"name\":\"Any\",\"aliased_states\":[\"Idle\",\"Ghost\"]},")
		TEXT("{\"action\":\"explode\"}]"), TEXT(", \"state_machine\": \"Locomotion\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Utf8(Answer.Data->GetStringField(TEXT("state_machine"))), "AnimGraph/Locomotion");
	EXPECT_EQ(Field(Answer, 0, TEXT("error_code")), "STATE_EXISTS");
	EXPECT_EQ(Field(Answer, 1, TEXT("error_code")), "STATE_EXISTS");
	EXPECT_EQ(Field(Answer, 2, TEXT("graph_address")), "AnimGraph/Locomotion/Jog");
	// After the rename the old address must stop resolving and the new one must work, so callers
	// have to go on with the address returned by the operation.
	EXPECT_EQ(OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion/Walk")), nullptr);
	EXPECT_NE(OrvaneAIUtils::FindGraph(Blueprint, TEXT("AnimGraph/Locomotion/Jog")), nullptr);
	EXPECT_TRUE(ResultAt(Answer, 4)->GetBoolField(TEXT("success"))) << Utf8(Answer.Raw);
	UAnimationStateMachineGraph* Machine = Locomotion();
	// The entry pointed to Idle before. Setting it to Gate must replace that link, as a second
	// link would leave the machine with two entries.
	EXPECT_EQ(OrvaneAIUtils::GetStateEntryOutputPin(Machine->EntryNode)->LinkedTo.Num(), 1);
	EXPECT_TRUE(Machine->EntryNode->GetOutputNode()->IsA<UAnimStateConduitNode>());
	// An alias has no graph of its own, so there is no address to report.
	EXPECT_FALSE(ResultAt(Answer, 5)->HasField(TEXT("graph_address")));
	UAnimStateAliasNode* Alias = Cast<UAnimStateAliasNode>(StateMachineHelpers::FindStateByName(Machine, TEXT("Any")));
	ASSERT_NE(Alias, nullptr);
	// "Ghost" names no state. It is left out while the alias is still created, so one of the two
	// requested names remains.
	EXPECT_EQ(Alias->GetAliasedStates().Num(), 1);
	EXPECT_EQ(Field(Answer, 6, TEXT("error_code")), "UNKNOWN_ACTION");
	EXPECT_EQ(ResultAt(Answer, 6)->GetArrayField(TEXT("suggestions")).Num(), 1);
}

TEST_F(FManageStateMachineTest, DeletingAStateTakesItsTransitions)
{
	ASSERT_TRUE(MakeLocomotion().bSuccess);
	// Before the deletion there are three transitions: Idle to Walk from the fixture, then Walk to
	// Idle and Idle to Run. Deleting Walk must take the two that touch it, whether they leave or
	// enter it, and keep Idle to Run.
	const FToolAnswer Answer = Run(TEXT("[{\"action\":\"add_state\",\"name\":\"Run\"},{\"action\":\"add_transition\",\"from\":\"Walk\",\"to\":\"Idle\"},")
		TEXT("{\"action\":\"add_transition\",\"from\":\"Idle\",\"to\":\"Run\"},{\"action\":\"delete_state\",\"state\":\"walk\"},{\"action\":\"get\"}]"),
		TEXT(", \"state_machine\": \"AnimGraph/Locomotion\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// The request said "walk"; the answer gives the name as the state had it.
	EXPECT_EQ(Field(Answer, 3, TEXT("deleted_state")), "Walk");
	EXPECT_EQ(ResultAt(Answer, 3)->GetNumberField(TEXT("removed_transitions")), 2);
	const TArray<TSharedPtr<FJsonValue>>& Transitions = ResultAt(Answer, 4)->GetArrayField(TEXT("transitions"));
	ASSERT_EQ(Transitions.Num(), 1);
	EXPECT_EQ(Utf8(Transitions[0]->AsObject()->GetStringField(TEXT("to"))), "Run");
	// Idle was not deleted, so the entry link must survive the removal of its neighbour.
	EXPECT_EQ(Field(Answer, 4, TEXT("entry_state")), "Idle");
}

TEST_F(FManageStateMachineTest, TransitionSettingsAreAppliedSelectedAndListed)
{
	ASSERT_TRUE(MakeLocomotion().bSuccess);
	// The fixture already has one transition from Idle to Walk, so the first operation adds a
	// parallel one. From then on index 0 is the old transition and index 1 the new one, which the
	// second operation changes.
	const FToolAnswer Answer = Run(TEXT("[{\"action\":\"add_transition\",\"from\":\"Idle\",\"to\":\"Walk\",\"crossfade_duration\":0.3,\"priority_order\":2.9,\"blend_mode\":\"EAlphaBlendOption::Linear\"},")
		TEXT("{\"action\":\"set_transition_properties\",\"from\":\"idle\",\"to\":\"walk\",\"index\":1,\"priority_order\":-1.5},")
		TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\",\"index\":2},")
		TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\"},")
		TEXT("{\"action\":\"set_transition_properties\"},")
		TEXT("{\"action\":\"add_transition\",\"from\":\"Nope\",\"to\":\"Walk\"},")
		TEXT("{\"action\":\"get\"}]"), TEXT(", \"state_machine\": \"Locomotion\""));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// Fractions are cut off, not rounded: 2.9 becomes 2.
	EXPECT_EQ(Field(Answer, 0, TEXT("properties_applied")), "crossfade_duration=0.300, priority_order=2, blend_mode=EAlphaBlendOption::Linear");
	// Addresses count parallel transitions from 1 while the index field counts from 0, so index 1
	// is the one addressed with "#2". The first has no number.
	EXPECT_EQ(Field(Answer, 0, TEXT("rule_graph_address")), "AnimGraph/Locomotion/Idle->Walk#2");
	// Cutting goes toward zero, so -1.5 becomes -1; rounding down would give -2.
	EXPECT_EQ(Field(Answer, 1, TEXT("properties_applied")), "priority_order=-1");
	// Two transitions exist, so index 2 is the first one out of range.
	EXPECT_EQ(Field(Answer, 2, TEXT("error")), "No transition Idle -> Walk at index 2 (found 2)");
	// With no setting in the request the field is present and says "(none)", whereas
	// add_transition leaves it out.
	EXPECT_EQ(Field(Answer, 3, TEXT("properties_applied")), "(none)");
	EXPECT_EQ(Field(Answer, 4, TEXT("error")), "set_transition_properties needs either 'transition' or both 'from' and 'to'");
	// Only the endpoint that is missing is named. Walk exists, so nothing follows the blank at the
	// end, which is part of the expected text.
	EXPECT_EQ(Field(Answer, 5, TEXT("error")), "Transition endpoint(s) not found: from 'Nope' ");

	const TArray<TSharedPtr<FJsonValue>>& Listed = ResultAt(Answer, 6)->GetArrayField(TEXT("transitions"));
	ASSERT_EQ(Listed.Num(), 2);
	const TSharedPtr<FJsonObject> Second = Listed[1]->AsObject();
	// The listing shows -1 and not 2, because the second operation overwrote the priority given
	// when the transition was added.
	EXPECT_EQ(Second->GetNumberField(TEXT("priority_order")), -1);
	// The duration is stored as a float, and 0.3 read back as a double differs slightly from the
	// literal, so both sides are compared as floats.
	EXPECT_FLOAT_EQ(static_cast<float>(Second->GetNumberField(TEXT("crossfade_duration"))), 0.3f);
	// The mode was sent as "EAlphaBlendOption::Linear" but is listed by its short name.
	EXPECT_EQ(Utf8(Second->GetStringField(TEXT("blend_mode"))), "Linear");
	EXPECT_EQ(Utf8(Second->GetStringField(TEXT("rule_graph"))), "AnimGraph/Locomotion/Idle->Walk#2");

	const FString SecondName = Second->GetStringField(TEXT("node"));
	// The first operation sends the node name in capitals to show that case does not matter. The
	// second gives a wrong name together with valid endpoints: the name decides, and there is no
	// falling back to from and to.
	const FToolAnswer Delete = Run(FString::Printf(TEXT("[{\"action\":\"delete_transition\",\"transition\":\"%s\"},{\"action\":\"delete_transition\",\"transition\":\"Missing\",\"from\":\"Idle\",\"to\":\"Walk\"}]"), *SecondName.ToUpper()),
		TEXT(", \"state_machine\": \"Locomotion\""));
	EXPECT_EQ(Field(Delete, 0, TEXT("deleted_transition")), Utf8(SecondName));
	EXPECT_EQ(Field(Delete, 1, TEXT("error_code")), "TRANSITION_NOT_FOUND");
	// One transition is left, so the failed second deletion did not remove the pair's other
	// transition.
	EXPECT_EQ(StateMachineHelpers::FindTransitions(Locomotion(), TEXT("Idle"), TEXT("Walk")).Num(), 1);
}

// Each row is one operation on Locomotion (Idle, Walk, entry on Idle, one transition "Idle to Walk").
TEST_F(FManageStateMachineTest, StateNamesAndTransitionSettingsAreChecked)
{
	ASSERT_TRUE(MakeLocomotion().bSuccess);
	// Read before any row runs and compared at the end, to show that the refused priorities left
	// the stored value alone.
	const int32 PriorityBefore = StateMachineHelpers::FindTransitions(Locomotion(), TEXT("Idle"), TEXT("Walk"))[0]->PriorityOrder;
	// Code is the expected error_code; empty text stands for an operation that reports no error.
	struct FRow { const TCHAR* Operation; const char* Code; };
	// The order matters, as the rows share one blueprint. "Run Fast" has to be added before the
	// two rows that clash with it, and Walk must keep its name through the refused renames because
	// later rows use it. The refused priorities lie outside a 32-bit integer: -3e9 is below
	// -2147483648, and 1e20 is far above the upper limit.
	const FRow Rows[] = {
		// Transitions are never found as states, whatever their generated names.
		{ TEXT("{\"action\":\"set_entry_state\",\"state\":\"Idle to Walk\"}"), "STATE_NOT_FOUND" },
		{ TEXT("{\"action\":\"add_transition\",\"from\":\"Idle to Walk\",\"to\":\"Idle\"}"), "STATE_NOT_FOUND" },
		// Names holding an address separator would give addresses that never resolve.
		{ TEXT("{\"action\":\"add_state\",\"name\":\"Jump/Up\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_state\",\"name\":\"Idle->Run Fast\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_conduit\",\"name\":\"Gate#2\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_state_alias\",\"name\":\"Any@blend\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"rename_state\",\"state\":\"Walk\",\"new_name\":\"Walk/Slow\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_state_machine\",\"name\":\"Upper/Body\"}"), "INVALID_NAME" },
		{ TEXT("{\"action\":\"add_state\",\"name\":\" Crouch\"}"), "INVALID_NAME" },
		// Names are told apart as addresses tell them apart: blank and underscore are the same.
		{ TEXT("{\"action\":\"add_state\",\"name\":\"Run Fast\"}"), "" },
		{ TEXT("{\"action\":\"add_state\",\"name\":\"run_fast\"}"), "STATE_EXISTS" },
		{ TEXT("{\"action\":\"rename_state\",\"state\":\"Walk\",\"new_name\":\"Run_Fast\"}"), "STATE_EXISTS" },
		// Whole numbers out of range and unknown blend modes are refused before anything changes.
		{ TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\",\"priority_order\":1e20}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\",\"priority_order\":-3e9}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\",\"index\":1e20}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\",\"blend_mode\":\"Nonsense\"}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_transition\",\"from\":\"Walk\",\"to\":\"Idle\",\"blend_mode\":\"Nonsense\"}"), "INVALID_VALUE" },
		// A crossfade takes no time or some, never less.
		{ TEXT("{\"action\":\"set_transition_properties\",\"from\":\"Idle\",\"to\":\"Walk\",\"crossfade_duration\":-0.5}"), "INVALID_VALUE" },
		{ TEXT("{\"action\":\"add_transition\",\"from\":\"Walk\",\"to\":\"Idle\",\"crossfade_duration\":-1}"), "INVALID_VALUE" },
		// Last, since a state of that name is then rightly found: a transition's name does not take it.
		{ TEXT("{\"action\":\"add_state\",\"name\":\"idle to walk\"}"), "" },
	};
	// Each row is a request of its own, so a refused operation shows up as a failed result inside
	// a successful answer.
	for (const FRow& Row : Rows)
	{
		const FToolAnswer Answer = Run(FString::Printf(TEXT("[%s]"), Row.Operation), TEXT(", \"state_machine\": \"Locomotion\""));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Field(Answer, 0, TEXT("error_code")), Row.Code) << Utf8(Row.Operation) << "\n" << Utf8(Answer.Raw);
		// Compiling must succeed after refused rows too, which shows that they leave no broken
		// node behind.
		EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compile_success"))) << Utf8(Row.Operation) << "\n" << Utf8(Answer.Raw);
	}
	// The first row tried to move the entry to a transition's name; the entry must still lead to
	// Idle.
	const UAnimStateNodeBase* Entry = Cast<UAnimStateNodeBase>(Locomotion()->EntryNode->GetOutputNode());
	ASSERT_NE(Entry, nullptr);
	EXPECT_EQ(Utf8(Entry->GetStateName()), "Idle");
	const TArray<UAnimStateTransitionNode*> Transitions = StateMachineHelpers::FindTransitions(Locomotion(), TEXT("Idle"), TEXT("Walk"));
	// Exactly one transition must remain, which also makes the access to element 0 below valid.
	ASSERT_EQ(Transitions.Num(), 1);
	EXPECT_EQ(Transitions[0]->PriorityOrder, PriorityBefore);
	// Two rows tried to add Walk to Idle with a bad setting. None may exist, so settings have to
	// be checked before the node is created.
	EXPECT_EQ(StateMachineHelpers::FindTransitions(Locomotion(), TEXT("Walk"), TEXT("Idle")).Num(), 0);
}

// Names that the resolver cannot tell apart (left by older versions) are numbered so that each address resolves.
TEST_F(FManageStateMachineTest, AddressesOfLookAlikeStatesResolveToTheirOwnTransitions)
{
	// The third state starts as "Sprint" because add_state would refuse "Run_Fast" next to "Run
	// Fast".
	ASSERT_TRUE(Run(TEXT("[{\"action\":\"add_state_machine\",\"name\":\"Locomotion\"},{\"action\":\"add_state\",\"name\":\"Idle\"},")
		TEXT("{\"action\":\"add_state\",\"name\":\"Run Fast\"},{\"action\":\"add_state\",\"name\":\"Sprint\"}]")).bSuccess);
	UAnimStateNodeBase* Sprint = StateMachineHelpers::FindStateByName(Locomotion(), TEXT("Sprint"));
	ASSERT_NE(Sprint, nullptr);
	// Renaming on the node itself goes around the name check of rename_state and produces the pair
	// of look-alike names the test needs.
	Sprint->OnRenameNode(TEXT("Run_Fast"));
	UAnimStateNodeBase* Idle = StateMachineHelpers::FindStateByName(Locomotion(), TEXT("Idle"));
	UAnimStateNodeBase* RunFast = nullptr;
	// Walks the nodes and compares the names directly, because this comparison tells a blank from
	// an underscore and the name look-up does not.
	for (UEdGraphNode* Node : Locomotion()->Nodes)
	{
		UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node);
		if (State && State->GetStateName() == TEXT("Run Fast")) { RunFast = State; }
	}
	ASSERT_NE(RunFast, nullptr);
	// Idle gets one transition to each look-alike state. Written by name alone, both would have
	// the same address.
	for (UAnimStateNodeBase* To : { RunFast, Sprint })
	{
		// Built through the editor's own classes and not with add_transition, which takes its
		// endpoints by name and could not say which of the two states is meant.
		UAnimStateTransitionNode* Transition = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<UAnimStateTransitionNode>(Locomotion(),
			NewObject<UAnimStateTransitionNode>(Locomotion(), UAnimStateTransitionNode::StaticClass()), FVector2D(0.0, 0.0), false);
		Transition->CreateConnections(Idle, To);
	}
	const FToolAnswer Listing = Run(TEXT("[{\"action\":\"get\"}]"), TEXT(", \"state_machine\": \"Locomotion\""));
	const TArray<TSharedPtr<FJsonValue>>& Listed = ResultAt(Listing, 0)->GetArrayField(TEXT("transitions"));
	ASSERT_EQ(Listed.Num(), 2);
	// A set keeps each graph once: two addresses that resolve to the same rule graph would leave
	// one element, not two.
	TSet<UEdGraph*> Resolved;
	for (const TSharedPtr<FJsonValue>& Entry : Listed)
	{
		const FString Address = Entry->AsObject()->GetStringField(TEXT("rule_graph"));
		UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, Address);
		// Needed besides the count, since a null graph is also added to the set and would count as
		// one of the two.
		EXPECT_NE(Graph, nullptr) << Utf8(Address);
		Resolved.Add(Graph);
	}
	EXPECT_EQ(Resolved.Num(), 2) << "each address names its own rule graph";
}
