// Checks of the Blueprint text tools: read_blueprint, write_blueprint and compile_blueprint.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

// Turns the JSON arguments of the Blueprint text tools into a list of errors. Each method stops at
// once on null arguments, then runs its remaining checks in a row, so one reply can hold several
// errors. There are no batches here, and the Blueprint itself is not opened.
FValidationResult FOrvaneAIValidation::ValidateReadBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	CheckOptionalChoice(*Args, Result, TEXT("mode"), { TEXT("describe"), TEXT("t3d"), TEXT("overview") }, TEXT("'mode' must be 'describe', 't3d', or 'overview'"));
	// Offset and limit have no upper bound in these messages, unlike the limits of the search
	// tools.
	CheckOptionalNonNegative(*Args, Result, TEXT("offset"), TEXT("'offset' must be a non-negative integer"));
	CheckOptionalNonNegative(*Args, Result, TEXT("limit"), TEXT("'limit' must be a non-negative integer (0 = use default)"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateWriteBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	// Only asks that the text is there; its content is not parsed at this point.
	RequireText(*Args, Result, TEXT("t3d"), TEXT("'t3d' is required and must be non-empty"));
	return Result;
}

FValidationResult FOrvaneAIValidation::ValidateCompileBlueprint(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	RequireText(*Args, Result, TEXT("blueprint"), BlueprintRequiredNonEmpty);
	return Result;
}
