// Checks of the graph edit tools: layout_graph, insert_node, edit_blueprint and its operations, and search_nodes.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

namespace
{
	/** A wire names the node to connect to; a pin without its node is the only fault (an empty wire means unwired). */
	void CheckWire(const FJsonObject& Args, FValidationResult& Result, const TCHAR* Key)
	{
		// Null stands for both an absent key and a value that is not an object, so neither is
		// reported here. Of the objects, { "pin": "Exec" } fails, while { "node": "Print" } and {}
		// pass.
		const FJsonObject* Wire = ReadObject(Args, Key);
		if (!Wire || IsPresentString(*Wire, TEXT("node")) || !IsPresentString(*Wire, TEXT("pin")))
		{
			return;
		}
		Result.AddError(Key, FString::Printf(TEXT("'%s.pin' was given but '%s.node' is empty \u2014 name the existing node to wire, or omit both to insert unwired"), Key, Key));
	}
}

// Faults add up instead of stopping at the first, so a missing blueprint and a bad node name come
// back together. 'nodes' is optional: left out it passes, and an empty array passes too because
// the loop has nothing to look at.
FValidationResult FOrvaneAIValidation::ValidateLayoutGraph(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	// Absence has to be told apart first, since ReadArray gives null both for a missing key and
	// for a value that is no array, and only the second is a fault.
	if (!HasKey(*Args, TEXT("nodes")))
	{
		return Result;
	}
	const FJsonElements* Nodes = ReadArray(*Args, TEXT("nodes"));
	if (!Nodes)
	{
		Result.AddError(TEXT("nodes"), TEXT("'nodes' must be an array of node names"));
		return Result;
	}
	for (int32 Index = 0; Index < Nodes->Num(); ++Index)
	{
		if (ElementAsText((*Nodes)[Index]).IsEmpty())
		{
			// The index is zero-based, so an empty second name is reported at "nodes[1]".
			Result.AddError(FElementPath{ TEXT("nodes"), Index }.Self(), TEXT("node name must be a non-empty string"));
		}
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateInsertNode(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	// Has to run before any *Args, which would dereference a null pointer. The error is already
	// recorded when it returns true.
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	RequireText(*Args, Result, TEXT("node"), TEXT("'node' is required and must be non-empty (the node's menu name)"));
	CheckWire(*Args, Result, TEXT("connect_from"));
	CheckWire(*Args, Result, TEXT("connect_to"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateEditBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	// The texts stand in the order absent, not an array, empty. The first two faults share one
	// wording here.
	static const FBatchArrayMessages Messages{ TEXT("'operations' array is required"), TEXT("'operations' array is required"), TEXT("'operations' array must not be empty") };
	// Null means the array's own fault is already recorded, so the operations are skipped while an
	// earlier blueprint error stays in the result.
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), Messages))
	{
		// A non-object element gets "operation must be a JSON object" from the operation validator itself.
		ValidateEachOperation(Result, *Operations, &ValidateEditOperation);
	}
	return Result;
}

// Judges one operation alone, without regard to the others in the batch. CheckOperation handles
// the element and its action name, then runs the table entry found for that name. The signature
// has to match FOperationValidator, because ValidateEachOperation calls it through a pointer.
FValidationResult FOrvaneAIValidation::ValidateEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	// Static, so the table is built on the first call only, and Rules below can keep a reference
	// to it. The lambdas capture nothing, as they must convert to plain function pointers.
	static const FActionTable Actions = {
		{ TEXT("connect"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("source_node"), TEXT("'source_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("source_pin"), TEXT("'source_pin' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_node"), TEXT("'target_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_pin"), TEXT("'target_pin' is required for connect/disconnect"));
			} },
		{ TEXT("disconnect"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("source_node"), TEXT("'source_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("source_pin"), TEXT("'source_pin' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_node"), TEXT("'target_node' is required for connect/disconnect"));
				Op.RequireText(TEXT("target_pin"), TEXT("'target_pin' is required for connect/disconnect"));
			} },
		{ TEXT("set_pin_default"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_pin_default"));
				Op.RequireText(TEXT("pin"), TEXT("'pin' is required for set_pin_default"));
				// Only the key has to exist: an empty text, 0 or false counts as a given value.
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_pin_default"));
			} },
		{ TEXT("set_node_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_node_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_node_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_node_property"));
			} },
		{ TEXT("set_pin_visibility"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_pin_visibility"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_pin_visibility"));
				Op.RequirePresent(TEXT("visible"), TEXT("'visible' (bool) is required for set_pin_visibility"));
			} },
		{ TEXT("delete_node"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for delete_node"));
			} },
	};
	// With KeyExists an action of "" reaches the table lookup and is answered with "Unknown action
	// ''". The format takes exactly one %s, and its list of names is plain text that has to be
	// kept in step with the table.
	static const FOperationRules Rules{ Actions, TEXT("operation must be a JSON object"), EActionPresence::KeyExists,
		TEXT("Unknown action '%s'. Must be one of: connect, disconnect, set_pin_default, set_node_property, set_pin_visibility, delete_node") };
	return CheckOperation(Operation, Index, Rules);
}

FValidationResult FOrvaneAIValidation::ValidateSearchNodes(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("query"), TEXT("'query' is required and must be non-empty"));
	// Both ends are included: 0 and 100 pass, 101 and -1 fail, and an absent 'limit' passes.
	CheckLimit(*Args, Result, 100.0, TEXT("'limit' must be between 0 and 100 (0 = use default)"));
	return Result;
}
