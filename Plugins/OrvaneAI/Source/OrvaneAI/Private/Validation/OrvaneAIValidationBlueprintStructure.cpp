// Checks of the Blueprint structure tools: manage_blueprint and its operations, inspect_class, and manage_components
// and its operations.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

// Turns the JSON arguments of the Blueprint structure tools into a list of errors. The two batch
// tools check their target and 'operations' array, then pass the elements to an operation check,
// which picks the required keys from a static table by action. The class inspection tool has no
// batch and checks its few keys directly. No Blueprint or class is loaded here, so a wrong
// variable or component name is not noticed at this stage.
FValidationResult FOrvaneAIValidation::ValidateManageBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), TEXT("'blueprint' is required"));
	// Runs even if 'blueprint' was missing, so the caller learns about the target and the
	// operations in one reply. The operations are walked only if an array came back.
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsRequiredThenNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateManageOperation);
	}
	return Result;
}

// Each row of the table holds the checks for one action, and CheckOperation applies them. A new
// action needs a row here; without one it comes under the 'Unknown action' text in Rules.
FValidationResult FOrvaneAIValidation::ValidateManageOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	// Actions that need only a name say so with the action as the request wrote it.
	const FActionChecks NameOnly = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("name")); };
	// Adding and removing an interface need the same single key, so both rows share this check.
	const FActionChecks InterfacePath = [](FOperationChecks& Op) { Op.RequireTextFor(TEXT("interface_path")); };
	static const FActionTable Actions = {
		{ TEXT("add_variable"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for add_variable"));
				Op.RequireText(TEXT("type"), TEXT("'type' is required for add_variable"));
			} },
		{ TEXT("remove_variable"), NameOnly },
		{ TEXT("set_variable_property"), [](FOperationChecks& Op)
			{
				// The checks in a row do not depend on each other, so an operation lacking several
				// keys is told about each of them.
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_variable_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_variable_property"));
				// Asked for by presence and not as text, since a property's value may just as well
				// be a number or a boolean.
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_variable_property"));
			} },
		{ TEXT("add_function"), NameOnly },
		{ TEXT("remove_function"), NameOnly },
		{ TEXT("add_function_param"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("function"), TEXT("'function' is required for add_function_param"));
				Op.RequireText(TEXT("param_name"), TEXT("'param_name' is required for add_function_param"));
				Op.RequireText(TEXT("type"), TEXT("'type' is required for add_function_param"));
			} },
		{ TEXT("remove_function_param"), [](FOperationChecks& Op)
			{
				// Function and parameter name together identify the parameter, so removing one
				// needs no 'type', unlike adding one.
				Op.RequireText(TEXT("function"), TEXT("'function' is required for remove_function_param"));
				Op.RequireText(TEXT("param_name"), TEXT("'param_name' is required for remove_function_param"));
			} },
		{ TEXT("add_macro"), NameOnly },
		{ TEXT("remove_macro"), NameOnly },
		{ TEXT("add_custom_event"), NameOnly },
		{ TEXT("add_event_dispatcher"), NameOnly },
		{ TEXT("remove_event_dispatcher"), NameOnly },
		{ TEXT("add_interface"), InterfacePath },
		{ TEXT("remove_interface"), InterfacePath },
		{ TEXT("set_parent_class"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("parent_class_path"), TEXT("'parent_class_path' is required for set_parent_class"));
			} },
		{ TEXT("set_class_default"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_class_default"));
			} },
		{ TEXT("get_class_default"), [](FOperationChecks&) {} },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}

// Only the class name is required. A wrong filter or limit is reported along with a missing name,
// because no check returns early.
FValidationResult FOrvaneAIValidation::ValidateInspectClass(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("class_name"), TEXT("'class_name' is required and must be non-empty"));
	CheckOptionalChoice(*Args, Result, TEXT("filter"), { TEXT("all"), TEXT("properties"), TEXT("functions") }, TEXT("'filter' must be 'all', 'properties', or 'functions'"));
	// The ceiling is 100 here, half of what search_assets and get_references allow, and the number
	// in the message has to be kept in step with the argument.
	CheckLimit(*Args, Result, 100.0, TEXT("'limit' must be between 0 and 100 (0 = use default)"));
	return Result;
}

// Follows the same steps as ValidateManageBlueprint, but passes the elements to
// ValidateComponentOperation, so the two tools accept different actions.
FValidationResult FOrvaneAIValidation::ValidateManageComponents(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), TEXT("'blueprint' is required"));
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsRequiredThenNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateComponentOperation);
	}
	return Result;
}

// Every action demands the component's 'name'; the rows differ in what they ask for beyond it.
FValidationResult FOrvaneAIValidation::ValidateComponentOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("add_component"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("class"), TEXT("'class' is required for add_component"));
				Op.RequireText(TEXT("name"), TEXT("'name' is required for add_component"));
			} },
		{ TEXT("remove_component"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for remove_component"));
			} },
		{ TEXT("set_component_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_component_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_component_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_component_property"));
			} },
		{ TEXT("get_component_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for get_component_property"));
			} },
		{ TEXT("get_animation"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for get_animation"));
			} },
		{ TEXT("set_animation"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_animation"));
				// With only a name, the operation fails as a whole, because there would be nothing
				// to set. With 'anim_class' alone it passes, and the mode is not examined.
				if (!Op.Has(TEXT("anim_class")) && !Op.Has(TEXT("animation_mode")) && !Op.Has(TEXT("anim_to_play")))
				{
					Op.FailSelf(TEXT("set_animation needs at least one of: anim_class, animation_mode, anim_to_play"));
				}
				else if (Op.Has(TEXT("animation_mode"))
					&& !MatchesAny(ReadText(Op.Operation, TEXT("animation_mode")), { TEXT("AnimationBlueprint"), TEXT("AnimationSingleNode"), TEXT("AnimationCustomMode") }))
				{
					Op.FailAt(TEXT("animation_mode"), TEXT("'animation_mode' must be AnimationBlueprint, AnimationSingleNode, or AnimationCustomMode"));
				}
			} },
		{ TEXT("reparent_component"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for reparent_component"));
				// Uses the presence check, not the text check that 'name' gets.
				Op.RequirePresent(TEXT("new_parent"), TEXT("'new_parent' is required for reparent_component"));
			} },
		{ TEXT("set_collision"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_collision"));
			} },
		{ TEXT("set_material"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_material"));
				Op.RequireText(TEXT("material"), TEXT("'material' is required for set_material"));
			} },
		{ TEXT("set_post_process_material"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for set_post_process_material"));
				Op.RequireText(TEXT("material"), TEXT("'material' is required for set_post_process_material"));
			} },
	};
	static const FOperationRules Rules{ Actions, TEXT("Operation is null"), EActionPresence::PresentString, TEXT("Unknown action: '%s'") };
	return CheckOperation(Operation, Index, Rules);
}
