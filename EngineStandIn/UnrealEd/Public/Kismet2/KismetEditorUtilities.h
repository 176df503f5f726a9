// FKismetEditorUtilities: making Blueprints and compiling them.
//
// CompileBlueprint regenerates the skeleton and generated classes from the Blueprint (parent class, variables as
// properties with their flags and defaults, function graphs as functions whose parameters are the entry and result
// pins), rebuilds the class default object keeping the previous one's values where the types still match, fills the
// log and sets Status: BS_Error with any error, BS_UpToDateWithWarnings with warnings, else BS_UpToDate. Compile
// rules and message texts are the stand-in's (see BlueprintCompiler.cpp); the order of messages follows the graphs
// (GetAllGraphs order) and their nodes, so a compile is deterministic. Compile never saves.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Blueprint.h"

class FCompilerResultsLog;
class UBlueprintGeneratedClass;

enum class EBlueprintCompileOptions : uint32
{
	None = 0x0,
	SkipGarbageCollection = 0x1,
	SaveIntermediateProducts = 0x2,
	BatchCompile = 0x4,
	SkipReinstancing = 0x8,
	SkeletonUpToDate = 0x10,
	SkipDefaultObjectValidation = 0x20,
	SkipFiBSearchMetaUpdate = 0x40,
	UseDeltaSerializationDuringReinstancing = 0x80,
	SkipNewVariableDefaultsDetection = 0x100,
	IncludeCDOInReferenceReplacement = 0x200,
};
ENUM_CLASS_FLAGS(EBlueprintCompileOptions)

class UNREALED_API FKismetEditorUtilities
{
public:
	/** A new Blueprint named NewBPName in Outer (usually its package), with an event graph holding the parent's
	 *  default events, a construction script graph for actors, and freshly compiled classes. Null when the parent
	 *  cannot be a Blueprint parent or the name is taken. */
	static UBlueprint* CreateBlueprint(UClass* ParentClass, UObject* Outer, const FName NewBPName, EBlueprintType BlueprintType,
		TSubclassOf<UBlueprint> BlueprintClassType, TSubclassOf<UBlueprintGeneratedClass> BlueprintGeneratedClassType, FName CallingContext = NAME_None);
	static bool CanCreateBlueprintOfClass(const UClass* Class);
	static void CompileBlueprint(UBlueprint* BlueprintObj, EBlueprintCompileOptions CompileFlags = EBlueprintCompileOptions::None, FCompilerResultsLog* pResults = nullptr);
	/** Whether the class is a Blueprint's skeleton class (the compile's view of its members; nothing is made of it). */
	static bool IsClassABlueprintSkeleton(const UClass* Class);
	/** The Blueprint a generated class or its default object came from. */
	static UBlueprint* GetBlueprintFromObject(const UObject* Object);
};
