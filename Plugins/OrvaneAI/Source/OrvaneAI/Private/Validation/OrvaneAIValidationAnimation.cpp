// Checks of the animation tools: manage_state_machine and manage_animation, and their operations.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

// Turns the JSON arguments of the two animation tools into a list of errors. Each tool is checked
// in two stages: the batch check requires the target and a usable 'operations' array, then passes
// the elements to the matching operation check. That check looks up the action in a static table,
// whose entry demands the keys the action needs. These methods load no asset, so they judge
// whether keys were given in the right form, not whether the state, slot or section they name
// exists.
FValidationResult FOrvaneAIValidation::ValidateStateMachine(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	// Has to stay first: the lines below dereference Args, which must not happen while it is null.
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), TEXT("'blueprint' is required"));
	// A missing 'blueprint' does not stop this step, so one reply can carry errors about both. A
	// null pointer means there is no usable array to walk.
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsRequiredThenNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateStateMachineOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateStateMachineOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	const FActionChecks Named = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("name")); };
	const FActionChecks OnState = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("state")); };
	// A transition is named by its node, or by both of its endpoints.
	const FActionChecks OnTransition = [](FOperationChecks& Op)
	{
		// An operation with only 'from' fails, one with 'from' and 'to' passes, and one with
		// 'transition' passes whatever the endpoints hold.
		if (!Op.Text(TEXT("transition")) && !(Op.Text(TEXT("from")) && Op.Text(TEXT("to"))))
		{
			// Two actions share this check, so the message takes the action's name from the
			// operation.
			Op.FailSelf(FString::Printf(TEXT("%s needs either 'transition' (node name) or both 'from' and 'to'"), *Op.Action));
		}
	};
	// Initialised on the first call only; later calls reuse the same table.
	static const FActionTable Actions = {
		{ TEXT("get"), [](FOperationChecks&) {} },
		{ TEXT("add_state_machine"), Named },
		{ TEXT("add_state"), Named },
		{ TEXT("add_conduit"), Named },
		{ TEXT("add_state_alias"), Named },
		{ TEXT("add_transition"), [](FOperationChecks& Op)
			{
				// A new transition has no node to name yet, so both endpoints are demanded and
				// 'transition' is no substitute.
				Op.RequireTextFor(TEXT("from"));
				Op.RequireTextFor(TEXT("to"));
			} },
		{ TEXT("set_transition_properties"), OnTransition },
		{ TEXT("set_entry_state"), OnState },
		{ TEXT("rename_state"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("state"));
				Op.RequireTextFor(TEXT("new_name"));
			} },
		{ TEXT("delete_state"), OnState },
		{ TEXT("delete_transition"), OnTransition },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}

FValidationResult FOrvaneAIValidation::ValidateAnimation(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("asset"), TEXT("'asset' (path to an animation asset) is required"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateAnimationOperation);
	}
	return Result;
}

// Sees a single operation and its index, not the asset, so it cannot tell whether the action suits
// that kind of animation asset.
FValidationResult FOrvaneAIValidation::ValidateAnimationOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("get"), [](FOperationChecks&) {} },
		{ TEXT("add_slot_track"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("slot_name")); } },
		{ TEXT("add_segment"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("animation")); } },
		{ TEXT("remove_segment"), [](FOperationChecks& Op)
			{
				// The key is 'slot' here, while add_slot_track reads 'slot_name'.
				Op.RequireTextFor(TEXT("slot"));
				Op.RequireNumberFor(TEXT("index"));
			} },
		{ TEXT("add_section"), [](FOperationChecks& Op)
			{
				Op.RequireTextFor(TEXT("name"));
				Op.RequireNumberFor(TEXT("start_time"));
			} },
		{ TEXT("set_section_next"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("section")); } },
		{ TEXT("remove_section"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("name")); } },
		{ TEXT("set_sync_group"), [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("group")); } },
		{ TEXT("add_notify"), [](FOperationChecks& Op)
			{
				Op.RequireNumberFor(TEXT("time"));
				// Judged apart from 'time': an operation with neither name nor time gets an error
				// for each.
				if (!Op.Text(TEXT("name")) && !Op.Text(TEXT("notify_class")))
				{
					Op.FailSelf(TEXT("add_notify needs either 'name' (named/skeleton notify) or 'notify_class' (class-based notify)"));
				}
			} },
		{ TEXT("remove_notify"), [](FOperationChecks& Op)
			{
				// Either key is enough, and giving both is no error; which of them then decides is
				// not settled here.
				if (!Op.Text(TEXT("name")) && !Op.Number(TEXT("index")))
				{
					Op.FailSelf(TEXT("remove_notify needs either 'index' or 'name'"));
				}
			} },
		{ TEXT("set_axis"), [](FOperationChecks& Op)
			{
				// A missing 'axis' reads as text that matches neither choice, so it gets this same
				// error.
				if (!MatchesAny(ReadText(Op.Operation, TEXT("axis")), { TEXT("x"), TEXT("y") }))
				{
					Op.FailAt(TEXT("axis"), TEXT("'axis' must be 'x' or 'y'"));
				}
				Op.RequireTextFor(TEXT("name"));
				Op.RequireNumberFor(TEXT("min"));
				Op.RequireNumberFor(TEXT("max"));
			} },
		{ TEXT("add_sample"), [](FOperationChecks& Op)
			{
				// 'y' is not demanded, so a sample for a blend space with one axis passes.
				Op.RequireTextFor(TEXT("animation"));
				Op.RequireNumberFor(TEXT("x"));
			} },
		{ TEXT("edit_sample"), [](FOperationChecks& Op)
			{
				Op.RequireNumberFor(TEXT("index"));
				Op.RequireNumberFor(TEXT("x"));
			} },
		{ TEXT("remove_sample"), [](FOperationChecks& Op) { Op.RequireNumberFor(TEXT("index")); } },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}
