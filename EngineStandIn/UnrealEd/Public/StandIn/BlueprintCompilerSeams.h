// Stand-in seams of the Blueprint compiler (not engine API; plugin code never includes this).
#pragma once

#include "CoreMinimal.h"
#include "Engine/Blueprint.h"
#include "Logging/TokenizedMessage.h"

namespace UE::StandIn
{
	/** Rebuilds the skeleton class from the Blueprint's parent, variables and function graphs (no node changes). */
	UNREALED_API void RegenerateSkeletonClass(UBlueprint* Blueprint);
	/** The variable names of the Blueprint's components (its construction script's nodes). */
	UNREALED_API TArray<FName> GetBlueprintComponentVariableNames(const UBlueprint* Blueprint);

	/** Makes every compile of the Blueprint with that name add the messages and end with the status; cleared by
	 *  ClearForcedCompileResults. */
	struct FForcedCompileResult
	{
		TArray<TPair<EMessageSeverity::Type, FString>> Messages;
		EBlueprintStatus Status = BS_UpToDate;
	};
	UNREALED_API void SetForcedCompileResult(FName BlueprintName, const FForcedCompileResult& Result);
	UNREALED_API void ClearForcedCompileResults();
	/** Compiles run since start (all Blueprints). */
	UNREALED_API int32 GetCompileCount();
}
