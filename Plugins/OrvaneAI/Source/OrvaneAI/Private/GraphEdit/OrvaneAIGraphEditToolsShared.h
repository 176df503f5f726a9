// Graph editing tools. Nodes are addressed by object name (case-insensitive) inside the one graph a request
// selects; every change is one undo transaction, opened only after every check has passed.
//
// The request and node-menu helpers that more than one of the tools uses. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"
#include "Templates/SharedPointer.h"

class FJsonObject;
class UBlueprint;
class UBlueprintNodeSpawner;
class UClass;
class UEdGraph;
class UEdGraphNode;
class UFunction;

namespace GraphEditHelpers
{
	/** The graph's nodes by object name, lower-cased. */
	TMap<FString, UEdGraphNode*> NodesByLowerName(const UEdGraph* Graph);

	/** Resolves "blueprint" and "graph" of a request, answering the failure itself; null when it failed. */
	UEdGraph* ResolveTargetGraph(const TSharedPtr<FJsonObject>& Body, const FHttpResultCallback& OnComplete, UBlueprint*& OutBlueprint);

	/** The request's boolean field; false when absent or of another type. */
	bool ReadBool(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field);

	/** The request's string field; Default when absent or of another type. */
	FString ReadText(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field, const TCHAR* Default = TEXT(""));

	/** The node class is an animation graph node. */
	bool IsAnimNodeClass(const UClass* NodeClass);

	/** The function a function-call spawner calls; null for any other spawner. */
	const UFunction* FunctionOf(const UBlueprintNodeSpawner* Spawner);

	/** Function spawners only, of a class whose name contains the filter (an empty filter passes everything). */
	bool PassesClassFilter(const UBlueprintNodeSpawner* Spawner, const FString& ClassFilter);

	/** Sets the string field only when the value is not empty. */
	void SetIfNotEmpty(const TSharedPtr<FJsonObject>& Object, const TCHAR* Field, const FString& Value);
}
