// Checks of the material tools: read_material, compile_material, create_material_expression, edit_material and its
// operations, create_material_instance, set_material_instance_parameter and manage_material.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

namespace
{
	// Returns nothing, so callers go on and gather their other faults after a missing material.
	void RequireMaterial(const FJsonObject& Args, FValidationResult& Result)
	{
		RequireText(Args, Result, TEXT("material"), TEXT("'material' is required and must be non-empty"));
	}

	// Either target is enough, and giving both passes as well. 'to_input' is not looked at, so a
	// missing input name raises no error here.
	bool HasConnectionTarget(const FOperationChecks& Op)
	{
		return Op.Text(TEXT("to_property")) || Op.Text(TEXT("to_node"));
	}
}

FValidationResult FOrvaneAIValidation::ValidateReadMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	// The mode may be left out and its case does not matter, so "Describe" passes. A mode that is
	// present but empty fails, since an empty text matches no choice.
	CheckOptionalChoice(*Args, Result, TEXT("mode"), { TEXT("describe"), TEXT("overview") }, TEXT("'mode' must be 'describe' or 'overview'"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateCompileMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateCreateMaterialExpression(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	// Only the presence of a type name is checked; whether it names a real expression is not
	// decided here.
	RequireText(*Args, Result, TEXT("node"), TEXT("'node' (expression type, e.g. \"Multiply\") is required"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateEditMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	// A missing, non-array or empty 'operations' gives null after one error, all three worded
	// alike by OperationsNonEmpty.
	if (const FJsonElements* Operations = ReadBatchArray(*Args, Result, TEXT("operations"), OperationsNonEmpty))
	{
		ValidateEachOperation(Result, *Operations, &ValidateMaterialEditOperation);
	}
	return Result;
}

// Works on one element of 'operations' at a time, through the same CheckOperation frame as the
// other batch tools. The action's own checks run only once the element is an object and its action
// is in the table.
FValidationResult FOrvaneAIValidation::ValidateMaterialEditOperation(const TSharedPtr<FJsonObject>& Operation, int32 Index)
{
	static const FActionTable Actions = {
		{ TEXT("connect"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("from_node"), TEXT("'from_node' is required for connect"));
				// The fault belongs to no single field, so it is recorded on the element itself,
				// as "operations[0]" and not "operations[0].to_node". A connect without source and
				// target gets two errors, one for 'from_node' and this one.
				if (!HasConnectionTarget(Op))
				{
					Op.FailSelf(TEXT("connect needs either 'to_node' (+'to_input') or 'to_property'"));
				}
			} },
		{ TEXT("disconnect"), [](FOperationChecks& Op)
			{
				// Unlike connect, a disconnect needs no 'from_node'; the target end alone is
				// enough.
				if (!HasConnectionTarget(Op))
				{
					Op.FailSelf(TEXT("disconnect needs either 'to_node' (+'to_input') or 'to_property'"));
				}
			} },
		{ TEXT("set_property"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for set_property"));
				Op.RequireText(TEXT("property"), TEXT("'property' is required for set_property"));
				Op.RequirePresent(TEXT("value"), TEXT("'value' is required for set_property"));
			} },
		{ TEXT("delete_node"), [](FOperationChecks& Op)
			{
				Op.RequireText(TEXT("node"), TEXT("'node' is required for delete_node"));
			} },
	};
	// PresentString reports an empty action as "'action' is required", the same as a missing one.
	// Names added to the table also have to be added to the list in this text.
	static const FOperationRules Rules{ Actions, TEXT("operation must be an object"), EActionPresence::PresentString,
		TEXT("unknown action '%s' (expected connect, disconnect, set_property, delete_node)") };
	return CheckOperation(Operation, Index, Rules);
}

FValidationResult FOrvaneAIValidation::ValidateCreateMaterialInstance(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("name"), TEXT("'name' is required and must be non-empty"));
	// The prefix here is "/Game" without the slash; the handler applies its own scope rule to the folder.
	const FString Path = ReadText(*Args, TEXT("path"));
	// The empty case comes first, so a missing folder gets its own message and not the one about
	// the prefix. ReadText also gives empty text for a value that cannot be read as text.
	if (Path.IsEmpty())
	{
		Result.AddError(TEXT("path"), TEXT("'path' (destination folder under /Game/) is required"));
	}
	else if (!Path.StartsWith(TEXT("/Game"), ESearchCase::IgnoreCase))
	{
		Result.AddError(TEXT("path"), TEXT("'path' must be under /Game/"));
	}
	RequireText(*Args, Result, TEXT("parent"), TEXT("'parent' (material to inherit from) is required"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateSetMaterialInstanceParameter(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("instance"), TEXT("'instance' is required and must be non-empty"));
	static const FBatchArrayMessages Messages{ TEXT("'parameters' must be a non-empty array"), TEXT("'parameters' must be a non-empty array"), TEXT("'parameters' must be a non-empty array") };
	// Null means the fault of the array is already recorded, and there are no elements to go
	// through.
	const FJsonElements* Parameters = ReadBatchArray(*Args, Result, TEXT("parameters"), Messages);
	if (!Parameters)
	{
		return Result;
	}
	for (int32 Index = 0; Index < Parameters->Num(); ++Index)
	{
		const FElementPath Path{ TEXT("parameters"), Index };
		const TSharedPtr<FJsonObject> Parameter = ElementAsObject((*Parameters)[Index]);
		if (!Parameter.IsValid())
		{
			Result.AddError(Path.Self(), TEXT("must be an object"));
			// The member checks below need an object, so this element is left with its one error
			// and the loop goes on to the next.
			continue;
		}
		// Type, name and value are checked independently, so an empty object {} at index 0 gives
		// three errors: "parameters[0].type", "parameters[0].name" and "parameters[0].value". A
		// missing type reads as empty text and matches none of the four.
		if (!MatchesAny(ReadText(*Parameter, TEXT("type")), { TEXT("scalar"), TEXT("vector"), TEXT("texture"), TEXT("switch") }))
		{
			Result.AddError(Path.Member(TEXT("type")), TEXT("'type' must be scalar, vector, texture, or switch"));
		}
		if (!IsPresentString(*Parameter, TEXT("name")))
		{
			Result.AddError(Path.Member(TEXT("name")), TEXT("'name' is required"));
		}
		// Only the key is required. Whether the value suits the declared type is not checked here,
		// so a scalar with a text value passes.
		if (!HasKey(*Parameter, TEXT("value")))
		{
			Result.AddError(Path.Member(TEXT("value")), TEXT("'value' is required"));
		}
	}
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateManageMaterial(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireMaterial(*Args, Result);
	// Presence is what counts, not the value: "two_sided": false is a setting like any other. The
	// values themselves are not checked here.
	const bool bAnySetting = HasKey(*Args, TEXT("blend_mode")) || HasKey(*Args, TEXT("shading_model"))
		|| HasKey(*Args, TEXT("domain")) || HasKey(*Args, TEXT("two_sided"));
	if (!bAnySetting)
	{
		// No single key is at fault when all four are missing, so the error goes under
		// "arguments".
		Result.AddError(TEXT("arguments"), TEXT("provide at least one setting: blend_mode, shading_model, domain, or two_sided"));
	}
	return Result;
}
