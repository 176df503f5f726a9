// manage_state_machine: reads and edits the state machines of an Animation Blueprint (states, conduits, aliases,
// transitions and the entry state) in one batch, compiled once.
#include "Animation/OrvaneAIAnimationTools.h"
#include "Animation/OrvaneAIAnimationToolsShared.h"

#include "AnimGraphNode_StateMachine.h"
#include "AnimStateAliasNode.h"
#include "AnimStateConduitNode.h"
#include "AnimStateEntryNode.h"
#include "AnimStateNode.h"
#include "AnimStateNodeBase.h"
#include "AnimStateTransitionNode.h"
#include "AnimationGraph.h"
#include "AnimationStateMachineGraph.h"
#include "AnimationStateMachineSchema.h"
#include "AlphaBlend.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Logging/TokenizedMessage.h"
#include "BlueprintStructure/OrvaneAIBlueprintStructureTools.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAINames.h"
#include "Common/OrvaneAIRequestValues.h"
#include "Common/OrvaneAIUtils.h"
#include "ScopedTransaction.h"

using AnimToolHelpers::AcceptName;
using AnimToolHelpers::AddressBelowAnimGraph;
using AnimToolHelpers::FailOperation;
using AnimToolHelpers::StateNameOr;
using AnimToolHelpers::TextField;

namespace StateMachineHelpers
{
	// Builds the address from the bound graph's object name, not from the state's title. The text
	// is empty for a null node and for a node that owns no graph, such as an alias, so callers
	// leave the address field out in that case.
	FString BoundGraphAddress(const FString& StateMachineAddress, UAnimStateNodeBase* Node)
	{
		const UEdGraph* Bound = Node ? Node->GetBoundGraph() : nullptr;
		return Bound ? FString::Printf(TEXT("%s/%s"), *StateMachineAddress, *Bound->GetName()) : FString();
	}

	// Returns the first match in the order of Graph->Nodes, or null. Conduits and aliases count as
	// states here, so the three kinds share one set of names. The entry node is not a
	// UAnimStateNodeBase, so the cast drops it.
	UAnimStateNodeBase* FindStateByName(UAnimationStateMachineGraph* Graph, const FString& Name)
	{
		if (!Graph) { return nullptr; }
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			// Transitions carry generated names ("A to B") and are never addressed as states.
			UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node);
			if (State && !State->IsA<UAnimStateTransitionNode>() && OrvaneAIUtils::IsSameGraphName(State->GetStateName(), Name)) { return State; }
		}
		return nullptr;
	}
}

namespace
{
	/** The blend mode entry the text names, with or without the enum prefix; INDEX_NONE when there is none. */
	int64 FindBlendModeValue(const FString& Text)
	{
		return OrvaneAIRequestValues::FindEnumValue(StaticEnum<EAlphaBlendOption>(), Text, TEXT("EAlphaBlendOption::"));
	}
}

namespace StateMachineHelpers
{
	// Checks the values of an operation without touching a node and returns the first problem, or
	// empty text when nothing is refused. Callers run it before they spawn or modify a transition,
	// because ApplyTransitionProps passes over a bad value without reporting it. The numbers read
	// here are thrown away; just the outcome counts.
	FString FindTransitionPropsError(const FJsonObject& Operation)
	{
		int32 Priority = 0;
		FString Error;
		if (OrvaneAIRequestValues::ReadInt32Field(Operation, TEXT("priority_order"), MIN_int32, MAX_int32, Priority, Error) == OrvaneAIRequestValues::EWholeNumber::Refused)
		{
			return Error;
		}
		for (const TCHAR* Field : { TEXT("automatic_rule_trigger_time"), TEXT("min_time_before_reentry") })
		{
			float Unused = 0.0f;
			if (OrvaneAIRequestValues::ReadFloatField(Operation, Field, Unused, Error) == OrvaneAIRequestValues::EFieldValue::Refused) { return Error; }
		}
		// A blend takes no time or some: the engine's crossfade starts at 0.
		float Crossfade = 0.0f;
		// This is the one place that holds the lower bound: -0.1 is refused here, while
		// ApplyTransitionProps reads the same field without a range. Applying properties without
		// this check first would let a negative duration reach the node.
		if (OrvaneAIRequestValues::ReadFloatFieldInRange(Operation, TEXT("crossfade_duration"), 0.0f, MAX_flt, Crossfade, Error) == OrvaneAIRequestValues::EFieldValue::Refused)
		{
			return Error;
		}
		FString BlendMode;
		// An empty blend_mode passes and counts as not given, which matches the test in
		// ApplyTransitionProps. If the enum object is unavailable no name can be looked up, so the
		// check is skipped rather than refusing every text.
		if (Operation.TryGetStringField(TEXT("blend_mode"), BlendMode) && !BlendMode.IsEmpty() && StaticEnum<EAlphaBlendOption>() && FindBlendModeValue(BlendMode) == INDEX_NONE)
		{
			return FString::Printf(TEXT("Unknown blend_mode '%s' (expected e.g. Linear, Cubic, HermiteCubic, Sinusoidal, QuadraticInOut, ExpInOut, CircularInOut)"), *BlendMode);
		}
		return FString();
	}

