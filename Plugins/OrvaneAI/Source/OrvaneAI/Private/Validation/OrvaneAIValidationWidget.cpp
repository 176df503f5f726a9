// Checks of the widget tools: read_widget, and edit_widget and its operations.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

FValidationResult FOrvaneAIValidation::ValidateReadWidget(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("widget"), TEXT("'widget' is required and must be non-empty"));
	// An absent mode passes. A present one has to match without regard to case, so "Tree" passes
	// and "" fails.
	CheckOptionalChoice(*Args, Result, TEXT("mode"), { TEXT("tree"), TEXT("overview") }, TEXT("'mode' must be 'tree' or 'overview'"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateEditWidget(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("widget"), TEXT("'widget' is required and must be non-empty"));
	// Null means the array's fault is recorded already. Otherwise each element goes through
	// ValidateWidgetEditOperation, and its errors follow those found so far.
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateWidgetEditOperation);
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateWidgetEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	// The two property actions name themselves as the request wrote them.
	const FActionChecks PropertyAction = [](FOperationChecks& Op)
	{
		// Both property actions share these checks, so the messages take the action from
		// Op.Action. A request that wrote "SET_SLOT_PROPERTY" reads its own spelling in the error.
		Op.RequireTextFor(TEXT("name"));
		// Null covers a missing key and a value that is not an object; an empty object {} passes.
		if (!ReadObject(Op.Operation, TEXT("properties")))
		{
			Op.FailAt(TEXT("properties"), FString::Printf(TEXT("'properties' object is required for %s"), *Op.Action));
		}
	};
	// PropertyAction goes into the table as a plain function pointer, so the static table does not
	// depend on the local variable after the first call.
	static const FActionTable Actions = {
		{ TEXT("add_widget"), [](FOperationChecks& Op)
			{
				// Only the class is required; AddWidget treats an empty name as a request for a
				// generated one, and an empty parent as the root of a tree that has none.
				Op.RequireText(TEXT("class"), TEXT("'class' is required for add_widget"));
			} },
		{ TEXT("remove_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for remove_widget"));
			} },
		{ TEXT("reparent_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for reparent_widget"));
				Op.RequireText(TEXT("new_parent"), TEXT("'new_parent' is required for reparent_widget"));
			} },
		{ TEXT("set_slot_property"), PropertyAction },
		{ TEXT("set_widget_property"), PropertyAction },
		{ TEXT("rename_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for rename_widget"));
				Op.RequireText(TEXT("new_name"), TEXT("'new_name' is required for rename_widget"));
			} },
		{ TEXT("replace_widget"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("name"), TEXT("'name' is required for replace_widget"));
				Op.RequireText(TEXT("class"), TEXT("'class' is required for replace_widget"));
			} },
	};
	// An empty action counts as missing. The names listed in the text repeat the table's keys and
	// have to change with them.
	static const FOperationRules Rules{ Actions, TEXT("operation must be an object"), EActionPresence::PresentString,
		TEXT("unknown action '%s' (expected add_widget, remove_widget, reparent_widget, set_slot_property, set_widget_property, rename_widget, replace_widget)") };
	return CheckOperation(Operation, Index, Rules);
}
