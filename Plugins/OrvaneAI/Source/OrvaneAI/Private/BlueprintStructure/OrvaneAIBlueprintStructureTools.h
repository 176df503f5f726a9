// Blueprint structure tools: the member tool (manage_blueprint), the component tool (manage_components) and the
// class inspection tool (inspect_class), with the lookups that other tool families share: class resolution, the
// pin-type text of reflected properties and the component-template lookup. Game thread only; no state.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "HttpResultCallback.h"
#include "Common/OrvaneAINames.h"
#include "Common/OrvaneAIUtils.h"

class FProperty;
class UBlueprint;
class UClass;
class UObject;
class USCS_Node;
class USimpleConstructionScript;
class FCompilerResultsLog;

namespace InspectClassHelpers
{
	/** A class from a short name (Actor), a script path, a Blueprint asset path or a class path; null when none. May load. */
	UClass* ResolveClass(const FString& ClassName);

	/** The property's type in pin-type text ("int", "object:Actor", "array<struct:Vector>"); "unknown" when it has none. */
	FString PropertyToPinType(const FProperty* Property);
}

/** Makes sure the variable's RepNotify function graph exists and is assigned; returns the function name used. */
FString EnsureRepNotifyFunction(UBlueprint* Blueprint, const FString& VarName, const FString& FuncName);

/**
 * The editable template of a Blueprint component: its own construction-script node's template ("scs"), the
 * child's override of a parent Blueprint's node ("inherited_blueprint"; made only when bCreateOverride is set), or
 * a component of the class default object ("native"). Null with an empty source when nothing matches.
 */
UObject* ResolveComponentTemplate(UBlueprint* Blueprint, const FString& ComponentName, FString& OutSource, bool bCreateOverride);

/** The construction-script node whose variable name equals Name (case ignored), or null. */
USCS_Node* FindSCSNodeByName(const USimpleConstructionScript* Script, const FString& Name);

/** The path of the Animation Blueprint that generated an anim-instance class; empty for anything else. */
FString AnimBlueprintPathFromGeneratedClass(const UClass* Class);

/** Writes the animation setup of a skinned or skeletal mesh template into Out (nothing for other templates). */
void EmitSkinnedMeshAnimInfo(const UObject* Template, const TSharedPtr<FJsonObject>& Out);

namespace OrvaneAIStructureBatch
{
	/** Marks a per-operation result as failed with its code, message and optional suggestions; returns false. */
	bool Fail(FJsonObject& Result, const FString& ErrorCode, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>());

	/** Fails the result with the name rule's refusal (INVALID_NAME naming the field) unless the name is accepted. */
	bool AcceptName(const FString& Name, const TCHAR* Field, OrvaneAINames::ENameKind Kind, FJsonObject& Result);

	/** The "compilation" object of a batch: the Blueprint's status and the log's errors and warnings. */
	TSharedRef<FJsonObject> CompilationReport(const UBlueprint* Blueprint, const FCompilerResultsLog& Log);

	using OrvaneAIUtils::ReadString;
	using OrvaneAIUtils::ReadTrue;

	/**
	 * While it lives, structural changes to the Blueprint do not each rebuild its skeleton class (the editor skips
	 * that while the Blueprint is being compiled), so a batch costs one rebuild, the compile after it, instead of one
	 * per operation over every member. Members added earlier in the batch are found through the Blueprint's own lists.
	 * The Blueprint must be compiled after the scope ends.
	 */
	class FDeferredSkeletonScope
	{
	public:
		explicit FDeferredSkeletonScope(UBlueprint* InBlueprint);
		~FDeferredSkeletonScope();
		FDeferredSkeletonScope(const FDeferredSkeletonScope&) = delete;
		FDeferredSkeletonScope& operator=(const FDeferredSkeletonScope&) = delete;

	private:
		UBlueprint* Blueprint;
		bool bWasBeingCompiled;
	};

	/**
	 * Runs each object entry of Operations through RunOperation (entries that are not objects are skipped, an entry
	 * without "action" fails with MISSING_FIELD) inside one FDeferredSkeletonScope, then compiles and saves the Blueprint when an action that is not
	 * read-only ran, and answers the batch envelope. Callers open the undo transaction around it.
	 */
	void RunBatchAndAnswer(UBlueprint* Blueprint, const FString& BlueprintText, const TArray<TSharedPtr<FJsonValue>>& Operations,
		TFunctionRef<bool(const FJsonObject& Operation, const FString& Action, FJsonObject& Result)> RunOperation,
		TFunctionRef<bool(const FString& Action)> IsReadOnlyAction, const FHttpResultCallback& OnComplete);
}