	// Writes the fields the operation carries onto the transition and leaves the others at their
	// present values. Each write adds a "key=value" text, for example "crossfade_duration=0.250"
	// for 0.25, and the caller joins these for its answer. FindTransitionPropsError must have
	// returned empty text for the same operation, and an existing node needs its Modify() call
	// beforehand so that undo can restore it.
	TArray<FString> ApplyTransitionProps(UAnimStateTransitionNode* Transition, const FJsonObject& Operation)
	{
		TArray<FString> Applied;
		double Number = 0.0;
		bool bFlag = false;
		FString Text;
		FString Unused;
		// The node's own member is the output argument, so the line reported below prints the
		// value as stored in a float, not the number as written in the request.
		if (OrvaneAIRequestValues::ReadFloatField(Operation, TEXT("crossfade_duration"), Transition->CrossfadeDuration, Unused) == OrvaneAIRequestValues::EFieldValue::Read)
		{
			Applied.Add(FString::Printf(TEXT("crossfade_duration=%.3f"), Transition->CrossfadeDuration));
		}
		int32 Priority = 0;
		// The JSON number arrives as a double and is stored only if ToInt32 can turn it into an
		// int32; otherwise the node keeps its old priority and nothing is reported.
		if (Operation.TryGetNumberField(TEXT("priority_order"), Number) && OrvaneAIRequestValues::ToInt32(Number, MIN_int32, MAX_int32, Priority))
		{
			Transition->PriorityOrder = Priority;
			Applied.Add(FString::Printf(TEXT("priority_order=%d"), Transition->PriorityOrder));
		}
		if (Operation.TryGetStringField(TEXT("blend_mode"), Text) && !Text.IsEmpty())
		{
			const int64 Value = FindBlendModeValue(Text);
			// Keeps INDEX_NONE, which is -1, from being cast into the enum when the text names no
			// entry.
			if (Value != INDEX_NONE)
			{
				Transition->BlendMode = static_cast<EAlphaBlendOption>(Value);
				Applied.Add(FString::Printf(TEXT("blend_mode=%s"), *Text));
			}
		}
		// A flag is written when the field is present as a boolean, so an explicit false clears it
		// while a missing field leaves it alone. "disabled": false is therefore reported as
		// "disabled=false", and an operation without the field reports nothing for it.
		const auto ApplyFlag = [&](const TCHAR* Key, bool& Target)
		{
			if (!Operation.TryGetBoolField(Key, bFlag)) { return; }
			Target = bFlag;
			Applied.Add(FString::Printf(TEXT("%s=%s"), Key, bFlag ? TEXT("true") : TEXT("false")));
		};
		const auto ApplyFloat = [&](const TCHAR* Key, float& Target)
		{
			if (OrvaneAIRequestValues::ReadFloatField(Operation, Key, Target, Unused) != OrvaneAIRequestValues::EFieldValue::Read) { return; }
			Applied.Add(FString::Printf(TEXT("%s=%.3f"), Key, Target));
		};
		ApplyFlag(TEXT("automatic_rule"), Transition->bAutomaticRuleBasedOnSequencePlayerInState);
		ApplyFloat(TEXT("automatic_rule_trigger_time"), Transition->AutomaticRuleTriggerTime);
		ApplyFlag(TEXT("bidirectional"), Transition->Bidirectional);
		ApplyFlag(TEXT("disabled"), Transition->bDisabled);
		ApplyFloat(TEXT("min_time_before_reentry"), Transition->MinTimeBeforeReentry);
		return Applied;
	}

	// Collects the transitions that run from From to To; the opposite direction does not match.
	// Several transitions may join the same two states, so the result is a list in the order of
	// Graph->Nodes, and SelectTransition applies the request's index to that order. A missing end
	// is compared as empty text, so callers should pass two non-empty names. Graph must not be
	// null.
	TArray<UAnimStateTransitionNode*> FindTransitions(UAnimationStateMachineGraph* Graph, const FString& From, const FString& To)
	{
		TArray<UAnimStateTransitionNode*> Found;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			UAnimStateTransitionNode* Transition = Cast<UAnimStateTransitionNode>(Node);
			if (Transition && OrvaneAIUtils::IsSameGraphName(StateNameOr(Transition->GetPreviousState(), TEXT("")), From)
				&& OrvaneAIUtils::IsSameGraphName(StateNameOr(Transition->GetNextState(), TEXT("")), To))
			{
				Found.Add(Transition);
			}
		}
		return Found;
	}
}

namespace
{
	// Sent as the suggestion for an unknown action. The list is kept by hand: an action added to
	// Dispatch, or to RunOperation as add_state_machine is, has to be added here too.
	const TCHAR* const ValidStateMachineActions = TEXT("Valid actions: get, add_state_machine, add_state, add_conduit, add_state_alias, add_transition, set_transition_properties, set_entry_state, rename_state, delete_state, delete_transition");

	/**
	 * Why the name cannot stand in a graph address: an address separator, or blanks at its ends (the resolver trims
	 * around "->"); empty when it can.
	 */
	FString FindAddressNameProblem(const TCHAR* What, const FString& Name)
	{
		// Each separator is matched as a whole, so "A-B" passes while "A->B" and "Run/Walk" are
		// refused. A state with such a name could be created, but its address would be split in
		// the wrong place when a later request uses it.
		for (const TCHAR* Separator : {TEXT("/"), TEXT("->"), TEXT("#"), TEXT("@")})
		{
			if (Name.Contains(Separator, ESearchCase::CaseSensitive))
			{
				return FString::Printf(TEXT("%s name '%s' may not contain '/', '->', '#' or '@' (they separate the parts of a graph address)"), What, *Name);
			}
		}
		// A name such as " Idle" differs from its trimmed form "Idle" and is refused, since the
		// resolver would look for the trimmed one.
		if (Name.TrimStartAndEnd() != Name) { return FString::Printf(TEXT("%s name '%s' may not begin or end with blanks"), What, *Name); }
		return FString();
	}

