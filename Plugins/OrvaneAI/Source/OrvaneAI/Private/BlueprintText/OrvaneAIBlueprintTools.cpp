// Helpers that several Blueprint text tools share: reading the request (the body, its Blueprint, an optional
// field, the graph), pin and node titles, compiler messages as JSON and a node selection exported as text.
#include "BlueprintText/OrvaneAIBlueprintTools.h"
#include "BlueprintText/OrvaneAIBlueprintToolsShared.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Engine/Blueprint.h"
#include "HttpServerRequest.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Logging/TokenizedMessage.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIUtils.h"

namespace
{
	const TCHAR* const InvalidJsonMessage = TEXT("Request body must be valid JSON");
	const TCHAR* const MissingBlueprintMessage = TEXT("'blueprint' field is required and must be a non-empty string");
}

namespace BlueprintTextHelpers
{
	// An absent field and an empty one both come back as an empty string, so callers cannot tell
	// them apart. Body is dereferenced unchecked and must be valid.
	FString OptionalString(const TSharedPtr<FJsonObject>& Body, const TCHAR* Field)
	{
		FString Value;
		Body->TryGetStringField(Field, Value);
		return Value;
	}

	/** The graph, or GRAPH_NOT_FOUND with the ambiguity suggestion when the lookup named candidates. */
	UEdGraph* FindGraphOrAnswer(UBlueprint* Blueprint, const FString& GraphText, const FHttpResultCallback& OnComplete)
	{
		TArray<FString> Candidates;
		UEdGraph* Graph = OrvaneAIUtils::FindGraph(Blueprint, GraphText, &Candidates);
		if (Graph) { return Graph; }
		TArray<FString> Suggestions;
		// Candidates is filled by the lookup, so a name that simply matched nothing sends the
		// error without a suggestion.
		if (Candidates.Num() > 0)
		{
			Suggestions.Add(FString::Printf(TEXT("Ambiguous name \u2014 address one by path: %s"), *FString::Join(Candidates, TEXT(", "))));
		}
		// The reply is sent here, so a caller that receives null must return without answering
		// again.
		FOrvaneAIModule::SendError(OnComplete, TEXT("GRAPH_NOT_FOUND"), FString::Printf(TEXT("Graph not found: %s"), *GraphText), Suggestions);
		return nullptr;
	}

	// ------------------------------------------------------------------------------------------------------
	// Engine model helpers

	bool IsExecPin(const UEdGraphPin* Pin)
	{
		// A null pin counts as not executable, which lets callers pass an unchecked pin.
		return Pin && Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec;
	}

	// Node must not be null, here and in FullTitle. The menu title is the form used in action
	// lists.
	FString MenuTitle(const UEdGraphNode* Node)
	{
		return Node->GetNodeTitle(ENodeTitleType::MenuTitle).ToString();
	}

	// The full title can span several lines, so text that needs a single line has to allow for
	// that.
	FString FullTitle(const UEdGraphNode* Node)
	{
		return Node->GetNodeTitle(ENodeTitleType::FullTitle).ToString();
	}

	// The caller supplies the severity wording through SeverityWord, which must not be null.
	// Messages keep the order of the log.
	TArray<TSharedPtr<FJsonValue>> CompilerMessagesJson(const FCompilerResultsLog& Log, FString (*SeverityWord)(EMessageSeverity::Type))
	{
		TArray<TSharedPtr<FJsonValue>> Messages;
		for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
		{
			const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
			Entry->SetStringField(TEXT("severity"), SeverityWord(Message->GetSeverity()));
			// ToText joins the message's tokens into plain text, so links to nodes survive only as
			// their words.
			Entry->SetStringField(TEXT("message"), Message->ToText().ToString());
			Messages.Add(MakeShared<FJsonValueObject>(Entry));
		}
		return Messages;
	}

	FString ExportNodes(const TArray<UEdGraphNode*>& Nodes)
	{
		// The exporter takes a set of UObject pointers, so the nodes are copied over and a node
		// given twice is exported once.
		TSet<UObject*> Objects;
		for (UEdGraphNode* Node : Nodes) { Objects.Add(Node); }
		FString Text;
		// With no nodes the exporter is not called and the result is an empty string.
		if (Objects.Num() > 0) { FEdGraphUtilities::ExportNodesToText(Objects, Text); }
		return Text;
	}
}

// Request reading shared by the handlers of the Blueprint tool families.
namespace OrvaneAIRequest
{
	/** The body and its "blueprint" text; answers INVALID_JSON or MISSING_FIELD itself and returns null then. */
	TSharedPtr<FJsonObject> ReadBodyWithBlueprint(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete, FString& OutBlueprintText)
	{
		TSharedPtr<FJsonObject> Body = FOrvaneAIModule::ParseRequestBody(Request);
		if (!Body.IsValid())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("INVALID_JSON"), InvalidJsonMessage);
			return nullptr;
		}
		// A missing field, a value that cannot be read as a string and an empty string share one
		// error. Text made only of spaces passes, since nothing is trimmed. OutBlueprintText is
		// meaningful only when the returned body is valid.
		if (!Body->TryGetStringField(TEXT("blueprint"), OutBlueprintText) || OutBlueprintText.IsEmpty())
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("MISSING_FIELD"), MissingBlueprintMessage);
			return nullptr;
		}
		return Body;
	}

	// Follows the same contract as FindGraphOrAnswer: null means the error reply has been sent,
	// and the caller only has to stop.
	UBlueprint* FindBlueprintOrAnswer(const FString& BlueprintText, const FHttpResultCallback& OnComplete)
	{
		UBlueprint* Blueprint = OrvaneAIUtils::FindBlueprint(BlueprintText);
		if (!Blueprint) { FOrvaneAIModule::SendError(OnComplete, TEXT("BLUEPRINT_NOT_FOUND"), FString::Printf(TEXT("Blueprint not found: %s"), *BlueprintText)); }
		return Blueprint;
	}
}
