// The helpers that more than one of the animation tools and descriptions uses. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Common/OrvaneAINames.h"

class FJsonObject;
class UAnimStateNodeBase;
class UBlueprint;
class UEdGraph;

namespace AnimToolHelpers
{
	/** The node's state name; Missing for no node. */
	FString StateNameOr(const UAnimStateNodeBase* Node, const TCHAR* Missing);

	/** The address of a graph below the Blueprint's anim graph, or Fallback when it is not in that tree. */
	FString AddressBelowAnimGraph(UBlueprint* Blueprint, UEdGraph* Graph, const FString& Fallback);

	/** Marks the operation's result as failed; returns false so callers can answer in one statement. */
	bool FailOperation(FJsonObject& Result, const FString& Code, const FString& Message, const TArray<FString>& Suggestions = TArray<FString>());

	/** The name rule of its kind; an empty text passes when the action allows none (AllowEmpty). Fails the result otherwise. */
	bool AcceptName(const FString& Name, const TCHAR* Field, OrvaneAINames::ENameKind Kind, FJsonObject& Result, bool bAllowEmpty = false);

	/** The object's string field; empty when absent or of another type. */
	FString TextField(const FJsonObject& Object, const TCHAR* Field);
}