	/**
	 * The address a tool writes for a graph: Preferred when the resolver takes it to that very graph, else Fallback.
	 * Rule graphs of different transitions may share an object name, so "machine/<rule graph name>" can name another.
	 */
	FString ResolvingAddress(UBlueprint* Blueprint, const UEdGraph* Graph, const FString& Preferred, const FString& Fallback)
	{
		// Compares the graph objects, not their names, because another graph with the same name is
		// the very case to detect. Fallback is returned as given, without being resolved.
		return OrvaneAIUtils::FindGraph(Blueprint, Preferred) == Graph ? Preferred : Fallback;
	}

	/** The name rule for states, then what a graph address needs of the name. */
	bool AcceptStateName(const TCHAR* What, const FString& Name, const TCHAR* Field, FJsonObject& Result)
	{
		if (!AcceptName(Name, Field, OrvaneAINames::ENameKind::State, Result)) { return false; }
		const FString NameProblem = FindAddressNameProblem(What, Name);
		// Relies on FailOperation returning false after it has written the error into Result, so
		// one expression both reports the problem and gives the verdict. The other methods return
		// its value directly for the same reason.
		return NameProblem.IsEmpty() || FailOperation(Result, TEXT("INVALID_NAME"), NameProblem);
	}

	// Returns a separate array of pointers, so a caller can remove nodes from the graph while it
	// walks the result. DeleteState depends on this: looping over Graph->Nodes there would change
	// the array being iterated.
	TArray<UAnimStateTransitionNode*> AllTransitionsOf(const UAnimationStateMachineGraph* Graph)
	{
		TArray<UAnimStateTransitionNode*> Transitions;
		for (UEdGraphNode* Node : Graph->Nodes)
		{
			if (UAnimStateTransitionNode* Transition = Cast<UAnimStateTransitionNode>(Node)) { Transitions.Add(Transition); }
		}
		return Transitions;
	}

	FString SeverityWord(EMessageSeverity::Type Severity)
	{
		switch (Severity)
		{
		case EMessageSeverity::Error: return TEXT("error");
		case EMessageSeverity::Warning: return TEXT("warning");
		case EMessageSeverity::Info: return TEXT("info");
		default: return TEXT("note");
		}
	}

	/** One request of manage_state_machine: the Blueprint, the target state machine and the batch's results. */
	class FStateMachineBatch
	{
	public:
		FStateMachineBatch(UBlueprint* InBlueprint, const FString& InRequestedTarget)
			: Blueprint(InBlueprint), RequestedTarget(InRequestedTarget) {}

		// Runs the operations in order, each on the graph as the earlier ones left it, and goes on
		// after a failure. Changes made before a failed operation stay in place. Array entries
		// that are not JSON objects are passed over with no result and no count, so [object, 5,
		// object] gives two results.
		void Run(const TArray<TSharedPtr<FJsonValue>>& Operations)
		{
			for (const TSharedPtr<FJsonValue>& Value : Operations)
			{
				const TSharedPtr<FJsonObject>* Operation = nullptr;
				if (!Value.IsValid() || !Value->TryGetObject(Operation) || !Operation || !Operation->IsValid()) { continue; }
				TSharedRef<FJsonObject> Result = MakeShared<FJsonObject>();
				// The returned bool decides which counter grows, while Result carries the details.
				// An operation therefore has to return false whenever it has written an error, or
				// the totals would disagree with the results.
				const bool bSucceeded = RunOperation(**Operation, *Result);
				(bSucceeded ? Succeeded : Failed)++;
				Results.Add(MakeShared<FJsonValueObject>(Result));
			}
		}

		TSharedRef<FJsonObject> Answer(const FCompilerResultsLog& Log) const
		{
			TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
			Data->SetNumberField(TEXT("operations_succeeded"), Succeeded);
			Data->SetNumberField(TEXT("operations_failed"), Failed);
			Data->SetArrayField(TEXT("results"), Results);
			// Reads the status the Blueprint holds at this moment, so the compile must have
			// finished before Answer is called. A compile that gives warnings but no errors still
			// counts as success.
			Data->SetBoolField(TEXT("compile_success"), Blueprint->Status != BS_Error);
			TArray<TSharedPtr<FJsonValue>> Messages;
			for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
			{
				TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("severity"), SeverityWord(Message->GetSeverity()));
				Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
				Messages.Add(MakeShared<FJsonValueObject>(Entry));
			}
			Data->SetArrayField(TEXT("compile_messages"), Messages);
			// The address is empty when no state machine was found or created during the batch,
			// and the field is then left out.
			if (!TargetAddress.IsEmpty()) { Data->SetStringField(TEXT("state_machine"), TargetAddress); }
			return Data;
		}

