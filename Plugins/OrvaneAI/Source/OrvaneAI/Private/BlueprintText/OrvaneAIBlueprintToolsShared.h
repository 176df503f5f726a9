// Helpers that several Blueprint text tools share (describe, compile, export, import); private to this folder.
// Every handler of these tools answers exactly once through the tool envelope and runs on the game thread.
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"
#include "Logging/TokenizedMessage.h"

class FCompilerResultsLog;
class FJsonObject;
class FJsonValue;
class UBlueprint;
class UEdGraph;
class UEdGraphNode;
class UEdGraphPin;

namespace BlueprintTextHelpers
{
	/** The request's string field; empty when absent. */
	FString OptionalString(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field);

	/** The graph, or GRAPH_NOT_FOUND with the ambiguity suggestion when the lookup named candidates. */
	UEdGraph* FindGraphOrAnswer(UBlueprint* Blueprint, const FString& GraphText, const FHttpResultCallback& OnComplete);

	bool IsExecPin(const UEdGraphPin* Pin);
	FString MenuTitle(const UEdGraphNode* Node);
	FString FullTitle(const UEdGraphNode* Node);

	/** The log's messages as {severity, message} objects, each severity in the calling tool's own words. */
	TArray<TSharedPtr<FJsonValue>> CompilerMessagesJson(const FCompilerResultsLog& Log, FString (*SeverityWord)(EMessageSeverity::Type));

	/** The nodes as the editor's copy text; empty for no nodes. */
	FString ExportNodes(const TArray<UEdGraphNode*>& Nodes);
}
