// Stand-in seams of the Blueprint compiler (not engine API; plugin code never includes this).
#pragma once

#include "CoreMinimal.h"
#include "Engine/Blueprint.h"
#include "Logging/TokenizedMessage.h"

class FCompilerResultsLog;
class UBlueprintGeneratedClass;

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
	/** Skeleton class rebuilds since start (all Blueprints; each compile makes one too). */
	UNREALED_API int32 GetSkeletonRebuildCount();

	/** What a Blueprint family (animation, widget Blueprints) adds to creation, compile and naming. The modules of
	 *  those families sit above this one and register their steps when they load; every step is optional. */
	struct FBlueprintFamilyExtension
	{
		/** The Blueprint class the steps apply to (and its children). */
		UClass* BlueprintClass = nullptr;
		/** After CreateBlueprint made the default graphs, before the first compile. */
		TFunction<void(UBlueprint*)> OnCreated;
		/** During compile, after the variables became properties and before the default object is filled. */
		TFunction<void(UBlueprint*, UBlueprintGeneratedClass*)> AddClassMembers;
		/** During compile, after the checks of the graphs. */
		TFunction<void(UBlueprint*, FCompilerResultsLog&)> CheckBlueprint;
		/** Further member names that are taken (widgets of a widget Blueprint). */
		TFunction<void(const UBlueprint*, TArray<FName>&)> GatherTakenNames;
	};
	/** Registers a family's steps; returns a handle for UnregisterBlueprintFamilyExtension. */
	UNREALED_API int32 RegisterBlueprintFamilyExtension(FBlueprintFamilyExtension Extension);
	UNREALED_API void UnregisterBlueprintFamilyExtension(int32 Handle);
	/** The registered extensions that apply to the Blueprint, in registration order. */
	UNREALED_API TArray<const FBlueprintFamilyExtension*> GetBlueprintFamilyExtensions(const UBlueprint* Blueprint);
}