	private:
		bool RunOperation(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString Action = TextField(Operation, TEXT("action"));
			if (Action.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'action' field is required")); }
			Result.SetStringField(TEXT("action"), Action);
			// Placed now so it stays second; a failure overwrites it in place.
			Result.SetBoolField(TEXT("success"), true);
			// Handled before the target lookup because it creates the target itself. A batch can
			// thus begin with add_state_machine and go on with add_state, although no state
			// machine existed when the request arrived.
			if (Action.Equals(TEXT("add_state_machine"), ESearchCase::IgnoreCase)) { return AddStateMachine(Operation, Result); }

			// The lookup waits for the first operation that needs it and runs at most once, and a
			// failure is remembered. For example, with an unknown target, add_state fails, a
			// following add_state_machine sets Target, and the next add_state then works on the
			// new machine. Without a successful add_state_machine, each later operation repeats
			// the same TargetError.
			if (!bTargetLookedUp) { LookUpTarget(); }
			bTargetLookedUp = true;
			if (!Target) { return FailOperation(Result, TargetError.Code, TargetError.Message, TargetError.Suggestions); }
			return Dispatch(Action, Operation, Result);
		}

		// Called only with a non-null Target, which the methods below use without checking again.
		// Action names are compared without regard to case.
		bool Dispatch(const FString& Action, const FJsonObject& Operation, FJsonObject& Result)
		{
			const auto Is = [&Action](const TCHAR* Name) { return Action.Equals(Name, ESearchCase::IgnoreCase); };
			if (Is(TEXT("get"))) { return Get(Result); }
			// States, conduits and aliases share one method; the class passed in decides which
			// node is made, and Action is used in the error texts.
			if (Is(TEXT("add_state"))) { return AddStateNode(UAnimStateNode::StaticClass(), Action, Operation, Result); }
			if (Is(TEXT("add_conduit"))) { return AddStateNode(UAnimStateConduitNode::StaticClass(), Action, Operation, Result); }
			if (Is(TEXT("add_state_alias"))) { return AddStateNode(UAnimStateAliasNode::StaticClass(), Action, Operation, Result); }
			if (Is(TEXT("add_transition"))) { return AddTransition(Operation, Result); }
			if (Is(TEXT("set_transition_properties"))) { return SetTransitionProperties(Action, Operation, Result); }
			if (Is(TEXT("delete_transition"))) { return DeleteTransition(Action, Operation, Result); }
			if (Is(TEXT("set_entry_state"))) { return SetEntryState(Operation, Result); }
			if (Is(TEXT("rename_state"))) { return RenameState(Operation, Result); }
			if (Is(TEXT("delete_state"))) { return DeleteState(Operation, Result); }
			return FailOperation(Result, TEXT("UNKNOWN_ACTION"), FString::Printf(TEXT("Unknown action: %s"), *Action), {ValidStateMachineActions});
		}

		// Ends in one of two conditions: Target and TargetAddress are set, or Target stays null
		// and TargetError says why. A graph of another type gets its own error code, so the caller
		// can tell a wrong address from one that leads to the wrong kind of graph.
		void LookUpTarget()
		{
			TArray<FString> Candidates;
			UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, RequestedTarget, &Candidates);
			if (UAnimationStateMachineGraph* Machine = Cast<UAnimationStateMachineGraph>(Graph))
			{
				Target = Machine;
				TargetAddress = AddressBelowAnimGraph(Blueprint, Machine, RequestedTarget);
				return;
			}
			if (Graph)
			{
				TargetError = {TEXT("NOT_A_STATE_MACHINE"), FString::Printf(TEXT("Graph '%s' is a %s, not a state machine graph"), *Graph->GetName(), *Graph->GetClass()->GetName()), {}};
				return;
			}
			TargetError = {TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("State machine graph not found: '%s'"), *RequestedTarget), {}};
			// Candidates matter only when no graph came back: they are the paths the requested
			// text could have meant, and listing them lets the caller choose one.
			if (Candidates.Num() > 0) { TargetError.Suggestions.Add(FString::Printf(TEXT("Ambiguous \u2014 address one by path: %s"), *FString::Join(Candidates, TEXT(", ")))); }
			TargetError.Suggestions.Add(TEXT("Address the state machine graph, e.g. \"AnimGraph/Locomotion\". Create one first with add_state_machine."));
		}

		bool Get(FJsonObject& Result) const
		{
			Result.SetStringField(TEXT("state_machine"), TargetAddress);
			// Follows the link from the entry node to the state it leads to. In a machine whose
			// entry is not connected, entry_state is missing from the answer rather than empty.
			const UAnimStateNodeBase* EntryState = Target->EntryNode ? Cast<UAnimStateNodeBase>(Target->EntryNode->GetOutputNode()) : nullptr;
			if (EntryState && !EntryState->GetStateName().IsEmpty()) { Result.SetStringField(TEXT("entry_state"), EntryState->GetStateName()); }

			TArray<TSharedPtr<FJsonValue>> States;
			for (UEdGraphNode* Node : Target->Nodes)
			{
				const UAnimStateNodeBase* State = Cast<UAnimStateNodeBase>(Node);
				// Transition nodes also derive from UAnimStateNodeBase, so the cast alone would
				// list them among the states. They are reported separately below.
				if (!State || State->IsA<UAnimStateTransitionNode>()) { continue; }
				TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("name"), State->GetStateName());
				Entry->SetStringField(TEXT("kind"), State->IsA<UAnimStateConduitNode>() ? TEXT("conduit") : State->IsA<UAnimStateAliasNode>() ? TEXT("alias") : TEXT("state"));
				if (const UEdGraph* Bound = State->GetBoundGraph())
				{
					// Offers the address with the state's name first and uses the graph's object
					// name when that does not lead back to this very graph.
					Entry->SetStringField(TEXT("bound_graph"), ResolvingAddress(Blueprint, Bound, TargetAddress + TEXT("/") + State->GetStateName(), TargetAddress + TEXT("/") + Bound->GetName()));
				}
				States.Add(MakeShared<FJsonValueObject>(Entry));
			}
			Result.SetArrayField(TEXT("states"), States);

			// Gathered once before the loop, because TransitionEndpointAddress takes the complete
			// list of transitions for each address it builds.
			const TArray<UAnimStateTransitionNode*> All = AllTransitionsOf(Target);
			const UEnum* BlendEnum = StaticEnum<EAlphaBlendOption>();
			TArray<TSharedPtr<FJsonValue>> Transitions;
			for (UAnimStateTransitionNode* Transition : All)
			{
				TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
				const FString Address = AnimReadHelpers::TransitionEndpointAddress(TargetAddress, Transition, All);
				// An end that is not connected is shown as "?", so a loose transition still
				// appears in the list and can be edited or deleted through its node name.
				Entry->SetStringField(TEXT("from"), StateNameOr(Transition->GetPreviousState(), TEXT("?")));
				Entry->SetStringField(TEXT("to"), StateNameOr(Transition->GetNextState(), TEXT("?")));
				Entry->SetStringField(TEXT("node"), Transition->GetName());
				Entry->SetStringField(TEXT("rule_graph"), Address);
				Entry->SetBoolField(TEXT("has_custom_blend"), Transition->CustomTransitionGraph != nullptr);
				// The custom blend graph is addressed as the transition's own address plus
				// "@blend". This is one reason state names may not contain '@'.
				if (Transition->CustomTransitionGraph) { Entry->SetStringField(TEXT("custom_blend_graph"), Address + TEXT("@blend")); }
				Entry->SetNumberField(TEXT("priority_order"), Transition->PriorityOrder);
				Entry->SetNumberField(TEXT("crossfade_duration"), Transition->CrossfadeDuration);
				// Gives the short entry name without the enum prefix, a form that
				// set_transition_properties accepts again as blend_mode.
				if (BlendEnum) { Entry->SetStringField(TEXT("blend_mode"), BlendEnum->GetNameStringByValue(static_cast<int64>(Transition->BlendMode))); }
				Entry->SetBoolField(TEXT("automatic_rule"), Transition->bAutomaticRuleBasedOnSequencePlayerInState);
				Entry->SetBoolField(TEXT("bidirectional"), Transition->Bidirectional);
				Entry->SetBoolField(TEXT("disabled"), Transition->bDisabled);
				Transitions.Add(MakeShared<FJsonValueObject>(Entry));
			}
			Result.SetArrayField(TEXT("transitions"), Transitions);
			return true;
		}

		bool AddStateMachine(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString Name = TextField(Operation, TEXT("name"));
			if (Name.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'name' is required for add_state_machine")); }
			if (!AcceptStateName(TEXT("State machine"), Name, TEXT("name"), Result)) { return false; }
			FString HostText = RequestedTarget;
			// In this operation "state_machine" names the graph that will hold the new machine,
			// and it takes precedence over the target of the request. An empty value selects the
			// main anim graph. If the request targets "AnimGraph/Locomotion", that state machine
			// graph is no valid host, so the operation has to name one itself, even if only with
			// an empty text.
			if (Operation.HasField(TEXT("state_machine"))) { HostText = TextField(Operation, TEXT("state_machine")); }
			UEdGraph* Host = HostText.IsEmpty() ? OrvaneAIUtils::FindAnimGraph(Blueprint) : OrvaneAIUtils::FindGraph(Blueprint, HostText);
			// The graph inside a state is also a UAnimationGraph, so a machine can be nested
			// there. A state machine graph is not one and is refused.
			if (!Host || !Host->IsA<UAnimationGraph>())
			{
				return FailOperation(Result, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Host anim graph not found or not an anim graph: '%s'"), *HostText));
			}

			Host->Modify();
			UAnimGraphNode_StateMachine* Node = NewObject<UAnimGraphNode_StateMachine>(Host, UAnimGraphNode_StateMachine::StaticClass());
			Host->AddNode(Node, false, false);
			Node->CreateNewGuid();
			// PostPlacedNewNode creates the inner state machine graph, so it must run before
			// EditorStateMachineGraph is read below. The node has to be in its host graph by then.
			Node->PostPlacedNewNode();
			Node->AllocateDefaultPins();
			UAnimationStateMachineGraph* Machine = Node->EditorStateMachineGraph;
			if (!Machine) { return FailOperation(Result, TEXT("CREATE_FAILED"), TEXT("State machine graph was not created")); }
			FBlueprintEditorUtils::RenameGraph(Machine, Name);

			// From here on the batch works on the new machine, even if an earlier operation used
			// another one.
			Target = Machine;
			// A machine inside a state's graph lies deeper than its host's name: its address is the whole path.
			TargetAddress = AddressBelowAnimGraph(Blueprint, Machine, FString::Printf(TEXT("%s/%s"), *Host->GetName(), *Machine->GetName()));
			// Without this, the next operation could run LookUpTarget and replace the new machine
			// with the one the request named.
			bTargetLookedUp = true;
			Result.SetStringField(TEXT("state_machine"), Machine->GetName());
			Result.SetStringField(TEXT("graph_address"), TargetAddress);
			return true;
		}

		bool AddStateNode(UClass* NodeClass, const FString& Action, const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString Name = TextField(Operation, TEXT("name"));
			if (Name.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), FString::Printf(TEXT("'name' is required for %s"), *Action)); }
			if (!AcceptStateName(TEXT("State"), Name, TEXT("name"), Result)) { return false; }
			// Later operations address states by name alone, so a second node with the same name
			// could not be reached. The test covers states, conduits and aliases together,
			// whichever kind is being added.
			if (StateMachineHelpers::FindStateByName(Target, Name))
			{
				return FailOperation(Result, TEXT("STATE_EXISTS"), FString::Printf(TEXT("A state/conduit/alias named '%s' already exists in this state machine"), *Name));
			}
			Target->Modify();
			UAnimStateNodeBase* Node = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<UAnimStateNodeBase>(Target, NewObject<UAnimStateNodeBase>(Target, NodeClass), FVector2D(0.0, 0.0), false);
			if (!Node) { return FailOperation(Result, TEXT("CREATE_FAILED"), FString::Printf(TEXT("Failed to create %s"), *Action)); }
			// Spawning gives the node a default name, so the requested one is set afterwards. For
			// states and conduits this renames the bound graph, which is why the address below is
			// built after this call.
			Node->OnRenameNode(Name);
			if (UAnimStateAliasNode* Alias = Cast<UAnimStateAliasNode>(Node)) { SetAliasTargets(Alias, Operation); }

			Result.SetStringField(TEXT("name"), Node->GetStateName());
			Result.SetStringField(TEXT("node"), Node->GetName());
			const FString Address = StateMachineHelpers::BoundGraphAddress(TargetAddress, Node);
			if (!Address.IsEmpty()) { Result.SetStringField(TEXT("graph_address"), Address); }
			return true;
		}

		// Marks the alias as global or fills its list of states. Names are looked up in the
		// machine as it is now, so a state must be added earlier in the batch than the alias that
		// refers to it. Entries that are not text or match no state are passed over.
		void SetAliasTargets(UAnimStateAliasNode* Alias, const FJsonObject& Operation) const
		{
			bool bGlobal = false;
			Operation.TryGetBoolField(TEXT("global"), bGlobal);
			Alias->bGlobalAlias = bGlobal;
			const TArray<TSharedPtr<FJsonValue>>* Names = nullptr;
			// A global alias stands for all states, so aliased_states is not read when "global" is
			// true.
			if (bGlobal || !Operation.TryGetArrayField(TEXT("aliased_states"), Names)) { return; }
			Alias->GetAliasedStates().Empty();
			for (const TSharedPtr<FJsonValue>& Name : *Names)
			{
				FString Text;
				if (!Name.IsValid() || !Name->TryGetString(Text)) { continue; }
				if (UAnimStateNodeBase* State = StateMachineHelpers::FindStateByName(Target, Text)) { Alias->GetAliasedStates().Add(State); }
			}
		}

		bool SetEntryState(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString Name = TextField(Operation, TEXT("state"));
			if (Name.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'state' is required for set_entry_state")); }
			UAnimStateNodeBase* State = StateMachineHelpers::FindStateByName(Target, Name);
			if (!State) { return FailOperation(Result, TEXT("STATE_NOT_FOUND"), FString::Printf(TEXT("State not found: '%s'"), *Name)); }
			if (!Target->EntryNode) { return FailOperation(Result, TEXT("NO_ENTRY_NODE"), TEXT("State machine has no entry node")); }
			UEdGraphPin* EntryOutput = OrvaneAIUtils::GetStateEntryOutputPin(Target->EntryNode);
			UEdGraphPin* StateInput = State->GetInputPin();
			// Both pins are checked before any link is broken, so a failure here leaves the
			// previous entry state connected.
			if (!EntryOutput || !StateInput) { return FailOperation(Result, TEXT("PIN_NOT_FOUND"), TEXT("Entry output or state input pin missing")); }
			Target->EntryNode->Modify();
			State->Modify();
			// MakeLinkTo only adds a link and does not apply the schema's rules. The old link has
			// to go first, or the entry node would lead to two states. Both nodes were passed to
			// Modify() above so that undo restores their links.
			EntryOutput->BreakAllPinLinks(false);
			EntryOutput->MakeLinkTo(StateInput);
			Result.SetStringField(TEXT("entry_state"), State->GetStateName());
			return true;
		}

		bool RenameState(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString Name = TextField(Operation, TEXT("state"));
			const FString NewName = TextField(Operation, TEXT("new_name"));
			if (Name.IsEmpty() || NewName.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'state' and 'new_name' are required for rename_state")); }
			UAnimStateNodeBase* State = StateMachineHelpers::FindStateByName(Target, Name);
			if (!State) { return FailOperation(Result, TEXT("STATE_NOT_FOUND"), FString::Printf(TEXT("State not found: '%s'"), *Name)); }
			if (!AcceptStateName(TEXT("State"), NewName, TEXT("new_name"), Result)) { return false; }
			const UAnimStateNodeBase* Holder = StateMachineHelpers::FindStateByName(Target, NewName);
			// The lookup may return the state being renamed, when the new name still matches its
			// current one. That is no conflict and is let through; only another node holding the
			// name blocks the rename.
			if (Holder && Holder != State)
			{
				return FailOperation(Result, TEXT("STATE_EXISTS"), FString::Printf(TEXT("A state named '%s' already exists"), *NewName));
			}
			State->Modify();
			State->OnRenameNode(NewName);
			Result.SetStringField(TEXT("old_name"), Name);
			Result.SetStringField(TEXT("new_name"), State->GetStateName());
			// Built after the rename because the bound graph's name changes with the state's, so
			// an address handed out earlier for this state no longer fits.
			const FString Address = StateMachineHelpers::BoundGraphAddress(TargetAddress, State);
			if (!Address.IsEmpty()) { Result.SetStringField(TEXT("graph_address"), Address); }
			return true;
		}

		bool DeleteState(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString Name = TextField(Operation, TEXT("state"));
			if (Name.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'state' is required for delete_state")); }
			UAnimStateNodeBase* State = StateMachineHelpers::FindStateByName(Target, Name);
			if (!State) { return FailOperation(Result, TEXT("STATE_NOT_FOUND"), FString::Printf(TEXT("State not found: '%s'"), *Name)); }
			int32 Removed = 0;
			// Transitions go before the state because they are found through their links to it,
			// and removing the state first would break those links. A transition from the state to
			// itself meets both conditions but is removed and counted once.
			for (UAnimStateTransitionNode* Transition : AllTransitionsOf(Target))
			{
				if (Transition->GetPreviousState() != State && Transition->GetNextState() != State) { continue; }
				// The last argument, true, holds back the recompile that RemoveNode would
				// otherwise start for each node. The request handler compiles after the whole
				// batch.
				FBlueprintEditorUtils::RemoveNode(Blueprint, Transition, true);
				++Removed;
			}
			// Read before the removal, while the node still has the bound graph that its name
			// comes from.
			const FString DeletedName = State->GetStateName();
			FBlueprintEditorUtils::RemoveNode(Blueprint, State, true);
			Result.SetStringField(TEXT("deleted_state"), DeletedName);
			Result.SetNumberField(TEXT("removed_transitions"), Removed);
			return true;
		}

		bool AddTransition(const FJsonObject& Operation, FJsonObject& Result)
		{
			const FString From = TextField(Operation, TEXT("from"));
			const FString To = TextField(Operation, TEXT("to"));
			if (From.IsEmpty() || To.IsEmpty()) { return FailOperation(Result, TEXT("MISSING_FIELD"), TEXT("'from' and 'to' are required for add_transition")); }
			UAnimStateNodeBase* FromState = StateMachineHelpers::FindStateByName(Target, From);
			UAnimStateNodeBase* ToState = StateMachineHelpers::FindStateByName(Target, To);
			if (!FromState || !ToState)
			{
				// Names the missing ends, so with both unknown the text ends in "from 'A' to 'B'".
				// The temporary strings behind the two pointers live until the whole expression
				// ends, which is after Printf has copied them.
				return FailOperation(Result, TEXT("STATE_NOT_FOUND"), FString::Printf(TEXT("Transition endpoint(s) not found: %s%s"),
					FromState ? TEXT("") : *FString::Printf(TEXT("from '%s' "), *From), ToState ? TEXT("") : *FString::Printf(TEXT("to '%s'"), *To)));
			}
			// Checked before the node is spawned, so a refused value leaves no half-configured
			// transition in the graph.
			const FString PropsError = StateMachineHelpers::FindTransitionPropsError(Operation);
			if (!PropsError.IsEmpty()) { return FailOperation(Result, TEXT("INVALID_VALUE"), PropsError); }
			Target->Modify();
			UAnimStateTransitionNode* Transition = FEdGraphSchemaAction_NewStateNode::SpawnNodeFromTemplate<UAnimStateTransitionNode>(Target, NewObject<UAnimStateTransitionNode>(Target, UAnimStateTransitionNode::StaticClass()), FVector2D(0.0, 0.0), false);
			if (!Transition) { return FailOperation(Result, TEXT("CREATE_FAILED"), TEXT("Failed to create transition")); }
			Transition->CreateConnections(FromState, ToState);
			const TArray<FString> Applied = StateMachineHelpers::ApplyTransitionProps(Transition, Operation);

			Result.SetStringField(TEXT("from"), From);
			Result.SetStringField(TEXT("to"), To);
			Result.SetStringField(TEXT("transition"), Transition->GetName());
			// Has to follow CreateConnections, since the address is built from the two ends. The
			// list of transitions is fetched again here so that it includes the new one.
			const FString Address = AnimReadHelpers::TransitionEndpointAddress(TargetAddress, Transition, AllTransitionsOf(Target));
			if (Transition->BoundGraph) { Result.SetStringField(TEXT("graph_address"), RuleGraphAddress(Transition, Address)); }
			if (!Address.IsEmpty()) { Result.SetStringField(TEXT("rule_graph_address"), Address); }
			if (Applied.Num() > 0) { Result.SetStringField(TEXT("properties_applied"), FString::Join(Applied, TEXT(", "))); }
			return true;
		}

		/** "machine/<rule graph name>" when that resolves to the transition's rule graph, else its endpoint address. */
		FString RuleGraphAddress(const UAnimStateTransitionNode* Transition, const FString& EndpointAddress) const
		{
			// Callers must check that BoundGraph is not null, because its name is read here
			// without a test.
			return ResolvingAddress(Blueprint, Transition->BoundGraph, TargetAddress + TEXT("/") + Transition->BoundGraph->GetName(), EndpointAddress);
		}

		/** The transition an edit names, by node name or by its two ends and index; null after failing the result. */
		UAnimStateTransitionNode* SelectTransition(const FString& Action, const FJsonObject& Operation, FJsonObject& Result) const
		{
			const FString NodeName = TextField(Operation, TEXT("transition"));
			if (!NodeName.IsEmpty())
			{
				// A node name outranks the two ends: when "transition" is given, "from", "to" and
				// "index" are not read, and an unknown name fails rather than falling back to
				// them.
				for (UAnimStateTransitionNode* Transition : AllTransitionsOf(Target))
				{
					if (Transition->GetName().Equals(NodeName, ESearchCase::IgnoreCase)) { return Transition; }
				}
				FailOperation(Result, TEXT("TRANSITION_NOT_FOUND"), FString::Printf(TEXT("No transition node named '%s'"), *NodeName));
				return nullptr;
			}
			const FString From = TextField(Operation, TEXT("from"));
			const FString To = TextField(Operation, TEXT("to"));
			if (From.IsEmpty() || To.IsEmpty())
			{
				FailOperation(Result, TEXT("MISSING_FIELD"), FString::Printf(TEXT("%s needs either 'transition' or both 'from' and 'to'"), *Action));
				return nullptr;
			}
			const TArray<UAnimStateTransitionNode*> Candidates = StateMachineHelpers::FindTransitions(Target, From, To);
			// Without an index the first match is taken, even if several transitions join the same
			// states.
			int32 Index = 0;
			FString IndexError;
			if (OrvaneAIRequestValues::ReadInt32Field(Operation, TEXT("index"), MIN_int32, MAX_int32, Index, IndexError) == OrvaneAIRequestValues::EWholeNumber::Refused)
			{
				FailOperation(Result, TEXT("INVALID_VALUE"), IndexError);
				return nullptr;
			}
			// With two transitions from Idle to Run, index 1 picks the second and index 2 fails
			// with "found 2". When there is no match at all, the default 0 fails as well, since 0
			// >= 0, so the array access below stays within bounds.
			if (Index < 0 || Index >= Candidates.Num())
			{
				FailOperation(Result, TEXT("TRANSITION_NOT_FOUND"), FString::Printf(TEXT("No transition %s -> %s at index %d (found %d)"), *From, *To, Index, Candidates.Num()));
				return nullptr;
			}
			return Candidates[Index];
		}

		bool SetTransitionProperties(const FString& Action, const FJsonObject& Operation, FJsonObject& Result)
		{
			UAnimStateTransitionNode* Transition = SelectTransition(Action, Operation, Result);
			if (!Transition) { return false; }
			const FString PropsError = StateMachineHelpers::FindTransitionPropsError(Operation);
			// Returns before Modify() and before any write, so one refused value means none of the
			// operation's properties are applied.
			if (!PropsError.IsEmpty()) { return FailOperation(Result, TEXT("INVALID_VALUE"), PropsError); }
			Transition->Modify();
			const TArray<FString> Applied = StateMachineHelpers::ApplyTransitionProps(Transition, Operation);
			Result.SetStringField(TEXT("transition"), Transition->GetName());
			if (Transition->BoundGraph)
			{
				Result.SetStringField(TEXT("graph_address"), RuleGraphAddress(Transition, AnimReadHelpers::TransitionEndpointAddress(TargetAddress, Transition, AllTransitionsOf(Target))));
			}
			// An operation that names no property still succeeds and reports "(none)".
			Result.SetStringField(TEXT("properties_applied"), Applied.Num() > 0 ? FString::Join(Applied, TEXT(", ")) : FString(TEXT("(none)")));
			return true;
		}

		// Removing one of several transitions between the same states moves the later ones down:
		// after index 0 is deleted, the former index 1 is index 0 for the next operation of the
		// batch.
		bool DeleteTransition(const FString& Action, const FJsonObject& Operation, FJsonObject& Result)
		{
			UAnimStateTransitionNode* Transition = SelectTransition(Action, Operation, Result);
			if (!Transition) { return false; }
			const FString Name = Transition->GetName();
			FBlueprintEditorUtils::RemoveNode(Blueprint, Transition, true);
			Result.SetStringField(TEXT("deleted_transition"), Name);
			return true;
		}

		// Holds the arguments for FailOperation, so that a failed lookup can be reported again for
		// each operation that needs the target.
		struct FTargetError
		{
			FString Code;
			FString Message;
			TArray<FString> Suggestions;
		};

		UBlueprint* Blueprint;
		FString RequestedTarget;
		// Null until a lookup succeeds or add_state_machine creates a machine. TargetAddress is
		// set together with it, and the two must always describe the same graph.
		UAnimationStateMachineGraph* Target = nullptr;
		FString TargetAddress;
		// Means that a lookup was made or is no longer needed, not that it succeeded; Target tells
		// that.
		bool bTargetLookedUp = false;
		FTargetError TargetError;
		TArray<TSharedPtr<FJsonValue>> Results;
		int32 Succeeded = 0;
		int32 Failed = 0;
	};
}

// Every path sends one response through OnComplete and returns true, also for errors, because true
// tells the server that the request was handled. The checks come before the transaction, so a
// refused request leaves no undo entry and does not touch the Blueprint.
bool FOrvaneAIModule::HandleManageStateMachine(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid()) { SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON")); return true; }
	FString BlueprintText;
	if (!Body->TryGetStringField(TEXT("blueprint"), BlueprintText) || BlueprintText.IsEmpty())
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'blueprint' field is required and must be a non-empty string"));
		return true;
	}
	UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
	if (!Blueprint) { SendError(OnComplete, TEXT("BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Blueprint not found: %s"), *BlueprintText)); return true; }
	if (!Blueprint->IsA<UAnimBlueprint>())
	{
		SendError(OnComplete, TEXT("ANIM_BP_REQUIRED"),
			FString::Printf(TEXT("manage_state_machine only applies to Animation Blueprints; '%s' is a %s"), *BlueprintText, *Blueprint->GetClass()->GetName()),
			{TEXT("Use this tool on a UAnimBlueprint asset (an Animation Blueprint).")});
		return true;
	}
	FString RequestedTarget;
	// "graph" is read only when "state_machine" is missing or not a text. Both may be absent: the
	// target is then empty, and add_state_machine uses the main anim graph as its host.
	if (!Body->TryGetStringField(TEXT("state_machine"), RequestedTarget)) { Body->TryGetStringField(TEXT("graph"), RequestedTarget); }
	const TArray<TSharedPtr<FJsonValue>>* Operations = nullptr;
	// Operations points into Body, which therefore has to stay alive until the batch has run.
	if (!Body->TryGetArrayField(TEXT("operations"), Operations) || !Operations || Operations->Num() == 0)
	{
		SendError(OnComplete, TEXT("MISSING_FIELD"), TEXT("'operations' must be a non-empty array"));
		return true;
	}

	// Lives until the function returns, so all edits of the batch form a single undo step.
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "ManageStateMachine", "Orvane: Manage State Machine"));
	Blueprint->Modify();
	FStateMachineBatch Batch(Blueprint, RequestedTarget);
	{
		// The braces end this scope before the Blueprint is marked as modified and compiled.
		// Moving those calls inside would run them while the deferral still holds.
		const OrvaneAIStructureBatch::FDeferredSkeletonScope Deferred(Blueprint);
		Batch.Run(*Operations);
	}

	FBlueprintEditorUtils::MarkBlueprintAsStructurallyModified(Blueprint);
	FCompilerResultsLog Log(true);
	// Runs after each batch, also when operations failed or only "get" was used. The log collects
	// the messages that Answer returns as compile_messages.
	FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
	AutoSaveBlueprint(Blueprint);
	// Comes after the compile because Answer reads both the log and the Blueprint's status. The
	// request is answered as a success even if operations failed; the caller learns that from
	// operations_failed and the single results.
	SendSuccess(OnComplete, Batch.Answer(Log));
	return true;
}
