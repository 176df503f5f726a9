// Helpers of the Blueprint text tools that other tool families share.
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"

class FHttpServerRequest;
class FJsonObject;
class UBlueprint;
class UEdGraph;

/** The body checks that every Blueprint tool makes first, in one order and with shared texts. */
namespace OrvaneAIRequest
{
	/** The body and its "blueprint" text; answers INVALID_JSON or MISSING_FIELD itself and returns null then. */
	TSharedPtr<FJsonObject> ReadBodyWithBlueprint(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete, FString& OutBlueprintText);
	/** The Blueprint the text names; answers BLUEPRINT_NOT_FOUND itself and returns null when there is none. */
	UBlueprint* FindBlueprintOrAnswer(const FString& BlueprintText, const FHttpResultCallback& OnComplete);
}

/**
 * One warning per dead chain of execution nodes in the graph: nodes wired together that no execution wire from an
 * entry (a node without exec inputs) reaches. Lone unreached nodes without any link are not reported. Reads only.
 */
TArray<FString> DetectUnreachableExecNodes(const UEdGraph* Graph);
