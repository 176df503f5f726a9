// Bounds every tool request is held to before its handler runs, over HTTP and from the agent alike.
//
// Names: the engine aborts on a name of NAME_SIZE characters or more, so every text of a request that may become
// one (any string and any object key, except the members that hold free text such as "t3d", "value" or
// "description") and every name in T3D text is at most MaxNameLength characters. Lists: one call's "operations"
// array holds at most MaxBatchOperations entries, and every other list of a request (enum entries, struct fields,
// instance parameters, pins ...) at most MaxListEntries. A request over a bound is refused as a whole with
// VALIDATION_ERROR naming the field; nothing of it runs. No text of a request, free text included, may hold a NUL:
// the engine's strings end at the first one, so what was sent and what is stored would differ. Every bound is checked
// on the request as decoded from JSON (escapes resolved), never on its raw bytes.
#pragma once

#include "CoreMinimal.h"
#include "Validation/OrvaneAIValidation.h"

class FJsonObject;

namespace OrvaneAIRequestLimits
{
	constexpr int32 MaxNameLength = NAME_SIZE - 1;
	constexpr int32 MaxBatchOperations = 200;
	constexpr int32 MaxListEntries = MaxBatchOperations;

	/** The bounds of a tool request body; the errors name each field by its path ("operations[3].name"). */
	FValidationResult CheckRequestBody(const FJsonObject& Body);

	/** The T3D text's names, read as the importer reads them (every value and key but free text such as DefaultValue);
	 *  false with OutError when one is longer than a name the engine can still derive names from. */
	bool CheckT3DNames(const FString& Text, FString& OutError);
}
